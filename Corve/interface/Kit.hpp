#pragma once
// The kit's depth surfaces: a surface's look in one scheme (Look) and in both (Lit, with the
// sixteen shared presets), the views that draw a surface, the modifier that puts one behind any
// view, and the two-integer light/dark colour. Shadows are written as CSS strings (CSSShadow.hpp).

#include "Corve/interface/CSSShadow.hpp"

#include "ui/draw/Style.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corve {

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
