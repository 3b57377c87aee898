/*
 * Reads an http, https, ws, wss or ftp address leniently, as browsers do, and writes it back in a
 * normal form. WebAddress::read cuts off scheme, authority, path and query in that order and gives
 * nullopt at the first part it cannot accept. The host goes through readHost, which chooses
 * between IPv6, IPv4 and domain handling; path and query are percent-encoded while they are
 * copied. User info and fragment are dropped, so text() cannot give them back. hostForDisplay goes
 * the other way, from an ASCII host to Unicode, and returns its input when a step fails.
 */
#include "kit/foundation/WebAddress.hpp"

#include <unicode/uidna.h>
#include <unicode/uspoof.h>

#include <array>
#include <cstddef>
#include <vector>

namespace corve {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked isHexDigit: there is no failure value, and any other character
// yields a meaningless number.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Ignores the locale and changes ASCII letters only, so the bytes of a UTF-8 sequence pass through
// untouched.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Default ports of the schemes read here; 0 marks a scheme that is not one of them.
std::uint16_t defaultPort(std::string_view scheme) {
    // Compares exactly, so the scheme must already be lower case, as read makes it.
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return 0;
}

enum class EncodeSet { path, query };

// "%" is in neither set, so an escape already in the input, such as "%20", is kept and does not
// become "%2520".
bool needsEncoding(unsigned char c, EncodeSet set) {
    if (c <= 0x20 || c >= 0x7F) return true;
    switch (c) {
    case '"':
    case '#':
    case '<':
    case '>': return true;
    case '?':
    case '`':
    case '{':
    case '}': return set == EncodeSet::path;
    case '\'': return set == EncodeSet::query;
    default: return false;
    }
}

void appendEncoded(std::string& out, char c, EncodeSet set) {
    // Without the cast, bytes from 0x80 up could be negative and index digits out of range. Each
    // byte gets its own escape: "é" in UTF-8 becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if (!needsEncoding(byte, set)) {
        out += c;
        return;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A".
std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text; "%4" at the end and "%zz" are copied as they are.
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The escape counts as a dot too; read relies on this to turn "/a/%2e%2e/b" into "/b".
bool isSingleDot(std::string_view s) { return s == "." || equalsIgnoringCase(s, "%2e"); }

bool isDoubleDot(std::string_view s) {
    return s == ".." || equalsIgnoringCase(s, ".%2e") || equalsIgnoringCase(s, "%2e.") ||
           equalsIgnoringCase(s, "%2e%2e");
}

// ---- IPv6 ----

std::optional<std::array<std::uint16_t, 8>> parseIPv6(std::string_view in) {
    // Pieces that are not written stay zero, which is what "::" stands for.
    std::array<std::uint16_t, 8> address{};
    std::size_t pieceIndex = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Past the end this gives -1, so the lookahead below needs no bounds checks; the unsigned cast
    // keeps a 0xFF byte from looking like the end.
    const auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };

    // A leading colon is accepted only as part of "::". compress holds the index just after the
    // gap.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        ++pieceIndex;
        compress = pieceIndex;
    }
    while (at(p) != -1) {
        // The index has reached the end of the array, so any further text is refused before it
        // could be written.
        if (pieceIndex == 8) return std::nullopt;
        // The previous piece has already consumed its own colon, so one met here completes a "::".
        // A second gap is refused, as nothing would tell how many zeros each one holds.
        if (at(p) == ':') {
            if (compress) return std::nullopt;
            ++p;
            ++pieceIndex;
            compress = pieceIndex;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Stops after four digits; a fifth is then met below as an unexpected character and
        // refused.
        while (length < 4 && at(p) != -1 && isHexDigit(static_cast<char>(at(p)))) {
            value = value * 16 + static_cast<unsigned>(hexValue(static_cast<char>(at(p))));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The digits began a dotted IPv4 tail, not a hex piece, so go back and read them as
            // decimal. The tail fills two pieces and must therefore start at index 6 or lower.
            p -= length;
            if (pieceIndex > 6) return std::nullopt;
            int numbersSeen = 0;
            while (at(p) != -1) {
                int piece = -1;
                if (numbersSeen > 0) {
                    if (at(p) == '.' && numbersSeen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (at(p) == -1 || !isDigit(static_cast<char>(at(p)))) return std::nullopt;
                while (at(p) != -1 && isDigit(static_cast<char>(at(p)))) {
                    const int number = at(p) - '0';
                    if (piece == -1) {
                        piece = number;
                    } else if (piece == 0) {
                        // A number may be "0" but may not start with it, so "01" is refused.
                        return std::nullopt;
                    } else {
                        piece = piece * 10 + number;
                    }
                    if (piece > 255) return std::nullopt;
                    ++p;
                }
                address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
            }
            if (numbersSeen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // One trailing colon is refused, but "1::" passes because another colon still follows
            // here.
            if (at(p) == -1) return std::nullopt;
        } else if (at(p) != -1) {
            return std::nullopt;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(value);
        ++pieceIndex;
    }
    if (compress) {
        // Moves the pieces after the gap to the end, last one first, which keeps their order. For
        // "::1", compress is 1 and pieceIndex is 2, so a single swap exchanges index 1 with index
        // 7.
        std::size_t swaps = pieceIndex - *compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[*compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        // Without "::" all eight pieces must be present.
        return std::nullopt;
    }
    return address;
}

std::string serializeIPv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is written "::".
    std::optional<std::size_t> compress;
    std::size_t bestLength = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > bestLength) {
            bestLength = j - i;
            compress = i;
        }
        // Jumps over the run just measured, or advances by one when there was none, so the loop
        // always ends.
        i = j == i ? i + 1 : j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // The piece before the gap has already written its ":", so only a gap at the start
            // needs both: 1:0:0:0:0:0:0:1 gives "1:", ":" and "1".
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (address[i] >> shift) & 0xF;
            // Leading zeros are dropped, but the lowest digit is always written: 0x0050 gives "50"
            // and 0 gives "0".
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            out += digits[digit];
        }
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// ---- IPv4 ----

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal. Values beyond 2^32 are
// clamped there, which every caller refuses.
std::optional<std::uint64_t> parseIPv4Number(std::string_view in) {
    if (in.empty()) return std::nullopt;
    unsigned radix = 10;
    // Both prefixes need two characters, so a single "0" stays decimal. A bare "0x" has no digits
    // left and reads as 0.
    if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
        in.remove_prefix(2);
        radix = 16;
    } else if (in.size() >= 2 && in[0] == '0') {
        in.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : in) {
        unsigned digit = 0;
        if (radix == 16 && isHexDigit(c)) {
            digit = static_cast<unsigned>(hexValue(c));
        } else if (isDigit(c) && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping at each step keeps a long run of digits from wrapping: the next step multiplies
        // at most 2^32 by 16.
        if (value > (std::uint64_t{1} << 32)) value = std::uint64_t{1} << 32;
    }
    return value;
}

// Gives one part more than there are dots, so the result is never empty, which parseIPv4 needs for
// back(). The parts are views into the argument.
std::vector<std::string_view> splitDots(std::string_view in) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = in.find('.', start);
        parts.push_back(in.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool endsInANumber(std::string_view host) {
    // The last label, one empty label after a final dot aside.
    if (!host.empty() && host.back() == '.') {
        if (host.find('.') == host.size() - 1) return false;
        host.remove_suffix(1);
    }
    const std::string_view last = host.substr(host.rfind('.') == std::string_view::npos ? 0 : host.rfind('.') + 1);
    if (last.empty()) return false;
    bool digits = true;
    for (char c : last) digits = digits && isDigit(c);
    if (digits) return true;
    // Among labels with other characters, only the "0x" form can still succeed here.
    return parseIPv4Number(last).has_value();
}

std::optional<std::string> parseIPv4(std::string_view host) {
    std::vector<std::string_view> parts = splitDots(host);
    // A final dot adds an empty part, which is dropped so that "1.2.3.4." still has four.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto number = parseIPv4Number(parts[i]);
        if (!number) return std::nullopt;
        // Only the last part may exceed 255, because it fills all the bytes the earlier parts
        // leave over.
        if (i + 1 < parts.size() && *number > 255) return std::nullopt;
        numbers[i] = *number;
    }
    const std::size_t n = parts.size();
    // The last part covers 5 - n bytes. In "10.258" it has three and must stay below 2^24; a lone
    // number must stay below 2^32, which also refuses a clamped value.
    if (numbers[n - 1] >= (std::uint64_t{1} << (8 * (5 - n)))) return std::nullopt;
    std::uint64_t ipv4 = numbers[n - 1];
    for (std::size_t i = 0; i + 1 < n; ++i) ipv4 += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((ipv4 >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

// ---- Domains ----

const UIDNA* uts46() {
    // Opened once, at the first call, and shared for the life of the process. A failed open is
    // remembered as nullptr and not tried again.
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        // As browsers: non-transitional, with the bidi and joiner checks, without the STD3 rules.
        UIDNA* idna = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// Checks the URL standard leaves off: hyphen placement and DNS lengths.
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> domainToASCII(std::string_view domain) {
    // ASCII without a punycode label maps to itself lower-cased; no need for ICU.
    bool plain = true;
    for (std::size_t i = 0; i < domain.size() && plain; ++i) {
        if (static_cast<unsigned char>(domain[i]) >= 0x80) plain = false;
        // The prefix matters only at the start of a label, so "axn--b" stays on the plain path.
        if ((i == 0 || domain[i - 1] == '.') && equalsIgnoringCase(domain.substr(i, 4), "xn--")) plain = false;
    }
    std::string out;
    if (plain) {
        out.resize(domain.size());
        for (std::size_t i = 0; i < domain.size(); ++i) out[i] = asciiLower(domain[i]);
    } else {
        const UIDNA* idna = uts46();
        // The limit keeps the 32-bit casts in range and the buffer at 16448 bytes or less.
        if (!idna || domain.size() > 4096) return std::nullopt;
        out.resize(domain.size() * 4 + 64);
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
                                   static_cast<std::int32_t>(out.size()), &info, &status);
        // ICU reports faults of the name in info.errors and not in status, so both are tested. A
        // result too long for the buffer sets a failure status and is refused, not cut short.
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
    }
    // Mapping can leave nothing, for example from a name made only of soft hyphens.
    if (out.empty()) return std::nullopt;
    // Runs after decoding and mapping because either can bring in a delimiter: "a%2Fb" arrives
    // here as "a/b" and is refused.
    for (char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
        switch (c) {
        case '#':
        case '%':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|': return std::nullopt;
        default: break;
        }
    }
    return out;
}

} // namespace

// Expects the host alone, without user info or port, and returns its normal form. A host that
// starts with "[" is IPv6 or nothing; it never falls back to a domain.
std::optional<std::string> WebAddress::readHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        const auto address = parseIPv6(host.substr(1, host.size() - 2));
        if (!address) return std::nullopt;
        return serializeIPv6(*address);
    }
    // Escapes are decoded before the domain step, so "ex%41mple.com" becomes "example.com".
    auto ascii = host.find('%') == std::string_view::npos ? domainToASCII(host) : domainToASCII(percentDecode(host));
    if (!ascii) return std::nullopt;
    // Tested on the mapped name, so full-width digits count too. A failure of parseIPv4 is final:
    // "1.2.3.4.5" is not taken for a domain.
    if (endsInANumber(*ascii)) return parseIPv4(*ascii);
    return ascii;
}

namespace {

const USpoofChecker* lookAlikeChecker() {
    static const USpoofChecker* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* checker = uspoof_open(&status);
        uspoof_setChecks(checker, USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS, &status);
        // This level accepts one script, or Latin together with the usual Chinese, Japanese or
        // Korean ones; a label mixing Latin and Cyrillic fails.
        uspoof_setRestrictionLevel(checker, USPOOF_HIGHLY_RESTRICTIVE);
        if (U_FAILURE(status)) {
            uspoof_close(checker);
            return static_cast<USpoofChecker*>(nullptr);
        }
        return checker;
    }();
    return instance;
}

bool readsAsItself(std::string_view label) {
    const USpoofChecker* checker = lookAlikeChecker();
    // Without a checker no label passes, so hostForDisplay keeps the punycode form.
    if (!checker) return false;
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t failed =
        uspoof_checkUTF8(checker, label.data(), static_cast<std::int32_t>(label.size()), nullptr, &status);
    // The result is a set of bits, one for each kind of check that failed; zero means none did.
    return U_SUCCESS(status) && failed == 0;
}

} // namespace

// Converts the whole host first and then judges it label by label. The caller gets either the full
// Unicode form or the input unchanged, never a host with only some labels converted.
std::string WebAddress::hostForDisplay(std::string_view asciiHost) {
    bool punycode = false;
    for (std::size_t i = 0; i + 4 <= asciiHost.size() && !punycode; ++i)
        punycode = (i == 0 || asciiHost[i - 1] == '.') && equalsIgnoringCase(asciiHost.substr(i, 4), "xn--");
    const UIDNA* idna = uts46();
    if (!punycode || !idna || asciiHost.size() > 4096) return std::string(asciiHost);
    std::string out(asciiHost.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        uidna_nameToUnicodeUTF8(idna, asciiHost.data(), static_cast<std::int32_t>(asciiHost.size()), out.data(),
                                static_cast<std::int32_t>(out.size()), &info, &status);
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length < 0) return std::string(asciiHost);
    out.resize(static_cast<std::size_t>(length));
    std::string_view rest = out;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        // When no dot is left, dot is npos and substr takes the rest.
        const std::string_view label = rest.substr(0, dot);
        bool ascii = true;
        for (char c : label) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // ASCII labels skip the check, as they look the same in both forms. One failing label
        // sends the whole host back as it came.
        if (!ascii && !readsAsItself(label)) return std::string(asciiHost);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return out;
}

std::optional<WebAddress> WebAddress::read(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    // Holds the text without tabs and line breaks when it had some. rest then points into it, so
    // it must outlive every use of rest.
    std::string input;
    std::string_view rest = text;
    if (text.find_first_of("\t\n\r") != std::string_view::npos) {
        input.reserve(text.size());
        for (char c : text) {
            if (c != '\t' && c != '\n' && c != '\r') input += c;
        }
        rest = input;
    }

    if (rest.empty() || !isAlpha(rest.front())) return std::nullopt;
    std::size_t colon = 1;
    while (colon < rest.size() && (isAlpha(rest[colon]) || isDigit(rest[colon]) || rest[colon] == '+' ||
                                   rest[colon] == '-' || rest[colon] == '.')) {
        ++colon;
    }
    // "example.com/a" ends here, stopped at "/". "example.com:8080" gets through with
    // "example.com" as its scheme and is refused by the port lookup below.
    if (colon == rest.size() || rest[colon] != ':') return std::nullopt;
    WebAddress address;
    address.scheme.resize(colon);
    for (std::size_t i = 0; i < colon; ++i) address.scheme[i] = asciiLower(rest[i]);
    const std::uint16_t defaultPortNumber = defaultPort(address.scheme);
    if (defaultPortNumber == 0) return std::nullopt;
    rest.remove_prefix(colon + 1);

    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);

    const std::size_t authorityEnd = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authority.size());
    // The last "@" ends the user info: in "a@b@host" the host is "host".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view hostText = authority;
    std::optional<std::string_view> portText;
    bool insideBrackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') insideBrackets = true;
        if (authority[i] == ']') insideBrackets = false;
        // Colons inside an IPv6 literal do not start a port, so "[::1]:81" splits after the
        // bracket.
        if (authority[i] == ':' && !insideBrackets) {
            hostText = authority.substr(0, i);
            portText = authority.substr(i + 1);
            break;
        }
    }
    if (hostText.empty()) return std::nullopt;
    // A colon with nothing after it counts as no port.
    if (portText && !portText->empty()) {
        std::uint32_t port = 0;
        for (char c : *portText) {
            if (!isDigit(c)) return std::nullopt;
            port = port * 10 + static_cast<std::uint32_t>(c - '0');
            // Tested after each digit, so the number cannot overflow however long the text is.
            if (port > 65535) return std::nullopt;
        }
        if (port != defaultPortNumber) address.port = static_cast<std::uint16_t>(port);
    }
    auto host = readHost(hostText);
    if (!host) return std::nullopt;
    address.host = std::move(*host);

