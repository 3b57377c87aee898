#pragma once
// The three grants enforcement needs, read and asked for through the platform layer: accessibility
// (the accessibility bus), notifications (the notification service) and opening at login (the
// autostart entry). Reads that may block (the accessibility bus) run on a queue of their own;
// every answer arrives on a later main-loop turn, and none after the object is gone.

#include "Corve/onboarding/OnboardingPermission.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corve {

class OnboardingPermissions {
public:
    // Set to true before the notification service is asked, so the main window's own primer
    // knows the user was already asked.
    static constexpr const char* kNotificationsAskedKey = "corve.notifications.asked";

    struct Services {
        platform::RunLoop& runLoop;
        platform::QueueFactory& queues;
        platform::Accessibility& accessibility;
        platform::NotificationCenter& notifications;
        platform::ServiceRegistration& loginItem;
        platform::UserDefaults& defaults;
        platform::Haptics& haptics;
        // Apps are seen through the desktop, which may need a new login first.
        platform::Workspace& workspace;

        static Services of(const platform::Platform& platform);
    };

    explicit OnboardingPermissions(Services services);
    OnboardingPermissions(const OnboardingPermissions&) = delete;
    OnboardingPermissions& operator=(const OnboardingPermissions&) = delete;

    // A missing entry: not read yet.
    const std::unordered_map<OnboardingPermission, PermissionState>& states() const { return states_; }
    platform::Subscription observe(std::function<void()> onChange) { return observers_.add(std::move(onChange)); }

    // The current state, without asking the user; `states` is left alone.
    void status(const OnboardingPermission& permission, std::function<void(PermissionState)> done);
    // Each permission's status into `states`, strictly one after another; then `done`.
    void refreshAll(std::vector<OnboardingPermission> permissions, std::function<void()> done = {});
    // Asks the system (a prompt or a registration), stores and hands back the result.
    void request(const OnboardingPermission& permission, std::function<void(PermissionState)> done = {});
    // The desktop's own settings where the permission is switched on (nothing where none is known).
    void openSettings(const OnboardingPermission& permission);
    // Whether openSettings has a page to open on this desktop.
    bool hasSettings(const OnboardingPermission& permission) const;
    // The desktop takes in what Stillwend installed only at the next login (GNOME Shell's extension):
    // until then accessibility, granted or not, still waits.
    bool waitsForNewLogin() const;
    // The last accessibility read found no accessibility service at all: switching on cannot work
    // until the desktop offers one.
    bool accessibilityServiceMissing() const { return accessibilityServiceMissing_; }

private:
    void store(const OnboardingPermission& permission, PermissionState state);
    void requestState(const OnboardingPermission& permission, std::function<void(PermissionState)> done);
    struct AccessibilityRead {
        bool trusted = false;
        bool serviceAnswers = true;
    };
    // Reads trust on the queue (switching it on first when `switchOn`) and hands the answer to
    // `done` on the main loop while this lives.
    void readAccessibility(bool switchOn, std::function<void(bool trusted)> done);

    Services services_;
    std::shared_ptr<platform::SerialQueue> queue_;
    std::unordered_map<OnboardingPermission, PermissionState> states_;
    bool accessibilityServiceMissing_ = false;
    platform::ObserverList<> observers_;
    platform::Lifetime lifetime_;
};

// The catalogue's named browsers that are installed, in the catalogue's order.
std::vector<OnboardingBrowser> installedBrowsers(const platform::AppCatalogue& catalogue);

} // namespace corve
