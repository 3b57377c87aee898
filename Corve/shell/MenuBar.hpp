#pragma once
// The status item: its arch icon (broken open at the top during a break), the countdown to the
// current session's next change (the item's label where the status area shows one, and its
// tooltip), and the popover under it with the state block, the day's statistics and the footer
// that opens the window or quits.

#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/Ticking.hpp"
#include "kit/foundation/Date.hpp"
#include "platform/Cancellation.hpp"
#include "ui/draw/Path.hpp"
#include "ui/input/Input.hpp"
#include "ui/view/View.hpp"
#include "ui/view/WindowHosting.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct Platform;
}
namespace ui::qt {
class HostWindow;
}

namespace corve {

class MacModel;

struct MenuBarLabel {
    static constexpr std::string_view kCountdownKey = "corve.menuBarCountdown";
    static constexpr double kIconBox = 18;
    // 2 units of the 18-unit box: 16/9 points at 16 points.
    static constexpr double kIconLineWidth = 2;
    static constexpr std::string_view kArch = "M4 16V8.5a5 5 0 0 1 10 0V16";
    static constexpr std::string_view kBrokenArch = "M4 16V8.5a5 5 0 0 1 3.2-4.7M14 16V8.5a5 5 0 0 0-3.2-4.7";
    static constexpr std::string_view kAccessibilityName = "Stillwend";

    // Whether the current session is on a break.
    static bool onBreak(const MacModel& model);
    static std::string_view iconPath(bool onBreak) { return onBreak ? kBrokenArch : kArch; }
    // The arch of a variant in design-box units, parsed once per process.
    static const ui::Path& icon(bool onBreak);
    // The countdown to the current session's next change at the model's clock, when switched on
    // and there is one: the whole seconds left, the fraction dropped; 0:00 once the end passed.
    static std::optional<std::string> countdown(const MacModel& model, bool switchedOn);
    // The user default, true when unset.
    static bool countdownSwitchedOn(const platform::Platform& platform);
};

// Keeps the status item in step with the model: the icon is handed over only when its variant or
// the status area's appearance changed, the tooltip only when its text did. The tooltip is the
// countdown, or empty.
class MenuBarLabelUpdater {
public:
    struct Sink {
        std::function<void(const ui::Path& icon, ui::Appearance appearance)> setIcon;
        std::function<void(const std::string& toolTip)> setToolTip;
    };
    explicit MenuBarLabelUpdater(Sink sink) : sink_(std::move(sink)) {}

    void update(const MacModel& model, bool countdownOn, ui::Appearance appearance);

    std::optional<bool> shownVariant() const { return variant_; }
    const std::optional<std::string>& shownToolTip() const { return toolTip_; }

private:
    Sink sink_;
    std::optional<bool> variant_;
    std::optional<ui::Appearance> appearance_;
    std::optional<std::string> toolTip_;
};

// What the popover's buttons do beyond the model and the navigator; the program supplies them.
struct MenuBarActions {
    // Opens the main window (the one with the identifier "main"), raises it and activates the app.
    std::function<void()> openMain;
    // A quit request, which the quit flow answers.
    std::function<void()> quit;
};

struct MenuBarActionsKey {
    using Value = const MenuBarActions*;
    static Value defaultValue() { return nullptr; }
};

struct MenuBarPopover {
    static constexpr double kWidth = 320;
    static constexpr double kCornerRadius = 16;
    // A given-back time shows only above this many seconds.
    static constexpr double kGivenBackThreshold = 30;

    ui::View body(ui::Context& ctx) const;

    // With a screen, the navigator shows it first; then the main window opens and comes forward.
    static void openMain(Navigator* navigator, const MenuBarActions* actions, std::optional<Screen> screen);
    // One statistics line: the muted label and the value text (already coloured).
    static ui::View statRow(const std::string& label, ui::View value);
    // The rows as label and value text, in order: screen time, given back (above 30 s), focus.
    struct Stat {
        std::string label;
        std::string value;
        bool ember = false;
        friend bool operator==(const Stat&, const Stat&) = default;
    };
    static std::vector<Stat> stats(const MacModel& model);
    // The panel: a rounded fill with a hairline inside its edge.
    static ui::View background();
    // Ctrl+Q (the shortcut key of Command-Q) asks to quit.
    static bool isQuitShortcut(const ui::KeyEvent& event);
};

// The window's own ground under the popover: the see-through popover window shows only this
// rounded shape, an opaque stand-in for the system's popover material under the 74 % fill.
struct PopoverWindow {
    ui::View body(ui::Context& ctx) const;
    // The popover window's settings: shaped to the panel's rounded corners and named for assistive
    // technology. Without a window nothing happens; configuring again changes nothing.
    static void configure(ui::qt::HostWindow* window);
};

// What the popover reads, as subscriptions that mark it for a rebuild: the model's state, history,
// usage, `now` and whether it runs, and "corve.onboarded". The clock is followed only while a
// `Ticking` view is shown in the visible popover, and a new second evaluates those views alone,
// not the popover. With the popover closed the seconds cost it nothing.
class MenuBarObservation {
public:
    MenuBarObservation(MacModel& model, const platform::Platform& platform, std::function<void()> onChange);
    ~MenuBarObservation();
    MenuBarObservation(const MenuBarObservation&) = delete;
    MenuBarObservation& operator=(const MenuBarObservation&) = delete;

    // For the popover's environment (`ClockReadersKey`).
    const std::shared_ptr<ClockReaders>& clockReaders() const { return readers_; }
    bool isTicking() const { return static_cast<bool>(clock_); }

private:
    void setTicking(bool ticking);

    MacModel& model_;
    std::function<void()> onChange_;
    std::vector<platform::Subscription> subscriptions_;
    platform::Subscription clock_;
    std::shared_ptr<ClockReaders> readers_ = std::make_shared<ClockReaders>();
};

} // namespace corve
