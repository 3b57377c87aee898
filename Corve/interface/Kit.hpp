#pragma once
// The kit's depth surfaces: shadows written as CSS-like box-shadow strings, a surface's look in
// one scheme (Look) and in both (Lit, with the sixteen shared presets), the views that draw a
// surface, the modifier that puts one behind any view, and the two-integer light/dark colour.

#include "ui/draw/Style.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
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

// A surface in one colour scheme.
struct Look {
    std::vector<ui::Style> fill; // none: transparent; one: solid; more: top-to-bottom gradient
    std::optional<ui::Style> rim;
    double rimWidth = 1;
    std::vector<CSSShadow> shadows; // outer and inset mixed, in string order
    friend bool operator==(const Look&, const Look&) = default;
};

// A surface for both schemes, and the presets the controls share (each built once).
struct Lit {
    Look light, dark;
    friend bool operator==(const Lit&, const Lit&) = default;

    static const Lit& card();
    static const Lit& selectedRow();
    static const Lit& key();
    static const Lit& keyPressed();
    static const Lit& well();
    static const Lit& wellFocused();
    static const Lit& knob();
    static const Lit& segment();
    static const Lit& inkKey();
    static const Lit& inkKeyHover();
    static const Lit& inkKeyPressed();
    static const Lit& primaryKey();
    static const Lit& primaryKeyHover();
    static const Lit& primaryKeyPressed();
    static const Lit& checkboxOn();
    static const Lit& checkboxOff();
};

// The outer shadows of a surface of corner `radius` filling the frame, shown only outside it
// and at most 200 points away.
struct OuterShadows {
    std::vector<CSSShadow> shadows;
    double radius = 0;
    ui::View body(ui::Context& ctx) const;
};

// The inset shadows of a surface, clipped to its shape.
struct InsetShadows {
    std::vector<CSSShadow> shadows;
    double radius = 0;
    ui::View body(ui::Context& ctx) const;
};

// A look over the frame it is given: outer shadows, fill, inset shadows, rim. No hits. A
// change of look animates fill stops, rim and shadows (by position within each kind).
struct DepthSurface {
    Look look;
    double radius = 0;
    ui::View body(ui::Context& ctx) const;
};

// Puts the surface of `lit` for the environment's scheme behind content, sized to it.
struct DepthModifier {
    Lit lit;
    double radius = 0;
    DepthSurface surface(ui::ColorScheme scheme) const;
    ui::View apply(ui::View content) const;
};

ui::View depth(ui::View content, const Lit& lit, double radius);

// 0xRRGGBB for each scheme (the top byte ignored), opaque, following the scheme.
ui::Style lightDarkColor(std::uint32_t light, std::uint32_t dark);

} // namespace corve
