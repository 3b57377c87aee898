/*
 * Drives Enforcer through a simulated machine and checks what it leaves behind: hidden apps, the
 * block panel, notifications, clock.json, guard.json and log lines. A test usually seeds rules,
 * the hold ledger or files in an EnforcerWorld first, then calls make() for an enforcer that is
 * only constructed, or started() for one that is running. Passes happen when the test calls
 * tick(), while settle() delivers queued events and server answers. Since the world records
 * writes, requests and notifications as growing lists, tests take a count before the step they
 * examine and compare it afterwards.
 */
#include "Corve/enforcement/tests/EnforcerWorld.hpp"

#include "kit/enforcement/GuardState.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Json.hpp"

#include "kit/testing/DamagedFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace corve::testing {
namespace {

// Formats a date the way an HTTP Date header carries it, always in GMT. The cast drops fractions
// of a second, so callers that compare the parsed date for equality need a whole-second input.
std::string httpDate(Date date) {
    const std::time_t t = static_cast<std::time_t>(date.unixTime());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// Makes an app record by hand so that cover() can be called directly, without launching anything
// in the simulated workspace.
platform::RunningApp runningApp(std::int32_t pid, std::string bundleID, std::string name) {
    platform::RunningApp app;
    app.pid = pid;
    app.bundleID = std::move(bundleID);
    app.name = std::move(name);
    return app;
}

// Goes back to the disk on every call, so calls before and after a pass show what each one wrote.
// A file that cannot be read gives an empty result, which is why tests check the result before
// looking at its fields.
std::optional<GuardState> readGuard(const EnforcerWorld& w) {
    auto bytes = w.world.files.read(GuardState::url(w.folder));
    if (!bytes) return std::nullopt;
    return json::decodeText<GuardState>(*bytes);
}

// Counts the log entries equal to the given path. Path equality compares the spelling, so the
// argument must be built from the same folder as the enforcer's own path.
std::size_t writesTo(const EnforcerWorld& w, const std::filesystem::path& file) {
    return static_cast<std::size_t>(std::count(w.world.files.writes.begin(), w.world.files.writes.end(), file));
}

// A running hold in the vault whose anchor puts trusted time `behind` seconds before the wall clock.
HoldLedger ledgerBehind(EnforcerWorld& w, double behind) {
    HoldLedger ledger;
    // Uptime and boot session are read once and shared by the hold and the anchor, so both
    // describe the same moment of the same boot.
    const double uptime = w.world.clocks.uptime();
    const std::string boot = w.world.clocks.bootSession();
    HoldLedger::Hold hold;
    hold.rule = appSession(w.wall(), {"com.example.game"}, Difficulty::hardcore);
    // The end is stated twice, by wall clock and by uptime, both one hour ahead, so the hold is
    // still running under either measure.
    hold.until = w.wall().adding(3600);
    hold.untilUptime = uptime + 3600;
    hold.boot = boot;
    ledger.holds.push_back(hold);
    // Pairs the present uptime with an earlier wall time. With behind at 1.5 and no uptime passed
    // since, the anchor yields a trusted time 1.5 seconds before the wall clock.
    ledger.anchor = ClockAnchor(boot, uptime, w.wall().adding(-behind));
    return ledger;
}

TEST(Enforcer, GoneHostLeavesTimeAndFilesAlone) {
    EnforcerWorld w;
    // The host is owned by the test instead of the world so that it can be destroyed while the
    // enforcer lives on.
    auto host = std::make_unique<TestHost>();
    host->state.rules.push_back(appSession(w.wall(), {"com.example.game"}));
    Enforcer enforcer(w.world.platform(), *host, w.folder, w.links());
    enforcer.start(false);
    const Date first = enforcer.tick();
    const auto writes = w.world.files.writes.size();
    // From here a pass has no rules to read. It must return the time of the previous pass although
    // five seconds go by, write no file and report nothing as blocked.
    host.reset();
    w.world.advance(5);
    EXPECT_EQ(enforcer.tick(), first);
    EXPECT_EQ(w.world.files.writes.size(), writes);
    EXPECT_FALSE(enforcer.isBlocked("com.example.game"));
}

// Whatever stands in place of clock.json is read at once and at most to its bound, moved aside with
// what it holds (one log line), and the enforcer starts unanchored.
TEST(Enforcer, DamagedClockFileIsMovedAsideAndStartsUnanchored) {
    for (const kittest::Damage damage : kittest::allDamages()) {
        SCOPED_TRACE(std::string(kittest::name(damage)));
        // A new world for each kind of damage keeps the count of files moved aside starting at
        // zero.
        EnforcerWorld w;
        w.world.files.createDirectories(w.folder);
        // The text is well-formed JSON with a string where the anchor belongs. The folder has to
        // exist already, because the damage is planted before any enforcer is made.
        kittest::makeDamaged(w.folder / "clock.json", damage, "{\"anchor\": \"yesterday\"}");
        // Peak memory only ever grows, so the difference taken after construction is what reading
        // the damaged file added to the peak.
        const auto peak = kittest::peakResidentBytes();
        // Construction alone reads clock.json, so neither start() nor a tick is needed here.
        EXPECT_FALSE(w.make().clock().anchor.has_value());
        EXPECT_LT(kittest::peakResidentBytes() - peak, kittest::kReadMemoryBound);
        EXPECT_EQ(kittest::keptAside(w.folder, "clock.json").size(), 1u);
    }
}

// Construction copies the page files from the resources into the state folder and points the page
// at the copy. The steps below build one enforcer after another over the same folder, so each
// construction meets what the last one left there.
TEST(Enforcer, BlockPageCopiesOnlyWhatDiffers) {
    EnforcerWorld w;
    const auto pageFolder = w.folder / "BlockPage";
    EXPECT_EQ(w.make().page().base.string(), URL::fileURL((pageFolder / "corve-blocked.html").string()).string());
    for (auto name : Enforcer::kPageFiles)
        EXPECT_EQ(w.world.files.read(pageFolder / name), "bytes of " + std::string(name));

    // Identical copies: nothing written.
    auto writes = w.world.files.writes.size();
    // Replaces the enforcer over an already complete folder, which makes it compare the installed
    // copies with the resources.
    w.make();
    EXPECT_EQ(w.world.files.writes.size(), writes);

    // One edited installed font, one deleted: only those two are written again.
    w.world.files.writeAtomically(pageFolder / "BlockPage-Next-Bold.ttf", "edited");
    // Removed behind the simulated file layer, so this step adds nothing to the write log. The
    // edit above does add an entry, which is why the count is taken again only after both changes.
    std::filesystem::remove(pageFolder / "BlockPage-Mono-Medium.ttf");
    writes = w.world.files.writes.size();
    w.make();
    EXPECT_EQ(w.world.files.writes.size(), writes + 2);
    EXPECT_EQ(w.world.files.read(pageFolder / "BlockPage-Next-Bold.ttf"), "bytes of BlockPage-Next-Bold.ttf");

    // A font missing from the resources: the resources' own page, the files after it not copied.
    EnforcerWorld fresh;
    // The outcome depends on the order of kPageFiles: the HTML page comes before this font and is
    // already copied when the gap is met, while the bold font comes after it and is never reached.
    std::filesystem::remove(fresh.resources / "BlockPage-Next-Regular.ttf");
    const auto& page = fresh.make().page();
    EXPECT_EQ(page.base.string(), URL::fileURL((fresh.resources / "corve-blocked.html").string()).string());
    EXPECT_TRUE(std::filesystem::exists(fresh.folder / "BlockPage/corve-blocked.html"));
    EXPECT_FALSE(std::filesystem::exists(fresh.folder / "BlockPage/BlockPage-Next-Bold.ttf"));

    // No resources at all: /dev/null.
    EnforcerWorld bare;
    std::filesystem::remove_all(bare.resources);
    EXPECT_EQ(bare.make().page().base.string(), URL::fileURL("/dev/null").string());
}

// Covers without a frame show no panel and queue the app's name instead. The queue is held while a
// screen sharing process runs and goes out as one notification on the first tick after it ends.
// The process name used below is cut to 15 characters because that is all Linux keeps in comm.
TEST(Enforcer, QuietQueueWaitsForSharingToEnd) {
    EnforcerWorld w;
    w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game", "com.example.chat"}));
    auto& enforcer = w.started();
    enforcer.tick();
    // Nothing queued: no notice.
    enforcer.tick();
    EXPECT_TRUE(w.world.notifications.delivered.empty());

    // "gnome-remote-desktop-daemon" as /proc/<pid>/comm shows it.
    w.world.processes.processes[42] = {"gnome-remote-de", std::nullopt};
    const auto game = runningApp(600, "com.example.game", "Game");
    const auto chat = runningApp(601, "com.example.chat", "Chat");
    // Covering the same app three times must queue its name once. Names keep the order in which
    // they were first covered, which the notification title then follows.
    for (int i = 0; i < 3; ++i) enforcer.cover(game, std::nullopt);
    enforcer.cover(chat, std::nullopt);
    EXPECT_FALSE(w.panel.notice());
    EXPECT_EQ(enforcer.pendingQuiet(), (std::vector<std::string>{"Game", "Chat"}));
    // A tick while the sharing process still exists must keep the queue and deliver nothing.
    enforcer.tick();
    EXPECT_TRUE(w.world.notifications.delivered.empty());

    // With the process gone, the next tick sends both names in a single notification and empties
    // the queue.
    w.world.processes.processes.erase(42);
    enforcer.tick();
    ASSERT_EQ(w.world.notifications.delivered.size(), 1u);
    EXPECT_TRUE(w.world.notifications.delivered[0].identifier.starts_with("quiet."));
    EXPECT_EQ(w.world.notifications.delivered[0].title, "Stillwend kept Game and Chat out of the way");
    EXPECT_EQ(w.world.notifications.delivered[0].body, "It was hidden quietly while you were presenting.");
    EXPECT_TRUE(enforcer.pendingQuiet().empty());
}

TEST(Enforcer, TurnedAwayFrameOnTheScreenUnderThePointer) {
    EnforcerWorld w;
    auto& enforcer = w.make();
    auto& ws = w.world.windowServer;
    // Both rectangles of a screen are equal, so the expected frames do not depend on which of the
    // two is used.
    ws.screenList = {{{0, 0, 1000, 700}, {0, 0, 1000, 700}}, {{1000, 0, 2000, 1500}, {1000, 0, 2000, 1500}}};
    struct Case {
        std::optional<platform::Point> mouse;
        platform::Rect expected;
    };
    // The frame is centred and takes 80 percent of the screen, up to 960 by 600. On the 1000 by
    // 700 screen that is 800 by 560 at (100, 70). On the second, 1600 by 1200 is cut to 960 by
    // 600, so x is 1000 + (2000 - 960) / 2 = 1520 and y is (1500 - 600) / 2 = 450.
    const Case cases[] = {
        {platform::Point{10, 10}, {100, 70, 800, 560}},
        {platform::Point{1500, 100}, {1520, 450, 960, 600}},
        {platform::Point{-50, -50}, {100, 70, 800, 560}}, // off every screen: the primary
        {std::nullopt, {100, 70, 800, 560}},
    };
    for (const auto& c : cases) {
        ws.mouse = c.mouse;
        EXPECT_EQ(enforcer.turnedAwayFrame(), c.expected);
    }
    // Without a screen there is nothing to centre on, so the result is empty instead of a
    // zero-sized frame.
    ws.screenList.clear();
    EXPECT_FALSE(enforcer.turnedAwayFrame());
}

TEST(Enforcer, BlockScreenTakesTheKeyboardOnlyAfterTwoSecondsWithoutTyping) {
    // The limit is inclusive: 1.9 seconds after the last input the panel appears without the
    // keyboard, at exactly 2.0 it takes it.
    for (const auto& [since, makeKey] : {std::pair{1.9, false}, std::pair{2.0, true}}) {
        EnforcerWorld w;
        w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}));
        auto& enforcer = w.started();
        enforcer.tick();
        // Records input at this instant, so the advance that follows is the whole idle time seen
        // by cover().
        w.world.inputIdle.input(true);
        w.world.advance(since);
        enforcer.cover(runningApp(600, "com.example.game", "Game"), platform::Rect{1, 2, 300, 200});
        ASSERT_TRUE(w.panel.notice());
        EXPECT_EQ(w.panel.madeKey(), makeKey) << since;
        EXPECT_EQ(w.panel.frame(), (platform::Rect{1, 2, 300, 200}));
        EXPECT_EQ(w.panel.notice()->thing, BlockedThing::app("com.example.game", "Game"));
        EXPECT_EQ(w.panel.notice()->ruleName, "Focus");
    }
}

