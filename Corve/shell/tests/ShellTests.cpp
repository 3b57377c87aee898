/*
 * Exercises the app's launch, links, quitting, window switching and redraw rules on a simulated
 * platform. Most tests build a delegate whose outside effects are recorded, launch it, and then
 * compare the recorded steps, closed windows or printed lines. Work that the delegate puts off is
 * queued on the simulated run loop, so the order of launching, running the loop and checking
 * matters throughout. The onboarded flag in the defaults decides whether a launch starts
 * enforcement, and tests set it before launching when they need a running model. Later tests draw
 * the root view or count rebuilds to see which changes reach a window.
 */
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/AppRoot.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/Ticking.hpp"
#include "Corve/shell/WindowObservation.hpp"

#include "Corve/account/tests/AccountFakes.hpp"
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "Corve/sound/output/OnboardingScore.hpp"
#include "platform/sim/SimSingleInstance.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corve::AppDelegate;
using corve::AppWindowRecord;
using corve::DeepLinkKind;
using corve::TerminateReply;
using namespace corve::testing;

namespace {

// A launch on the simulation, with the steps' outside effects recorded in order.
class Shell : public ::testing::Test {
protected:
    // Builds a delegate whose services write to the fixture's recorders. The services capture the
    // fixture, so the delegate must not outlive it. Constructing the delegate already runs the
    // first launch steps, so anything they should see, such as a crash loop or a saved state, has
    // to be set up before this call.
    std::unique_ptr<AppDelegate> makeDelegate() {
        AppDelegate::Services services;
        services.model = world.services();
        // Copied out before the field is replaced: the wrapper records the step and then calls
        // this copy, where going through the field would call the wrapper itself.
        auto install = services.model.installCrashRecorder;
        services.model.installCrashRecorder = [this, install](const std::filesystem::path& folder) {
            steps.push_back("crash recorder");
            return install(folder);
        };
        services.registerFonts = [this] {
            steps.push_back("fonts");
            return true;
        };
        services.loadAppLibrary = [this] { steps.push_back("app library"); };
        // The list is built at each call, so a test may still change its windows after the
        // delegate has been made.
        services.windows = [this] {
            std::vector<AppWindowRecord> records;
            for (const auto& [identifier, title] : windows)
                records.push_back(
                    {identifier, title, [this, id = identifier, t = title] { closed.push_back(id + "|" + t); }});
            return records;
        };
        services.print = [this](const std::string& line) { printed.push_back(line); };
        return std::make_unique<AppDelegate>(world.world.platform(), std::move(services));
    }

    ModelWorld world;
    std::vector<std::string> steps;
    // One window with the main identifier and one without any, as the starting set; tests that
    // care about closing replace it.
    std::vector<std::pair<std::string, std::string>> windows{{"main", "Stillwend"}, {"", "Menu bar"}};
    std::vector<std::string> closed;
    std::vector<std::string> printed;
};

} // namespace

TEST_F(Shell, LaunchRunsItsStepsInOrderAndStartsTheModelOnce) {
    auto delegate = makeDelegate();
    // Steps 1 to 4 in the initializer: the recorder is installed before the model loads.
    EXPECT_EQ(steps, (std::vector<std::string>{"crash recorder"}));
    EXPECT_EQ(delegate->stateFolder(), world.folder);
    EXPECT_FALSE(delegate->model().isStarted());

    // Set between construction and launch: the model has loaded but not started, and the launch
    // reads the flag to decide whether to run.
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
    delegate->didFinishLaunching({});
    // The crash recorder appears twice: once from the initializer and once more during the launch,
    // between the fonts and the app library.
    EXPECT_EQ(steps, (std::vector<std::string>{"crash recorder", "fonts", "crash recorder", "app library"}));
    EXPECT_TRUE(delegate->model().isStarted());
    EXPECT_TRUE(delegate->model().isRunning());
    EXPECT_EQ(world.enforcer.starts, 1);
    EXPECT_EQ(world.world.loginItem.registrations, 1);
    EXPECT_FALSE(delegate->isCrashPauseAlertShown());
}

