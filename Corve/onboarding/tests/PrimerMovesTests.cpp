// The model's moves through the permission primers, on virtual time over the simulation's
// accessibility, notifications, login item and workspace.
#include "Corve/onboarding/OnboardingKeys.hpp"

#include "OnboardingWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corve {
namespace {

using platform::HapticPattern;
using platform::NotificationAuthorization;
using platform::ServiceStatus;
using Kind = OnboardingPermission::Kind;

// Drives the onboarding model through its permission primers over a simulated desktop and checks
// what it asks for, what it records and where it moves. PrimerWorld wires the permissions in,
// starts the flow and gives the tests their common steps: enter a primer, press its key or change
// the simulation, let virtual time pass, then read the recorded result and the counts. Answers to
// requests land while pass() runs, so a check made right after a call still sees the request under
// way. The counts cover the whole life of a world, so an expected 1 after several moves means one
// in total.
struct PrimerWorld {
    PrimerWorld() {
        testing::withPrimers(w);
        w.begin();
        // Switched off before a primer is entered, since a permission already granted on entry
        // makes the primer move on at once.
        w.world.accessibility.trusted = false;
    }

    // Goes to the primer of `kind` on the default path; returns its permission.
    OnboardingPermission enter(Kind kind) {
        const auto& path = w.model->path();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i].is(OnboardingStep::Case::primer) && path[i].permission()->kind() == kind) {
                // Copied out before go(), so the value the caller looks results up with does not
                // depend on the model's path.
                const OnboardingPermission permission = *path[i].permission();
                w.model->go(i);
                return permission;
            }
        // A fatal assertion needs a void function, so a missing primer is recorded as a plain
        // failure and the value below only gives the caller something to hold.
        ADD_FAILURE() << "no primer";
        return OnboardingPermission::notifications();
    }
    // Virtual time passes; the permission reads off the main loop finish as they come. The steps
    // add up exactly, so deadlines fall on the step they name.
    void pass(double seconds) {
        // A 32nd is exact in binary, so 16 steps make exactly 0.5 s. A time that is no multiple of
        // it rounds up: 0.1 takes 4 steps, 0.125 s, and 0.8 takes 26 steps, 0.8125 s.
        constexpr double kStep = 1.0 / 32;
        for (double done = 0; done < seconds - 1e-9; done += kStep) {
            w.world.advance(kStep);
            // Settled after each step rather than once at the end, so a finished read reaches the
            // model before the next step and the deadlines set from it start there.
            w.world.settle();
        }
    }
    // No entry gives nullopt, which differs from a recorded PermissionState::unknown; the tests
    // use it to show that nothing was recorded at all.
    std::optional<PermissionState> recorded(const OnboardingPermission& p) const {
        const auto found = w.model->permissionResult().find(p);
        return found == w.model->permissionResult().end() ? std::nullopt : std::optional(found->second);
    }
    long levelChanges() const {
        return std::count(w.world.haptics.performed.begin(), w.world.haptics.performed.end(),
                          HapticPattern::levelChange);
    }
    // Only requests to activate the app's own process count; other workspace requests are left
    // out.
    long activations() const {
        return std::count(w.world.workspace.requests.begin(), w.world.workspace.requests.end(),
                          platform::sim::SimWorkspace::Request{platform::sim::SimWorkspace::Action::activate,
                                                               w.world.workspace.ownPid});
    }

    testing::OnboardingWorld w;
};

// The world is a base of its own, so a table test can also build a fresh one for each of its
// cases.
class PrimerMoves : public ::testing::Test, public PrimerWorld {};

