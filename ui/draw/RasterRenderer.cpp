// The renderer's Qt-free part: content keys, layer planning, and painting into a Bitmap. The
// painting itself is done with QPainter in ui/qt/QtRasterRenderer.cpp.
#include "ui/draw/RasterRenderer.hpp"

#include "ui/draw/RasterInternals.hpp"

#include <algorithm>
#include <type_traits>

namespace ui {
namespace raster {

// Turns a display list into a content key and decides how each layer is to be drawn. Hashing walks
// the commands in order, feeding each one's kind and values into the running hash `h`; a nested
// layer goes through `layer`, which comes back here for its mask and content under the combined
// transform. Planning reads only the layer and its parent's transform, so it shares no state with
// hashing. The bitmap form of `render` just forwards to the raw pixel form.
void ContentHasher::list(const DisplayList& l, const AffineTransform& t) {
    word(l.commands.size());
    for (const auto& command : l.commands) {
        word(command.index());
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillPath>) {
                    path(c.path, t);
                    paint(c.paint, t);
                    // Bit 0 holds antialiasing and the rule sits above it: rule 1 with
                    // antialiasing gives 3.
                    word(static_cast<std::uint64_t>(c.rule) * 2 + c.antialiased);
                } else if constexpr (std::is_same_v<T, StrokePath>) {
                    path(c.path, t);
                    paint(c.paint, t);
                    // The points are mapped already, but width and dashes are hashed in local
                    // units, so the scale must enter the key too.
                    linear(t);
                    number(c.style.width);
                    word(static_cast<std::uint64_t>(c.style.cap) * 16 + static_cast<std::uint64_t>(c.style.join) * 2 +
                         c.antialiased);
                    number(c.style.miterLimit);
                    for (double d : c.style.dash) number(d);
                    number(c.style.dashPhase);
                } else if constexpr (std::is_same_v<T, TextRun>) {
                    text(c.text);
                    text(c.fontName);
                    point(c.origin, t);
                    linear(t);
                    for (double v : {c.width, c.ascent, c.descent, c.fontSize}) number(v);
                    color(c.color);
                } else if constexpr (std::is_same_v<T, DrawImage>) {
                    word(c.image.id());
                    point(c.rect.origin, t);
                    point({c.rect.maxX(), c.rect.maxY()}, t);
                    number(c.opacity);
                    word(c.smooth);
                    word(c.softScaledTo.has_value());
                    if (c.softScaledTo) {
                        word(static_cast<std::uint64_t>(c.softScaledTo->width));
                        word(static_cast<std::uint64_t>(c.softScaledTo->height));
                    }
                } else {
                    layer(c, t);
                }
            },
            command.variant());
    }
}

// An empty list is not simple, nor is a lone nested layer.
bool isSimple(const DisplayList& l) {
    return l.commands.size() == 1 && !std::holds_alternative<Layer>(l.commands.front().variant());
}

// Text, images and nested layers end the search with none, as do gradients, image paints and a
// second, different colour. An empty list also gives none.
std::optional<Color> soleColor(const DisplayList& l) {
    std::optional<Color> found;
    for (const auto& command : l.commands) {
        const Paint* paint = nullptr;
        if (const auto* f = std::get_if<FillPath>(&command))
            paint = &f->paint;
        else if (const auto* s = std::get_if<StrokePath>(&command))
            paint = &s->paint;
        if (!paint) return std::nullopt;
        const auto* c = std::get_if<Color>(paint);
        if (!c || (found && !(*found == *c))) return std::nullopt;
        found = *c;
    }
    return found;
}

LayerPlan planFor(const Layer& l, const AffineTransform& parent) {
    LayerPlan plan;
    plan.m = l.transform.concatenating(parent);
    // The blur grows with the transform: radius 8 at scale 2 gives 16, capped at `maxBlurRadius`.
    // A negative or non-finite radius counts as no blur.
    plan.sigma =
        l.blurRadius > 0 && std::isfinite(l.blurRadius) ? std::min(l.blurRadius * plan.m.maxScale(), maxBlurRadius) : 0;
    // Also true for empty content, since `all_of` holds over nothing.
    bool blursOnly =
        (l.mask || l.clip) && std::all_of(l.content.commands.begin(), l.content.commands.end(), [](const Command& c) {
            const auto* child = std::get_if<Layer>(&c);
            return child && child->blurRadius > 0;
        });
    plan.cacheable = plan.sigma > 0 || blursOnly || l.cachesContent;
    // Two overlapping opaque shapes at opacity 0.5, painted one by one, would cover 0.75 where
    // they overlap; a surface keeps it at 0.5. A single command has no such overlap. A clip alone
    // needs no surface.
    plan.offscreen = plan.cacheable || l.mask || l.compositingGroup ||
                     ((l.opacity < 1 || l.blendMode != BlendMode::normal) && !isSimple(l.content));
    return plan;
}

} // namespace raster

void RasterRenderer::render(const DisplayList& list, Bitmap& target, double scale) {
    if (target.isEmpty()) return;
    render(list, target.data(), target.width(), target.height(), target.width() * 4, scale);
}

} // namespace ui
