#pragma once
// The right-hand pane of the blocks screen: one block on one scrolling page, with its status, when
// it applies, what it covers, how hard it is to leave and its vacation mode; Edit, Delete and the
// vacation switch, all refused while the block is Hardcore and running.

#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <optional>
#include <string>

namespace corve {

class MacModel;
class Navigator;

struct BlockDetail {
    Rule rule;

    // Whether the pause end lies after `now`.
    static bool isOnVacation(const Rule& rule, Date now);
    // The pause end for a vacation turned on at `now`: the start of the day seven calendar days
    // after now's day.
    static std::optional<Date> vacationEnd(Date now, const Calendar& calendar);
    // "Off", "On" (an open-ended pause) or "On until Monday, 21 December".
    static std::string vacationText(const Rule& rule, Date now, const Calendar& calendar);
    // " · next today", " · next tomorrow", " · next on Friday", or empty without a next window.
    // Today and tomorrow are the days of `now`, the model's time.
    static std::string nextRunText(const MacModel& model, const Rule& rule, const Calendar& calendar);

    // The switch: on sets the pause end a week ahead, off clears it.
    static void toggleVacation(MacModel& model, const Rule& rule, bool on);
    // The picked day's start becomes the pause end.
    static void setVacation(MacModel& model, const Rule& rule, Date until);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