// A running hold caps trusted time at what its anchor allows. A wall clock 1.0 second ahead of
// that is tolerated and returned as it is; at 1.5 seconds the tick returns the anchor's time and
// writes clock.json once with the matching anchor.
TEST(Enforcer, CeilingPullsTrustedTimeBackOnlyBeyondOneSecond) {
    for (const auto& [behind, clamped] : {std::pair{1.0, false}, std::pair{1.5, true}}) {
        EnforcerWorld w;
        w.world.setWallClock(Date::fromUnix(1.7e9));
        w.vault.ledger = ledgerBehind(w, behind);
        auto& enforcer = w.make();
        // Counted after construction, so only writes made by the tick itself are compared.
        const auto clockWrites = writesTo(w, w.folder / "clock.json");
        const Date now = enforcer.tick();
        EXPECT_EQ(now, clamped ? w.wall().adding(-behind) : w.wall()) << behind;
        if (clamped) {
            EXPECT_EQ(writesTo(w, w.folder / "clock.json"), clockWrites + 1);
            EXPECT_EQ(enforcer.clock().anchor->wall, w.wall().adding(-behind));
        }
    }
}

// A clock.json that cannot be written keeps the new anchor in memory and says so once in the log.
TEST(Enforcer, UnwritableClockFileIsLoggedAndTheAnchorKept) {
    EnforcerWorld w;
    // A whole second is needed because the Date header below cannot carry fractions.
    w.world.setWallClock(Date::fromUnix(1.7e9));
    w.serverBase = "https://corve.test";
    // Without latency the answer is already due when settle() runs, so the clock need not be
    // advanced.
    w.world.http.latency = 0;
    w.world.http.answers["https://corve.test/health"] =
        platform::HttpResponse{200, {{"Date", httpDate(w.wall().adding(600))}}, ""};
    // Keeps the running hold but drops its anchor, which leaves the enforcer to ask the server.
    // The answer is 600 seconds off, well past the two minutes that cause a new anchor and so a
    // write.
    w.vault.ledger = ledgerBehind(w, 0);
    w.vault.ledger.anchor.reset();
    auto& enforcer = w.started();
    // After the start read it: a folder in its place makes every write fail.
    std::filesystem::create_directories(w.folder / "clock.json");
    // Delivers the server's answer, which sets the anchor and then fails to write it.
    w.settle();
    ASSERT_TRUE(enforcer.clock().anchor.has_value());
    std::vector<std::string> lines;
    for (const auto& entry : w.world.logger.entries)
        if (entry.level == platform::LogLevel::error) lines.push_back(entry.message);
    EXPECT_EQ(lines, std::vector<std::string>{"Corve: could not write clock.json"});
}

