/*
 * Finds response headers by name and judges, from the text of a URL alone, whether it may be
 * requested. The URL check cuts out scheme and host; https passes with any non-empty host, while
 * http passes only when the host turns out to be a loopback name or address. No name is resolved
 * and no state is kept.
 */
#include "platform/HttpClient.hpp"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

std::string lowercased(std::string_view text) {
    std::string result(text);
    // std::tolower is undefined for negative values, so each char goes in as unsigned char.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool isIPv4Loopback(std::string_view host) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        auto end = host.find('.', start);
        if (end == std::string_view::npos) end = host.size();
        const auto part = host.substr(start, end - start);
        // At most three digits get past this test, so std::stoi below can neither throw nor
        // overflow.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        if (std::stoi(std::string(part)) > 255) return false;
        if (parts == 0 && part != "127") return false;
        ++parts;
        start = end + 1;
        if (end == host.size()) break;
    }
    // Short forms fail: "127.1" leaves the loop with parts at 2.
    return parts == 4;
}

} // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    const auto wanted = lowercased(name);
    for (const auto& [key, value] : headers)
        if (lowercased(key) == wanted) return value;
    return std::nullopt;
}

bool isLoopbackHost(std::string_view host) {
    auto name = lowercased(host);
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name == "localhost") return true;
    if (name == "::1" || name == "[::1]") return true;
    return isIPv4Loopback(name);
}

bool isAllowedURL(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    const auto scheme = lowercased(url.substr(0, schemeEnd));
    auto authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        // The brackets stay on; isLoopbackHost accepts "[::1]" in that form.
        host = host.substr(0, close + 1);
    } else if (auto colon = host.find(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    if (host.empty()) return false;
    if (scheme == "https") return true;
    return scheme == "http" && isLoopbackHost(host);
}

} // namespace platform
