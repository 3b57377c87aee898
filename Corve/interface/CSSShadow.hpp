#pragma once
// Shadows written as CSS-like box-shadow strings, and their colour tokens. Pure functions
// without shared state: any thread may read.

#include "ui/draw/Style.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace corve {

// One colour token: "var(--color-night-bg)", "var(--color-text)" and "var(--color-bg)" name
// design colours (following the scheme), any other "var(" is transparent; else every "#" at
// either end is dropped and the rest read as hexadecimal RRGGBBAA when it is 8 characters
// long, RRGGBB otherwise (no short forms; unreadable text reads as 0).
ui::Style cssColor(std::string_view token);

struct CSSShadow {
    ui::Style color;
    double x = 0, y = 0; // points, y downwards
    double blur = 0;     // drawn as a Gaussian of half this
    double spread = 0;
    bool inset = false;
    friend bool operator==(const CSSShadow&, const CSSShadow&) = default;

    // One shadow: pieces split on single spaces, the first the colour token, then up to four
    // numbers ("px" removed) for x, y, blur and spread; "inset" anywhere marks it inset. None
    // when fewer than two numbers read.
    static std::optional<CSSShadow> parse(std::string_view css);
    // The shadows of a list split on ", " exactly, those that read, in order.
    static std::vector<CSSShadow> list(std::string_view css);
};

} // namespace corve
