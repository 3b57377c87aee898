#pragma once
// Path data in the syntax of the SVG 1.1 `d` attribute: its tokens, the parser into a ui::Path,
// the process-wide cache of parsed icon paths and the two builders of circle and rounded-rectangle
// data. Qt-free and free of views, so the fuzz target compiles it on its own.

#include "ui/draw/Path.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corve {

// A command letter (one user-perceived character, as UTF-8) or a number.
struct SVGToken {
    std::variant<std::string, double> value;
    friend bool operator==(const SVGToken&, const SVGToken&) = default;

    static SVGToken command(std::string letter) { return {std::move(letter)}; }
    static SVGToken number(double v) { return {v}; }
    bool isCommand() const { return std::holds_alternative<std::string>(value); }
    const std::string& letter() const { return std::get<std::string>(value); }
    double numberValue() const { return std::get<double>(value); }
};

class SVGTokenStream {
public:
    // The text and the byte offsets where its characters start (and where it ends).
    SVGTokenStream(std::string text, std::vector<std::size_t> bounds)
        : text_(std::move(text)), bounds_(std::move(bounds)) {}

    // The pushed-back token if any, else the next token read; none at the end of the data.
    std::optional<SVGToken> next();
    void pushBack(SVGToken token) { pushed_ = std::move(token); }
    // Two numbers added to `base`. None at the end of the data; a command in their place is
    // pushed back (a first number already read is then lost).
    std::optional<ui::Point> point(ui::Point base);

private:
    std::optional<SVGToken> read();
    std::size_t size() const { return bounds_.size() - 1; }
    std::string_view at(std::size_t i) const;

    std::string text_;
    std::vector<std::size_t> bounds_;
    std::size_t index_ = 0;
    std::optional<SVGToken> pushed_;
};

// The data split into user-perceived characters.
SVGTokenStream svgTokens(std::string_view d);

// Never fails: bad data gives the path read up to the first fault.
ui::Path svgPath(std::string_view d);

// The parsed path in design-box units, parsed once per process for each distinct string.
// The reference stays valid for the life of the process.
const ui::Path& cachedSVGPath(std::string_view d);

// Path data of a circle (a move to its leftmost point, two half arcs, a close) and of a rounded
// rectangle (clockwise from the top edge, a quarter arc at each corner). Numbers are written as
// the shortest text that reads back to the same double.
std::string svgCircle(double cx, double cy, double r);
std::string svgRoundedRect(double x, double y, double width, double height, double radius);

namespace detail {
// How many strings the cache has parsed so far (tests watch it to see one parse per string).
std::uint64_t cachedSVGPathParses();
// A number as the builders write it: shortest round trip, integral values with ".0", exponent
// form below 1e-4 and from 2^53 on.
std::string svgNumber(double v);
} // namespace detail

} // namespace corve
