#pragma once
// Icons drawn from path data: a path-data string fitted into any rectangle (SVGShape), square
// icons of stacked layers (Glyph), the stroked arch (ArchIcon) and the shared layer sets.

#include "Corve/interface/PathData.hpp"

#include "ui/view/View.hpp"

#include <string>
#include <vector>

namespace corve {

// One path-data string drawn in a square design box of side `viewBox` (y downwards), fitted
// into the rectangle it is given: scaled to the shorter side and centred along the longer.
struct SVGShape {
    std::string d;
    double viewBox = 1;

    ui::Path path(const ui::Rect& in) const;
    // As a view: a shape filled with the foreground unless filled or stroked otherwise.
    operator ui::View() const;
};

struct GlyphLayer {
    struct Style {
        enum class Kind : std::uint8_t { stroke, fill, strokeOverBackground };
        Kind kind = Kind::fill;
        double width = 0; // line width in design-box units (stroke kinds only)
        friend bool operator==(const Style&, const Style&) = default;

        static Style stroke(double width) { return {Kind::stroke, width}; }
        static Style fill() { return {Kind::fill, 0}; }
        static Style strokeOverBackground(double width) { return {Kind::strokeOverBackground, width}; }
    };

    std::string d;
    Style style;
    friend bool operator==(const GlyphLayer&, const GlyphLayer&) = default;

    // The shared sets, built once on first use.
    static const std::vector<GlyphLayer>& timer();   // design box 18
    static const std::vector<GlyphLayer>& sliders(); // design box 18
    static const std::vector<GlyphLayer>& search();  // design box 14
    static const std::vector<GlyphLayer>& globe();   // design box 16
};

// A square icon of `size` points: its layers stacked in order, the first at the bottom, in the
// foreground of its surroundings; hidden from accessibility.
struct Glyph {
    std::vector<GlyphLayer> layers;
    double viewBox = 18;
    double size = 18;
    ui::Style background; // the fill under strokeOverBackground layers: the surface behind the glyph

    ui::View body(ui::Context& ctx) const;
};

// The arch of the menu-bar icon, stroked in an 18-unit design box.
struct ArchIcon {
    double size = 18;
    double lineWidth = 1.6; // in design-box units

    ui::View body(ui::Context& ctx) const;
};

inline constexpr const char* kArchIconPathData = "M4 16V8.5a5 5 0 0 1 10 0V16";

} // namespace corve

template <>
struct std::hash<corve::GlyphLayer> {
    std::size_t operator()(const corve::GlyphLayer& layer) const noexcept;
};
