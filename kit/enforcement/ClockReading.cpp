/*
 * Turns the raw bytes of a boot identifier into valid UTF-8 text. The cuts at the NUL and at
 * trailing line breaks come first, so the repair sees only the bytes that are kept.
 */
#include "kit/enforcement/ClockReading.hpp"

#include <cstddef>

namespace corve {

namespace {

// Replaces each ill-formed UTF-8 subsequence (its maximal subpart) with U+FFFD. Written here rather
// than taken from ICU so that the watchdog, which reads the boot id, need not load ICU at all.
std::string repairedUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // The lead byte fixes how many bytes follow and, for some leads, narrows the range of the
        // second one. E0 and F0 exclude overlong forms, ED excludes surrogates and F4 excludes
        // values above U+10FFFF.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= in.size()) {
                ok = false;
                break;
            }
            const auto b = static_cast<unsigned char>(in[j]);
            const unsigned char low = k == 0 ? lo : 0x80, high = k == 0 ? hi : 0xBF;
            if (b < low || b > high) {
                ok = false;
                break;
            }
        }
        if (ok) {
            out.append(in.substr(i, j - i));
        } else {
            out += "\xEF\xBF\xBD";
        }
        // On failure `j` rests on the byte that broke the sequence, which is then read again as a
        // possible start: E2 82 41 gives one U+FFFD and then "A".
        i = j;
    }
    return out;
}

} // namespace

std::string ClockReading::bootSessionFrom(std::string_view bytes) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
    return repairedUtf8(bytes);
}

} // namespace corve