TEST(Enforcer, ServerClockReanchorsOnlyBeyondTwoMinutes) {
    // Exactly 120 seconds of difference is still accepted as the local clock's own; 121 seconds
    // replaces it with the server's time.
    for (const auto& [offset, moved] : {std::pair{120.0, false}, std::pair{121.0, true}}) {
        EnforcerWorld w;
        w.world.setWallClock(Date::fromUnix(1.7e9));
        w.serverBase = "https://corve.test";
        w.world.http.latency = 0;
        w.world.http.answers["https://corve.test/health"] =
            platform::HttpResponse{200, {{"Date", httpDate(w.wall().adding(offset))}}, ""};
        w.vault.ledger = ledgerBehind(w, 0);
        w.vault.ledger.anchor.reset(); // no anchor of this boot: the server is asked
        auto& enforcer = w.started();
        // The request leaves during start(), before the loop has run. Its answer has no effect
        // until settle().
        ASSERT_EQ(w.world.http.requests.size(), 1u);
        EXPECT_EQ(w.world.http.requests[0].method, "HEAD");
        EXPECT_EQ(w.world.http.requests[0].timeout, 5);
        w.settle();
        // A new anchor asks the host for one step, so that rules are evaluated again under the
        // corrected time. An accepted clock causes no step, no anchor and no clock.json.
        EXPECT_EQ(w.host.steps, moved ? 1 : 0) << offset;
        EXPECT_EQ(enforcer.clock().anchor.has_value(), moved);
        EXPECT_EQ(std::filesystem::exists(w.folder / "clock.json"), moved);
        if (moved) {
            EXPECT_EQ(enforcer.clock().anchor->wall, w.wall().adding(offset));
        }
    }
    // An anchor of this boot in the ledger: no request at all.
    EnforcerWorld w;
    w.serverBase = "https://corve.test";
    w.vault.ledger = ledgerBehind(w, 0);
    w.started();
    EXPECT_TRUE(w.world.http.requests.empty());
}