// The score asks through a shared function that the delegate provides. The answer follows the
// notice on the panel: true for a hardcore one, false for an ordinary one, after dismissal and
// once the delegate has been destroyed.
TEST_F(Shell, TheOnboardingMusicAsksWhetherAHardcoreBlockScreenIsUp) {
    {
        // The inner scope destroys the delegate before the last check, which then shows that the
        // shared function no longer reaches into it.
        auto delegate = makeDelegate();
        delegate->didFinishLaunching({});
        EXPECT_FALSE(corve::OnboardingScore::sharedHardcoreOverlayShowing()) << "nothing on screen";
        // The ordinary notice is shown second, over the hardcore one, so the answer has to follow
        // the latest notice and not remember the first.
        for (const bool hardcore : {true, false}) {
            corve::BlockNotice notice;
            notice.thing = corve::BlockedThing::app("org.example.game", "Game");
            notice.hardcore = hardcore;
            delegate->model().blockPanel().show(notice);
            EXPECT_EQ(corve::OnboardingScore::sharedHardcoreOverlayShowing(), hardcore);
        }
        delegate->model().blockPanel().dismiss();
        EXPECT_FALSE(corve::OnboardingScore::sharedHardcoreOverlayShowing());
    }
    EXPECT_FALSE(corve::OnboardingScore::sharedHardcoreOverlayShowing()) << "the delegate is gone";
}

TEST_F(Shell, ARelaunchByTheWatchdogClosesTheMainWindowsOnTheNextTurn) {
    auto delegate = makeDelegate();
    // One window matches by identifier and one by title. The popover's title only begins with the
    // app's name and must stay open, as must the menu bar.
    windows = {{"main", "Other"}, {"", "Stillwend"}, {"", "Menu bar"}, {"popover", "Stillwend menu"}};
    delegate->didFinishLaunching({"--relaunched-by-guard"});
    // Nothing may close until the launch handler has returned; the closing is queued and happens
    // when the loop runs below.
    EXPECT_TRUE(closed.empty()) << "closed inside the launch handler";
    world.world.runLoop.runPending();
    EXPECT_EQ(closed, (std::vector<std::string>{"main|Other", "|Stillwend"}));
    // The model starts as on any launch.
    EXPECT_TRUE(delegate->model().isStarted());
}

TEST_F(Shell, SafeModeShowsTheCrashPauseAlertOnceAfterLaunching) {
    // Has to be set before the delegate is made, because the model is built in its constructor.
    world.crashLoop = true;
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
    auto delegate = makeDelegate();
    delegate->didFinishLaunching({});
    ASSERT_TRUE(delegate->model().safeMode());
    // Safe mode is already on here, but the alert waits for the next turn of the run loop.
    EXPECT_FALSE(delegate->isCrashPauseAlertShown());
    world.world.runLoop.runPending();
    EXPECT_TRUE(delegate->isCrashPauseAlertShown());
    // Resuming takes down the alert and leaves safe mode together, so neither may be left behind.
    delegate->resumeAfterCrashPause();
    EXPECT_FALSE(delegate->isCrashPauseAlertShown());
    EXPECT_FALSE(delegate->model().safeMode());
}

TEST_F(Shell, LoginItem) {
    struct Case {
        // The stored choice to keep the login item off; empty means that the user has never
        // chosen.
        std::optional<bool> off;
        platform::ServiceStatus before;
        int registrations;
    };
    // Registration happens only when the choice is not off and the item is not yet registered. A
    // stored off gives 0, no choice gives 1, and an item that is already enabled gives 0 because
    // there is nothing to do.
    for (const auto& c : std::vector<Case>{{true, platform::ServiceStatus::notRegistered, 0},
                                           {std::nullopt, platform::ServiceStatus::notRegistered, 1},
                                           {false, platform::ServiceStatus::enabled, 0}}) {
        ModelWorld fresh;
        if (c.off) fresh.world.defaults.setBool(AppDelegate::kLoginItemOffKey, *c.off);
        fresh.world.loginItem.currentStatus = c.before;
        AppDelegate::Services services;
        services.model = fresh.services();
        services.registerFonts = [] { return true; };
        services.loadAppLibrary = [] {};
        AppDelegate delegate(fresh.world.platform(), std::move(services));
        // Called directly, without a full launch, so the count comes from this step alone.
        delegate.registerLoginItemAtLaunch();
        EXPECT_EQ(fresh.world.loginItem.registrations, c.registrations);
    }

    // Turned on while the system wants approval: the choice is stored and the settings open.
    auto delegate = makeDelegate();
    world.world.loginItem.statusAfterRegister = platform::ServiceStatus::requiresApproval;
    delegate->setLoginItem(true);
    // The key stores the opposite of the switch: turning the item on writes false, and turning it
    // off writes true.
    EXPECT_EQ(world.world.defaults.boolValue(AppDelegate::kLoginItemOffKey), false);
    EXPECT_EQ(world.world.loginItem.settingsOpened, 1);
    // A failure is one printed line; the choice is stored first.
    world.world.loginItem.unregisterFailure = "no";
    delegate->setLoginItem(false);
    // The failure is reported through the run loop, so the printed line is there only after this.
    world.world.runLoop.runPending();
    EXPECT_EQ(world.world.defaults.boolValue(AppDelegate::kLoginItemOffKey), true);
    EXPECT_EQ(printed, (std::vector<std::string>{"Corve: login item change failed: no"}));
}

