#pragma once
// The main window once onboarding is complete: the sidebar with the six screens beside the
// selected screen, or a running focus session or a just-completed one over the whole window; over
// that the rule editor sheet, the waiting room over the blurred content, the notification primer
// and the model's error as an alert. Also the date line of the today screen.

#include "Corve/shell/Navigator.hpp"
#include "kit/foundation/Date.hpp"
#include "platform/UserDefaults.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace corve {

class MacModel;

struct MainWindow {
    static constexpr double kWaitingBlur = 20;
    static constexpr double kMinimumWidth = 1080;
    static constexpr double kMinimumHeight = 720;
    static constexpr std::string_view kAskedKey = "corve.notifications.asked";

    ui::View body(ui::Context& ctx) const;

    // Whether the primer is due: not asked yet, and a focus session runs or a weekly session exists.
    static bool shouldShowPrimer(const MacModel& model, const platform::UserDefaults& defaults);
    static void leaveWaitingRoom(Navigator& nav) { nav.setWaiting(std::nullopt); }
    static void dismissWaitingRoom(Navigator& nav) { nav.setWaiting(std::nullopt); }
    // Clears the request first, then ends the session or takes the break.
    static void proceedFromWaitingRoom(Navigator& nav, MacModel& model, const Navigator::Waiting& waiting);
    // The breaks the rule took on the model's day (0 when its count is of another day).
    static std::int64_t breaksTakenToday(const MacModel& model, const Rule& rule);
};

struct Sidebar {
    static constexpr double kWidth = 232;
    ui::View body(ui::Context& ctx) const;
    static ui::View item(Screen screen, Navigator& nav);
    // "Your streak. Best is N." while the current streak is below the best, else "Your streak, and your best.".
    static std::string streakCaption(std::int64_t current, std::int64_t best);
    static std::string dayWord(std::int64_t current) { return current == 1 ? "day" : "days"; }
    // What the name circle shows: the name's first character as a reader sees it (one grapheme:
    // "É" of "Élodie" however it is encoded, a whole emoji), as written.
    static std::string nameInitial(const std::string& name);
};

struct SidebarItem {
    Screen screen = Screen::today;
    bool selected = false;
    std::function<void()> action;
    ui::View body(ui::Context& ctx) const;
};

// The glyph layers of a screen's sidebar row.
std::vector<struct GlyphLayer> sidebarGlyph(Screen screen);

// "EEE d MMM · HH:mm" for today's header.
struct DateLine {
    Date date;
    ui::View body(ui::Context& ctx) const;
    // The date part in the user's current locale and zone, from the one shared formatter.
    static std::string dateText(Date date);
    // The same for a given locale and zone (a formatter of its own).
    static std::string dateText(Date date, const std::string& localeId, const std::string& zoneId);
};

struct MainBackground {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
