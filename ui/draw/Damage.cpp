#include "ui/draw/Damage.hpp"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace ui {

namespace {

Rect grownBy(const Rect& r, double d) {
    if (r.isEmpty() || !(d > 0)) return r;
    return {r.minX() - d, r.minY() - d, r.width() + 2 * d, r.height() + 2 * d};
}

// Everything of a layer except what it holds.
bool sameEffects(const Layer& a, const Layer& b) {
    return a.transform == b.transform && a.opacity == b.opacity && a.blendMode == b.blendMode &&
           a.blurRadius == b.blurRadius && a.backdropBlurRadius == b.backdropBlurRadius && a.clip == b.clip &&
           a.mask == b.mask && a.compositingGroup == b.compositingGroup && a.cachesContent == b.cachesContent &&
           a.animates == b.animates;
}

struct Differ {
    Rect damage;
    bool any = false;

    void add(const Command& c, const AffineTransform& t, double spread) {
        any = true;
        damage = damage.united(grownBy(drawnBounds(c, t, true), spread));
    }

    // `spread`: how far the blurs of the enclosing layers carry a change, in the root's space. With
    // `a` not const, it is brought to `b` on the way: what differs is copied, the rest stays.
    template <class List>
    void compare(List& a, const DisplayList& b, const AffineTransform& t, double spread) {
        constexpr bool taking = !std::is_const_v<List>;
        using Variant = std::conditional_t<taking, CommandVariant, const CommandVariant>;
        const size_t common = std::min(a.commands.size(), b.commands.size());
        for (size_t i = 0; i < common; ++i) {
            auto& x = a.commands[i];
            const Command& y = b.commands[i];
            auto* lx = std::get_if<Layer>(&static_cast<Variant&>(x));
            const auto* ly = std::get_if<Layer>(&y.variant());
            if (lx && ly && sameEffects(*lx, *ly)) {
                // Whatever changes inside a layer changes the surface only where it draws
                // (widened by the layer's blur), whatever the layer's opacity, blend or group.
                // A clipped layer changes nothing outside its clip (a digit rolling out of its card).
                const AffineTransform m = lx->transform.concatenating(t);
                const double reach = spread + blurReach(lx->blurRadius * m.maxScale());
                if (!lx->clip) {
                    compare(lx->content, ly->content, m, reach);
                    continue;
                }
                Differ inside;
                inside.compare(lx->content, ly->content, m, reach);
                if (inside.any) {
                    any = true;
                    // The clip cuts the layer's own blur; the blurs around it still carry the change.
                    damage = damage.united(
                        inside.damage.intersection(grownBy(m.apply(lx->clip->path.bounds()), spread + 1)));
                }
                continue;
            }
            if (x == y) continue;
            add(x, t, spread);
            add(y, t, spread);
            if constexpr (taking) x = y;
        }
        for (size_t i = common; i < a.commands.size(); ++i) add(a.commands[i], t, spread);
        for (size_t i = common; i < b.commands.size(); ++i) add(b.commands[i], t, spread);
        if constexpr (taking) {
            a.commands.resize(common);
            a.commands.insert(a.commands.end(), b.commands.begin() + static_cast<std::ptrdiff_t>(common),
                              b.commands.end());
        }
    }
};

// Frosted layers blur what lies beneath them: where that changed, the layer changes whole.
void backdrops(const DisplayList& list, const AffineTransform& t, std::vector<Rect>& out) {
    for (const auto& command : list.commands) {
        const auto* l = std::get_if<Layer>(&command.variant());
        if (!l) continue;
        const AffineTransform m = l->transform.concatenating(t);
        if (l->backdropBlurRadius > 0 && l->opacity > 0) {
            const Rect area = l->clip ? m.apply(l->clip->path.bounds()) : drawnBounds(l->content, m);
            out.push_back(grownBy(area, blurReach(l->backdropBlurRadius * m.maxScale()) + 1));
        }
        backdrops(l->content, m, out);
    }
}

// The damage a walk found, widened by the frosted layers of `after` it reaches.
std::optional<Rect> withBackdrops(const Differ& differ, const DisplayList& after) {
    if (!differ.any) return std::nullopt;
    Rect damage = differ.damage;
    std::vector<Rect> frosted;
    backdrops(after, AffineTransform{}, frosted);
    // A frosted layer taken in may reach another one: repeat until nothing more is taken in.
    for (bool grew = true; grew && !damage.isEmpty();) {
        grew = false;
        for (auto& area : frosted) {
            if (area.isEmpty() || !area.intersects(damage)) continue;
            damage = damage.united(area);
            area = Rect{};
            grew = true;
        }
    }
    return damage;
}

} // namespace

std::optional<Rect> changedBounds(const DisplayList& before, const DisplayList& after) {
    Differ differ;
    differ.compare(before, after, AffineTransform{}, 0);
    return withBackdrops(differ, after);
}

std::optional<Rect> takeChanges(DisplayList& shown, const DisplayList& next) {
    Differ differ;
    differ.compare(shown, next, AffineTransform{}, 0);
    return withBackdrops(differ, next);
}

} // namespace ui