TEST(Enforcer, HTTPDates) {
    EXPECT_EQ(Enforcer::parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), Date::fromUnix(784111777));
    // A leap day, which a parser with fixed month lengths would turn down or shift.
    EXPECT_EQ(Enforcer::parseHTTPDate("Tue, 29 Feb 2028 00:00:00 GMT"), Date::fromUnix(1835395200));
    // Each string fails for a reason of its own: empty, a zone other than GMT, the older dashed
    // form with a two-digit year, hour 25, and an unknown month.
    for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37 CET", "Sunday, 06-Nov-94 08:49:37 GMT",
                            "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Foo 1994 08:49:37 GMT"})
        EXPECT_FALSE(Enforcer::parseHTTPDate(bad)) << bad;
}

TEST(Enforcer, PausedPassKeepsClockAndGuardButBlocksNothing) {
    EnforcerWorld w;
    w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}));
    auto& enforcer = w.started();
    const auto pid =
        w.world.workspace.launch({.bundleID = "com.example.game", .name = "Game", .launchedSecondsAgo = 100.0});
    enforcer.tick();
    EXPECT_TRUE(enforcer.isBlocked("com.example.game"));
    EXPECT_TRUE(enforcer.apps().hidden().contains(pid));
    // The hold must be in the guard before the pause, or finding it absent afterwards would prove
    // nothing.
    ASSERT_TRUE(readGuard(w) && readGuard(w)->holdUntil);

    enforcer.setPaused(true);
    // The pause takes effect with this pass: it unhides the app in the workspace as well as
    // forgetting it, and rewrites the guard with the process ID but without either hold end.
    enforcer.tick();
    EXPECT_TRUE(enforcer.blocking().empty());
    EXPECT_FALSE(enforcer.isBlocked("com.example.game"));
    EXPECT_TRUE(enforcer.apps().hidden().empty());
    EXPECT_FALSE(w.world.workspace.application(pid)->isHidden);
    const auto guard = readGuard(w);
    ASSERT_TRUE(guard);
    EXPECT_FALSE(guard->holdUntil);
    EXPECT_FALSE(guard->holdUntilDate);
    EXPECT_EQ(guard->pid, w.world.workspace.ownPID());
}

