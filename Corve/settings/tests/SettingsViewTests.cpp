/*
 * Drives the settings pane by clicks and accessibility actions, then reads the result from the
 * drawn texts, the model and the simulated services. A test sets the services and the model, calls
 * open(), acts, and calls settle() where an answer comes on a later turn of the loop, or draw()
 * where a new drawing is enough. To open the pane a second time, a test drops the window first,
 * because it points at objects that open() replaces. The later tests cover sections that are kept
 * between rebuilds: they must stay the same elements while nothing they show changes, and still
 * follow each change that matters.
 */
#include "Corve/account/AccountStore.hpp"
#include "Corve/account/tests/AccountFakes.hpp"
#include "Corve/settings/BlockScreenLine.hpp"
#include "Corve/settings/tests/SettingsFixture.hpp"
#include "CorveDesign/CorveColors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace corve::testing {
namespace {

using Auth = platform::NotificationAuthorization;

// MARK: - General

TEST_F(SettingsPane, TheNotificationsRowFollowsTheStatusReadWhenThePaneAppears) {
    // `absent` is the key of another status. Without it a row that showed both keys at once would
    // pass.
    struct Case {
        Auth status;
        const char* detail;
        const char* control;
        const char* absent;
    };
    const Case cases[] = {
        {Auth::notDetermined, "A heads-up 5 minutes before a session, and when a session is done.", "Turn on",
         "Open desktop settings"},
        {Auth::denied, "Off in your desktop's settings. Stillwend can't warn you before a session.",
         "Open desktop settings", "Turn on"},
        // Accessibility is granted in this world, so "Turn on" could only be the notifications' key.
        {Auth::authorized, "A heads-up 5 minutes before a session, and when a session is done.", "On", "Turn on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        world.world.notifications.authorization = c.status;
        // The old window goes first: open() replaces the updater, the library and the player while
        // building the new one, and the old pane still points at them.
        harness.reset();
        open();
        EXPECT_TRUE(harness->shows(c.detail)) << harness->texts();
        EXPECT_TRUE(harness->shows(c.control));
        EXPECT_FALSE(harness->shows(c.absent));
    }
    // Denied: the key opens the desktop's notification settings.
    world.world.notifications.authorization = Auth::denied;
    harness.reset();
    open();
    harness->click("Open desktop settings");
    EXPECT_EQ(world.world.notifications.settingsOpened, 1);
    // A desktop with no notifications page: the key asks again, and a service that came up turns the row on.
    world.world.notifications.hasSettings = false;
    harness.reset();
    open();
    EXPECT_FALSE(harness->shows("Open desktop settings"));
    // The status changes under an open pane. The click makes the pane ask again, and settle() lets
    // the answer arrive before the row is read.
    world.world.notifications.grantsWhenAsked = true;
    world.world.notifications.authorization = Auth::authorized;
    harness->click("Check again");
    settle();
    EXPECT_TRUE(harness->shows("On")) << harness->texts();
    // Still the one opening from the denied case above: "Check again" did not try to open a
    // settings page.
    EXPECT_EQ(world.world.notifications.settingsOpened, 1);
}

TEST_F(SettingsPane, TurningNotificationsOnAsksOnceAndTheRowShowsTheAnswer) {
    for (const bool grants : {true, false}) {
        SCOPED_TRACE(grants);
        world.world.notifications.authorization = Auth::notDetermined;
        world.world.notifications.grantsWhenAsked = grants;
        // The flag, the status and the haptics outlast a window, so they are put back by hand.
        // Otherwise the second round would start from the answer of the first.
        world.world.defaults.remove(SettingsView::kNotificationsAskedKey);
        world.world.haptics.performed.clear();
        harness.reset();
        open();
        harness->click("Turn on");
        settle();
        // Stored whatever the answer was: it records that the question was put, not that it was
        // granted.
        EXPECT_EQ(world.world.defaults.boolValue(SettingsView::kNotificationsAskedKey), std::optional<bool>(true));
        if (grants) {
            EXPECT_TRUE(harness->shows("On")) << harness->texts();
            // A grant is felt as one level change; a refusal gives no haptic at all.
            EXPECT_EQ(world.world.haptics.performed,
                      std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange});
        } else {
            EXPECT_TRUE(harness->shows("Open desktop settings")) << harness->texts();
            EXPECT_TRUE(world.world.haptics.performed.empty());
        }
    }
}

TEST_F(SettingsPane, TheLoginSwitchShowsTheStatusReadBackNotTheValueSet) {
    // The system waits for approval: the switch stays off and its settings open.
    world.world.loginItem.statusAfterRegister = platform::ServiceStatus::requiresApproval;
    open();
    // The pointer leads into the fixture's copy of the tree, which the next control() call
    // replaces. It is used up before that call, and the later lines look the control up again.
    const auto* toggle = control("Open at login");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->value, "Off");
    toggle->perform();
    harness->draw();
    EXPECT_EQ(world.world.loginItem.registrations, 1);
    EXPECT_EQ(world.world.loginItem.settingsOpened, 1);
    // The key holds the choice the other way round: false means the user wants the app at login.
    // It is stored even though approval is pending, while the switch goes on showing the system's
    // status.
    EXPECT_EQ(world.world.defaults.boolValue("corve.loginItem.off"), std::optional<bool>(false));
    EXPECT_EQ(control("Open at login")->value, "Off");

