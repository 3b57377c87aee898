/*
 * Runs OnboardingPermissions against the simulated platform and checks how three permissions
 * (accessibility, notifications, open at login) turn service answers into a PermissionState. A
 * status call only reads, a request asks the service, and refreshAll stores what it reads into
 * states(). Answers come back through callbacks on the simulated run loop, so a test acts, settles
 * the world, then looks at the result and at the counters the simulated services keep. One test
 * swaps the simulated login item for the real autostart one in a temporary folder, and the last
 * checks the order of the installed browser list.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/OnboardingPermissions.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/sim/SimWorld.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corve {
namespace {

using platform::HapticPattern;
using platform::NotificationAuthorization;
using platform::ServiceStatus;

// The order of the members matters: permissions is built from world.platform(), so world has to be
// constructed first, and being declared first it is also destroyed last, after the object that
// uses its services.
struct PermissionsWorld {
    platform::sim::SimWorld world;
    std::unique_ptr<OnboardingPermissions> permissions =
        std::make_unique<OnboardingPermissions>(OnboardingPermissions::Services::of(world.platform()));

    // The callback writes to a local through a reference, so the world has to settle before the
    // return; an answer delivered later would write to a dead variable. An empty result means the
    // callback did not run, which differs from an answer of unknown.
    std::optional<PermissionState> status(const OnboardingPermission& p) {
        std::optional<PermissionState> result;
        permissions->status(p, [&](PermissionState s) { result = s; });
        world.settle();
        return result;
    }
    // Settles and returns as status does, but the request may prompt, register and store a state,
    // which the tests then read from the world's counters and from stored.
    std::optional<PermissionState> request(const OnboardingPermission& p) {
        std::optional<PermissionState> result;
        permissions->request(p, [&](PermissionState s) { result = s; });
        world.settle();
        return result;
    }
    // Looks only at the stored map and asks no service. Empty means there is no entry for this
    // exact key, while a stored unknown comes back as a value.
    std::optional<PermissionState> stored(const OnboardingPermission& p) const {
        const auto it = permissions->states().find(p);
        return it == permissions->states().end() ? std::nullopt : std::optional(it->second);
    }
    // The count runs over the whole life of the world, so later checks in one test are cumulative:
    // two after a first grant, then three after the next.
    std::size_t levelChanges() const {
        return static_cast<std::size_t>(
            std::count(world.haptics.performed.begin(), world.haptics.performed.end(), HapticPattern::levelChange));
    }
};

const OnboardingPermission kAccessibility = OnboardingPermission::accessibility({});
const OnboardingPermission kNotifications = OnboardingPermission::notifications();
const OnboardingPermission kLogin = OnboardingPermission::openAtLogin();

// Besides the mapped state, every case checks that a status call leaves no trace: nothing stored,
// no prompt, no authorization request and no registration.
TEST(OnboardingPermissions, StatusReadsEachServiceWithoutAskingOrStoring) {
    struct Case {
        const char* name;
        OnboardingPermission permission;
        std::function<void(platform::sim::SimWorld&)> set;
        PermissionState expected;
    };
    // Only a denied notification reads as needed. An untrusted accessibility service reads as
    // unknown, the same as a notification not yet asked for or a login item not registered or not
    // found.
    const std::vector<Case> cases{
        {"trusted", kAccessibility, [](auto& w) { w.accessibility.trusted = true; }, PermissionState::granted},
        {"untrusted", kAccessibility, [](auto& w) { w.accessibility.trusted = false; }, PermissionState::unknown},
        {"not asked", kNotifications,
         [](auto& w) { w.notifications.authorization = NotificationAuthorization::notDetermined; },
         PermissionState::unknown},
        {"denied", kNotifications, [](auto& w) { w.notifications.authorization = NotificationAuthorization::denied; },
         PermissionState::needed},
        {"authorized", kNotifications,
         [](auto& w) { w.notifications.authorization = NotificationAuthorization::authorized; },
         PermissionState::granted},
        {"login enabled", kLogin, [](auto& w) { w.loginItem.currentStatus = ServiceStatus::enabled; },
         PermissionState::granted},
        {"login awaits approval", kLogin, [](auto& w) { w.loginItem.currentStatus = ServiceStatus::requiresApproval; },
         PermissionState::needsApproval},
        {"login not registered", kLogin, [](auto& w) { w.loginItem.currentStatus = ServiceStatus::notRegistered; },
         PermissionState::unknown},
        {"login not found", kLogin, [](auto& w) { w.loginItem.currentStatus = ServiceStatus::notFound; },
         PermissionState::unknown},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps the stored states and the counters from carrying over
        // into the next one.
        PermissionsWorld w;
        c.set(w.world);
        EXPECT_EQ(w.status(c.permission), c.expected) << c.name;
        EXPECT_TRUE(w.permissions->states().empty()) << c.name;
        EXPECT_EQ(w.world.accessibility.prompts, 0) << c.name;
        EXPECT_EQ(w.world.notifications.authorizationRequests, 0) << c.name;
        EXPECT_EQ(w.world.loginItem.registrations, 0) << c.name;
    }
}

// A request that meets no trust stores needsApproval, but that is not sticky: the next refresh
// replaces it with what the service reports now, first unknown and then granted.
TEST(OnboardingPermissions, AccessibilityRequestAwaitsApprovalAndARefreshReadsUnknownAgain) {
    PermissionsWorld w;
    w.world.accessibility.trusted = false;
    EXPECT_EQ(w.request(kAccessibility), PermissionState::needsApproval);
    EXPECT_EQ(w.world.accessibility.prompts, 1);
    EXPECT_EQ(w.stored(kAccessibility), PermissionState::needsApproval);

    w.permissions->refreshAll({kAccessibility});
    w.world.settle();
    EXPECT_EQ(w.stored(kAccessibility), PermissionState::unknown);

    w.world.accessibility.trusted = true;
    w.permissions->refreshAll({kAccessibility});
    w.world.settle();
    EXPECT_EQ(w.stored(kAccessibility), PermissionState::granted);
    // A grant seen by a refresh plays nothing: only requests do.
    EXPECT_EQ(w.levelChanges(), 0u);
}

// The missing flag follows whether the service answers, not whether it trusts the app. It is set
// by a request without an answer and cleared by a mere status call once an answer comes.
TEST(OnboardingPermissions, AccessibilityWithoutTheDesktopsServiceSaysSoUntilItAnswers) {
    PermissionsWorld w;
    w.world.accessibility.answers = false;
    EXPECT_EQ(w.request(kAccessibility), PermissionState::needsApproval);
    EXPECT_TRUE(w.permissions->accessibilityServiceMissing());
    w.world.accessibility.answers = true;
    w.world.accessibility.trusted = false;
    EXPECT_EQ(w.status(kAccessibility), PermissionState::unknown);
    EXPECT_FALSE(w.permissions->accessibilityServiceMissing()) << "a service that answers but is off is not missing";
    w.world.accessibility.trusted = true;
    // With trust already given, the request ends as granted straight away instead of
    // needsApproval.
    EXPECT_EQ(w.request(kAccessibility), PermissionState::granted);
    EXPECT_FALSE(w.permissions->accessibilityServiceMissing());
}

// Trust alone is not enough while the workspace is unavailable and its setup says newLogin: both
// request and status then give needsApproval in place of granted.
TEST(OnboardingPermissions, AccessibilityWaitsForANewLoginWhileTheDesktopDoes) {
    PermissionsWorld w;
    w.world.workspace.available = false;
    w.world.workspace.setup = platform::WorkspaceSetup::newLogin;
    w.world.accessibility.trusted = false;
    // Untrusted reads as ever; trust given still waits for the log-out.
    EXPECT_EQ(w.status(kAccessibility), PermissionState::unknown);
    w.world.accessibility.trusted = true;
    EXPECT_EQ(w.request(kAccessibility), PermissionState::needsApproval);
    EXPECT_EQ(w.status(kAccessibility), PermissionState::needsApproval);
    // Neither the request nor the status above ended as granted, so no haptic has played.
    EXPECT_EQ(w.levelChanges(), 0u);
    // After the log-out the desktop answers: granted.
    w.world.workspace.available = true;
    EXPECT_EQ(w.status(kAccessibility), PermissionState::granted);
}

// The level changes are counted in total: the first grant plays two, one of them the service's
// own, and the second request adds one to make three.
TEST(OnboardingPermissions, NotificationRequestMarksTheAskFirstAndAFirstGrantPlaysBothHaptics) {
    PermissionsWorld w;
    EXPECT_EQ(w.request(kNotifications), PermissionState::granted);
    EXPECT_EQ(w.world.defaults.boolValue(OnboardingPermissions::kNotificationsAskedKey), std::optional(true));
    EXPECT_EQ(w.levelChanges(), 2u);

    // Granted again: only the service's own grant plays.
    EXPECT_EQ(w.request(kNotifications), PermissionState::granted);
    EXPECT_EQ(w.levelChanges(), 3u);

    // A refusal also leaves the asked key set, so the key records that the question was put and
    // not how it was answered. No haptic plays.
    PermissionsWorld refused;
    refused.world.notifications.grantsWhenAsked = false;
    EXPECT_EQ(refused.request(kNotifications), PermissionState::needed);
    EXPECT_EQ(refused.world.defaults.boolValue(OnboardingPermissions::kNotificationsAskedKey), std::optional(true));
    EXPECT_EQ(refused.levelChanges(), 0u);
}

// The item is registered exactly once in each case, and system settings open only when the
// resulting status awaits approval.
TEST(OnboardingPermissions, LoginRequestRegistersThenTheStatusDecides) {
    struct Case {
        const char* name;
        ServiceStatus after;
        std::optional<std::string> failure;
        PermissionState expected;
        int settingsOpened;
    };
    // The failing case also names enabled as the status after registering, yet expects needed: a
    // reported failure must not end as a grant.
    const std::vector<Case> cases{
        {"enabled", ServiceStatus::enabled, std::nullopt, PermissionState::granted, 0},
        {"awaits approval", ServiceStatus::requiresApproval, std::nullopt, PermissionState::needsApproval, 1},
        {"failed, nothing left", ServiceStatus::enabled, "no autostart folder", PermissionState::needed, 0},
    };
    for (const auto& c : cases) {
        PermissionsWorld w;
        w.world.loginItem.statusAfterRegister = c.after;
        w.world.loginItem.registerFailure = c.failure;
        EXPECT_EQ(w.request(kLogin), c.expected) << c.name;
        EXPECT_EQ(w.world.loginItem.registrations, 1) << c.name;
        EXPECT_EQ(w.world.loginItem.settingsOpened, c.settingsOpened) << c.name;
        // A login grant plays a single level change, where the first notification grant plays two.
        EXPECT_EQ(w.levelChanges(), c.expected == PermissionState::granted ? 1u : 0u) << c.name;
    }
}

// The login primer's switch on this desktop's own autostart entry, in a folder of the test's own.
TEST(OnboardingPermissions, LoginRequestWritesTheDesktopsAutostartEntry) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // folder's real name can be read from it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "corve-login-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    // Only the outer folder exists at this point. The autostart folder inside it has to come into
    // being when the entry is written.
    const auto entry = folder / "autostart" / "com.tembrook.corve.mac.desktop";
    platform::sim::SimWorld world;
    // The program path holds a space on purpose, so that the check below can see it quoted in the
    // Exec line.
    platform::linux_backend::AutostartLoginItem item(world.runLoop, entry, "/opt/Still wend/Corve");
    auto services = OnboardingPermissions::Services::of(world.platform());
    // The services are listed again one by one to put the real item in the login item's place; the
    // others stay simulated.
    OnboardingPermissions permissions(OnboardingPermissions::Services{
        services.runLoop, services.queues, services.accessibility, services.notifications, item, services.defaults,
        services.haptics, services.workspace});
    std::optional<PermissionState> result;
    permissions.status(kLogin, [&](PermissionState s) { result = s; });
    world.settle();
    EXPECT_EQ(result, PermissionState::unknown);

    // The result still holds unknown from the status call, so granted can only come from this
    // request.
    permissions.request(kLogin, [&](PermissionState s) { result = s; });
    world.settle();
    EXPECT_EQ(result, PermissionState::granted);
    // If the entry was not written the text stays empty and the search below fails, so this also
    // proves that the file exists.
    std::ifstream file(entry);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Exec=\"/opt/Still wend/Corve\""), std::string::npos) << text.str();

    // Switched off: the entry goes, and the primer reads it as not registered.
    bool unregistered = false;
    // The callback carries an optional failure, so an empty one means the entry was removed.
    item.unregisterService([&](std::optional<std::string> failure) { unregistered = !failure; });
    world.settle();
    EXPECT_TRUE(unregistered);
    permissions.status(kLogin, [&](PermissionState s) { result = s; });
    world.settle();
    EXPECT_EQ(result, PermissionState::unknown);
    std::filesystem::remove_all(folder);
}

// An empty list calls its completion before refreshAll returns, as no settling comes before the
// check, and observers hear nothing.
TEST(OnboardingPermissions, RefreshAllStoresInOrderAndAnEmptyListChangesNothing) {
    PermissionsWorld w;
    int changes = 0;
    auto subscription = w.permissions->observe([&] { ++changes; });
    bool done = false;
    w.permissions->refreshAll({}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(changes, 0);

    w.world.notifications.authorization = NotificationAuthorization::denied;
    w.world.loginItem.currentStatus = ServiceStatus::enabled;
    done = false;
    // Three permissions give three change notices, one for each stored state and not one for the
    // whole refresh. The completion is checked only after the world has settled.
    w.permissions->refreshAll({kNotifications, kLogin, kAccessibility}, [&] { done = true; });
    w.world.settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(w.stored(kNotifications), PermissionState::needed);
    EXPECT_EQ(w.stored(kLogin), PermissionState::granted);
    EXPECT_EQ(w.stored(kAccessibility), PermissionState::granted);
}

// The browser list is part of the key: refreshing the entry with Chrome leaves the one with an
// empty list without any state.
TEST(OnboardingPermissions, AnAccessibilityEntryIsKeyedByItsBrowserList) {
    PermissionsWorld w;
    const auto withChrome = OnboardingPermission::accessibility({{"com.google.Chrome", "Chrome"}});
    w.permissions->refreshAll({withChrome});
    w.world.settle();
    EXPECT_EQ(w.stored(withChrome), PermissionState::granted);
    EXPECT_EQ(w.stored(kAccessibility), std::nullopt);
}

// The object is destroyed while three answers are still waiting on the run loop. Settling then
// delivers them, and none may reach its callback or touch the destroyed object.
TEST(OnboardingPermissions, AnswersArrivingAfterTheObjectIsGoneAreDropped) {
    PermissionsWorld w;
    bool answered = false;
    w.permissions->request(kAccessibility, [&](PermissionState) { answered = true; });
    w.permissions->request(kNotifications, [&](PermissionState) { answered = true; });
    w.permissions->status(kLogin, [&](PermissionState) { answered = true; });
    w.permissions.reset();
    w.world.settle();
    EXPECT_FALSE(answered);
}

// Whether a settings button is offered and whether opening works are separate: accessibility and
// login report no settings, yet openSettings still reaches their services. For notifications the
// answer follows the service's own flag.
TEST(OnboardingPermissions, OpenSettingsGoesToEachServicesOwnPanel) {
    PermissionsWorld w;
    EXPECT_TRUE(w.permissions->hasSettings(kNotifications));
    EXPECT_FALSE(w.permissions->hasSettings(kAccessibility)) << "asking switches it on";
    EXPECT_FALSE(w.permissions->hasSettings(kLogin)) << "asking writes the entry";
    w.world.notifications.hasSettings = false;
    EXPECT_FALSE(w.permissions->hasSettings(kNotifications));
    w.permissions->openSettings(kAccessibility);
    w.permissions->openSettings(kNotifications);
    w.permissions->openSettings(kNotifications);
    EXPECT_EQ(w.world.accessibility.settingsOpened, 1);
    EXPECT_EQ(w.world.notifications.settingsOpened, 2);
    EXPECT_EQ(w.world.loginItem.settingsOpened, 0);
    w.permissions->openSettings(kLogin);
    EXPECT_EQ(w.world.loginItem.settingsOpened, 1);
}

TEST(OnboardingPermissions, InstalledBrowsersKeepTheCataloguesOrder) {
    platform::sim::SimAppCatalogue catalogue;
    EXPECT_TRUE(installedBrowsers(catalogue).empty());

    const auto& named = BrowserCatalog::named();
    // The loop below indexes entries 0 to 4 of the named list, so fewer than five has to stop the
    // test here.
    ASSERT_GE(named.size(), 5u);
    // Listed out of order, with a non-browser among them.
    for (const std::size_t i : {4u, 0u, 2u, 3u, 1u})
        catalogue.apps.push_back({named[i].bundleID, named[i].name, std::nullopt, "/usr/share/applications/x.desktop"});
    catalogue.apps.push_back({"org.example.Notes", "Notes", std::nullopt, "/usr/share/applications/n.desktop"});
    const auto browsers = installedBrowsers(catalogue);
    // The apps were added in the order 4, 0, 2, 3, 1 and must come back as 0 to 4, without the
    // notes app, whose identifier is not in the named list.
    ASSERT_EQ(browsers.size(), 5u);
    for (std::size_t i = 0; i < browsers.size(); ++i)
        EXPECT_EQ(browsers[i], (OnboardingBrowser{named[i].bundleID, named[i].name}));
}

} // namespace
} // namespace corve
