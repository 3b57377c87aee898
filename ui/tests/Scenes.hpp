#pragma once
// Small drawing builders shared by the renderer tests: a raised card as the design system
// draws one (outer shadows masked off the card, gradient fill, inset shadows, rim), and a window's
// moving light as the focus screen lays it; and how far two drawings lie apart.

#include "ui/draw/DisplayList.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace ui::testing {

struct TestShadow {
    double x = 0, y = 0, blur = 0, spread = 0;
    Color color;
};

inline Layer outerShadows(const Rect& frame, double radius, const std::vector<TestShadow>& shadows) {
    Layer stack;
    for (const auto& s : shadows) {
        Layer one;
        one.blurRadius = s.blur / 2;
        Rect shape = frame.insetBy(-s.spread).offsetBy(s.x, s.y);
        one.content.fill(Path::roundedRect(shape, std::max(0.0, radius + s.spread)), s.color);
        stack.content.add(one);
    }
    // Shadows never show under the card itself: a cut-out group masks them.
    Layer cutOut;
    cutOut.compositingGroup = true;
    cutOut.content.fill(Path::rect(frame.insetBy(-200)), Color::black());
    Layer hole;
    hole.blendMode = BlendMode::destinationOut;
    hole.content.fill(Path::roundedRect(frame, radius), Color::black());
    cutOut.content.add(hole);
    stack.mask = DisplayList{};
    stack.mask->add(cutOut);
    return stack;
}

inline Layer insetShadows(const Rect& frame, double radius, const std::vector<TestShadow>& shadows) {
    Layer stack;
    stack.clip = ClipPath{Path::roundedRect(frame, radius), FillRule::nonZero};
    for (const auto& s : shadows) {
        double margin = std::abs(s.x) + std::abs(s.y) + std::abs(s.spread) + 2 * s.blur + 4;
        Path ring = Path::rect(frame.insetBy(-margin));
        ring.addRoundedRect(frame.insetBy(s.spread).offsetBy(s.x, s.y), std::max(0.0, radius - s.spread));
        Layer one;
        one.blurRadius = s.blur / 2;
        one.content.fill(ring, s.color, FillRule::evenOdd);
        stack.content.add(one);
    }
    return stack;
}

inline DisplayList card(const Rect& frame, double radius, Color top, Color bottom, const std::vector<TestShadow>& outer,
                        const std::vector<TestShadow>& inset = {}) {
    DisplayList list;
    list.add(outerShadows(frame, radius, outer));
    list.fill(Path::roundedRect(frame, radius),
              LinearGradient{{frame.midX(), frame.minY()}, {frame.midX(), frame.maxY()}, {{top, 0}, {bottom, 1}}});
    if (!inset.empty()) list.add(insetShadows(frame, radius, inset));
    return list;
}

// A moving light as the focus screen lays it: the light's own content (marked as animating), an
// opaque grain over it as an overlay, the two cut to 85 % over what lies under them (all of it, or
// `shape`). The grain's pixels are `tilePoints` points apart (a half at two pixels a point lays it
// pixel for pixel).
inline Layer maskedGrainedLight(DisplayList light, const Image& grain, double width, double height,
                                double tilePoints = 1, const std::optional<Path>& shape = std::nullopt) {
    Layer moving;
    moving.animates = true;
    moving.content = std::move(light);
    Layer grained;
    grained.blendMode = BlendMode::overlay;
    grained.opacity = 0.35;
    grained.transform = AffineTransform::scale(tilePoints, tilePoints);
    grained.content.fill(Path::rect({0, 0, width / tilePoints, height / tilePoints}), ImagePaint{grain, {0, 0}, {}, 1});
    Layer group;
    group.compositingGroup = true;
    group.content.add(moving);
    group.content.add(grained);
    Layer cut;
    cut.mask = DisplayList{};
    cut.mask->fill(shape.value_or(Path::rect({0, 0, width, height})), Color::black().withAlpha(0.85));
    cut.content.add(group);
    return cut;
}

// The largest difference of one channel of a pixel between `a` and `b`, of the same size.
inline int worstChannelDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int i = 0; i < a.width() * a.height(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a.data()[i] >> shift) & 0xFF) -
                                             static_cast<int>((b.data()[i] >> shift) & 0xFF)));
    return worst;
}

} // namespace ui::testing