TEST_F(PrimerMoves, alreadyGrantedOnEntryMovesOnAtOnceRecordingNothing) {
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(platform::sim::SimWorld&)> grant;
        const char* next;
    };
    const std::vector<Case> cases{
        {"accessibility", Kind::accessibility, [](auto& s) { s.accessibility.trusted = true; }, "primer:notifications"},
        {"notifications", Kind::notifications,
         [](auto& s) { s.notifications.authorization = NotificationAuthorization::authorized; }, "primer:login"},
        {"login", Kind::openAtLogin, [](auto& s) { s.loginItem.currentStatus = ServiceStatus::enabled; }, "plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case keeps one row's grant and results away from the next; the fixture's
        // own world is not used here.
        PrimerWorld t;
        const OnboardingPermission p = t.enter(c.kind);
        t.pass(0.1);
        EXPECT_EQ(t.w.step(), std::string("primer:") + std::string(p.id())) << "not granted: the primer waits";
        c.grant(t.w.world);
        // Going to the current index runs the entry check again, and this time it finds the grant.
        t.w.model->go(t.w.model->index()); // entered again, now granted
        t.pass(0.1);
        EXPECT_EQ(t.w.step(), c.next);
        // A grant found on entry is silent: no result and no haptic, unlike one that arrives while
        // the primer is showing.
        EXPECT_TRUE(t.w.model->permissionResult().empty());
        EXPECT_EQ(t.levelChanges(), 0);
    }
}

TEST_F(PrimerMoves, accessibilitySwitchedOnInSettingsIsSeenWithinASecondThenMovesOn) {
    const OnboardingPermission p = enter(Kind::accessibility);
    pass(0.5);
    w.world.accessibility.trusted = true; // the user allows it in the desktop's settings
    pass(0.5);                            // the poll's read, 1 s after entering
    EXPECT_EQ(recorded(p), PermissionState::granted);
    EXPECT_EQ(levelChanges(), 1);
    EXPECT_EQ(activations(), 1) << "the app comes back to the front";
    // 0.75 s after the grant is still short of the 0.8 s pause before the move. Two more steps
    // make 0.8125 s, and the move is due.
    pass(0.75);
    EXPECT_EQ(w.step(), "primer:accessibility");
    pass(0.0625); // 0.8 s after the grant
    EXPECT_EQ(w.step(), "primer:notifications");
    // Long enough for a poll that was still running to find the grant again, which would raise
    // both counts to 2.
    pass(3);
    EXPECT_EQ(levelChanges(), 1);
    EXPECT_EQ(activations(), 1);
}

TEST_F(PrimerMoves, aUserMoveEndsThePoll) {
    const OnboardingPermission p = enter(Kind::accessibility);
    pass(0.3);
    // Leaves at about 0.31 s, before the poll's first read at 1 s, and the grant comes only
    // afterwards. A poll that outlived the move would show up in the checks below.
    w.model->skipPrimer();
    EXPECT_EQ(w.step(), "primer:notifications");
    w.world.accessibility.trusted = true;
    pass(3);
    EXPECT_FALSE(recorded(p));
    EXPECT_EQ(activations(), 0);
    EXPECT_EQ(levelChanges(), 0);
    EXPECT_EQ(w.step(), "primer:notifications") << "\"Not now\" moved on once, recording nothing";
}

TEST_F(PrimerMoves, accessibilityKeySwitchesOnAgainWhileItWaitsAndThePollSeesTheGrant) {
    const OnboardingPermission p = enter(Kind::accessibility);
    w.model->primerAction();
    // The model is asking as soon as the call returns, and stops once the answer is in. The
    // simulated desktop counts the prompt but trust stays off, so the answer is needsApproval.
    EXPECT_EQ(w.model->asking(), p);
    pass(0.1);
    EXPECT_FALSE(w.model->asking());
    EXPECT_EQ(recorded(p), PermissionState::needsApproval);
    EXPECT_EQ(w.world.accessibility.prompts, 1);
    // No settings page holds the switch: the key asks again rather than opening nothing.
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(w.world.accessibility.settingsOpened, 0);
    EXPECT_EQ(w.world.accessibility.prompts, 2);
    EXPECT_EQ(recorded(p), PermissionState::needsApproval);
    w.world.accessibility.trusted = true;
    // Comes to 34 steps, 1.0625 s, which is enough for one read of a poll that reads after a
    // second.
    pass(1.05);
    EXPECT_EQ(recorded(p), PermissionState::granted) << "the poll restarted with the request";
    pass(0.8);
    EXPECT_EQ(w.step(), "primer:notifications");
}

