#pragma once
// Small pieces the insights and milestones screens share: their text style call, a design colour
// at an opacity, a day's identity in a row of columns, and duration parts as figure parts.

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/Fields.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/model/DayKey.hpp"
#include "ui/view/View.hpp"

#include <string>
#include <vector>

namespace corve {

// The sans style at a size, line height and weight (tracking 0 unless given).
inline ui::View insightsText(ui::View content, double size, double lineHeight, CorveWeight weight,
                             double tracking = 0) {
    return sansText(std::move(content), size, lineHeight, tracking, weight);
}

// Both appearances of the pair at `opacity` times their own alpha.
ui::Style withOpacity(const CorveColorPair& pair, double opacity);

// "2026-12-14": a column's identity.
ui::Identity dayIdentity(const DayKey& day);

std::vector<FigureText::Part> figureParts(const std::vector<DurationPart>& parts);

} // namespace corve
