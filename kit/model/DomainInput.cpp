/*
 * Reduces typed text to a host name and brings hosts and stored domains to one form for
 * comparison. Browser mapping comes from WebAddress::readHost; typed names then go back to a
 * readable form, while matching keeps the mapped one. Mappings of stored non-ASCII names are
 * remembered per thread.
 */
#include "kit/model/DomainInput.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/foundation/WebAddress.hpp"

#include <unordered_map>

namespace corve {

namespace {

constexpr std::size_t kRememberedMappings = 1024;

// Drops everything up to and including the first "://".
void dropScheme(std::string& text) {
    const auto at = text.find("://");
    if (at != std::string::npos) text.erase(0, at + 3);
}

void dropLeadingWww(std::string& text) {
    if (text::startsWith(text, "www.")) text.erase(0, 4);
}

} // namespace

std::optional<std::string> DomainInput::normalize(std::string_view input) {
    std::string text = text::lowercased(text::trimmed(input));
    dropScheme(text);
    const auto cut = text.find_first_of("/?#");
    if (cut != std::string::npos) text.erase(cut);
    if (auto host = typedHost(text)) text = std::move(*host);
    dropLeadingWww(text);
    // The search for "." also rejects empty text, so front() and back() are only reached with at
    // least one character.
    if (text.find('.') == std::string::npos || text.find(' ') != std::string::npos || text.front() == '.' ||
        text.back() == '.') {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> DomainInput::typedHost(std::string_view host) {
    auto mapped = WebAddress::readHost(host);
    // Only a mapped non-ASCII name needs turning back into readable form.
    if (!mapped || isASCII(host)) return mapped;
    return WebAddress::hostForDisplay(*mapped);
}

bool DomainInput::host(std::string_view host, std::string_view domain) {
    return text::hostCoversDomain(text::lowercased(host), domain);
}

std::string DomainInput::normalizedOrLowercased(std::string_view text) {
    if (auto host = normalize(text)) return std::move(*host);
    return text::lowercased(text);
}

std::string DomainInput::hostForMatching(std::string_view host) {
    auto mapped = WebAddress::readHost(host);
    std::string out = mapped ? std::move(*mapped) : text::lowercased(host);
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

std::string_view DomainInput::mappedForMatching(std::string_view stored, std::string& scratch) {
    // Every target of every tab asks each pass; the mapping of a name never changes.
    thread_local std::unordered_map<std::string, std::optional<std::string>> mappings;
    auto found = mappings.find(std::string(stored));
    if (found == mappings.end()) {
        if (mappings.size() >= kRememberedMappings) mappings.clear();
        found = mappings.emplace(std::string(stored), WebAddress::readHost(stored)).first;
    }
    // Refusals are remembered too. The result views either stored or scratch, so both must outlive
    // its use; copying into scratch keeps it valid when the map is cleared.
    if (!found->second) return stored;
    scratch = *found->second;
    return scratch;
}

} // namespace corve
