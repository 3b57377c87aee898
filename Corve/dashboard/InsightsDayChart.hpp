#pragma once
// The insights screen's day-by-day card: each day's screen time as a bar with the time it gave
// back stacked on top, the usual level as a dashed line, the day labels, and below a hairline the
// day's focus as a smaller row of bars. A pure view over one InsightsData.

#include "Corve/dashboard/InsightsData.hpp"
#include "ui/draw/Path.hpp"
#include "ui/view/View.hpp"

#include <optional>

namespace corve {

// One straight segment across the middle of its rectangle; stroked with a dash by its users.
struct DashedLine {
    static ui::Path path(const ui::Rect& in);
    operator ui::View() const;
};

struct DayChart {
    static constexpr double kBarsHeight = 160;
    // In the least window (720 pt high, the headline on two lines) the bars give up height, down to
    // this, so that the focus bars below them stay inside the window.
    static constexpr double kLeastBarsHeight = 80;
    static constexpr double kFocusHeight = 48;
    static constexpr double kPeakShare = 0.92; // the tallest bar or the usual line reaches this share

    // The chart's scale over the span.
    struct Scale {
        double peak = 3600;                // seconds: at least an hour, the largest day and the usual
        double top = 3600 / kPeakShare;    // seconds drawn at the full height
        bool dense = false;                // a month
        double spacing = 8;                // between columns
        std::optional<double> columnWidth; // none: the columns share the width
        double peakFocus = 1;              // seconds of the tallest focus bar
        friend bool operator==(const Scale&, const Scale&) = default;
    };
    static Scale scale(const InsightsData& data);
    // The day's given-back seconds: the usual less its total, for recorded days up to today.
    static double givenBack(const InsightsData& data, const Usage& day);

    InsightsData data;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
