/*
 * Picks a colour scheme's paint, the light one standing in when no dark one is set, and stretches
 * unit-space gradients over the frame they fill.
 */
#include "ui/draw/Style.hpp"

namespace ui {

Style Style::linearGradient(std::vector<GradientStop> stops, Point start, Point end) {
    Style s(Paint(LinearGradient{start, end, std::move(stops)}));
    s.unitSpace = true;
    return s;
}

Paint Style::resolve(ColorScheme scheme, const Rect& frame) const {
    // A copy, so that placing the gradient below leaves the style's own unit points ready for
    // another frame.
    Paint p = scheme == ColorScheme::dark && dark ? *dark : light;
    if (!unitSpace) return p;
    // With minX 10 and width 200, a unit x of 0.5 lands at 110.
    auto map = [&](Point u) { return Point{frame.minX() + u.x * frame.width(), frame.minY() + u.y * frame.height()}; };
    if (auto* g = std::get_if<LinearGradient>(&p)) {
        g->start = map(g->start);
        g->end = map(g->end);
    } else if (auto* r = std::get_if<RadialGradient>(&p)) {
        r->center = map(r->center);
    }
    return p;
}

Color Style::color(ColorScheme scheme) const {
    const Paint& p = scheme == ColorScheme::dark && dark ? *dark : light;
    if (auto* c = std::get_if<Color>(&p)) return *c;
    // Checked first because front() on an empty vector is undefined.
    if (auto* g = std::get_if<LinearGradient>(&p)) return g->stops.empty() ? Color::clear() : g->stops.front().color;
    if (auto* r = std::get_if<RadialGradient>(&p)) return r->stops.empty() ? Color::clear() : r->stops.front().color;
    return Color::clear();
}

} // namespace ui
