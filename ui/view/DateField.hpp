#pragma once
// A compact date field: the chosen day in the locale's medium form on a small rounded field. A
// click opens the day's month under it: the weekdays, the days in weeks, arrows to the months
// before and after. A click on a day picks its start and closes the month; days before `earliest`
// are dimmed and take no click. Escape or a click on the field closes it. While open it holds the
// window's input.

#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// One month as the field lays it out: weeks of seven cells from the calendar's first weekday, each
// cell a day of the month (its start) or none.
struct MonthGrid {
    std::int64_t year = 0;
    std::int64_t month = 0;                        // 1-12
    std::vector<std::optional<corve::Date>> cells; // a multiple of seven
    // The month of `t` in `calendar`; an instant outside the calendar's range gives an empty grid.
    static MonthGrid of(corve::Date t, const corve::Calendar& calendar);
    friend bool operator==(const MonthGrid&, const MonthGrid&) = default;
    // The month `months` after (or before) this one.
    MonthGrid moved(std::int64_t months, const corve::Calendar& calendar) const;
};

View DateField(Binding<corve::Date> date, std::optional<corve::Date> earliest, corve::Calendar calendar,
               std::string accessibilityLabel = {});

} // namespace ui
