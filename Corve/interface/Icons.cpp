/*
 * Turns path-data strings into views. Converting an SVGShape to a view defers path() until a
 * rectangle is known, and only then is the outline from cachedSVGPath scaled and centred.
 * Glyph::body builds one such shape per layer, styles it and stacks the results, while
 * ArchIcon::body does the same for a single stroke. Scaling applies to the outline and not to the
 * pen, so both bodies convert line widths from design units to points themselves.
 */
#include "Corve/interface/Icons.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <functional>

namespace corve {

namespace {

ui::StrokeStyle lineStyle(double width, ui::LineJoin join) {
    ui::StrokeStyle s;
    s.width = width;
    s.cap = ui::LineCap::round;
    s.join = join;
    s.miterLimit = 10;
    return s;
}

} // namespace

ui::Path SVGShape::path(const ui::Rect& in) const {
    // The shorter side sets the scale, so the box fits both ways. A box of 18 in a 36 by 20
    // rectangle gets scale 20/18, about 1.11, and side 20, which leaves x offset (36 - 20) / 2 = 8
    // and y offset 0. viewBox is a divisor and must be above zero.
    const double scale = std::min(in.width(), in.height()) / viewBox;
    const double side = viewBox * scale;
    const double x = in.minX() + (in.width() - side) / 2;
    const double y = in.minY() + (in.height() - side) / 2;
    // The lookup uses the string alone, so the outline stays in design units and one result serves
    // rectangles of different sizes.
    return cachedSVGPath(d).transformed(ui::AffineTransform{scale, 0, 0, scale, x, y});
}

SVGShape::operator ui::View() const {
    // The lambda keeps its own copy of the shape because the view can outlive this object;
    // Glyph::body converts a temporary.
    return ui::PathShape([shape = *this](const ui::Rect& r) { return shape.path(r); });
}

const std::vector<GlyphLayer>& GlyphLayer::timer() {
    static const std::vector<GlyphLayer> layers{{svgCircle(9, 10, 6.2), Style::stroke(1.6)},
                                                {"M9 7v3.2l2 1.3M7.2 2h3.6", Style::stroke(1.6)}};
    return layers;
}

const std::vector<GlyphLayer>& GlyphLayer::sliders() {
    // Order matters here: the two tracks come first so that each knob's background fill hides the
    // piece of line beneath it. The first knob covers its track from x 4.6 to 8.4.
    static const std::vector<GlyphLayer> layers{{"M3 5.5h12M3 12.5h12", Style::stroke(1.6)},
                                                {svgCircle(6.5, 5.5, 1.9), Style::strokeOverBackground(1.6)},
                                                {svgCircle(11.5, 12.5, 1.9), Style::strokeOverBackground(1.6)}};
    return layers;
}

const std::vector<GlyphLayer>& GlyphLayer::search() {
    static const std::vector<GlyphLayer> layers{{svgCircle(6, 6, 4.3), Style::stroke(1.5)},
                                                {"M9.3 9.3L12.5 12.5", Style::stroke(1.5)}};
    return layers;
}

const std::vector<GlyphLayer>& GlyphLayer::globe() {
    static const std::vector<GlyphLayer> layers{
        {svgCircle(8, 8, 6.25), Style::stroke(1.4)},
        {"M1.75 8h12.5M8 1.75c1.8 1.9 2.6 3.9 2.6 6.25S9.8 12.35 8 14.25C6.2 12.35 5.4 10.35 5.4 8S6.2 3.65 8 1.75z",
         Style::stroke(1.4)}};
    return layers;
}

ui::View Glyph::body(ui::Context& ctx) const {
    // Points per design unit, used for line widths. A 1.4 stroke in a box of 16 drawn at size 32
    // has k = 2 and comes out 2.8 points wide.
    const double k = size / viewBox;
    const ui::Style foreground = ctx.environment().foregroundStyle();
    std::vector<std::pair<ui::Identity, ui::View>> views;
    for (const GlyphLayer& layer : layers) {
        const ui::View shape = SVGShape{layer.d, viewBox};
        ui::View drawn;
        switch (layer.style.kind) {
        case GlyphLayer::Style::Kind::stroke:
            drawn = shape.stroke(foreground, lineStyle(layer.style.width * k, ui::LineJoin::round));
            break;
        case GlyphLayer::Style::Kind::fill: drawn = shape.fill(foreground); break;
        case GlyphLayer::Style::Kind::strokeOverBackground:
            // The fill goes below the stroke, so it blanks out the layers underneath while the
            // outline keeps its full width.
            drawn = ui::ZStack({shape.fill(background),
                                shape.stroke(foreground, lineStyle(layer.style.width * k, ui::LineJoin::round))});
            break;
        }
        // Layers are identified by their value.
        views.emplace_back(ui::Identity(static_cast<std::int64_t>(std::hash<GlyphLayer>{}(layer))), std::move(drawn));
    }
    ui::AccessibilityInfo hidden;
    hidden.hidden = true;
    return ui::ZStack({ui::ForEachIdentified(std::move(views))}).frame(size, size).accessibility(hidden);
}

ui::View ArchIcon::body(ui::Context& ctx) const {
    return ui::View(SVGShape{kArchIconPathData, 18})
        .stroke(ctx.environment().foregroundStyle(), lineStyle(lineWidth * size / 18, ui::LineJoin::miter))
        .frame(size, size);
}

} // namespace corve

// Covers the same three fields that operator== compares, so equal layers get equal hashes.
// Glyph::body uses the result as a layer's identity: changing a layer's path, kind or width gives
// it a new one, and two equal layers in one glyph would share one.
std::size_t std::hash<corve::GlyphLayer>::operator()(const corve::GlyphLayer& layer) const noexcept {
    std::size_t h = std::hash<std::string>{}(layer.d);
    h ^= std::hash<int>{}(static_cast<int>(layer.style.kind)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<double>{}(layer.style.width) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}
