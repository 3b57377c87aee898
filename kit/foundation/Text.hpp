#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace corve::text {

// Removes leading and trailing Unicode white space and newlines (space separators, tab, line feed,
// vertical tab, form feed, carriage return, next line, line and paragraph separators) from UTF-8
// text. Bytes that are not valid UTF-8 count as content.
std::string trimmed(std::string_view utf8);

// Lower-cases UTF-8 text by the Unicode default rules, the same on every machine whatever the
// user's locale. ASCII text takes a fast path; ill-formed UTF-8 is passed through byte for byte.
std::string lowercased(std::string_view utf8);
// Lower-cases only the ASCII letters A-Z.
std::string asciiLowercased(std::string_view text);

// True when the host equals the domain or ends with "." followed by it. Exact comparison: both
// are expected lower-cased already.
// Inline: matching asks it for every site target of every tab; the last letters settle most.
inline bool hostCoversDomain(std::string_view host, std::string_view domain) {
    if (host.size() < domain.size()) return false;
    if (!domain.empty() && host.back() != domain.back()) return false;
    if (host.size() == domain.size()) return host == domain;
    return host[host.size() - domain.size() - 1] == '.' && host.substr(host.size() - domain.size()) == domain;
}

// Compares two texts with runs of ASCII digits ordered by their numeric value (leading zeros
// ignored, any length) and every other character by code point, over the whole strings; when
// one text is a prefix of the other, the shorter orders first. Case-sensitive, no locale.
// "1.10" orders after "1.9"; "1.01" and "1.1" are equivalent.
std::weak_ordering compareNumeric(std::string_view a, std::string_view b);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

} // namespace corve::text
