// The settings pane's decisions and writes, apart from its views.

#include "Corve/account/AccountStore.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/settings/SettingsAlwaysAllowed.hpp"
#include "Corve/settings/SettingsView.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Text.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>

namespace corve {

// Asks the service to add or remove the login item and reports through done. Enabling runs to its
// end here, so done is called before this returns. Disabling passes done to the service's
// callback, which may run after the return. A failure is printed, yet done still follows, so it
// means finished and not succeeded.
void setLoginItem(const platform::Platform& platform, bool enabled, std::function<void(const std::string&)> print,
                  std::function<void()> done) {
    // Kept inverted, true meaning off, and written before the service is asked, so the choice
    // stays even when the request fails.
    platform.defaults.setBool("corve.loginItem.off", !enabled);
    if (enabled) {
        // The answer is a failure text, or none on success. Approval is looked at only after a
        // successful registration, and the system settings open only when the user still has to
        // approve.
        if (auto failure = platform.loginItem.registerService()) {
            if (print) print("Corve: login item change failed: " + *failure);
        } else if (platform.loginItem.status() == platform::ServiceStatus::requiresApproval) {
            platform.loginItem.openSystemSettings();
        }
        if (done) done();
        return;
    }
    // Both functions are moved into the callback because this call's parameters may be gone by the
    // time it runs.
    platform.loginItem.unregisterService(
        [print = std::move(print), done = std::move(done)](std::optional<std::string> failure) {
            if (failure && print) print("Corve: login item change failed: " + *failure);
            if (done) done();
        });
}

// The shared path for the settings writes below. It changes a copy of the whole state, commits it,
// refreshes, and then reschedules notifications. The change function runs once, before this
// returns, so callers may capture their locals by reference.
void SettingsView::writeSettings(MacModel& model, const std::function<void(Settings&)>& change) {
    AppState copy = model.state();
    change(copy.settings);
    model.commit(std::move(copy));
    model.refresh();
    // Comes last and reads the state from the model again: the copy was moved away, and the
    // schedule has to be worked out from the committed settings.
    model.notifier().reschedule(model.state(), model.engine(), model.now());
}

// MARK: - General

SettingsView::NotificationsControl SettingsView::notificationsControl(platform::NotificationAuthorization status) {
    switch (status) {
    case platform::NotificationAuthorization::notDetermined: return NotificationsControl::turnOn;
    case platform::NotificationAuthorization::denied: return NotificationsControl::openSettings;
    case platform::NotificationAuthorization::authorized: return NotificationsControl::on;
    }
    return NotificationsControl::turnOn;
}

std::string_view SettingsView::notificationsDetail(platform::NotificationAuthorization status) {
    if (status == platform::NotificationAuthorization::denied) return words::kNotificationsOffInDesktop;
    return "A heads-up 5 minutes before a session, and when a session is done.";
}

bool SettingsView::isOpenAtLogin(const platform::Platform& platform) {
    return platform.loginItem.status() == platform::ServiceStatus::enabled;
}

// Answers in two ways. The return value is the service's status read right after the request, and
// readBack reports only a change that finishes later. When enabling, done runs while the flag is
// still false, so readBack stays silent and the return value alone carries the result. An item
// waiting for approval counts as false.
bool SettingsView::setOpenAtLogin(const platform::Platform& platform, bool enabled,
                                  std::function<void(bool)> readBack) {
    platform::ServiceRegistration* item = &platform.loginItem;
    // Held on the heap by both this function and the callback, since the callback can outlive the
    // call. The login item is held by plain pointer, so the platform must live until the callback
    // has run.
    auto returned = std::make_shared<bool>(false);
    setLoginItem(
        platform, enabled, [](const std::string& line) { std::cout << line << std::endl; },
        [returned, item, readBack = std::move(readBack)] {
            // Only a change that finishes after this call has answered reports again.
            if (readBack && *returned) readBack(item->status() == platform::ServiceStatus::enabled);
        });
    *returned = true;
    return isOpenAtLogin(platform);
}

// Records that the question was asked, then chains two requests: first for permission, then for
// the current status. The caller gets that status and not the granted flag, which only decides the
// haptic tap. The platform and the center are kept by pointer and must outlive both answers.
void SettingsView::requestNotifications(const platform::Platform& platform, platform::NotificationCenter& center,
                                        std::function<void(platform::NotificationAuthorization)> done) {
    platform.defaults.setBool(kNotificationsAskedKey, true);
    platform::Haptics* haptics = &platform.haptics;
    platform::NotificationCenter* asked = &center;
    // Mutable so that done can be moved on into the inner callback, which makes this callback good
    // for one answer only.
    center.requestAuthorization(true, [haptics, asked, done = std::move(done)](bool granted) mutable {
        if (granted) haptics->perform(platform::HapticPattern::levelChange);
        // A failed request answers false: the row shows whatever the service reports now.
        asked->authorizationStatus([done = std::move(done)](platform::NotificationAuthorization status) {
            if (done) done(status);
        });
    });
}

// MARK: - Protection

std::optional<Date> SettingsView::passReturn(const AppState& state, Date now) {
    // None means the pass can be used: it never was, or its waiting time is over. The test is
    // strict, so at the very moment of return the answer is already none.
    if (!state.emergencyPassUsedAt) return std::nullopt;
    const Date back = state.emergencyPassUsedAt->adding(MacModel::kPassWeek);
    if (back > now) return back;
    return std::nullopt;
}

std::string SettingsView::passDateText(Date date, const Calendar& calendar) {
    return calendar.formatted(date, "EEEdMMM");
}

// MARK: - Updates and uninstall

std::string SettingsView::versionText(const std::string& version, const std::string& build) {
    // Version "1.2" with build "34" reads "1.2 (34)".
    return version + " (" + build + ")";
}

std::string_view SettingsView::uninstallDetail(bool hardcoreRunning) {
    if (hardcoreRunning) return "You can do this when this Hardcore block ends.";
    return "Removes the login item, the background helper and your local data, then quits. Your account stays; "
           "sign in again any time.";
}

// MARK: - Goal

std::optional<std::string> SettingsView::storedGoal(std::string_view text) {
    // Trimmed before the cut, so leading blanks do not use up the limit. The cut counts graphemes,
    // which keeps an accented letter or a joined emoji whole. Text of blanks alone becomes none,
    // not an empty goal.
    const std::string trimmed = text::trimmed(text);
    if (trimmed.empty()) return std::nullopt;
    return prefixGraphemes(trimmed, kGoalLimit);
}

// The goal in the settings wins, then the model's own answer, then empty text for the field to
// start with.
std::string SettingsView::loadedGoal(const MacModel& model) {
    if (model.state().settings.goal) return *model.state().settings.goal;
    return model.goal().value_or(std::string());
}

// Answers whether it wrote. An absent goal compares as empty text, so a blank field over no goal
// writes nothing, and neither does adding a space after the stored goal. Emptying a field that had
// a goal stores none.
bool SettingsView::saveGoal(MacModel& model, const std::string& text) {
    const std::string trimmed = text::trimmed(text);
    if (trimmed == model.state().settings.goal.value_or(std::string())) return false;
    const std::optional<std::string> stored = storedGoal(trimmed);
    writeSettings(model, [&stored](Settings& settings) { settings.goal = stored; });
    return true;
}

// Answers the profile to send, or none when there is no profile or its goal already matches. Only
// the goal differs in the copy, and a stored goal of none clears the profile's goal too.
std::optional<AccountProfile> SettingsView::profileToSync(const std::optional<AccountProfile>& profile,
                                                          const std::optional<std::string>& stored) {
    if (!profile) return std::nullopt;
    if (profile->goal == stored) return std::nullopt;
    AccountProfile sent = *profile;
    sent.goal = stored;
    return sent;
}

void SettingsView::syncGoalToProfile(MacModel& model, AccountStore& account) {
    // Decided now, from the stored goal (not the field's text); the store sends it on its own.
    if (auto profile = profileToSync(account.profile(), model.state().settings.goal)) account.updateProfile(*profile);
}

// Whole hours only: the division drops the rest, so 150 minutes show as 2.
std::int64_t SettingsView::weeklyFocusHours(const Settings& settings) {
    return settings.goalWeeklyMinutes.value_or(Settings::defaultGoalWeeklyMinutes) / 60;
}

void SettingsView::setWeeklyFocusHours(MacModel& model, std::int64_t hours) {
    // Held to the limits before the conversion to minutes, so 5 hours within them are stored as
    // 300.
    const std::int64_t held = std::clamp(hours, kMinWeeklyHours, kMaxWeeklyHours);
    writeSettings(model, [held](Settings& settings) { settings.goalWeeklyMinutes = held * 60; });
}

// MARK: - Soundscapes

std::string SettingsView::soundName(Soundscape soundscape) {
    std::string name(title(soundscape));
    // Sentence case: the first character as it is, the rest lowered (the titles are ASCII past it).
    bool first = true;
    // Walks the bytes of UTF-8 text. The first character ends the exempt stretch, whether it is
    // ASCII or starts with a lead byte from 0xC0 up; continuation bytes do not count as
    // characters. "Brown Noise" would become "Brown noise".
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII bytes are lowered, which leaves multibyte characters intact. The unsigned
        // byte matters because tolower is undefined for negative values other than EOF.
        if (!first && byte < 0x80) c = static_cast<char>(std::tolower(byte));
        if (byte < 0x80 || byte >= 0xC0) first = false;
    }
    return name;
}

