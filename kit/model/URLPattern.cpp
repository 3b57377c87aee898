/*
 * Normalizes typed page patterns, splits them into host, path and query, and tests addresses
 * against them. matches lowers the address and hands over to matchesLowered, which cuts the
 * pattern itself and checks host, path and query in that order, stopping at the first mismatch.
 * The pattern is not lowered while matching, so it has to arrive in lower case, as normalize
 * leaves it. Wildcards in the three parts end up in globPieces.
 */
#include "kit/model/URLPattern.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"

namespace corve {

namespace {

// The pattern's pieces between its first and last "*" must occur in order in the text; the text
// must begin with the first piece and, unless openEnd, end with the last.
bool globPieces(std::string_view pattern, std::string_view text, bool openEnd) {
    const auto first = pattern.find('*');
    if (first == std::string_view::npos) return openEnd ? text::startsWith(text, pattern) : text == pattern;
    if (!text::startsWith(text, pattern.substr(0, first))) return false;
    // Later pieces search only what follows the first one, so pieces cannot overlap: "a*a" does
    // not match "a".
    std::string_view rest = text.substr(first);
    // With openEnd the last piece counts as a middle one: it must occur, but text may follow it.
    const auto last = openEnd ? pattern.size() : pattern.rfind('*');
    std::string_view middle = pattern.substr(first + 1, last > first ? last - first - 1 : 0);
    while (!middle.empty()) {
        const auto star = middle.find('*');
        const std::string_view piece = middle.substr(0, star);
        if (!piece.empty()) {
            // Taking the leftmost occurrence leaves the most text for later pieces, so no
            // backtracking is needed.
            const auto at = rest.find(piece);
            if (at == std::string_view::npos) return false;
            rest.remove_prefix(at + piece.size());
        }
        if (star == std::string_view::npos) break;
        middle.remove_prefix(star + 1);
    }
    if (openEnd) return true;
    const std::string_view tail = pattern.substr(last + 1);
    // Tested against rest, not text, so the tail cannot reuse matched characters: "ab*b" rejects
    // "ab".
    return tail.empty() || text::endsWith(rest, tail);
}

} // namespace

std::string URLPattern::normalize(std::string_view input) {
    std::string text = text::lowercased(text::trimmed(input));
    const auto scheme = text.find("://");
    if (scheme != std::string::npos) text.erase(0, scheme + 3);
    const auto fragment = text.find('#');
    if (fragment != std::string::npos) text.erase(fragment);
    // The host part as a typed domain keeps it, when a browser would take it as a host.
    const auto hostEnd = text.find_first_of("/?");
    if (auto mapped = DomainInput::typedHost(std::string_view(text).substr(0, hostEnd))) {
        text.replace(0, hostEnd == std::string::npos ? text.size() : hostEnd, *mapped);
    }
    // Done after the scheme is gone and the host mapped, since only then does the text begin with
    // the final host.
    if (text::startsWith(text, "www.")) text.erase(0, 4);
    return text;
}

URLPattern::Parts URLPattern::split(std::string_view pattern) {
    Parts parts;
    // The query is cut off first so that a slash inside it does not start a path:
    // "example.com?next=/a" has an empty path.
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
    // Kept in a local because the optional passed below is only a view of it.
    const std::string lowerQuery = query ? text::lowercased(*query) : std::string();
    return matchesLowered(pattern, text::lowercased(host), text::lowercased(urlPath),
                          query ? std::optional<std::string_view>(lowerQuery) : std::nullopt);
}

bool URLPattern::matchesLowered(std::string_view pattern, std::string_view lowerHost, std::string_view lowerPath,
                                std::optional<std::string_view> lowerQuery) {
    std::optional<std::string_view> queryPart;
    if (const auto question = pattern.find('?'); question != std::string_view::npos) {
        queryPart = pattern.substr(question + 1);
        pattern = pattern.substr(0, question);
    }
    const auto slash = pattern.find('/');
    // hostPart may view this buffer, so it must live as long as hostPart.
    std::string scratch;
    const std::string_view hostPart = DomainInput::storedForMatching(pattern.substr(0, slash), scratch);
    const std::string_view pathPart = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash);

    // As a glob, "*.example.com" needs the dot and so misses example.com itself, which plain
    // "example.com" covers along with its subdomains.
    if (hostPart.find('*') != std::string_view::npos) {
        if (!glob(hostPart, lowerHost)) return false;
    } else if (!text::hostCoversDomain(lowerHost, hostPart)) {
        return false;
    }
    if (!pathPart.empty() && !path(pathPart, lowerPath)) return false;
    if (!queryPart) return true;
    // The pattern's query is a prefix of the address's, with inner wildcards.
    return globPieces(*queryPart, lowerQuery.value_or(std::string_view()), true);
}

bool URLPattern::path(std::string_view pattern, std::string_view urlPath) {
    if (urlPath.empty()) urlPath = "/";
    if (pattern.find('*') != std::string_view::npos) return glob(pattern, urlPath);
    // "/feed/" thus equals "/feed", while a wildcard pattern, handled above, keeps its final slash
    // as required text.
    if (pattern.size() > 1 && pattern.back() == '/') pattern.remove_suffix(1);
    if (urlPath == pattern) return true;
    // The root pattern names the root page alone: "//x" is not below it.
    if (pattern == "/") return false;
    return urlPath.size() > pattern.size() && text::startsWith(urlPath, pattern) && urlPath[pattern.size()] == '/';
}

bool URLPattern::glob(std::string_view pattern, std::string_view text) { return globPieces(pattern, text, false); }

} // namespace corve