TEST_F(PrimerMoves, accessibilityKeyGrantsOnceTheDesktopOffersTheService) {
    // Trust alone does not make a grant: while no service answers, the result is needsApproval and
    // the missing-service flag is set, even with trusted true. The second press reads both again,
    // so neither the result nor the flag may stick from the first.
    w.world.accessibility.answers = false;
    w.world.accessibility.trusted = true;
    const OnboardingPermission p = enter(Kind::accessibility);
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::needsApproval);
    EXPECT_TRUE(w.model->permissions()->accessibilityServiceMissing());
    w.world.accessibility.answers = true; // the service was installed and started
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::granted);
    EXPECT_FALSE(w.model->permissions()->accessibilityServiceMissing());
}

TEST_F(PrimerMoves, twoKeyPressesMakeOneRequest) {
    const OnboardingPermission p = enter(Kind::notifications);
    EXPECT_TRUE(pressReturn(*w.model)); // Return presses the primer's key
    // Three ways into the same request with no time passing between them. The first starts it, and
    // the other two must find it running and do nothing.
    w.model->primerAction();
    w.model->requestCurrentPermission();
    EXPECT_EQ(w.model->asking(), p);
    pass(0.1);
    EXPECT_EQ(w.world.notifications.authorizationRequests, 1);
    EXPECT_EQ(w.world.defaults.boolValue(OnboardingPermissions::kNotificationsAskedKey), std::optional<bool>(true));
    EXPECT_EQ(recorded(p), PermissionState::granted);
    EXPECT_EQ(w.step(), "primer:notifications");
    pass(0.8);
    EXPECT_EQ(w.step(), "primer:login");
}

TEST_F(PrimerMoves, leavingMidRequestDropsTheResult) {
    const OnboardingPermission p = enter(Kind::notifications);
    w.model->primerAction();
    // Skipped before any virtual time passes, so the request is out but unanswered. It still
    // counts as made, yet its answer must neither be recorded nor move the login primer on.
    w.model->skipPrimer();
    pass(2);
    EXPECT_EQ(w.world.notifications.authorizationRequests, 1);
    EXPECT_FALSE(w.model->asking());
    EXPECT_FALSE(recorded(p));
    EXPECT_EQ(w.step(), "primer:login") << "no move after a grant that arrived elsewhere";
}

TEST_F(PrimerMoves, refusedNotificationsOpenSettingsAndCheckAgainFindsTheGrant) {
    w.world.notifications.grantsWhenAsked = false;
    const OnboardingPermission p = enter(Kind::notifications);
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::needed);
    // Once a refusal is recorded the key changes its job: it opens the settings page, within the
    // call itself, instead of asking again.
    w.model->primerAction();
    EXPECT_EQ(w.world.notifications.settingsOpened, 1);
    EXPECT_EQ(w.world.notifications.authorizationRequests, 1) << "no second request";

    w.model->recheckPermission(p);
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::needed) << "still refused: nothing changes";
    w.world.notifications.authorization = NotificationAuthorization::authorized;
    w.model->recheckPermission(p);
    // Two checks run side by side and both can find the grant, but only the first to record it may
    // play the haptic.
    w.model->recheckPermission(p);
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::granted);
    EXPECT_EQ(levelChanges(), 1) << "a grant already recorded plays nothing again";
    // A grant found by checking from within the app does not activate it, unlike one the poll
    // finds.
    EXPECT_EQ(activations(), 0);
    pass(0.8);
    EXPECT_EQ(w.step(), "primer:login");
}