    const std::size_t pathEnd = rest.find_first_of("?#");
    std::string_view path = rest.substr(0, pathEnd);
    rest.remove_prefix(path.size());
    if (!path.empty()) path.remove_prefix(1); // the "/" or "\" that starts the path

    // Segments are written straight into the path; ".." takes the last one back off.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find_first_of("/\\", start);
        const bool end = slash == std::string_view::npos;
        const std::string_view segment = path.substr(start, end ? std::string_view::npos : slash - start);
        if (isDoubleDot(segment)) {
            const std::size_t last = address.path.rfind('/');
            // Cuts from the last "/" onward. At the root there is nothing to cut, so "/../a" gives
            // "/a".
            if (last != std::string::npos) address.path.erase(last);
            // A dot segment at the end leaves a trailing slash: "/a/b/.." is cut to "/a" and
            // becomes "/a/".
            if (end) address.path += '/';
        } else if (isSingleDot(segment)) {
            if (end) address.path += '/';
        } else {
            address.path += '/';
            for (char c : segment) appendEncoded(address.path, c, EncodeSet::path);
        }
        if (end) break;
        start = slash + 1;
    }

    if (!rest.empty() && rest.front() == '?') {
        rest.remove_prefix(1);
        std::string query;
        // The query ends at "#", and what follows is ignored. A lone "?" stores an empty query,
        // which text() still writes as "?".
        for (char c : rest.substr(0, rest.find('#'))) appendEncoded(query, c, EncodeSet::query);
        address.query = std::move(query);
    }
    return address;
}

std::string WebAddress::text() const {
    std::string out;
    // The extra 12 covers the separators: three for "://", up to six for ":65535" and one for "?".
    out.reserve(scheme.size() + host.size() + path.size() + (query ? query->size() : 0) + 12);
    out += scheme;
    out += "://";
    // An IPv6 host already carries the brackets from serializeIPv6, so the port can follow
    // directly.
    out += host;
    if (port) {
        out += ':';
        out += std::to_string(*port);
    }
    out += path;
    if (query) {
        out += '?';
        out += *query;
    }
    return out;
}

} // namespace corve
