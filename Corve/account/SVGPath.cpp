#include "Corve/account/SVGPath.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

namespace corve::SVGPath {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits with at most one decimal point and at least one digit, then optionally
// "e", an optional sign and at least one digit; the whole text.
bool isDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i]))
            ++digits;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0) return false;
    if (i == s.size()) return true;
    if (s[i] != 'e') return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) ++exponentDigits;
    return exponentDigits > 0 && i == s.size();
}

// Whether the character (a grapheme, UTF-8) starts with a Unicode letter.
bool isLetter(std::string_view character) {
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(character.data()), offset,
            static_cast<std::int32_t>(character.size()), c);
    return c >= 0 && u_isalpha(c);
}

// The user-perceived characters of the text, in order.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    // Path data is short; ICU counts in int32_t, and longer text is no path anyone draws.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) text = text.substr(0, static_cast<std::size_t>(INT32_MAX));
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && breaks) {
        breaks->setText(utext, status);
        std::int32_t start = breaks->first();
        for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE && U_SUCCESS(status);
             start = end, end = breaks->next())
            out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    } else {
        // Without ICU's break rules, one byte at a time still reads every ASCII path.
        for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    }
    utext_close(utext);
    return out;
}

} // namespace

void Tokens::appendNumber(std::string& buffer, std::vector<Token>& to) {
    if (isDecimalNumber(buffer)) {
        std::string_view digits(buffer);
        if (digits.front() == '+') digits.remove_prefix(1);
        double value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // A number too large for a double would put an infinite point in the path: dropped like
        // any other text that makes no number. Too small reads as 0.
        if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
            const auto e = digits.find('e');
            const bool tiny = e != std::string_view::npos && digits.size() > e + 1 && digits[e + 1] == '-';
            if (tiny) to.push_back(Token::number(0));
        } else if (error == std::errc() && end == digits.data() + digits.size() && std::isfinite(value)) {
            to.push_back(Token::number(value));
        }
    }
    buffer.clear();
}

Tokens::Tokens(std::string_view text) {
    std::string buffer;
    for (std::string_view c : characters(text)) {
        if (c != "e" && isLetter(c)) {
            appendNumber(buffer, items);
            items.push_back(Token::command(std::string(c)));
        } else if (c == "-" && !buffer.empty() && buffer.back() != 'e') {
            appendNumber(buffer, items);
            buffer = "-";
        } else if (c == "." && buffer.find('.') != std::string::npos) {
            appendNumber(buffer, items);
            buffer = ".";
        } else if (c == " " || c == "," || c == "\t" || c == "\n" || c == "\r" || c == "\f" || c == "\v") {
            // Tabs and line breaks separate numbers as the space does.
            appendNumber(buffer, items);
        } else {
            buffer.append(c);
        }
    }
    appendNumber(buffer, items);
}

double Tokens::nextNumber() {
    if (index < items.size() && !items[index].isCommand()) return items[index++].value;
    return 0;
}

ui::Point Tokens::point(ui::Point relativeTo) {
    const double x = relativeTo.x + nextNumber();
    const double y = relativeTo.y + nextNumber();
    return {x, y};
}

ui::Path parse(std::string_view data) {
    ui::Path path;
    Tokens tokens(data);
    std::string command = "M";
    ui::Point current{0, 0};
    ui::Point subpathStart{0, 0};
    ui::Point lastControl{0, 0};
    bool lastWasCurve = false;

    while (!tokens.atEnd()) {
        const bool repeated = !tokens.items[tokens.index].isCommand();
        if (!repeated) command = tokens.items[tokens.index++].letter;
        if (command.size() != 1) return path; // a letter outside ASCII: no command of ours
        const char letter = command[0];
        const bool relative = letter >= 'a' && letter <= 'z';
        const ui::Point base = relative ? current : ui::Point{0, 0};
        switch (relative ? static_cast<char>(letter - 'a' + 'A') : letter) {
        case 'M':
            current = tokens.point(base);
            path.moveTo(current);
            subpathStart = current;
            command = relative ? "l" : "L";
            lastWasCurve = false;
            break;
        case 'L':
            current = tokens.point(base);
            path.lineTo(current);
            lastWasCurve = false;
            break;
        case 'H':
            current = {tokens.nextNumber() + (relative ? current.x : 0), current.y};
            path.lineTo(current);
            lastWasCurve = false;
            break;
        case 'V':
            current = {current.x, tokens.nextNumber() + (relative ? current.y : 0)};
            path.lineTo(current);
            lastWasCurve = false;
            break;
        case 'C': {
            const ui::Point c1 = tokens.point(base);
            const ui::Point c2 = tokens.point(base);
            const ui::Point end = tokens.point(base);
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            current = end;
            lastWasCurve = true;
            break;
        }
        case 'S': {
            const ui::Point c1 =
                lastWasCurve ? ui::Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y} : current;
            const ui::Point c2 = tokens.point(base);
            const ui::Point end = tokens.point(base);
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            current = end;
            lastWasCurve = true;
            break;
        }
        case 'Z':
            // Close takes no numbers: one that follows it belongs to no segment and is skipped, so
            // the reading moves on instead of closing again on the same number for ever.
            if (repeated) {
                ++tokens.index;
                break;
            }
            path.close();
            current = subpathStart;
            lastWasCurve = false;
            break;
        default: return path; // "A", "Q", "T" and every other letter end the reading
        }
    }
    return path;
}

} // namespace corve::SVGPath