    // Registered for real: on; off again unregisters and reads back off.
    world.world.loginItem.statusAfterRegister = platform::ServiceStatus::enabled;
    control("Open at login")->perform();
    harness->draw();
    EXPECT_EQ(control("Open at login")->value, "On");
    control("Open at login")->perform();
    settle();
    EXPECT_EQ(world.world.loginItem.unregistrations, 1);
    EXPECT_EQ(world.world.defaults.boolValue("corve.loginItem.off"), std::optional<bool>(true));
    EXPECT_EQ(control("Open at login")->value, "Off");
}

TEST_F(SettingsPane, AccessibilityIsReadAgainWhenTheWindowBecomesActive) {
    world.world.accessibility.trusted = false;
    // With notifications granted, the "Turn on" clicked below can only be the one for
    // accessibility.
    world.world.notifications.authorization = Auth::authorized;
    open();
    ASSERT_TRUE(harness->shows("Turn on")) << harness->texts();
    harness->click("Turn on");
    // One click both prompts and opens the system's page. Neither grants anything, so the text for
    // the granted state must still be missing.
    EXPECT_EQ(world.world.accessibility.prompts, 1);
    EXPECT_EQ(world.world.accessibility.settingsOpened, 1);
    EXPECT_FALSE(harness->shows("Blocked page by page, in every browser."));

    world.world.accessibility.trusted = true;
    // The window is made inactive first so that the second change is a real step from inactive to
    // active. The new grant is read on that step, without reopening the pane.
    ui::WindowEnvironment inactive;
    inactive.isActive = false;
    inactive.isVisible = true;
    harness->content->environmentChanged(inactive);
    harness->draw();
    ui::WindowEnvironment active;
    active.isActive = true;
    active.isVisible = true;
    harness->content->environmentChanged(active);
    harness->draw();
    EXPECT_TRUE(harness->shows("Blocked page by page, in every browser.")) << harness->texts();
}

// MARK: - Protection

