/*
 * Shadow strings are read in stages: a list is cut at its separators, each entry is cut at spaces,
 * and the pieces become one colour and up to four numbers. Bad input never raises an error: an
 * unreadable colour falls back to a value, an unreadable number is skipped, and an entry with too
 * few numbers is left out of the list. The helpers pass views into the caller's text, while the
 * finished shadows hold parsed values.
 */
#include "Corve/interface/CSSShadow.hpp"

#include "CorveDesign/CorveColors.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace corve {

namespace {

// Pieces of `text` between single spaces; runs of spaces give no empty pieces.
std::vector<std::string_view> spaceSeparated(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A missing space gives `npos`, clamped here to the text's end; the next start is then one
        // past the size, which ends the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Characters, not bytes, as a token's length is counted.
std::size_t characterCount(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Unsigned 32-bit hexadecimal with an optional leading plus sign; anything else reads as 0.
std::uint32_t hexNumber(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // A second sign after the stripped plus makes the text unreadable.
    if (s.empty() || s.front() == '+' || s.front() == '-') return 0;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    // Trailing characters and overflow both give 0: "12G" stops at the G, and "100000000" needs 33
    // bits.
    if (ec != std::errc{} || end != s.data() + s.size()) return 0;
    return value;
}

// A decimal number in the C locale with signs, decimals and exponents; the whole piece must be
// the number. "nan" and "inf" are words here, and so is anything out of range.
std::optional<double> decimalNumber(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // `from_chars` takes no leading plus, hence the stripping; without this check "+-1" would
        // read as -1.
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string withoutPx(std::string_view piece) {
    std::string out;
    out.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Removes "px" wherever it occurs, so "16px" becomes "16"; at the last character the
        // comparison sees one character and fails.
        if (piece.compare(i, 2, "px") == 0) {
            ++i;
            continue;
        }
        out.push_back(piece[i]);
    }
    return out;
}

} // namespace

ui::Style cssColor(std::string_view token) {
    if (token.starts_with("var(")) {
        if (token == "var(--color-night-bg)") return CorveColors{}.nightBg();
        if (token == "var(--color-text)") return CorveColors{}.text();
        if (token == "var(--color-bg)") return CorveColors{}.bg();
        return ui::Style(ui::Color::clear());
    }
    while (!token.empty() && token.front() == '#') token.remove_prefix(1);
    while (!token.empty() && token.back() == '#') token.remove_suffix(1);
    const std::uint32_t n = hexNumber(token);
    auto channel = [](std::uint32_t v) { return static_cast<double>(v & 0xFFu) / 255.0; };
    // The length decides the layout. "FFFFFF99" puts alpha in the lowest byte, 153 / 255 = 0.6;
    // "FFF" is read as 0x000FFF, giving red 0, green 15 / 255 and blue 1.
    if (characterCount(token) == 8)
        return ui::Style(ui::Color::rgb(channel(n >> 24), channel(n >> 16), channel(n >> 8), channel(n)));
    return ui::Style(ui::Color::rgb(channel(n >> 16), channel(n >> 8), channel(n), 1));
}

std::optional<CSSShadow> CSSShadow::parse(std::string_view css) {
    const auto pieces = spaceSeparated(css);
    if (pieces.empty()) return std::nullopt;
    std::vector<double> numbers;
    bool inset = pieces.front() == "inset";
    // Starts at 1 because the first piece is kept for the colour, even when it would read as a
    // number.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        inset = inset || pieces[i] == "inset";
        if (auto v = decimalNumber(withoutPx(pieces[i]))) numbers.push_back(*v);
    }
    if (numbers.size() < 2) return std::nullopt;
    CSSShadow s;
    s.color = cssColor(pieces.front());
    s.x = numbers[0];
    s.y = numbers[1];
    // Blur and spread are optional and default to 0; a fifth number is ignored.
    s.blur = numbers.size() > 2 ? numbers[2] : 0;
    s.spread = numbers.size() > 3 ? numbers[3] : 0;
    s.inset = inset;
    return s;
}

std::vector<CSSShadow> CSSShadow::list(std::string_view css) {
    std::vector<CSSShadow> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = css.find(", ", start);
        if (auto s = parse(css.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            out.push_back(std::move(*s));
        if (end == std::string_view::npos) break;
        // The separator is two characters long, so the new start is at most the text's size and
        // `substr` stays in range. A trailing separator leaves an empty entry, which `parse`
        // rejects.
        start = end + 2;
    }
    return out;
}

} // namespace corve