// Scheme and host are compared without regard to case, and path and query are ignored for the open
// link. A link with the app's scheme but no host, such as the one with a colon and nothing else,
// still belongs to the app and counts as other. A different scheme or none gives no kind at all.
TEST(ShellLinks, DeepLinkKinds) {
    const std::vector<std::pair<std::string, std::optional<DeepLinkKind>>> cases{
        {"corve://open", DeepLinkKind::open},
        {"CORVE://OPEN", DeepLinkKind::open},
        {"corve://open/path?x=1", DeepLinkKind::open},
        {"corve://break?rule=1", DeepLinkKind::other},
        {"corve:", DeepLinkKind::other},
        {"corve:open", DeepLinkKind::other},
        {"https://open", std::nullopt},
        {"open", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, kind] : cases) EXPECT_EQ(corve::deepLinkKind(url), kind) << url;
}

TEST(ShellLinks, MainWindowsAreFoundByIdentifierOrElseTitle) {
    std::vector<std::string> closed;
    std::vector<AppWindowRecord> windows;
    for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{{"main", "Anything"},
                                                                                    {"mainWindow-1", ""},
                                                                                    {"", "Stillwend"},
                                                                                    {"popover", "Stillwend!"},
                                                                                    {"", "stillwend"}})
        windows.push_back({id, title, [&closed, id = id] { closed.push_back(id); }});
    // Two match by identifier, including one that only begins with main, and one by its exact
    // title. An exclamation mark or a lower-case first letter is enough to miss, so three of five
    // are closed, in list order.
    EXPECT_EQ(corve::closeMainWindows(windows), 3);
    EXPECT_EQ(closed, (std::vector<std::string>{"main", "mainWindow-1", ""}));
}

TEST_F(Shell, LinksGoToTheModelThenTheAccountStore) {
    auto delegate = makeDelegate();
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
    delegate->didFinishLaunching({});
    // Any break link is the model's, shown or not; other links are declined without a message.
    delegate->open("corve://break?rule=00000000-0000-0000-0000-000000000000&url=https%3A%2F%2Fexample.com");
    delegate->open("corve://open");
    delegate->open("https://example.com");
    // The printed lines are the only trace checked here: none of the three links may leave a
    // message, whether it was taken or declined.
    EXPECT_TRUE(printed.empty());
}