std::string SettingsView::defaultSoundLabel(const Settings& settings) {
    // An absent choice and a stored text that matches no soundscape both end at "Silence". The
    // type_identity argument only picks the overload for Soundscape.
    if (settings.lastSoundscape)
        if (const auto soundscape = fromRawValue(*settings.lastSoundscape, std::type_identity<Soundscape>{}))
            return soundName(*soundscape);
    return "Silence";
}

void SettingsView::setDefaultSound(MacModel& model, Soundscape soundscape) {
    writeSettings(model,
                  [soundscape](Settings& settings) { settings.lastSoundscape = std::string(rawValue(soundscape)); });
}

void SettingsView::clearDefaultSound(MacModel& model) {
    writeSettings(model, [](Settings& settings) { settings.lastSoundscape.reset(); });
}

// MARK: - Always allowed

std::vector<std::string> AlwaysAllowedEditor::listed(const MacModel& model) {
    return model.state().settings.alwaysAllowed.value_or(std::vector<std::string>{});
}

bool AlwaysAllowedEditor::setAlwaysAllowed(MacModel& model, platform::Platform* platform,
                                           const std::vector<std::string>& list) {
    // Tested at the moment of writing, because a button or menu built before the Hardcore block
    // began can still call this.
    if (model.isHardcoreRunning()) return false;
    if (platform) platform->haptics.perform(platform::HapticPattern::alignment);
    SettingsView::writeSettings(model, [&list](Settings& settings) {
        if (list.empty())
            settings.alwaysAllowed.reset();
        else
            settings.alwaysAllowed = list;
    });
    return true;
}

// Appends to the list as it stands now, not as it stood when the menu was built. Duplicates are
// not looked for here; menuApps is what keeps listed apps out of the menu.
bool AlwaysAllowedEditor::add(MacModel& model, platform::Platform* platform, const InstalledApp& app) {
    std::vector<std::string> list = listed(model);
    list.push_back(app.bundleID);
    return setAlwaysAllowed(model, platform, list);
}

// An identifier that is not listed still leads to a write of the unchanged list and answers true,
// unless a Hardcore block refuses it.
bool AlwaysAllowedEditor::remove(MacModel& model, platform::Platform* platform, const std::string& bundleID) {
    std::vector<std::string> list = listed(model);
    std::erase(list, bundleID);
    return setAlwaysAllowed(model, platform, list);
}

std::vector<InstalledApp> AlwaysAllowedEditor::menuApps(const std::vector<InstalledApp>& apps,
                                                        const std::vector<std::string>& listed) {
    std::vector<InstalledApp> offered;
    for (const InstalledApp& app : apps)
        if (std::find(listed.begin(), listed.end(), app.bundleID) == listed.end()) offered.push_back(app);
    return offered;
}

} // namespace corve
