#pragma once
// The drawing shared by the design library's depth surfaces and the interface kit's: a surface
// as plain numbers (fill stops, rim, outer and inset shadow layers), how those numbers move
// between two looks, and the display list they make. Both families turn their own look types
// into a DepthFace; neither sees the other's types.

#include "ui/draw/DisplayList.hpp"
#include "ui/motion/Animatable.hpp"
#include "ui/view/View.hpp"

#include <vector>

namespace corve {

// One shadow layer in points: blur is a box-shadow blur length, drawn as a Gaussian of half it.
struct DepthShadowLayer {
    ui::Color color = ui::Color::clear();
    double x = 0, y = 0, blur = 0, spread = 0;
    friend bool operator==(const DepthShadowLayer&, const DepthShadowLayer&) = default;
};

struct DepthFace {
    std::vector<ui::GradientStop> fill; // top to bottom; none paints nothing
    ui::Color rim = ui::Color::clear();
    double rimWidth = 0; // 0: no rim
    double border = 0;   // inset shadows lie this far inside the edge, their corner shrunk by it
    double radius = 0;
    std::vector<DepthShadowLayer> outer; // back to front
    std::vector<DepthShadowLayer> inset; // back to front
    friend bool operator==(const DepthFace&, const DepthFace&) = default;
};

// Outer shadows show only outside the surface and never farther than this from its frame.
inline constexpr double kOuterShadowReach = 200;

// Colours as stops spread evenly from 0 to 1 (a lone colour sits at 0).
std::vector<ui::GradientStop> evenStops(const std::vector<ui::Color>& colors);

// Each appends its part, in the surface's own space (origin at its top left, `size` wide and
// high). Non-finite numbers draw nothing.
void drawOuterShadows(ui::DisplayList& list, ui::Size size, double radius,
                      const std::vector<DepthShadowLayer>& shadows);
void drawInsetShadows(ui::DisplayList& list, ui::Size size, double radius, double border,
                      const std::vector<DepthShadowLayer>& shadows);
// The four parts back to front: outer shadows, fill, inset shadows, rim.
void drawDepthFace(ui::DisplayList& list, ui::Size size, const DepthFace& face);

// A view filling its frame with the face; a change of face animates by the numbers, shadow
// layers matched by position within their kind, surplus ones fading.
ui::View depthFaceView(DepthFace face);

} // namespace corve

template <>
struct ui::Animatable<corve::DepthShadowLayer> {
    static void write(const corve::DepthShadowLayer& s, AnimatableData& out) {
        Animatable<Color>::write(s.color, out);
        detail::push(out, s.x, s.y, s.blur, s.spread);
    }
    static corve::DepthShadowLayer read(const corve::DepthShadowLayer& like, const double*& p) {
        corve::DepthShadowLayer s;
        s.color = Animatable<Color>::read(like.color, p);
        s.x = p[0];
        s.y = p[1];
        s.blur = p[2];
        s.spread = p[3];
        p += 4;
        return s;
    }
    static corve::DepthShadowLayer faded(const corve::DepthShadowLayer& s) {
        corve::DepthShadowLayer f = s;
        f.color = s.color.withAlpha(0);
        return f;
    }
};

template <>
struct ui::Animatable<corve::DepthFace> {
    using Stops = std::vector<GradientStop>;
    using Layers = std::vector<corve::DepthShadowLayer>;
    static void align(corve::DepthFace& a, corve::DepthFace& b) {
        Animatable<Stops>::align(a.fill, b.fill);
        Animatable<Layers>::align(a.outer, b.outer);
        Animatable<Layers>::align(a.inset, b.inset);
    }
    static void write(const corve::DepthFace& f, AnimatableData& out) {
        Animatable<Stops>::write(f.fill, out);
        Animatable<Color>::write(f.rim, out);
        detail::push(out, f.rimWidth, f.border, f.radius);
        Animatable<Layers>::write(f.outer, out);
        Animatable<Layers>::write(f.inset, out);
    }
    static corve::DepthFace read(const corve::DepthFace& like, const double*& p) {
        corve::DepthFace f;
        f.fill = Animatable<Stops>::read(like.fill, p);
        f.rim = Animatable<Color>::read(like.rim, p);
        f.rimWidth = p[0];
        f.border = p[1];
        f.radius = p[2];
        p += 3;
        f.outer = Animatable<Layers>::read(like.outer, p);
        f.inset = Animatable<Layers>::read(like.inset, p);
        return f;
    }
};