TEST(Enforcer, BrowserCachesResetWhenWebsiteRulesEnd) {
    EnforcerWorld w;
    w.host.state.rules.push_back(siteSession(w.wall(), "example.com"));
    auto& enforcer = w.started();
    enforcer.tick();
    ASSERT_EQ(enforcer.websiteRules().size(), 1u);
    EXPECT_TRUE(enforcer.isBlockedURL("https://example.com/feed"));
    // Planted by hand to stand for a browser that failed before. The unreadable mark outranks the
    // cached kind, so browserKind() answers unsupported although kinds says accessibility.
    enforcer.unreadable.insert("org.example.browser");
    enforcer.readFailures["org.example.browser"] = 5;
    enforcer.kinds.insert_or_assign("org.example.browser", BrowserKind::accessibility());
    EXPECT_EQ(enforcer.browserKind("org.example.browser"), BrowserKind::unsupported());
    // While a website rule remains, a pass must keep these entries, otherwise failures would be
    // forgotten on every tick.
    enforcer.tick();
    EXPECT_FALSE(enforcer.unreadable.empty());

    w.host.state.rules.clear();
    enforcer.tick();
    EXPECT_TRUE(enforcer.unreadable.empty());
    EXPECT_TRUE(enforcer.readFailures.empty());
    EXPECT_TRUE(enforcer.kinds.empty());
    EXPECT_FALSE(enforcer.isBlockedURL("https://example.com/feed"));
}

