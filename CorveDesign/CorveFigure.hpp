#pragma once
// A number shown large, with an optional unit beside it in smaller, muted type. The width can be
// held steady while the number changes: equal-width digits, and a reserved count of digits.

#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/View.hpp"

#include <optional>
#include <string>

namespace corve {

namespace CorveFigureTokens {
inline constexpr CorveWeight weight = CorveWeight::bold;
inline constexpr double tracking = -0.02;
inline constexpr CorveWeight unitWeight = CorveWeight::regular;
inline constexpr double unitRatioLower = 0.4; // the unit's size as a fraction of the number's
inline constexpr double unitRatioUpper = 0.5;
inline constexpr double unitTarget = 0.45;
inline constexpr double unitGapLower = 4; // points between number and unit
inline constexpr double unitGapUpper = 6;
} // namespace CorveFigureTokens

struct CorveFigure {
    std::string value; // already formatted by the caller
    std::optional<std::string> unit;
    double size = 40;
    std::optional<ui::Style> tint; // the text colour when absent
    bool changing = false;         // equal-width digits while the number changes in place
    int reserveDigits = 0;
    ui::HorizontalAlignment reserveAlignment = ui::HorizontalAlignment::trailing;

    CorveFigure(std::string value, std::optional<std::string> unit, double size,
                std::optional<ui::Style> tint = std::nullopt, bool changing = false, int reserveDigits = 0,
                ui::HorizontalAlignment reserveAlignment = ui::HorizontalAlignment::trailing);
    // The role's size; no reserved width.
    CorveFigure(std::string value, std::optional<std::string> unit, CorveTextRole role,
                std::optional<ui::Style> tint = std::nullopt, bool changing = false);

    // The unit's size for a number of `size` points: the sans role size within 0.4–0.5 × size
    // nearest 0.45 × size (the larger on a tie), else 0.45 × size rounded; never below 13.
    static double unitSize(double size);
    // Points between number and unit.
    static double spacing(double size) {
        return size < 40 ? CorveFigureTokens::unitGapLower : CorveFigureTokens::unitGapUpper;
    }

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
