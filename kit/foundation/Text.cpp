/*
 * Locale-independent text helpers: trimming, lower-casing, and an ordering that reads digit runs
 * as numbers. trimmed walks UTF-8 through decodeAt, which yields a scalar and its length, or -1
 * and length 1 for a bad byte, so its loops advance over any input. lowercased gives non-ASCII
 * text to ICU and falls back to asciiLowercased. compareNumeric works on bytes and needs no
 * decoding. The functions share no state.
 */
#include "kit/foundation/Text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <cstdint>

namespace corve::text {

namespace {

// Decodes one UTF-8 scalar at text[i]; on an ill-formed sequence returns -1 with length 1.
std::int32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    // Precondition: i < text.size(), as text[i] is read unchecked. length is set before the first
    // return, so callers may pass an uninitialised variable.
    const auto b0 = static_cast<unsigned char>(text[i]);
    length = 1;
    if (b0 < 0x80) return b0;
    std::size_t need;
    std::int32_t cp;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so the range begins at 0xC2 and the
    // later overlong test needs no two-byte case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
    } else
        return -1;
    if (i + need >= text.size()) return -1;
    for (std::size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return -1;
        // Each continuation byte adds six bits: E2 80 A8 goes 0x2, 0x80, 0x2028, the line
        // separator.
        cp = cp << 6 | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are ill-formed.
    if ((need == 2 && cp < 0x800) || (need == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    length = need + 1;
    return cp;
}

bool isWhiteSpaceOrNewline(std::int32_t cp) {
    if (cp < 0) return false;
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
    if (cp >= 0x2000 && cp <= 0x200A) return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string trimmed(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t len;
        if (!isWhiteSpaceOrNewline(decodeAt(utf8, begin, len))) break;
        begin += len;
    }
    // Walk forward from begin, remembering where the last non-space scalar ended.
    std::size_t end = begin;
    for (std::size_t i = begin; i < utf8.size();) {
        std::size_t len;
        const bool space = isWhiteSpaceOrNewline(decodeAt(utf8, i, len));
        i += len;
        // For "a b " end goes 1, 1, 3, 3, so inner spaces stay and the trailing one is cut.
        // All-space text does not enter this loop and gives an empty string.
        if (!space) end = i;
    }
    return std::string(utf8.substr(begin, end - begin));
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lowercased(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return asciiLowercased(utf8);
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale ("") gives the language-independent mappings.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())), sink,
                              nullptr, status);
    // The fallback starts again from the input, so whatever ICU had already written to out is
    // dropped.
    if (U_FAILURE(status)) return asciiLowercased(utf8);
    return out;
}

std::weak_ordering compareNumeric(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Runs are compared as text, not converted, so a long one cannot overflow an integer.
            // "0" and "000" both shrink to empty runs and count as equal.
            std::size_t ai = i, bj = j;
            while (ai < a.size() && a[ai] == '0') ++ai;
            while (bj < b.size() && b[bj] == '0') ++bj;
            std::size_t ae = ai, be = bj;
            while (ae < a.size() && isDigit(a[ae])) ++ae;
            while (be < b.size() && isDigit(b[be])) ++be;
            // Without leading zeros, a longer run is a larger number.
            if (ae - ai != be - bj) return ae - ai < be - bj ? std::weak_ordering::less : std::weak_ordering::greater;
            // Equal lengths make byte order the same as numeric order.
            if (const int c = a.substr(ai, ae - ai).compare(b.substr(bj, be - bj)); c != 0)
                return c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
            // Skip both whole runs, zeros included: after "007" and "7" i moves by 3 and j by 1.
            i = ae;
            j = be;
            continue;
        }
        // UTF-8 byte order is code-point order.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? std::weak_ordering::less : std::weak_ordering::greater;
        ++i;
        ++j;
    }
    const bool aDone = i >= a.size(), bDone = j >= b.size();
    if (aDone && bDone) return std::weak_ordering::equivalent;
    return aDone ? std::weak_ordering::less : std::weak_ordering::greater;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

} // namespace corve::text
