#pragma once
// The settings pane: one scrolling pane of titled cards in two columns (general, block screen,
// protection, updates; account, goal, soundscapes, blocking, uninstall), the emergency-pass and
// uninstall confirmations, and the crash-pause notice above the columns while enforcement is paused.
// It changes the state only through the model; otherwise it writes user defaults and the login item.
// The decisions the cards show are static functions here, so they can be checked without a window.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/sound/scapes/Soundscape.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/AppState.hpp"
#include "platform/Notifications.hpp"
#include "platform/Platform.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

class AccountStore;
class MacModel;
class SoundscapePlayer;
class Updater;

// The application's own login item: records "corve.loginItem.off" as the opposite of `enabled`, then
// registers it (opening the system's settings when the system asks for approval) or unregisters it.
// A failure is only printed. `done` runs once the change has finished (an unregistration finishes later).
void setLoginItem(const platform::Platform& platform, bool enabled, std::function<void(const std::string&)> print,
                  std::function<void()> done = {});

struct SettingsView {
    // The volume's player; none: the environment's, else the model's.
    SoundscapePlayer* player = nullptr;
    // The uninstall after the confirmation; `done` gets the failure text or none. None: the uninstaller.
    std::function<void(MacModel&, std::function<void(std::optional<std::string>)> done)> uninstall;
    // The account section's refusal reason; none: the account store's for "do this", now.
    std::function<std::optional<std::string>()> blockedReason;

    static constexpr std::string_view kMenuBarCountdownKey = "corve.menuBarCountdown";
    static constexpr std::string_view kNotificationsAskedKey = "corve.notifications.asked";
    static constexpr std::size_t kGoalLimit = 200;
    static constexpr std::int64_t kMinWeeklyHours = 1;
    static constexpr std::int64_t kMaxWeeklyHours = 60;

    ui::View body(ui::Context& ctx) const;

    // Every write of `Settings`: a copy of the state changed by `change`, committed, then refresh and
    // the notifications' reschedule.
    static void writeSettings(MacModel& model, const std::function<void(Settings&)>& change);

    // General.
    enum class NotificationsControl { turnOn, openSettings, on };
    static NotificationsControl notificationsControl(platform::NotificationAuthorization status);
    static std::string_view notificationsDetail(platform::NotificationAuthorization status);
    // Hands the value to the login item, then answers whether it is now enabled (the switch's value);
    // `readBack` gets the status again once an unregistration has finished.
    static bool setOpenAtLogin(const platform::Platform& platform, bool enabled,
                               std::function<void(bool)> readBack = {});
    static bool isOpenAtLogin(const platform::Platform& platform);
    // Marks the permission asked, asks, taps on a grant, then hands on the status read afresh.
    static void requestNotifications(const platform::Platform& platform, platform::NotificationCenter& center,
                                     std::function<void(platform::NotificationAuthorization)> done);

    // Protection: the return of a used pass while it is later than `now`; none: the pass is available.
    static std::optional<Date> passReturn(const AppState& state, Date now);
    // The return date by the skeleton "EEEdMMM" in the calendar's locale and zone ("Tue, Dec 15").
    static std::string passDateText(Date date, const Calendar& calendar);

    // Updates and uninstall.
    static std::string versionText(const std::string& version, const std::string& build);
    static std::string_view uninstallDetail(bool hardcoreRunning);

    // Goal. The stored form of the field's text: trimmed, its first 200 user-perceived characters,
    // none when empty.
    static std::optional<std::string> storedGoal(std::string_view text);
    // What the field shows when the pane comes on screen.
    static std::string loadedGoal(const MacModel& model);
    // After every change of the field: writes only when the trimmed text differs from the stored goal.
    // Answers whether it wrote.
    static bool saveGoal(MacModel& model, const std::string& text);
    // The profile to send on Return or leaving: none when there is no profile or the goals agree.
    static std::optional<AccountProfile> profileToSync(const std::optional<AccountProfile>& profile,
                                                       const std::optional<std::string>& stored);
    static void syncGoalToProfile(MacModel& model, AccountStore& account);
    static std::int64_t weeklyFocusHours(const Settings& settings);
    static void setWeeklyFocusHours(MacModel& model, std::int64_t hours);

    // Soundscapes.
    static std::string soundName(Soundscape soundscape);
    static std::string defaultSoundLabel(const Settings& settings);
    static void setDefaultSound(MacModel& model, Soundscape soundscape);
    static void clearDefaultSound(MacModel& model);
};

} // namespace corve
