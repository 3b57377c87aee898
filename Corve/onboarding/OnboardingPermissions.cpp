/*
 * Reads, requests and records the state of the three permissions through the platform's services.
 * A read or a request hands its state to a callback; refreshAll and request also record it and
 * notify observers, while a bare status call records nothing. Accessibility is queried on a queue
 * of its own and its answer is posted back to the run loop. Callbacks go through the object's
 * lifetime guard, so a caller can't count on an answer once the object is destroyed.
 */
#include "Corve/onboarding/OnboardingPermissions.hpp"

#include "kit/engine/BrowserCatalogue.hpp"

#include <utility>

namespace corve {

// The initialiser is positional, so its order must follow the declaration order of the fields in
// Services.
OnboardingPermissions::Services OnboardingPermissions::Services::of(const platform::Platform& platform) {
    return Services{platform.runLoop,   platform.queues,   platform.accessibility, platform.notifications,
                    platform.loginItem, platform.defaults, platform.haptics,       platform.workspace};
}

// The queue is made from the parameter, not from services_, so it doesn't depend on the order in
// which the members are declared.
OnboardingPermissions::OnboardingPermissions(Services services)
    : services_(services), queue_(services.queues.makeQueue("corve.onboarding.permissions")) {}

// With switchOn the query also asks for accessibility to be turned on; without it, it only reads.
// Here done gets the bare trust answer, and each caller turns that into its own state.
void OnboardingPermissions::readAccessibility(bool switchOn, std::function<void(bool)> done) {
    platform::RunLoop& runLoop = services_.runLoop;
    platform::Accessibility& accessibility = services_.accessibility;
    // The result goes back guarded: the queue may finish after this object is gone.
    auto answered = lifetime_.guard([this, done = std::move(done)](AccessibilityRead read) {
        // Set before done runs, so the callback sees the value of this read. Untrusted with no
        // service answering gives true; a trusted read clears it, whatever serviceAnswers holds.
        accessibilityServiceMissing_ = !read.trusted && !read.serviceAnswers;
        done(read.trusted);
    });
    // The job captures the two platform services by reference and not this object, which may be
    // destroyed while the job waits. Both services must therefore outlive the queued work.
    queue_->async([&runLoop, &accessibility, switchOn, answered = std::move(answered)]() mutable {
        AccessibilityRead read;
        read.trusted = accessibility.isTrusted(switchOn);
        // Only an untrusted answer needs the reason.
        if (!read.trusted) read.serviceAnswers = accessibility.serviceAnswers();
        runLoop.post([answered = std::move(answered), read]() mutable { answered(read); });
    });
}

// Looks without asking the user for anything, and leaves recording the result to the caller.
void OnboardingPermissions::status(const OnboardingPermission& permission, std::function<void(PermissionState)> done) {
    switch (permission.kind()) {
    case OnboardingPermission::Kind::accessibility: {
        readAccessibility(false, [this, done = std::move(done)](bool trusted) {
            // An untrusted process is not refused yet: only a request asks.
            if (!trusted) return done(PermissionState::unknown);
            // Trust alone is not enough: while the workspace still waits for a new login, a
            // trusted process is reported as needsApproval.
            done(waitsForNewLogin() ? PermissionState::needsApproval : PermissionState::granted);
        });
        return;
    }
    case OnboardingPermission::Kind::notifications:
        services_.notifications.authorizationStatus(
            lifetime_.guard([done = std::move(done)](platform::NotificationAuthorization authorization) {
                switch (authorization) {
                case platform::NotificationAuthorization::authorized: done(PermissionState::granted); return;
                case platform::NotificationAuthorization::denied: done(PermissionState::needed); return;
                case platform::NotificationAuthorization::notDetermined: break;
                }
                done(PermissionState::unknown);
            }));
        return;
    case OnboardingPermission::Kind::openAtLogin: {
        // An item that is not registered or not found stays unknown here, whereas a request that
        // ends in the same place reports needed.
        PermissionState state = PermissionState::unknown;
        switch (services_.loginItem.status()) {
        case platform::ServiceStatus::enabled: state = PermissionState::granted; break;
        case platform::ServiceStatus::requiresApproval: state = PermissionState::needsApproval; break;
        case platform::ServiceStatus::notRegistered:
        case platform::ServiceStatus::notFound: break;
        }
        // Answered on a later turn like the others, so callers see one order of events.
        services_.runLoop.post(lifetime_.guard([done = std::move(done), state] { done(state); }));
        return;
    }
    }
}

// Reads the permissions one after another, each starting only when the one before has been stored.
// For notifications then login: read and store the first, call again with login alone, store it,
// call again with an empty list, which runs done. An empty list from the outset runs done at once,
// within the call.
void OnboardingPermissions::refreshAll(std::vector<OnboardingPermission> permissions, std::function<void()> done) {
    if (permissions.empty()) {
        if (done) done();
        return;
    }
    // Copied out before the erase, which would leave a reference to the front element naming
    // another one or none.
    OnboardingPermission first = permissions.front();
    permissions.erase(permissions.begin());
    status(first, [this, first, rest = std::move(permissions), done = std::move(done)](PermissionState state) mutable {
        store(first, state);
        refreshAll(std::move(rest), std::move(done));
    });
}

void OnboardingPermissions::request(const OnboardingPermission& permission, std::function<void(PermissionState)> done) {
    requestState(permission, [this, permission, done = std::move(done)](PermissionState state) {
        // Looked up before store overwrites the entry. A permission with no entry yet counts as
        // not granted.
        const auto before = states_.find(permission);
        const bool wasGranted = before != states_.end() && before->second == PermissionState::granted;
        store(permission, state);
        if (state == PermissionState::granted && !wasGranted)
            services_.haptics.perform(platform::HapticPattern::levelChange);
        if (done) done(state);
    });
}

// Does the asking for request and passes on the resulting state without recording it.
void OnboardingPermissions::requestState(const OnboardingPermission& permission,
                                         std::function<void(PermissionState)> done) {
    switch (permission.kind()) {
    case OnboardingPermission::Kind::accessibility: {
        // Asking switches the desktop's accessibility on where its service answers, and reads again.
        readAccessibility(true, [this, done = std::move(done)](bool trusted) {
            // After asking, an untrusted answer becomes needsApproval, where status would say
            // unknown. Trusted but waiting for a new login gives needsApproval as well.
            done(trusted && !waitsForNewLogin() ? PermissionState::granted : PermissionState::needsApproval);
        });
        return;
    }
    case OnboardingPermission::Kind::notifications:
        // Written before the answer arrives, so the key is set whether the user grants, refuses or
        // never answers.
        services_.defaults.setBool(kNotificationsAskedKey, true);
        services_.notifications.requestAuthorization(
            true, lifetime_.guard([this, done = std::move(done)](bool granted) {
                if (granted) services_.haptics.perform(platform::HapticPattern::levelChange);
                done(granted ? PermissionState::granted : PermissionState::needed);
            }));
        return;
    case OnboardingPermission::Kind::openAtLogin: {
        // A failed registration is not reported: the status read afterwards decides.
        (void)services_.loginItem.registerService();
        // The state is settled during this call and only its delivery is posted, so a change made
        // in between isn't seen until the next read.
        PermissionState state = PermissionState::needed;
        switch (services_.loginItem.status()) {
        case platform::ServiceStatus::enabled: state = PermissionState::granted; break;
        case platform::ServiceStatus::requiresApproval:
            // Registration alone can't finish the job in this case, so the user is taken straight
            // to the place where the item is approved.
            services_.loginItem.openSystemSettings();
            state = PermissionState::needsApproval;
            break;
        case platform::ServiceStatus::notRegistered:
        case platform::ServiceStatus::notFound: break;
        }
        services_.runLoop.post(lifetime_.guard([done = std::move(done), state] { done(state); }));
        return;
    }
    }
}

// Passes the call on for each kind without consulting hasSettings; a caller that wants to offer
// only a real page must ask that first.
void OnboardingPermissions::openSettings(const OnboardingPermission& permission) {
    switch (permission.kind()) {
    case OnboardingPermission::Kind::accessibility: services_.accessibility.openSystemSettings(); return;
    case OnboardingPermission::Kind::notifications: services_.notifications.openSystemSettings(); return;
    case OnboardingPermission::Kind::openAtLogin: services_.loginItem.openSystemSettings(); return;
    }
}

bool OnboardingPermissions::hasSettings(const OnboardingPermission& permission) const {
    // Accessibility is switched on by asking and the login item is written by asking: neither
    // has a page of its own on these desktops.
    return permission.kind() == OnboardingPermission::Kind::notifications &&
           services_.notifications.hasSystemSettings();
}

bool OnboardingPermissions::waitsForNewLogin() const {
    // Any other pending setup doesn't count as waiting.
    return services_.workspace.pendingSetup() == platform::WorkspaceSetup::newLogin;
}

void OnboardingPermissions::store(const OnboardingPermission& permission, PermissionState state) {
    // The key includes the browser list, so accessibility with a different list, or the same one
    // reordered, gets an entry of its own.
    states_.insert_or_assign(permission, state);
    // Every store notifies, as a read that finds the same state still counts as a fresh answer.
    observers_.notify();
}

// The result keeps the catalogue's order, which matters because accessibility permissions compare
// their lists in order. It is empty when none of the named browsers is located.
std::vector<OnboardingBrowser> installedBrowsers(const platform::AppCatalogue& catalogue) {
    std::vector<OnboardingBrowser> browsers;
    for (const auto& named : BrowserCatalog::named())
        if (catalogue.location(named.bundleID)) browsers.push_back(OnboardingBrowser{named.bundleID, named.name});
    return browsers;
}

} // namespace corve
