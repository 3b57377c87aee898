/*
 * Lays out a large number with an optional smaller unit on a shared baseline. Both constructors
 * fill the same fields, and body derives everything else from the size: tracking, the unit's size
 * and the gap between the two. While a number changes, its width can be held by a hidden run of
 * zeros stacked with the visible digits.
 */
#include "CorveDesign/CorveFigure.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace corve {

namespace {

// Lower limit in points. It decides the result for any number up to size 26, where neither a role
// within half the size nor the rounded target exceeds 13.
constexpr double kMinimumUnitSize = 13;

} // namespace

CorveFigure::CorveFigure(std::string value_, std::optional<std::string> unit_, double size_,
                         std::optional<ui::Style> tint_, bool changing_, int reserveDigits_,
                         ui::HorizontalAlignment reserveAlignment_)
    : value(std::move(value_)),
      unit(std::move(unit_)),
      size(size_),
      tint(std::move(tint_)),
      changing(changing_),
      reserveDigits(reserveDigits_),
      reserveAlignment(reserveAlignment_) {}

// Takes only the size from the role; weight and tracking still come from CorveFigureTokens.
CorveFigure::CorveFigure(std::string value_, std::optional<std::string> unit_, CorveTextRole role,
                         std::optional<ui::Style> tint_, bool changing_)
    : CorveFigure(std::move(value_), std::move(unit_), spec(role).size, std::move(tint_), changing_, 0,
                  ui::HorizontalAlignment::trailing) {}

// Scans the roles for the sans size closest to the target, with both range ends included. For a
// number of 28 the range is 11.2 to 14 and the target 12.6; if no sans role lies in it, the target
// rounds to 13.
double CorveFigure::unitSize(double size) {
    const double lo = CorveFigureTokens::unitRatioLower * size;
    const double hi = CorveFigureTokens::unitRatioUpper * size;
    const double target = CorveFigureTokens::unitTarget * size;
    std::optional<double> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (CorveTextRole role : allCorveTextRoles) {
        const CorveTextSpec& s = spec(role);
        if (s.typeface != CorveTypeface::sans || s.size < lo || s.size > hi) continue;
        // Strictly closer only: on a tie the earlier (larger) role stays.
        const double distance = std::abs(s.size - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = s.size;
        }
    }
    return std::max(best.value_or(std::round(target)), kMinimumUnitSize);
}

ui::View CorveFigure::body(ui::Context&) const {
    const CorveTextSpec numberSpec(CorveTypeface::sans, size, size, CorveFigureTokens::tracking,
                                   CorveFigureTokens::weight);
    // Must come before the text is built, because the fonts below are looked up by PostScript
    // name.
    CorveFonts::registerFonts();
    const ui::Style colour = tint ? *tint : CorveColors{}.text();
    // Set directly: a figure's line box is its own size, without corveText's padding.
    auto number = [&](std::string s) {
        // Tracking is wanted in points, so the fraction is multiplied by the size: -0.02 at size
        // 40 gives -0.8.
        return ui::Text(std::move(s))
            .font(ui::Font::custom(numberSpec.postScriptName(), size))
            .tracking(size * CorveFigureTokens::tracking)
            .monospacedDigit(changing)
            .foregroundStyle(colour);
    };

    std::vector<ui::View> layers;
    // The hidden zeros still take part in layout and set a minimum width: "9" with two digits
    // reserved is as wide as "00". The length is counted in bytes, so a non-ASCII character counts
    // more than once. The width holds steady only with equal-width digits, so reserving goes
    // together with changing.
    if (reserveDigits > 0 && value.size() < static_cast<std::size_t>(reserveDigits))
        layers.push_back(number(std::string(static_cast<std::size_t>(reserveDigits), '0')).hidden());
    layers.push_back(number(value));

    std::vector<ui::View> row;
    // The reserve alignment decides where the spare width goes; trailing keeps the number next to
    // its unit.
    row.push_back(ui::ZStack(ui::Alignment{reserveAlignment, ui::VerticalAlignment::firstTextBaseline}, layers));
    if (unit) {
        const double u = unitSize(size);
        row.push_back(ui::Text(*unit)
                          .font(ui::Font::custom(postScriptName(CorveTypeface::sans, CorveFigureTokens::unitWeight), u))
                          .foregroundStyle(CorveColors{}.textMuted()));
    }
    // Combines number and unit into one accessibility element, so they are read together.
    ui::AccessibilityInfo access;
    access.children = ui::AccessibilityChildren::combine;
    return ui::HStack(ui::VerticalAlignment::firstTextBaseline, spacing(size), std::move(row)).accessibility(access);
}

} // namespace corve
