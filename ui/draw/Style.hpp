#pragma once
// How views paint: a paint that may differ between the light and dark colour schemes.
// Gradients given in unit coordinates are stretched over the frame they fill.

#include "ui/draw/Paint.hpp"

#include <optional>

namespace ui {

enum class ColorScheme : std::uint8_t { light, dark };

struct Style {
    Paint light = Color::black();
    std::optional<Paint> dark;
    bool unitSpace = false; // gradient points in 0…1 of the frame
    friend bool operator==(const Style&, const Style&) = default;

    Style() = default;
    Style(Color c) : light(c) {}
    Style(Paint p) : light(std::move(p)) {}
    static Style schemed(Paint lightPaint, Paint darkPaint) {
        Style s(std::move(lightPaint));
        s.dark = std::move(darkPaint);
        return s;
    }
    // A gradient from `start` to `end`, each in unit coordinates of the frame it fills.
    static Style linearGradient(std::vector<GradientStop> stops, Point start, Point end);

    // The paint for a scheme, placed in `frame`.
    Paint resolve(ColorScheme scheme, const Rect& frame) const;
    // The colour for a scheme; the first stop's colour for gradients, clear for images.
    Color color(ColorScheme scheme) const;
};

} // namespace ui
