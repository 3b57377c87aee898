#pragma once
// A small reader of SVG path data for the provider marks: moves, lines, horizontal and vertical
// lines, cubic curves with their smooth form, and close. Its own rules, apart from the interface
// kit's path parser: an unknown command ends the reading, a missing number counts as 0, and text
// that makes no number is dropped. It never fails.

#include "ui/draw/Path.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corve::SVGPath {

struct Tokens {
    struct Token {
        enum class Kind { command, number };
        Kind kind = Kind::number;
        std::string letter; // one user-perceived character, as UTF-8 (commands)
        double value = 0;   // numbers

        static Token command(std::string letter) { return {Kind::command, std::move(letter), 0}; }
        static Token number(double value) { return {Kind::number, {}, value}; }
        bool isCommand() const { return kind == Kind::command; }
        friend bool operator==(const Token&, const Token&) = default;
    };

    std::vector<Token> items;
    std::size_t index = 0;

    // Splits path data into command letters and numbers.
    explicit Tokens(std::string_view text);

    // Ends the number being read: a number token when the whole buffer is a valid decimal number
    // (with a finite value), nothing otherwise; the buffer is emptied either way.
    static void appendNumber(std::string& buffer, std::vector<Token>& to);

    // base + the next two numbers (each 0 when no number comes next, which is then not consumed).
    ui::Point point(ui::Point relativeTo);
    // The next number, consumed; 0 and nothing consumed when the next token is not a number.
    double nextNumber();
    bool atEnd() const { return index >= items.size(); }
};

// Path-data text in, path out.
ui::Path parse(std::string_view data);

} // namespace corve::SVGPath