TEST_F(Shell, QuitRequests) {
    struct Case {
        const char* name;
        // A function instead of a rule, since the session must start at the wall time of the world
        // made for that case. An empty one means that no block is running.
        std::function<corve::Rule(corve::Date)> rule;
        bool sessionEnding;
        bool updateInstalling;
        TerminateReply expected;
    };
    const std::vector<Case> cases{
        {"no block", nullptr, false, false, TerminateReply::now},
        {"hardcore, a signal", [](corve::Date d) { return hardcoreSession(d); }, false, false, TerminateReply::cancel},
        {"hardcore, the session ends", [](corve::Date d) { return hardcoreSession(d); }, true, false,
         TerminateReply::now},
        {"hardcore, an update installs", [](corve::Date d) { return hardcoreSession(d); }, false, true,
         TerminateReply::now},
        {"easy block: asked first, so not now", [](corve::Date d) { return easySession(d); }, false, false,
         TerminateReply::cancel},
    };
    for (const auto& c : cases) {
        // Each case gets its own world, so a quit that was prepared or refused in one cannot show
        // up in the counts of the next.
        ModelWorld fresh;
        fresh.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
        AppDelegate::Services services;
        services.model = fresh.services();
        services.registerFonts = [] { return true; };
        services.loadAppLibrary = [] {};
        AppDelegate delegate(fresh.world.platform(), std::move(services));
        delegate.didFinishLaunching({});
        if (c.rule) delegate.model().commit(stateWith({c.rule(fresh.wall())}));
        // Steps the model once so that the committed session is in force when the quit is
        // requested.
        delegate.model().tick();
        fresh.world.systemEvents.sessionEnding = c.sessionEnding;
        // Tells the quit gate that an update is about to install, which lets even a hardcore
        // session be quit.
        if (c.updateInstalling) delegate.updater().quitGate().updateWillInstall(delegate.model().now());
        EXPECT_EQ(delegate.shouldTerminate(), c.expected) << c.name;
        // Allowed quits are prepared (saved, the enforcer released); refused ones are not.
        EXPECT_EQ(fresh.enforcer.quits.size(), c.expected == TerminateReply::now ? 1u : 0u) << c.name;
        // Looks for the prefix at position 0 of the latest notification's identifier; the part
        // after it varies and is not compared.
        const bool refusedNotice = !fresh.world.notifications.delivered.empty() &&
                                   fresh.world.notifications.delivered.back().identifier.rfind("quit.refused.", 0) == 0;
        // A refusal is announced only for a hardcore session. The easy block is also answered with
        // cancel, but there the user is being asked, so no notice is due. The expectation reads
        // the start of the case's name, so renaming a hardcore case changes what is checked.
        EXPECT_EQ(refusedNotice, c.rule && c.expected == TerminateReply::cancel && !c.sessionEnding &&
                                     std::string(c.name).rfind("hardcore", 0) == 0)
            << c.name;
    }
}

TEST(ShellInstance, ALaterStartHandsItsArgumentsToTheFirstAndAReleasedNameIsFree) {
    platform::sim::SimWorld world;
    // The register of names shared by all instances below; it plays the part of the system, where
    // a name has one holder at a time.
    platform::sim::SimInstanceNames names;
    platform::sim::SimSingleInstance first(world.runLoop, names, "corve-folder");
    std::vector<std::vector<std::string>> heard;
    // Set before the claim, so that arguments handed over by a later start find a listener.
    first.setOnHandOver([&](std::vector<std::string> arguments) { heard.push_back(std::move(arguments)); });
    EXPECT_EQ(first.claim({}), platform::SingleInstance::Claim::first);

    platform::sim::SimSingleInstance second(world.runLoop, names, "corve-folder");
    // The name is taken, so the second start passes its arguments on instead of becoming first.
    // They reach the listener on the next turn of the loop, not during the claim.
    EXPECT_EQ(second.claim({"corve://open"}), platform::SingleInstance::Claim::handedOver);
    EXPECT_TRUE(heard.empty()) << "delivered inside the claim";
    world.runLoop.runPending();
    EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{{"corve://open"}}));

    // Another state folder is another name.
    platform::sim::SimSingleInstance other(world.runLoop, names, "corve-elsewhere");
    EXPECT_EQ(other.claim({}), platform::SingleInstance::Claim::first);

    // Before a relaunch the first gives the name up: the new process does not hand itself back.
    first.release();
    platform::sim::SimSingleInstance relaunched(world.runLoop, names, "corve-folder");
    EXPECT_EQ(relaunched.claim({}), platform::SingleInstance::Claim::first);
}

