/*
 * Pins down how the simulated system services behave, so that code tested against them can rely on
 * it. Most state changes apply at once, while observers and completion callbacks are called on a
 * later turn of the run loop, which is why tests check for silence first and then call runPending
 * or advance. Services also keep records, such as requests, delivered and opened, and have
 * switches that make them fail, refuse or wait. The last test calls the posix file functions
 * directly on a real folder under the world's root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/sim/SimWorld.hpp"

using namespace platform;
using namespace platform::sim;

namespace {

TEST(SimWorkspace, EventsArriveOnALaterTurnAndRequestsAreRecorded) {
    SimWorld world;
    std::vector<std::pair<WorkspaceEvent, std::int32_t>> events;
    auto subscription = world.workspace.observe(
        [&](WorkspaceEvent event, const RunningApp& app) { events.emplace_back(event, app.pid); });

    // The launch and the activation are both queued before the loop turns, so they arrive together
    // and in the order they were made.
    const auto pid = world.workspace.launch({"org.example.Game", "Game"});
    world.workspace.userActivates(pid);
    EXPECT_TRUE(events.empty());
    world.runLoop.runPending();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(WorkspaceEvent::launched, pid));
    EXPECT_EQ(events[1], std::make_pair(WorkspaceEvent::activated, pid));
    EXPECT_EQ(world.workspace.frontmostApplication()->pid, pid);

    // Hiding takes effect without a loop turn. This was the only application, so nothing is
    // frontmost afterwards.
    world.workspace.hide(pid);
    EXPECT_TRUE(world.workspace.application(pid)->isHidden);
    EXPECT_FALSE(world.workspace.frontmostApplication());
    world.workspace.terminate(pid);
    world.runLoop.runPending();
    EXPECT_EQ(events.back(), std::make_pair(WorkspaceEvent::terminated, pid));
    EXPECT_FALSE(world.workspace.application(pid));
    // Only hide and terminate are listed: launching and userActivates change the workspace without
    // being recorded as requests.
    EXPECT_EQ(world.workspace.requests, (std::vector<SimWorkspace::Request>{{SimWorkspace::Action::hide, pid},
                                                                            {SimWorkspace::Action::terminate, pid}}));
}

TEST(SimWorkspace, AnApplicationCanIgnoreTerminateAndReportNoLaunchDate) {
    SimWorld world;
    SimWorkspace::Launch launch{"org.example.Stubborn", "Stubborn"};
    launch.ignoresTerminate = true;
    // An empty age stands for an application whose launch date is not known, so launchDate must
    // come back empty too.
    launch.launchedSecondsAgo = std::nullopt;
    const auto pid = world.workspace.launch(launch);
    world.workspace.terminate(pid);
    world.runLoop.runPending();
    // Stops the test here if the application is gone, since the next lines dereference the result.
    ASSERT_TRUE(world.workspace.application(pid));
    EXPECT_FALSE(world.workspace.application(pid)->launchDate);
    EXPECT_FALSE(world.workspace.application(pid)->isTerminated);
}

TEST(SimWorkspace, UnsubscribedObserversHearNothing) {
    SimWorld world;
    int heard = 0;
    auto subscription = world.workspace.observe([&](WorkspaceEvent, const RunningApp&) { ++heard; });
    world.workspace.launch({"org.example.A", "A"});
    subscription.reset(); // gone before the event's turn comes
    world.runLoop.runPending();
    // The event was already waiting when the subscription ended, so delivery depends on who is
    // subscribed when the turn comes, not when the event was made.
    EXPECT_EQ(heard, 0);
}

TEST(SimSession, InputIdleFollowsAwakeTimeAndSystemEventsAreDeferred) {
    SimWorld world;
    world.advance(30);
    // Passing false records input that is not a key press. Only the general idle time restarts,
    // giving 5 seconds, while the key-down idle time keeps counting 30 + 5 = 35 from the start of
    // the world.
    world.inputIdle.input(false);
    world.advance(5);
    EXPECT_DOUBLE_EQ(*world.inputIdle.secondsSinceLastInput(), 5);
    EXPECT_DOUBLE_EQ(*world.inputIdle.secondsSinceLastKeyDown(), 35);

    std::vector<SystemEvent> events;
    auto subscription = world.systemEvents.observe([&](SystemEvent e) { events.push_back(e); });
    world.systemEvents.emit(SystemEvent::didWake);
    world.systemEvents.emit(SystemEvent::screenUnlocked);
    EXPECT_TRUE(events.empty());
    world.runLoop.runPending();
    // Deferred system events keep the order in which they were emitted.
    EXPECT_EQ(events, (std::vector<SystemEvent>{SystemEvent::didWake, SystemEvent::screenUnlocked}));
}

TEST(SimDefaults, TypedValuesWrongTypesAndRemoval) {
    SimWorld world;
    auto& defaults = world.defaults;
    defaults.setBool("corve.onboarded", true);
    defaults.setString("corve.blockScreenLine", "Breathe");
    defaults.setStringArray("corve.notifications.delivered", {"a", "b"});
    defaults.setFloat("corve.soundscape.volume", 0.4);
    // The NaN is dropped and the earlier 0.4 stays; the key is neither cleared nor overwritten.
    defaults.setFloat("corve.soundscape.volume", std::numeric_limits<double>::quiet_NaN());

    EXPECT_EQ(defaults.boolValue("corve.onboarded"), true);
    EXPECT_EQ(defaults.stringValue("corve.blockScreenLine"), "Breathe");
    EXPECT_EQ(defaults.stringArrayValue("corve.notifications.delivered"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(defaults.floatValue("corve.soundscape.volume"), 0.4) << "a non-finite number is refused";
    // Reading a key as the wrong type gives no value instead of converting it, just as a missing
    // key does.
    EXPECT_FALSE(defaults.boolValue("corve.blockScreenLine"));
    EXPECT_FALSE(defaults.stringArrayValue("corve.onboarded"));
    EXPECT_FALSE(defaults.stringValue("corve.missing"));

    defaults.remove("corve.onboarded");
    EXPECT_FALSE(defaults.boolValue("corve.onboarded"));
    defaults.removeAll();
    EXPECT_TRUE(defaults.values().empty());
}

TEST(SimDefaults, ChangeSignalsComeOnALaterTurnOncePerKeyAndOnlyForRealChanges) {
    SimWorld world;
    int onboarded = 0, other = 0;
    auto a = world.defaults.observe("corve.onboarded", [&] { ++onboarded; });
    auto b = world.defaults.observe("corve.menuBarCountdown", [&] { ++other; });

    // Two writes to one key before the loop turns are merged into one signal. The key went from
    // absent to false, so there is a real change to report.
    world.defaults.setBool("corve.onboarded", true);
    world.defaults.setBool("corve.onboarded", false);
    EXPECT_EQ(onboarded, 0);
    world.runLoop.runPending();
    EXPECT_EQ(onboarded, 1);
    EXPECT_EQ(other, 0);

    world.defaults.setBool("corve.onboarded", false); // same value
    world.runLoop.runPending();
    EXPECT_EQ(onboarded, 1);

    // An absent key differs from one that holds false, so removing it counts as a change and
    // raises the count to 2.
    world.defaults.remove("corve.onboarded");
    world.runLoop.runPending();
    EXPECT_EQ(onboarded, 2);
}

TEST(SimFiles, WritesAreRealAndWakeTheFolderWatchOnALaterTurn) {
    SimWorld world;
    const auto folder = world.files.applicationSupportFolder() / "Corve";
    // The folder has to exist before it is watched: watching a missing one gives no watch, as the
    // last line checks.
    ASSERT_TRUE(world.files.createDirectories(folder));
    int changes = 0;
    auto watch = world.files.watch(folder, [&] { ++changes; });
    ASSERT_TRUE(watch);

    EXPECT_TRUE(world.files.writeAtomically(folder / "state.json", "{}"));
    EXPECT_TRUE(world.files.append(folder / "crashes.log", "abc"));
    EXPECT_EQ(changes, 0);
    world.runLoop.runPending();
    // One call for the write and one for the append: unlike the signals of defaults, these are not
    // merged.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(world.files.read(folder / "state.json"), "{}");

    // A write to a listed path reports failure and leaves the old contents readable, so callers
    // can be tested for keeping their last good state.
    world.files.failingWrites.insert(folder / "state.json");
    EXPECT_FALSE(world.files.writeAtomically(folder / "state.json", "new"));
    EXPECT_EQ(world.files.read(folder / "state.json"), "{}");

    world.files.outsideChange(folder);
    // The outside change is already waiting when the watch stops, yet it must not reach the
    // callback.
    watch.reset();
    world.runLoop.runPending();
    EXPECT_EQ(changes, 2) << "a stopped watch hears nothing";
    EXPECT_FALSE(world.files.watch(folder / "missing", [] {}));
}

TEST(SimNotifications, ScheduledNoticesWaitForTheirTimeAndCanBeRemoved) {
    SimWorld world;
    auto& center = world.notifications;
    // A notice without a delay is delivered inside add, with no turn of the loop, so it is never
    // among the pending ones below.
    center.add({"limit.1", "Limit", "Body", std::nullopt});
    center.add({"headsup.A.1", "A starts", "…", 300.0});
    center.add({"headsup.B.2", "B starts", "…", 600.0});
    EXPECT_EQ(center.delivered.size(), 1u);

    std::vector<std::string> pending;
    // The answer comes through the callback on a later turn, so pending stays empty until the loop
    // runs.
    center.pendingRequests([&](std::vector<NotificationRequest> requests) {
        for (const auto& r : requests) pending.push_back(r.identifier);
    });
    world.runLoop.runPending();
    EXPECT_EQ(pending, (std::vector<std::string>{"headsup.A.1", "headsup.B.2"}));

    center.removePending({"headsup.B.2"});
    // A thousand seconds is past both 300 and 600, so only the removal can explain why the second
    // notice never shows. The first delivery plus A makes two.
    world.advance(1000);
    ASSERT_EQ(center.delivered.size(), 2u);
    EXPECT_EQ(center.delivered[1].identifier, "headsup.A.1");
    EXPECT_TRUE(center.pending().empty());
}

TEST(SimNotifications, AuthorizationAsksOnceAndKeepsTheAnswer) {
    SimWorld world;
    world.notifications.grantsWhenAsked = false;
    std::optional<bool> granted;
    world.notifications.requestAuthorization(true, [&](bool g) { granted = g; });
    // Tests that there is no answer yet. The later comparison with false tests that an answer came
    // and that it was no.
    EXPECT_FALSE(granted);
    world.runLoop.runPending();
    EXPECT_EQ(granted, false);
    // Changing the switch after the first answer has no effect: the second request still calls
    // back, but with the stored denial.
    world.notifications.grantsWhenAsked = true;
    world.notifications.requestAuthorization(true, [&](bool g) { granted = g; });
    world.runLoop.runPending();
    EXPECT_EQ(granted, false) << "a decided answer stays";
    EXPECT_EQ(world.notifications.authorization, NotificationAuthorization::denied);
}

TEST(SimServiceRegistration, HeldUnregistrationsFinishOnlyWhenTheTestSaysSo) {
    SimWorld world;
    auto& agent = world.launchAgent;
    EXPECT_EQ(agent.registerService(), std::nullopt);
    EXPECT_EQ(agent.status(), ServiceStatus::enabled);
    agent.holdUnregistrations = true;
    bool done = false;
    // Becomes true only when the callback arrives and carries no error.
    agent.unregisterService([&](std::optional<std::string> error) { done = !error; });
    // Passing time alone does not finish a held unregistration, however long the wait.
    world.advance(60);
    EXPECT_FALSE(done);
    // Lets the held request finish; the loop is turned before the callback's effect is checked.
    agent.completeUnregistrations();
    world.runLoop.runPending();
    EXPECT_TRUE(done);
}

TEST(SimHttp, CannedAnswersRefusalAndCancellation) {
    SimWorld world;
    world.http.answers["https://api.example.com/health"] =
        HttpResponse{200, {{"Date", "Tue, 01 Dec 2026 10:00:00 GMT"}}, ""};
    std::vector<HttpResult> results;
    auto collect = [&](HttpResult r) { results.push_back(std::move(r)); };

    world.http.send({"HEAD", "https://api.example.com/health", {}, "", 5}, {}, collect);
    world.http.send({"GET", "http://api.example.com/health", {}, "", 5}, {}, collect);
    // This token is cancelled after the send, so the request is already under way. The empty token
    // of the other two requests is never cancelled.
    CancellationToken token;
    world.http.send({"GET", "https://api.example.com/health", {}, "", 5}, token, collect);
    token.cancel();
    EXPECT_TRUE(results.empty());
    world.advance(1);
    // The order differs from the order of sending: the plain http request is refused first, then
    // the HEAD answer arrives, then the cancelled GET. A cancelled request still reports a result,
    // so each send calls back once.
    ASSERT_EQ(results.size(), 3u);
    // The refusal needs no network, so it comes first.
    EXPECT_EQ(std::get<HttpError>(results[0]).code, HttpErrorCode::insecureRefused);
    // The lookup ignores case: "date" finds the header stored as "Date".
    EXPECT_EQ(std::get<HttpResponse>(results[1]).header("date"), "Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(std::get<HttpError>(results[2]).code, HttpErrorCode::cancelled);
}

TEST(SimKeychain, UpdateOfAMissingItemSaysSoAndAnUnavailableKeychainFailsQuietly) {
    SimWorld world;
    auto& keychain = world.keychain;
    // A failed update does not create the item, so callers have to follow it with an add.
    EXPECT_EQ(keychain.update("com.example.holds", "x"), KeychainStatus::itemNotFound);
    EXPECT_EQ(keychain.add("com.example.holds", "x"), KeychainStatus::success);
    EXPECT_EQ(keychain.update("com.example.holds", "y"), KeychainStatus::success);
    EXPECT_EQ(keychain.read("com.example.holds").data, "y");
    // The item is still stored, but the read reports the keychain as unavailable, which a caller
    // can tell apart from a missing item.
    keychain.available = false;
    EXPECT_EQ(keychain.read("com.example.holds").status, KeychainStatus::unavailable);
}

TEST(SimAppCatalogue, OpeningRecordsTheRequestUnlessTheAppIsMissingOrOpeningFails) {
    SimAppCatalogue catalogue;
    catalogue.apps = {{"org.example.browser", "Browser", std::nullopt, "/apps/browser.desktop"}};
    EXPECT_TRUE(catalogue.openURL("https://example.org", "org.example.browser"));
    EXPECT_FALSE(catalogue.openURL("https://example.org", "org.example.absent"));
    catalogue.openFails = true;
    EXPECT_FALSE(catalogue.openURL("https://example.org/2", "org.example.browser"));
    // Of the three attempts only the first is recorded; a missing application and a failed opening
    // leave no trace.
    EXPECT_EQ(catalogue.opened, (std::vector<SimAppCatalogue::Opened>{{"https://example.org", "org.example.browser"}}));
}

TEST(PosixFiles, AppendCreatesAPrivateFileAndAtomicWritesLeaveNoTemporaries) {
    SimWorld world;
    const auto folder = world.files.root() / "f";
    ASSERT_TRUE(posix::createDirectories(folder));
    ASSERT_TRUE(posix::append(folder / "crashes.log", "one"));
    ASSERT_TRUE(posix::append(folder / "crashes.log", "two"));
    EXPECT_EQ(posix::read(folder / "crashes.log"), "onetwo");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "crashes.log").c_str(), &info), 0);
    // The mask keeps only the permission bits, leaving the file type out of the comparison. The
    // file must be readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(posix::writeAtomically(folder / "state.json", "first"));
    ASSERT_TRUE(posix::writeAtomically(folder / "state.json", "second"));
    EXPECT_EQ(posix::read(folder / "state.json"), "second");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    // Only crashes.log and state.json may remain; a leftover temporary from either atomic write
    // would make it three.
    EXPECT_EQ(entries, 2);
    // The parent folder is not created on demand, so the write fails.
    EXPECT_FALSE(posix::writeAtomically(folder / "missing" / "x.json", "x"));
    EXPECT_FALSE(posix::read(folder / "missing.json"));
}

} // namespace
