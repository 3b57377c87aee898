#include "ui/draw/DisplayList.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <utility>

namespace ui {

DisplayList& DisplayList::fill(Path path, Paint paint, FillRule rule) {
    commands.emplace_back(FillPath{std::move(path), std::move(paint), rule, true});
    return *this;
}

DisplayList& DisplayList::stroke(Path path, Paint paint, StrokeStyle style) {
    commands.emplace_back(StrokePath{std::move(path), std::move(paint), std::move(style), true});
    return *this;
}

DisplayList& DisplayList::text(TextRun run) {
    commands.emplace_back(std::move(run));
    return *this;
}

DisplayList& DisplayList::image(Image img, Rect rect, double opacity) {
    commands.emplace_back(DrawImage{std::move(img), rect, opacity, true, std::nullopt});
    return *this;
}

DisplayList& DisplayList::add(Command command) {
    commands.push_back(std::move(command));
    return *this;
}

DisplayList& DisplayList::append(const DisplayList& other) {
    commands.insert(commands.end(), other.commands.begin(), other.commands.end());
    return *this;
}

DisplayList& DisplayList::append(DisplayList&& other) {
    if (commands.empty()) {
        commands = std::move(other.commands);
    } else {
        commands.insert(commands.end(), std::make_move_iterator(other.commands.begin()),
                        std::make_move_iterator(other.commands.end()));
    }
    other.commands.clear();
    return *this;
}

static Rect grown(const Rect& r, double d) {
    if (r.isEmpty()) return r;
    return {r.minX() - d, r.minY() - d, r.width() + 2 * d, r.height() + 2 * d};
}

static double strokeReach(const StrokeStyle& s) {
    double half = std::abs(s.width) / 2;
    double factor = 1;
    if (s.join == LineJoin::miter) factor = std::max(factor, s.miterLimit);
    if (s.cap == LineCap::square) factor = std::max(factor, std::sqrt(2.0));
    return half * factor;
}

Rect drawnBounds(const Command& command, const AffineTransform& t, bool erasing) {
    return std::visit(
        [&](const auto& c) -> Rect {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, FillPath>) {
                return grown(t.apply(c.path.bounds()), 1);
            } else if constexpr (std::is_same_v<T, StrokePath>) {
                Rect b = c.path.bounds();
                if (c.path.isEmpty()) return {};
                double reach = strokeReach(c.style);
                return grown(
                    t.apply(Rect{b.minX() - reach, b.minY() - reach, b.width() + 2 * reach, b.height() + 2 * reach}),
                    1);
            } else if constexpr (std::is_same_v<T, TextRun>) {
                return grown(t.apply(c.bounds()), 1);
            } else if constexpr (std::is_same_v<T, DrawImage>) {
                return grown(t.apply(c.rect.standardized()), 1);
            } else {
                if (c.opacity <= 0) return {};
                AffineTransform m = c.transform.concatenating(t);
                Rect backdrop;
                if (c.backdropBlurRadius > 0)
                    backdrop = c.clip ? grown(m.apply(c.clip->path.bounds()), 1) : drawnBounds(c.content, m);
                if (c.blendMode == BlendMode::destinationOut && !erasing) return backdrop;
                Rect b;
                for (const auto& inner : c.content.commands) b = b.united(drawnBounds(inner, m, erasing));
                b = grown(b, blurReach(c.blurRadius * m.maxScale()));
                if (c.clip) b = b.intersection(grown(m.apply(c.clip->path.bounds()), 1));
                if (c.mask) b = b.intersection(drawnBounds(*c.mask, m));
                return b.united(backdrop);
            }
        },
        command.variant());
}

Rect drawnBounds(const DisplayList& list, const AffineTransform& t) {
    Rect total;
    for (const auto& command : list.commands) total = total.united(drawnBounds(command, t, false));
    return total;
}

} // namespace ui