TEST_F(SettingsPane, TheEmergencyPassComesBackExactlyAWeekAfterItWasUsed) {
    // The fixture sets the clock to Monday 14 December 2026, 10:00 in Berlin; the dates below are
    // counted from there.
    const Date now = world.wall();
    struct Case {
        const char* name;
        std::optional<double> usedAgo;
        bool used;
    };
    // The limit is 604800 s. 6 d 23 h is 601200 s, which leaves an hour to wait; at exactly 604800
    // s the pass is already back, so the limit itself counts as over.
    const Case cases[] = {
        {"never used", std::nullopt, false},
        {"6 d 23 h ago", 6 * 86400.0 + 23 * 3600.0, true},
        {"exactly 7 d ago", 7 * 86400.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        if (c.usedAgo) state.emergencyPassUsedAt = now.adding(-*c.usedAgo);
        // Gives the time of return while the week runs, and nothing both for a pass never used and
        // for one that is back.
        const auto back = SettingsView::passReturn(state, now);
        EXPECT_EQ(back.has_value(), c.used);
        if (back) {
            EXPECT_EQ(back->secondsSinceReferenceDate,
                      state.emergencyPassUsedAt->adding(604800).secondsSinceReferenceDate);
        }
    }
    // Used on Tuesday 8 December at 10:00 in Berlin: back on "Tue, Dec 15"; an hour earlier, back today.
    const Calendar berlin("Europe/Berlin", "en_US");
    AppState used;
    // Six days before now is 8 December, 10:00; seven days later is 15 December, 10:00.
    used.emergencyPassUsedAt = now.adding(-6 * 86400.0);
    EXPECT_EQ(SettingsView::passDateText(*SettingsView::passReturn(used, now), berlin), "Tue, Dec 15");
    // 6 d 23 h before now is Monday 7 December, 11:00, so the pass returns on 14 December at
    // 11:00, one hour from now.
    used.emergencyPassUsedAt = now.adding(-(6 * 86400.0 + 23 * 3600.0));
    EXPECT_EQ(SettingsView::passDateText(*SettingsView::passReturn(used, now), berlin), "Mon, Dec 14");

    makeModel();
    // `used` still holds the second date, so an hour is left and the pane has to show the pass as
    // used.
    model->commit(used);
    open();
    EXPECT_TRUE(harness->shows("Used")) << harness->texts();
    EXPECT_FALSE(harness->shows("Use it…"));
}

TEST_F(SettingsPane, UseItOpensTheConfirmationOnlyWhileABlockRuns) {
    open();
    // The key is drawn but disabled, so this click must have no effect.
    harness->click("Use it…");
    EXPECT_FALSE(harness->shows("Use your emergency pass?")) << "disabled with nothing running";

    // The window holds a reference to the model, so it has to go before the model does.
    harness.reset();
    model.reset();
    makeModel({hardcoreSession(world.wall())});
    open();
    harness->click("Use it…");
    ASSERT_TRUE(harness->shows("Use your emergency pass?")) << harness->texts();
    harness->click("Cancel");
    EXPECT_FALSE(model->runningRules().empty()) << "cancelling changes nothing";
    harness->click("Use it…");
    // The confirmation ends even a Hardcore block and records when the pass was used; that time is
    // what turns the row to "Used".
    harness->click("End every block now");
    EXPECT_TRUE(model->runningRules().empty());
    EXPECT_TRUE(model->state().emergencyPassUsedAt);
    harness->draw();
    EXPECT_TRUE(harness->shows("Used")) << harness->texts();
    EXPECT_TRUE(harness->shows("Always on"));
}

TEST_F(SettingsPane, TheCrashNoticeSitsAboveTheColumnsWhileSafeModeHolds) {
    // Set before open(), which makes the model when there is none; a model already running would
    // have started without the loop.
    world.crashLoop = true;
    open();
    ASSERT_TRUE(model->safeMode());
    const ui::Element* headline = harness->find("Stillwend hit a problem and paused your blocks");
    ASSERT_NE(headline, nullptr) << harness->texts();
    // y grows downwards: the lower edge of the headline lies above the upper edge of the first
    // column's heading.
    EXPECT_LT(headline->frame.maxY(), harness->find("General")->frame.minY());
    harness->click("Show report");
    ASSERT_EQ(world.world.fileManager.shown.size(), 1u);
    EXPECT_EQ(world.world.fileManager.shown[0][0].filename(), "crashes.json");
    EXPECT_TRUE(model->safeMode()) << "showing the report leaves the pause";
    // Kept to show that the columns move up once the notice is gone, not merely that its text
    // disappears.
    const double columnsWithNotice = harness->find("General")->frame.minY();
    harness->click("Resume");
    EXPECT_FALSE(model->safeMode());
    EXPECT_FALSE(harness->shows("Stillwend hit a problem and paused your blocks"));
    EXPECT_LT(harness->find("General")->frame.minY(), columnsWithNotice);
}

// MARK: - Updates and uninstall

TEST_F(SettingsPane, TheVersionRowAndCheckNowFollowTheUpdateController) {
    open();
    EXPECT_TRUE(harness->shows("1.4 (27)")) << harness->texts();
    harness->click("Check now");
    EXPECT_EQ(framework->checks, 0) << "disabled while no check can start";
    // The report reaches the pane on a later turn, so settle() has to come before the click; until
    // then the key stays disabled and the count at 0.
    framework->reportCanCheck(true);
    settle();
    harness->click("Check now");
    EXPECT_EQ(framework->checks, 1);
    // One switch stands for two settings of the framework: a single press must clear both checking
    // and downloading.
    control("Update automatically")->perform();
    EXPECT_FALSE(framework->automaticallyChecksForUpdates());
    EXPECT_FALSE(framework->automaticallyDownloadsUpdates());
}

TEST_F(SettingsPane, TheUninstallRowIsLockedWhileHardcoreRunsAndShowsAFailure) {
    // Hardcore comes first on purpose. The last round leaves a pane with an easy block and the
    // confirmation open, and the failure below continues from there.
    for (const bool hardcore : {true, false}) {
        SCOPED_TRACE(hardcore);
        harness.reset();
        model.reset();
        if (hardcore)
            makeModel({hardcoreSession(world.wall())});
        else
            makeModel({easySession(world.wall())});
        open();
        // The detail differs between the two kinds of block, and the text expected comes from the
        // same function the pane is tested against, called with the round's value.
        EXPECT_TRUE(harness->shows(SettingsView::uninstallDetail(hardcore))) << harness->texts();
        harness->click("Uninstall…");
        EXPECT_EQ(harness->shows("Uninstall Stillwend?"), !hardcore);
    }
    uninstallFailure = "This block is Hardcore. Only the emergency pass can end it.";
    harness->click("Uninstall and quit");
    EXPECT_EQ(uninstalls, 1);
    const ui::Element* error = harness->find(*uninstallFailure);
    ASSERT_NE(error, nullptr) << harness->texts();
    // The message has to be in the danger colour as well; the window draws in the light scheme.
    EXPECT_EQ(error->color(), CorveColors().danger().color(ui::ColorScheme::light));
}

TEST_F(SettingsPane, TheAccountSectionShowsTheRefusalReasonItIsGiven) {
    // The pane asks the fixture for the reason through a callback, and the text must appear word
    // for word.
    reason = "You can do this after 21:30.";
    open();
    EXPECT_TRUE(harness->shows("Account"));
    EXPECT_TRUE(harness->shows("You can do this after 21:30.")) << harness->texts();
}

// MARK: - Block screen

TEST_F(SettingsPane, TheChooserStoresTheLineAndThePreviewFollowsAtOnce) {
    open();
    EXPECT_TRUE(harness->shows("You set this block up for a reason.")) << "goal line, no goal anywhere";
    harness->click("Plain");
    // The choice is written to the defaults by the click itself, with no separate step to save it.
    EXPECT_EQ(world.world.defaults.stringValue(BlockScreenLineInfo::kDefaultsKey), std::optional<std::string>("Plain"));
    EXPECT_TRUE(harness->shows("You set this up for a reason.")) << harness->texts();
    harness->click("A question");
    EXPECT_TRUE(harness->shows("Is this what you came here to do?"));
}

// MARK: - Kept sections

// The window rebuilds the pane on every change of the model, so every second of a session; the
// sections themselves are built again only when what they show changed. A section built again has
// a new heading: it is made while the tree it replaces still holds the old one. (Controls inside a
// kept section that read the model or the platform are evaluated again all the same.)
TEST_F(SettingsPane, ASecondOfARunningSessionBuildsNoSectionAgain) {
    AppState state = stateWith({easySession(world.wall())});
    // A pass used a day ago gives Protection a return date to show, which must not count as a
    // change every second.
    state.emergencyPassUsedAt = world.wall().adding(-86400);
    makeModel();
    model->commit(state);
    open();
    // Every text element showing `text`: a heading may also be the label of a control elsewhere.
    const auto showing = [this](const std::string& text) {
        std::set<const ui::Element*> all;
        // The callback answers false for every element, so the search never stops early and visits
        // the whole tree, collecting on the way.
        harness->content->host().root()->find([&](const ui::Element& e) {
            if (e.kind == ui::ViewKind::text && e.text() == text) all.insert(&e);
            return false;
        });
        return all;
    };
    const char* const headings[] = {"General",     "Block screen", "Protection",
                                    "Updates",     "Account",      "Your goal",
                                    "Soundscapes", "Blocking",     "Uninstall Stillwend"};
    // The addresses of the elements serve as their identity: a section that was kept still holds
    // the very same heading element.
    std::map<std::string, std::set<const ui::Element*>> before;
    for (const char* heading : headings) {
        before[heading] = showing(heading);
        ASSERT_FALSE(before[heading].empty()) << heading << ": " << harness->texts();
    }
    // Across a change of minute too, where the model's `now` moves.
    for (int second = 1; second <= 65; ++second) {
        world.world.advance(1);
        model->refresh();
        // Forces the pane to be rebuilt every second. Without it the headings could survive simply
        // because nothing was evaluated.
        harness->content->host().invalidate();
        harness->advance(0.01);
        for (const char* heading : headings) {
            const std::set<const ui::Element*> now = showing(heading);
            // One surviving element is enough, since the same text may also label a control that
            // is rebuilt each time.
            EXPECT_TRUE(
                std::any_of(now.begin(), now.end(), [&](const ui::Element* e) { return before[heading].contains(e); }))
                << heading << " built again at " << second << " s";
        }
        // Stops after the first second that fails; the remaining ones would repeat the same
        // failure for up to nine headings each.
        if (HasFailure()) break;
    }
    EXPECT_TRUE(harness->shows("Used")) << harness->texts();
    EXPECT_TRUE(harness->shows("Silence"));
}

// Each kept section still shows a change of what it shows at the next drawing, with the pane open.
TEST_F(SettingsPane, KeptSectionsFollowEveryChangeOfWhatTheyShow) {
    const Date opened = world.wall();
    AppState state = stateWith({easySession(opened)});
    // Back 30 s after the pane opens.
    state.emergencyPassUsedAt = opened.adding(-(7 * 86400.0 - 30));
    makeModel();
    model->commit(state);
    open();
    ASSERT_TRUE(harness->shows("Used")) << harness->texts();
    ASSERT_EQ(control("Volume")->value, "70 percent");

    // Starts from the model's present state and replaces the rules alone, so the time the pass was
    // used and the settings carry over from step to step.
    const auto commitRules = [this](std::vector<Rule> rules) {
        AppState next = model->state();
        next.rules = std::move(rules);
        model->commit(next);
    };
    // The steps run in order on one open pane, and each starts from the state the one before it
    // left. `useItOpens` is empty where the key is not pressed.
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* shown;
        const char* gone;
        std::optional<bool> useItOpens; // whether "Use it…" asks for the pass
    };
    // With the week over, "Use it…" shows in three steps, but it opens the confirmation only while
    // a block runs: true, then false with no rules, then true again with the Hardcore block. Using
    // the pass brings "Used" back.
    const Step steps[] = {
        {"the week is over",
         [&] {
             world.world.advance(90);
             model->refresh();
         },
         "Use it…", "Used", true},
        {"the block ends", [&] { commitRules({}); }, "Use it…", "Used", false},
        {"a block starts", [&] { commitRules({hardcoreSession(world.wall())}); }, "Use it…", "Used", true},
        {"the pass is used", [&] { model->useEmergencyPass(); }, "Used", "Use it…", std::nullopt},
        {"a default sound is chosen", [&] { SettingsView::setDefaultSound(*model, Soundscape::brownNoise); },
         "Brown noise", "Silence", std::nullopt},
        {"silence is chosen", [&] { SettingsView::clearDefaultSound(*model); }, "Silence", "Brown noise", std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // A drawing alone has to be enough: the steps do not reopen the pane or invalidate it by
        // hand.
        harness->draw();
        EXPECT_TRUE(harness->shows(step.shown)) << harness->texts();
        EXPECT_FALSE(harness->shows(step.gone));
        if (step.useItOpens) {
            harness->click("Use it…");
            EXPECT_EQ(harness->shows("Use your emergency pass?"), *step.useItOpens);
            // Closes the confirmation so that the next step finds the pane without it.
            if (*step.useItOpens) harness->click("Cancel");
        }
    }

    // The volume set elsewhere (the sound pill of another window).
    player->setVolume(0.3f);
    // The volume goes straight to the player and not through a commit to the model, so the kept
    // section has to notice the player's change itself.
    harness->draw();
    EXPECT_EQ(control("Volume")->value, "30 percent");
}

TEST_F(SettingsPane, TheKeptAccountSectionFollowsTheStoreAndTheReasonItIsGiven) {
    FakeHttp http(world.world.runLoop);
    FakeAuth auth(world.world.runLoop);
    auth.user = "u1";
    // Three answers cover what the store asks for: the user, an empty profile for any other GET,
    // and 204 without a body for the rest, such as a write.
    http.handler = [](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.method == "GET" && r.url.ends_with("/api/me"))
            return reply(200, R"({"user":{"id":"u1","email":"ann@example.org"}})");
        if (r.method == "GET") return reply(200, R"({"profile":null})");
        return reply(204, "");
    };
    world.world.files.createDirectories(world.folder);
    AccountStore::installShared(std::make_unique<AccountStore>(AccountStore::Environment{
        world.world.runLoop, world.world.clocks, world.world.files, world.world.haptics,
        APIClient(http, world.world.runLoop, "https://api.test", "Corve/1 macOS"),
        AccountCacheFile::inFolder(world.world.files, world.folder), auth, Store(world.folder / "state.json"),
        [] { return Calendar("Europe/Berlin", "en_US"); }, [] {}, nullptr}));
    // The installed store is released, not destroyed, by a later install: it is this test's to end,
    // after the pane that watches it and before the fakes it talks to.
    struct Uninstall {
        // A reference to the fixture's pointer, so that the destructor drops whichever window is
        // open when the test ends, also after a failed assertion.
        std::unique_ptr<WindowHarness>& pane;
        ~Uninstall() {
            pane.reset();
            // The address is taken before the store is uninstalled, because shared() no longer
            // leads to it afterwards.
            AccountStore* store = &AccountStore::shared();
            AccountStore::installShared(nullptr);
            delete store;
        }
    } uninstall{harness};
    // Gives the store time to load the account over the fake connection. The pane is opened only
    // once the account is active.
    world.world.advance(2);
    ASSERT_EQ(AccountStore::shared().phase(), AccountPhase::active);

    open();
    EXPECT_TRUE(harness->shows("ann@example.org")) << harness->texts();
    // Signed out elsewhere (another window), then in again.
    AccountStore::shared().signOut();
    settle();
    EXPECT_TRUE(harness->shows("You're not signed in.")) << harness->texts();
    EXPECT_FALSE(harness->shows("ann@example.org"));
    auth.user = "u1";
    // The provider passed here is the one the section names below, while the address comes from
    // the server's answer.
    AccountStore::shared().didSignIn(SignInProvider::google);
    world.world.advance(2);
    settle();
    EXPECT_TRUE(harness->shows("Signed in with Google")) << harness->texts();
    EXPECT_TRUE(harness->shows("ann@example.org"));

    // The reason the pane gives comes and goes with what the pane reads.
    reason = "You can do this after 21:30.";
    // The pane calls for the reason whenever it is built, so setting the variable and drawing is
    // enough; settle() is not needed.
    harness->draw();
    EXPECT_TRUE(harness->shows(*reason)) << harness->texts();
    reason.reset();
    harness->draw();
    EXPECT_FALSE(harness->shows("You can do this after 21:30."));
}

} // namespace
} // namespace corve::testing