TEST_F(PrimerMoves, refusedNotificationsWithoutASettingsPageTheKeyChecksAgain) {
    w.world.notifications.grantsWhenAsked = false;
    w.world.notifications.hasSettings = false;
    const OnboardingPermission p = enter(Kind::notifications);
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::needed);
    w.world.notifications.authorization = NotificationAuthorization::authorized; // a server came up
    // With no settings page to open, the key reads the permission again, so a grant made elsewhere
    // is picked up by the same press.
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(w.world.notifications.settingsOpened, 0);
    EXPECT_EQ(recorded(p), PermissionState::granted);
}

TEST_F(PrimerMoves, loginSwitchIgnoresClicksWhileItsRequestRuns) {
    const OnboardingPermission p = enter(Kind::openAtLogin);
    w.model->setOpenAtLogin(true);
    EXPECT_EQ(w.model->asking(), p);
    w.model->setOpenAtLogin(false); // the switch shows on and takes no input meanwhile
    // The key toggles the same switch, so it too is ignored while the request runs; otherwise the
    // counts below would show a second registration or an unregistration.
    w.model->primerAction();
    pass(0.1);
    EXPECT_EQ(w.world.loginItem.registrations, 1);
    EXPECT_EQ(w.world.loginItem.unregistrations, 0);
    EXPECT_EQ(w.world.loginItem.currentStatus, ServiceStatus::enabled);
    EXPECT_EQ(recorded(p), PermissionState::granted);
    pass(0.8);
    EXPECT_EQ(w.step(), "plan");
}

TEST_F(PrimerMoves, loginSwitchOffRecordsNeededAndApprovalIsWatched) {
    // Registering gets only as far as waiting for approval, so one press records needsApproval and
    // opens the login settings.
    w.world.loginItem.statusAfterRegister = ServiceStatus::requiresApproval;
    const OnboardingPermission p = enter(Kind::openAtLogin);
    w.model->primerAction(); // the key toggles: on
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::needsApproval);
    EXPECT_EQ(w.world.loginItem.settingsOpened, 1);

    w.model->setOpenAtLogin(false);
    EXPECT_EQ(recorded(p), PermissionState::needed) << "at once, without waiting for the unregistration";
    pass(0.1);
    EXPECT_EQ(w.world.loginItem.unregistrations, 1);
    EXPECT_EQ(w.step(), "primer:login");

    w.world.loginItem.unregisterFailure = "refused";
    w.model->setOpenAtLogin(true);
    pass(0.1);
    EXPECT_EQ(recorded(p), PermissionState::needsApproval);
    w.world.loginItem.currentStatus = ServiceStatus::enabled; // approved in the desktop's settings
    // The login item is polled as accessibility is, and 1.0625 s covers a read. The single
    // activation in the whole test belongs to this grant: turning the switch on or off brings
    // nothing forward.
    pass(1.05);
    EXPECT_EQ(recorded(p), PermissionState::granted);
    EXPECT_EQ(activations(), 1);
    pass(0.8);
    EXPECT_EQ(w.step(), "plan");
}

TEST_F(PrimerMoves, withoutPermissionsThePrimerOnlyWaitsForTheLink) {
    // Built without withPrimers(), so the model has no permissions to ask through; the fixture's
    // own world is not used.
    testing::OnboardingWorld plain;
    plain.begin();
    plain.jump(OnboardingStep::primer(OnboardingPermission::notifications()));
    // Neither the key nor the switch starts a request or records a result here, even after two
    // seconds. The link is what still moves the flow on.
    plain.model->primerAction();
    plain.model->setOpenAtLogin(true);
    plain.world.advance(2);
    plain.world.settle();
    EXPECT_FALSE(plain.model->asking());
    EXPECT_TRUE(plain.model->permissionResult().empty());
    EXPECT_EQ(plain.world.notifications.authorizationRequests, 0);
    plain.model->skipPrimer();
    EXPECT_EQ(plain.step(), "primer:login");
}

} // namespace
} // namespace corve