TEST(Enforcer, WebsiteRulesSweepAndCoverUnreadableBrowsersNamingThem) {
    EnforcerWorld w;
    w.host.state.rules.push_back(siteSession(w.wall(), "example.com"));
    auto& enforcer = w.started();
    // Catalogue knows it as a browser that cannot be scripted; accessibility is not granted.
    w.world.accessibility.trusted = false;
    // Opening web links and HTML marks the app as a browser, and the empty last entry leaves no
    // way to script it. With accessibility refused as well, its address cannot be read, so the
    // whole app is covered.
    w.world.catalogue.appTraits["org.example.browser"] = {{"http", "https"}, {"html"}, std::nullopt};
    const auto pid =
        w.world.workspace.launch({.bundleID = "org.example.browser", .name = "Browser", .launchedSecondsAgo = 100.0});
    // Brings the browser to the front; settle() then delivers that activation before the sweep.
    w.world.workspace.userActivates(pid);
    w.settle();
    enforcer.tick();
    EXPECT_EQ(enforcer.browserKind("org.example.browser"), BrowserKind::unsupported());
    EXPECT_TRUE(enforcer.apps().hidden().contains(pid));
    ASSERT_TRUE(w.panel.notice());
    EXPECT_EQ(w.panel.notice()->ruleName, "Sites");
    ASSERT_EQ(w.world.notifications.delivered.size(), 1u);
    EXPECT_EQ(w.world.notifications.delivered[0].identifier, "unsupported.org.example.browser");
    EXPECT_EQ(w.world.notifications.delivered[0].title, "Browser is paused for now");
}

TEST(Enforcer, SystemEventsAskForAStepAndTrackTheLock) {
    EnforcerWorld w;
    auto& enforcer = w.started();
    using platform::SystemEvent;
    // All five are emitted before the loop runs once, and five steps are expected, so events are
    // not merged.
    for (auto e : {SystemEvent::didWake, SystemEvent::screensDidWake, SystemEvent::sessionDidBecomeActive,
                   SystemEvent::clockDidChange, SystemEvent::timeZoneDidChange})
        w.world.systemEvents.emit(e);
    w.settle();
    EXPECT_EQ(w.host.steps, 5);
    // Locking only sets the flag. Unlocking clears it and also asks for a step, which takes the
    // count from 5 to 6.
    w.world.systemEvents.emit(SystemEvent::screenLocked);
    w.settle();
    EXPECT_TRUE(enforcer.isScreenLocked());
    EXPECT_EQ(w.host.steps, 5);
    w.world.systemEvents.emit(SystemEvent::screenUnlocked);
    w.settle();
    EXPECT_FALSE(enforcer.isScreenLocked());
    EXPECT_EQ(w.host.steps, 6);
}

