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

// A site's layer: its path in each of the lists compared.
struct SitePaths {
    const LayerPath* a;
    const LayerPath* b;
};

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

    // compare() where `a` and `b` are known to be alike but in the content of the layers at `sites`
    // (all leading through this level, at `depth` of their paths): the same layers met in the same
    // order, and everything between them, equal, skipped.
    template <class List>
    void along(List& a, const DisplayList& b, std::vector<SitePaths>& sites, size_t depth, const AffineTransform& t,
               double spread) {
        constexpr bool taking = !std::is_const_v<List>;
        using Variant = std::conditional_t<taking, CommandVariant, const CommandVariant>;
        std::sort(sites.begin(), sites.end(),
                  [depth](const SitePaths& x, const SitePaths& y) { return (*x.a)[depth] < (*y.a)[depth]; });
        for (size_t from = 0; from < sites.size();) {
            const size_t i = (*sites[from].a)[depth], j = (*sites[from].b)[depth];
            size_t to = from + 1;
            bool ends = sites[from].a->size() == depth + 1;
            for (; to < sites.size() && (*sites[to].a)[depth] == i; ++to) ends = ends || sites[to].a->size() == depth + 1;
            auto& lx = std::get<Layer>(static_cast<Variant&>(a.commands[i]));
            const auto& ly = std::get<Layer>(b.commands[j].variant());
            // As compare() goes into a layer of the same effects.
            const AffineTransform m = lx.transform.concatenating(t);
            const double reach = spread + blurReach(lx.blurRadius * m.maxScale());
            std::vector<SitePaths> inner;
            if (!ends) inner.assign(sites.begin() + static_cast<std::ptrdiff_t>(from),
                                    sites.begin() + static_cast<std::ptrdiff_t>(to));
            auto walk = [&](Differ& d) {
                if (ends)
                    d.compare(lx.content, ly.content, m, reach);
                else
                    d.along(lx.content, ly.content, inner, depth + 1, m, reach);
            };
            from = to;
            if (!lx.clip) {
                walk(*this);
                continue;
            }
            Differ inside;
            walk(inside);
            if (inside.any) {
                any = true;
                damage =
                    damage.united(inside.damage.intersection(grownBy(m.apply(lx.clip->path.bounds()), spread + 1)));
            }
        }
    }
};

// Whether `pa` in `a` and `pb` in `b` lead through layers of the same effects, to such layers.
bool sameLayersAlong(const DisplayList& a, const LayerPath& pa, const DisplayList& b, const LayerPath& pb) {
    if (pa.empty() || pa.size() != pb.size()) return false;
    const DisplayList* la = &a;
    const DisplayList* lb = &b;
    for (size_t d = 0; d < pa.size(); ++d) {
        if (pa[d] >= la->commands.size() || pb[d] >= lb->commands.size()) return false;
        const auto* x = std::get_if<Layer>(&la->commands[pa[d]].variant());
        const auto* y = std::get_if<Layer>(&lb->commands[pb[d]].variant());
        if (!x || !y || !sameEffects(*x, *y)) return false;
        la = &x->content;
        lb = &y->content;
    }
    return true;
}

// Sites that all lead to such layers, and that share a layer in one list where they share it in
// the other.
bool sitesHold(const DisplayList& a, const DisplayList& b, const std::vector<SitePaths>& sites) {
    for (const SitePaths& s : sites)
        if (!sameLayersAlong(a, *s.a, b, *s.b)) return false;
    for (size_t i = 0; i < sites.size(); ++i)
        for (size_t k = i + 1; k < sites.size(); ++k) {
            const LayerPath &xa = *sites[i].a, &xb = *sites[i].b, &ya = *sites[k].a, &yb = *sites[k].b;
            for (size_t d = 0; d < std::min(xa.size(), ya.size()); ++d) {
                if ((xa[d] == ya[d]) != (xb[d] == yb[d])) return false;
                if (xa[d] != ya[d]) break;
            }
        }
    return true;
}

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

std::optional<Rect> takeChanges(DisplayList& shown, const DisplayList& next, const std::vector<LayerPath>& sites) {
    std::vector<SitePaths> paths;
    paths.reserve(sites.size());
    for (const LayerPath& p : sites) paths.push_back({&p, &p});
    if (!sitesHold(shown, next, paths)) return takeChanges(shown, next);
    Differ differ;
    if (!paths.empty()) differ.along(shown, next, paths, 0, AffineTransform{}, 0);
    return withBackdrops(differ, next);
}

std::optional<ChangedSites> takeChangesAt(DisplayList& shown, const DisplayList& next,
                                          const std::vector<std::pair<LayerPath, LayerPath>>& sites) {
    std::vector<SitePaths> paths;
    paths.reserve(sites.size());
    for (const auto& [a, b] : sites) paths.push_back({&a, &b});
    if (!sitesHold(shown, next, paths)) return std::nullopt;
    Differ differ;
    if (!paths.empty()) differ.along(shown, next, paths, 0, AffineTransform{}, 0);
    return ChangedSites{withBackdrops(differ, shown)};
}

} // namespace ui
