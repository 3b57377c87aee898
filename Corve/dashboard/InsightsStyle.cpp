/*
 * Helpers that turn palette colours, days and durations into the values the views take.
 */
#include "Corve/dashboard/InsightsStyle.hpp"

namespace corve {

ui::Style withOpacity(const CorveColorPair& pair, double opacity) {
    CorveRGBA light = pair.light, dark = pair.dark;
    light.alpha *= opacity;
    dark.alpha *= opacity;
    return ui::Style::schemed(light.color(), dark.color());
}

// Month and day get no leading zero: 5 January 2026 gives "2026-1-5". It serves as a key and does
// not sort by date.
ui::Identity dayIdentity(const DayKey& day) {
    return ui::Identity(std::to_string(day.year) + "-" + std::to_string(day.month) + "-" + std::to_string(day.day));
}

std::vector<FigureText::Part> figureParts(const std::vector<DurationPart>& parts) {
    std::vector<FigureText::Part> out;
    out.reserve(parts.size());
    for (const DurationPart& part : parts) out.push_back({part.value, part.unit});
    return out;
}

} // namespace corve
