#pragma once
// The sections of the settings pane, built from what the pane read for this drawing. The pane
// (SettingsView) owns the state; each section reads the model and writes through the pane's
// operations.

#include "platform/Notifications.hpp"
#include "platform/Platform.hpp"
#include "ui/view/State.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>

namespace corve {

class MacModel;
class SoundscapePlayer;
class Updater;

struct SettingsSections {
    MacModel* model = nullptr;
    platform::Platform* platform = nullptr;
    Updater* updater = nullptr;
    SoundscapePlayer* player = nullptr; // none: the environment's, else the model's

    bool openAtLogin = false;
    std::function<void(bool)> setOpenAtLogin;
    platform::NotificationAuthorization notifications = platform::NotificationAuthorization::notDetermined;
    std::function<void()> requestNotifications;
    bool pagesReadable = false;
    // The desktop takes in what Stillwend installed only at the next login (GNOME Shell's extension).
    bool waitsForNewLogin = false;
    ui::Binding<std::string> goal = ui::Binding<std::string>::constant({});
    ui::Binding<bool> confirmPass = ui::Binding<bool>::constant(false);
    ui::Binding<bool> confirmUninstall = ui::Binding<bool>::constant(false);
    std::optional<std::string> uninstallError;
    std::optional<std::string> blockedReason;

    // Left column.
    ui::View general() const;
    ui::View blockScreen() const;
    ui::View protection() const;
    ui::View updates() const;
    // Right column.
    ui::View account() const;
    ui::View goalSection() const;
    ui::View soundscapes() const;
    ui::View blocking() const;
    ui::View uninstall() const;
    // Above the columns while enforcement is paused after a crash loop.
    ui::View crashNotice() const;

    // The Websites row's key: asks for Accessibility with the prompt, then opens its settings.
    static void openAccessibilitySettings(platform::Platform& platform);
    // The Notifications row's "Open desktop settings".
    static void openNotificationSettings(platform::Platform& platform);
    static void showCrashReports(platform::Platform& platform, const MacModel& model);
};

} // namespace corve