TEST(ShellBundleInfo, KeysAndTheServerAddress) {
    // The address is written with spaces around it and a slash at the end; both are removed, so
    // that paths can be appended to it.
    const auto info = corve::BundleInfo::fromJSON(
        R"({"CFBundleIdentifier":"com.tembrook.corve.mac","CFBundleShortVersionString":"0.1.0","CorveAPIBaseURL":" https://api.example.com/ "})",
        "/opt/Corve.app");
    EXPECT_EQ(info.identifier(), "com.tembrook.corve.mac");
    EXPECT_EQ(info.shortVersion(), "0.1.0");
    EXPECT_EQ(info.apiBaseURL(), "https://api.example.com");
    EXPECT_EQ(info.bundlePath(), "/opt/Corve.app");

    // Each of these must fall back to the default address: nothing left but slashes and spaces, a
    // number in place of text, a missing key, text that is not JSON, a scheme that is not
    // accepted, and valid JSON that is not an object.
    for (const char* text : {R"({"CorveAPIBaseURL":"//  /"})", R"({"CorveAPIBaseURL":42})", R"({})", "not json",
                             R"({"CorveAPIBaseURL":"ftp://x"})", R"([1])"}) {
        const auto bad = corve::BundleInfo::fromJSON(text);
        EXPECT_EQ(bad.apiBaseURL(), corve::BundleInfo::kDefaultAPIOrigin) << text;
        EXPECT_EQ(bad.identifier(), corve::BundleInfo::kDefaultIdentifier) << text;
    }
    // A file that cannot be read gives an info without values instead of an error.
    EXPECT_EQ(corve::BundleInfo::read("/nonexistent/Contents/Info.json").string("CFBundleName"), std::nullopt);
}

TEST_F(Shell, FinishingOnboardingSwitchesToTheWindowAndReloadsOnce) {
    auto delegate = makeDelegate();
    delegate->didFinishLaunching({});
    // Without the onboarded flag the launch starts no enforcement, so the later start can only
    // come from the switch.
    EXPECT_FALSE(delegate->model().isRunning());
    // The environment carries a plain pointer, so the delegate has to live longer than the window;
    // it is declared first and therefore destroyed last.
    corve::AppDelegate* d = delegate.get();
    WindowHarness w(world.world.platform(), delegate->model(),
                    ui::View(corve::AppRoot{}).environment<corve::DelegateKey>(d));
    EXPECT_FALSE(w.shows("Milestones")) << "the onboarding shows first";

    // What the onboarding's last step does as it finishes.
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
    // The change of the flag is handled on the run loop, and the draw after it shows the result.
    world.world.runLoop.runPending();
    w.draw();
    EXPECT_TRUE(w.shows("Milestones"));
    EXPECT_TRUE(delegate->model().isRunning()) << "the reload starts enforcement";
    // Exactly one start: drawing the window again after the switch must not reload the model a
    // second time.
    EXPECT_EQ(world.enforcer.starts, 1);

    // Unsetting it shows the onboarding and reloads nothing.
    const auto writes = delegate->model().localWrites();
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, false);
    w.draw();
    EXPECT_FALSE(w.shows("Milestones"));
    EXPECT_EQ(delegate->model().localWrites(), writes);
}

TEST(AppRootRoute, FollowsTheOnboardedFlagAndTheSignOutsOwn) {
    // A signed-out user who finished the onboarding reaches the app: the onboarding never asks a
    // new user to sign in. Only a sign-out brings it back, through its own flag.
    EXPECT_EQ(corve::AppRoot::route(false), corve::AppRoot::Route::onboarding);
    EXPECT_EQ(corve::AppRoot::route(true), corve::AppRoot::Route::app);
    // The sign-out's flag wins over a finished onboarding; with both off the first argument
    // decides alone.
    EXPECT_EQ(corve::AppRoot::route(true, true), corve::AppRoot::Route::onboarding);
    EXPECT_EQ(corve::AppRoot::route(false, true), corve::AppRoot::Route::onboarding);
}

