#pragma once
// The design library's showcase page: every element laid out on one column 1240 points wide,
// with forced-dark copies where the scheme matters. Nothing in the app shows it; a host that
// wants it in a window puts it in a scroll view.

#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/View.hpp"

#include <string>

namespace corve {

struct CorveDesignGallery {
    static constexpr double width = 1240;
    ui::View body(ui::Context& ctx) const;
};

namespace gallery_detail {

// "display-lg · 80/76 · Bold · -2%": role, size/line height, weight, tracking when not zero.
std::string styleLine(CorveTextRole role);
// "overlay grain 6%": the light's grain blend and opacity.
std::string grainLine(const CorveLightSpec& light);
// A step in the current locale's default number format ("0.35").
std::string stepText(double value);

} // namespace gallery_detail

} // namespace corve
