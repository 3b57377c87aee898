/*
 * Gives child views their identities, resolves them into elements, and lets layout code be written
 * once for both axes in terms of main and cross sizes. resolveChildren appends the elements of a
 * list of views to one output, while resolveOne folds what a single view yields into one element.
 * The alignment helpers compute offsets inside an outer size, which aligned adds to the outer
 * frame's origin.
 */
#pragma once
// Shared by the sources of the built-in views (ui/view/ViewNodes*.cpp); not for users of ui.
// Child scopes and resolution, axis arithmetic and alignment.

#include "ui/view/ViewInternals.hpp"

#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ui::nodes {

using detail::Elements;
using detail::Resolver;
using detail::Scope;
using NodePtr = std::shared_ptr<const Node>;

inline constexpr double kDefaultSpacing = 8;

// Hashes the node's dynamic type, so a different kind of view at the same index does not inherit
// the identity of the one before it. A view without a node gets 0.
inline std::uint64_t typeTag(const View& v) { return v.node() ? typeid(*v.node()).hash_code() : 0; }

// The position enters the identity, so inserting a child shifts the identities handed to those
// after it.
inline Scope childScope(const Scope& scope, size_t index, const View& child, std::optional<Axis> axis) {
    Scope s = scope;
    s.identity = detail::mixIdentity(detail::mixIdentity(scope.identity, index + 1), typeTag(child));
    s.stackAxis = axis;
    return s;
}

inline void resolveChildren(Resolver& r, const Scope& scope, const std::vector<View>& children, Elements& out,
                            std::optional<Axis> axis) {
    for (size_t i = 0; i < children.size(); ++i)
        r.resolveView(children[i], childScope(scope, i, children[i], axis), out);
}

// Leaves the view's type out of the identity and keeps the parent's stack axis; `slot` alone tells
// apart several views resolved under one scope.
inline std::unique_ptr<Element> resolveOne(Resolver& r, const View& v, const Scope& scope, size_t slot) {
    Elements out;
    Scope s = scope;
    s.identity = detail::mixIdentity(scope.identity, slot + 101);
    r.resolveView(v, s, out);
    return detail::single(std::move(out), s, false);
}

inline double mainOf(Size s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
inline double crossOf(Size s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
inline std::optional<double> mainOf(const ProposedSize& p, Axis a) {
    return a == Axis::horizontal ? p.width : p.height;
}
inline std::optional<double> crossOf(const ProposedSize& p, Axis a) {
    return a == Axis::horizontal ? p.height : p.width;
}
// An absent length stays absent: vertical with no main and cross 50 gives width 50 and no height.
inline ProposedSize make(Axis a, std::optional<double> main, std::optional<double> cross) {
    return a == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}
inline Size makeSize(Axis a, double main, double cross) {
    return a == Axis::horizontal ? Size{main, cross} : Size{cross, main};
}

// The offset is negative when the inner size is larger: 140 centred in 100 gives -20, an equal
// overflow on both sides.
inline double alignX(HorizontalAlignment h, double outer, double inner) {
    switch (h) {
    case HorizontalAlignment::leading: return 0;
    case HorizontalAlignment::center: return (outer - inner) / 2;
    case HorizontalAlignment::trailing: return outer - inner;
    }
    return 0;
}

inline double alignY(VerticalAlignment v, double outer, double inner) {
    switch (v) {
    case VerticalAlignment::top: return 0;
    case VerticalAlignment::bottom: return outer - inner;
    default: return (outer - inner) / 2; // baselines inside a frame fall back to centring
    }
}

inline Point aligned(Alignment a, const Rect& outer, Size inner) {
    return {outer.minX() + alignX(a.horizontal, outer.width(), inner.width),
            outer.minY() + alignY(a.vertical, outer.height(), inner.height)};
}

template <class N, class... A>
View wrap(A&&... args) {
    return View(std::make_shared<N>(std::forward<A>(args)...));
}

} // namespace ui::nodes