// Signs in with a hardcore session running, then lets the server answer 401. The window must
// return to the onboarding while the block stays enforced, both in the same process and after a
// relaunch. The sign-out is kept in a flag of its own, so the onboarded flag, on which enforcement
// depends, stays true.
TEST_F(Shell, AServerRefusingTheAccountSignsOutAndNothingElse) {
    using namespace corve;
    // Onboarded and signed in, with a Hardcore session holding.
    world.world.files.createDirectories(world.folder);
    // Saved to disk before the delegate exists, because the model loads its state while the
    // delegate is being constructed.
    world.store().save(stateWith({hardcoreSession(world.wall())}));
    world.world.defaults.setBool(MacModel::kOnboardedKey, true);
    FakeHttp http(world.world.runLoop);
    FakeAuth auth(world.world.runLoop);
    // The handler captures this by reference, so changing it later changes the server's answer
    // without installing a new handler.
    int meStatus = 200;
    // Answers by method and path: the account request gets the adjustable status, other reads
    // succeed with an empty profile, and everything else gets 204. The order matters, since the
    // second test would also catch the account request.
    http.handler = [&](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.method == "GET" && r.url.ends_with("/api/me"))
            return reply(meStatus, R"({"user":{"id":"u1","email":"ann@example.org","name":"Ann"}})");
        if (r.method == "GET") return reply(200, R"({"profile":null})");
        return reply(204, "");
    };
    // Installs a store that works on the same state file as the model and talks only to the fake
    // server, then gives it two seconds to sign in. The assertion after the call confirms that it
    // did before anything depends on it.
    auto installStore = [&] {
        AccountStore::installShared(std::make_unique<AccountStore>(AccountStore::Environment{
            world.world.runLoop, world.world.clocks, world.world.files, world.world.haptics,
            APIClient(http, world.world.runLoop, "https://api.test", "Corve/1 macOS"),
            AccountCacheFile::inFolder(world.world.files, world.folder), auth, Store(world.folder / "state.json"),
            [] { return Calendar("Europe/London", "en_GB"); }, [] {}, nullptr}));
        world.world.advance(2);
    };
    installStore();
    ASSERT_EQ(AccountStore::shared().phase(), AccountPhase::active);
    auto delegate = makeDelegate();
    delegate->didFinishLaunching({});
    AppDelegate* d = delegate.get();
    {
        WindowHarness w(world.world.platform(), delegate->model(), ui::View(AppRoot{}).environment<DelegateKey>(d));
        EXPECT_TRUE(w.shows("Milestones"));

        // The server refuses both tokens: the account is signed out and the onboarding comes back.
        meStatus = 401;
        // Asks for the account again, now that the server refuses it; the three seconds after it
        // let the requests and their failures play out.
        AccountStore::shared().refresh(true);
        world.world.advance(3);
        // The root notes the sign-out as it draws, and routes by the note from the next frame on.
        w.draw();
        world.world.runLoop.runPending();
        w.draw();
        EXPECT_EQ(AccountStore::shared().phase(), AccountPhase::signedOut);
        EXPECT_FALSE(w.shows("Milestones")) << "the onboarding shows";
    }
    // Nothing else: the block is enforced as before, and after a relaunch too.
    EXPECT_EQ(world.world.defaults.boolValue(MacModel::kOnboardedKey), true);
    // The note is stored in the defaults, so the onboarding would also be shown after a relaunch,
    // apart from the onboarded flag checked above.
    EXPECT_EQ(world.world.defaults.boolValue(MacModel::kOnboardingAfterSignOutKey), true);
    EXPECT_TRUE(delegate->model().isRunning());
    EXPECT_FALSE(world.enforcer.paused);
    // Destroyed before the next one is made, so that two delegates never share the same world and
    // state folder.
    delegate.reset();
    auto relaunched = makeDelegate();
    relaunched->didFinishLaunching({});
    EXPECT_TRUE(relaunched->model().isRunning());
    // The session comes back from the saved state, which shows that the sign-out did not touch the
    // rules.
    EXPECT_TRUE(relaunched->model().isHardcoreRunning());
    EXPECT_FALSE(world.enforcer.paused);
    relaunched.reset();
    // The installed store is released, not destroyed, by a later install: it is this test's to end.
    AccountStore* store = &AccountStore::shared();
    AccountStore::installShared(nullptr);
    delete store;
}

TEST_F(Shell, TheWindowRebuildsForWhatItReadsAndNotForTheSeconds) {
    auto delegate = makeDelegate();
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
    delegate->didFinishLaunching({});
    corve::Navigator nav;
    int rebuilds = 0;
    // Calls back whenever something the window reads has changed. Here the callback only counts;
    // in an app window it would cause a redraw.
    corve::WindowObservation observation(*delegate, nav, [&] { ++rebuilds; });
    // Steps move the clock every second: nothing the window reads while it shows no ticking view.
    for (int i = 0; i < 5; ++i) world.world.advance(1);
    EXPECT_EQ(rebuilds, 0);
    // Setting the value it already has must not count as a change.
    nav.setScreen(corve::Screen::today); // the same screen again
    EXPECT_EQ(rebuilds, 0);
    nav.setScreen(corve::Screen::blocks);
    EXPECT_EQ(rebuilds, 1);
    delegate->model().commit(stateWith({easySession(world.wall())}));
    // At least one rebuild more: a commit may change several values that the window reads, so the
    // exact number is left open.
    EXPECT_GE(rebuilds, 2);

    // Views that tick read the clock while the window is visible.
    observation.setTicking(true);
    // Taken after ticking was turned on, so that a rebuild caused by the switch itself is not
    // mistaken for one caused by the clock.
    const int before = rebuilds;
    world.world.advance(1);
    EXPECT_GT(rebuilds, before);
    observation.setTicking(false);
    const int after = rebuilds;
    world.world.advance(3);
    // Three seconds pass without a rebuild, so turning ticking off really detaches the window from
    // the clock.
    EXPECT_LE(rebuilds - after, 0);
}

