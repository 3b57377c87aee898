#include "kit/model/URLPattern.hpp"

#include "kit/foundation/Text.hpp"

#include <vector>

namespace corve {

std::string URLPattern::normalize(std::string_view input) {
    std::string text = text::lowercased(text::trimmed(input));
    const auto scheme = text.find("://");
    if (scheme != std::string::npos) text.erase(0, scheme + 3);
    const auto fragment = text.find('#');
    if (fragment != std::string::npos) text.erase(fragment);
    if (text::startsWith(text, "www.")) text.erase(0, 4);
    return text;
}

URLPattern::Parts URLPattern::split(std::string_view pattern) {
    Parts parts;
    const auto question = pattern.find('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(pattern.substr(question + 1));
        pattern = pattern.substr(0, question);
    }
    const auto slash = pattern.find('/');
    parts.host = std::string(pattern.substr(0, slash));
    if (slash != std::string_view::npos) parts.path = std::string(pattern.substr(slash));
    return parts;
}

bool URLPattern::matches(std::string_view pattern, std::string_view host, std::string_view urlPath,
                         const std::optional<std::string>& query) {
    const Parts parts = split(pattern);

    const std::string lowerHost = text::lowercased(host);
    if (parts.host.find('*') != std::string::npos) {
        if (!glob(parts.host, lowerHost)) return false;
    } else if (!text::hostCoversDomain(lowerHost, parts.host)) {
        return false;
    }

    if (!parts.path.empty() && !path(parts.path, text::lowercased(urlPath))) return false;

    if (!parts.query) return true;
    std::string queryPattern = *parts.query;
    if (!text::endsWith(queryPattern, "*")) queryPattern += '*';
    return glob(queryPattern, query ? text::lowercased(*query) : std::string());
}

bool URLPattern::path(std::string_view pattern, std::string_view urlPath) {
    if (urlPath.empty()) urlPath = "/";
    if (pattern.find('*') != std::string_view::npos) return glob(pattern, urlPath);
    if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
    if (urlPath == pattern) return true;
    return urlPath.size() > pattern.size() && text::startsWith(urlPath, pattern) && urlPath[pattern.size()] == '/';
}

bool URLPattern::glob(std::string_view pattern, std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const auto star = pattern.find('*', start);
        pieces.push_back(pattern.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
    if (pieces.size() < 2) return text == pattern;

    if (!text::startsWith(text, pieces.front())) return false;
    std::string_view rest = text.substr(pieces.front().size());
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces[i].empty()) continue;
        const auto at = rest.find(pieces[i]);
        if (at == std::string_view::npos) return false;
        rest.remove_prefix(at + pieces[i].size());
    }
    const std::string_view last = pieces.back();
    return last.empty() || text::endsWith(rest, last);
}

} // namespace corve
