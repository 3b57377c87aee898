#pragma once
// The status item: its arch icon (broken open at the top during a break), the countdown to the
// current session's next change, and the popover under it (a placeholder for the state blocks,
// with the footer that opens the window or quits).

#include "Corve/shell/Navigator.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

class MacModel;

struct MenuBarLabel {
    static constexpr std::string_view kCountdownKey = "corve.menuBarCountdown";
    static constexpr double kIconBox = 18;
    // 2 units of the 18-unit box at 16 points: 16/9 points.
    static constexpr double kIconLineWidth = 2;
    static constexpr std::string_view kArch = "M4 16V8.5a5 5 0 0 1 10 0V16";
    static constexpr std::string_view kBrokenArch = "M4 16V8.5a5 5 0 0 1 3.2-4.7M14 16V8.5a5 5 0 0 0-3.2-4.7";

    // Whether the current session is on a break.
    static bool onBreak(const MacModel& model);
    static std::string_view iconPath(bool onBreak) { return onBreak ? kBrokenArch : kArch; }
    // The countdown to the current session's next change at the model's clock, when switched on
    // and there is one.
    static std::optional<std::string> countdown(const MacModel& model, bool switchedOn);
};

// What the popover's buttons do; the program supplies them.
struct MenuBarActions {
    // Sets the navigator's screen when one is given, then opens and raises the main window.
    std::function<void(std::optional<Screen>)> openMain;
    // A quit request, which the quit flow answers.
    std::function<void()> quit;
};

struct MenuBarActionsKey {
    using Value = const MenuBarActions*;
    static Value defaultValue() { return nullptr; }
};

struct MenuBarPopover {
    static constexpr double kWidth = 320;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