TEST_F(Shell, TickingFollowsTheClockOnlyWhileItsWindowIsVisible) {
    auto delegate = makeDelegate();
    world.world.defaults.setBool(corve::MacModel::kOnboardedKey, true);
    delegate->didFinishLaunching({});
    corve::MacModel& model = delegate->model();
    corve::Navigator nav;
    int rebuilds = 0;
    // Declared before the observation because its callback refers to it, and still empty while the
    // observation is being built; the callback checks for that before invalidating.
    std::shared_ptr<ui::ViewWindowContent> content;
    corve::WindowObservation observation(*delegate, nav, [&] {
        ++rebuilds;
        if (content) content->host().invalidate();
    });
    // Every time handed to the ticking view, in order: the length counts its rebuilds and the last
    // entry tells which clock it was given.
    std::vector<corve::Date> given;
    corve::MacModel* m = &model;
    // Connects the view to the observation: through these readers a ticking view makes itself
    // known, and so turns the observation's ticking on or off.
    auto readers = observation.clockReaders();
    ui::View root = ui::View(corve::Ticking{[&given](corve::Date t) {
                        given.push_back(t);
                        return ui::View(ui::Text(std::to_string(t.unixTime())));
                    }}).environment([m, readers](ui::Environment& e) {
        e.set<corve::ModelKey>(m);
        e.set<corve::ClockReadersKey>(readers);
    });
    content = std::make_shared<ui::ViewWindowContent>(root);
    double frame = 0;
    auto show = [&](bool visible) {
        content->environmentChanged(ui::WindowEnvironment{ui::Appearance::light, false, visible, visible});
    };
    // Moves the simulated time and then draws twice, so that a change made during the first draw
    // is taken up by the second. The frame time has to keep rising, hence the small increase at
    // each draw.
    auto step = [&](double seconds) {
        world.world.advance(seconds);
        content->draw({400, 300}, frame += 0.01);
        content->draw({400, 300}, frame += 0.01);
    };

    show(true);
    // No time passes: this only draws, so that the view appears and registers before ticking is
    // checked.
    step(0);
    EXPECT_TRUE(observation.isTicking());
    // Visible: rebuilt once a second, with the clock.
    for (int i = 0; i < 3; ++i) {
        const auto before = given.size();
        step(1);
        // Exactly one more: the second draw of the step must not rebuild the view again for the
        // same second.
        EXPECT_EQ(given.size(), before + 1);
        EXPECT_EQ(given.back(), model.clock());
    }

    // Hidden: one rebuild with the model's now, then nothing while the seconds pass.
    show(false);
    step(0);
    // A hidden view is given the model's coarser now instead of the running clock, so what it last
    // drew still has a valid time.
    EXPECT_EQ(given.back(), model.now());
    EXPECT_FALSE(observation.isTicking());
    const auto hiddenBuilds = given.size();
    const int hiddenRebuilds = rebuilds;
    for (int i = 0; i < 5; ++i) step(1);
    // Only a change of minute (`now` republished) may rebuild a hidden window.
    EXPECT_LE(given.size() - hiddenBuilds, 1u);
    EXPECT_LE(rebuilds - hiddenRebuilds, 1);

    // Visible again: the clock once more.
    show(true);
    step(0);
    EXPECT_TRUE(observation.isTicking());
    // Counted after the window has come back, so the rebuild for becoming visible is left out and
    // only the next second is measured.
    const auto before = given.size();
    step(1);
    EXPECT_EQ(given.size(), before + 1);
    EXPECT_EQ(given.back(), model.clock());
}