TEST(Enforcer, WithoutAWorkspaceSaysSoOnceAndKeepsTheClockAndGuard) {
    EnforcerWorld w;
    w.world.workspace.available = false;
    w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}));
    auto& enforcer = w.started();
    enforcer.tick();
    enforcer.tick();
    // Matches the fixed beginning only; the text after the colon is not checked. Two passes must
    // still give one line.
    const auto lines = std::count_if(w.printed.begin(), w.printed.end(), [](const std::string& l) {
        return l.starts_with("Corve: app blocking is unavailable here: ");
    });
    EXPECT_EQ(lines, 1);
    ASSERT_TRUE(readGuard(w));
    EXPECT_TRUE(readGuard(w)->holdUntil);
}

TEST(Enforcer, StopReleasesEverythingAndWritesAnIdleGuard) {
    EnforcerWorld w;
    w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}));
    auto& enforcer = w.started();
    const auto pid =
        w.world.workspace.launch({.bundleID = "com.example.game", .name = "Game", .launchedSecondsAgo = 100.0});
    enforcer.tick();
    ASSERT_TRUE(enforcer.apps().hidden().contains(pid));
    // Stopping undoes the hiding at once, without another tick, and leaves a guard that names no
    // hold.
    enforcer.stop();
    EXPECT_TRUE(enforcer.isPaused());
    EXPECT_TRUE(enforcer.apps().hidden().empty());
    EXPECT_FALSE(w.world.workspace.application(pid)->isHidden);
    EXPECT_FALSE(readGuard(w)->holdUntil);
}

// The hold outlives the quit only when keepHold is set and the enforcer was not paused. In the
// third case guard.json is gone by then, so releaseForQuit() has to create it again with the hold
// instead of relying on the copy from the last tick.
TEST(Enforcer, AQuitForTheSessionEndingKeepsTheHoldForTheWatchdog) {
    struct Case {
        const char* name;
        bool keepHold;
        bool deletedBefore; // guard.json removed just before quitting
        bool paused;
        bool held;
    };
    const Case cases[] = {
        {"an ordinary quit", false, false, false, false},
        {"the session ending", true, false, false, true},
        {"the session ending, guard.json deleted", true, true, false, true},
        {"the session ending in a crash pause", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnforcerWorld w;
        w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}, Difficulty::hardcore));
        auto& enforcer = w.started(c.paused);
        enforcer.tick();
        if (c.deletedBefore) std::filesystem::remove(GuardState::url(w.folder));
        enforcer.releaseForQuit(std::nullopt, c.keepHold);
        EXPECT_TRUE(enforcer.isPaused());
        ASSERT_TRUE(readGuard(w));
        EXPECT_EQ(readGuard(w)->holdUntil.has_value(), c.held);
        EXPECT_EQ(readGuard(w)->holdUntilDate.has_value(), c.held);
    }
}

TEST(Enforcer, TrustedNowFollowsTheAnchorAndTheCeilingWithoutWriting) {
    EnforcerWorld w;
    w.host.state.rules.push_back(appSession(w.wall(), {"com.example.game"}, Difficulty::hardcore));
    auto& enforcer = w.started();
    // This pass fixes the reference: the time trusted before the wall clock jumps.
    const Date trusted = enforcer.tick();
    // The wall clock moves two hours ahead while the block holds: the trusted time does not.
    w.world.setWallClock(w.wall().adding(7200));
    // trustedNow() is a query, so it must reach the capped time without saving an anchor, unlike a
    // tick that pulls the time back.
    const auto writes = w.world.files.writes.size();
    EXPECT_NEAR(enforcer.trustedNow().timeIntervalSince(trusted), 0, 0.01);
    EXPECT_EQ(w.world.files.writes.size(), writes);
}

} // namespace
} // namespace corve::testing
