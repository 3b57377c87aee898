/*
 * Runs a MacModel against a simulated machine and checks when it starts, steps, saves, notifies,
 * pauses and stops. A test seeds files, flags, crash records or enforcer settings first, because
 * the model takes them in as it starts, then advances the simulated time so that the model's own
 * timer makes the steps. What happened is read back from shared records: the enforcer's counters,
 * the list of file writes, the delivered notifications and the log. Those records keep growing for
 * the life of one world, so expected numbers are either totals or differences from a count taken
 * earlier. The table tests build a new world for each case to keep the cases apart.
 */
#include "Corve/account/AccountStore.hpp"
#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/testing/DamagedFiles.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Json.hpp"
#include "ModelWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace corve;
using corve::testing::ModelWorld;

namespace {

// Inheriting the world gives each test its own files, clocks and enforcer as plain members. Tests
// that loop over cases leave these members alone and use a local `fresh` world instead, so a
// setting made on the fixture has no effect there.
class ModelLifecycle : public ::testing::Test, public ModelWorld {
protected:
    // A counter of the property's change signals, kept alive by `keep`.
    static std::shared_ptr<int> count(MacModel& model, MacModel::Property property,
                                      std::vector<platform::Subscription>& keep) {
        // The callback owns a share of the counter, so a late signal still has a valid target
        // after the caller drops its pointer. Counting begins at the subscription: signals from
        // the model's start are not included when `count` is called after `runningModel`.
        auto counter = std::make_shared<int>(0);
        keep.push_back(model.observe(property, [counter] { ++*counter; }));
        return counter;
    }

    // Compares whole paths, so a backup or a set-aside copy next to the file is not counted. The
    // total covers the whole life of the world, including writes made by the test through the same
    // file object.
    int writesOf(const std::filesystem::path& file) const {
        return static_cast<int>(std::count(world.files.writes.begin(), world.files.writes.end(), file));
    }
};

// Fills in the subject only; a test that needs another field, such as `opensWaitingRoom`, sets it
// on the returned notice before showing it.
BlockNotice noticeAbout(BlockedThing thing) {
    BlockNotice notice;
    notice.thing = std::move(thing);
    return notice;
}

} // namespace

// The 40 seconds pass between creating the model and its first evaluation. Were the first step
// measured from creation, it would report 40 seconds of elapsed time instead of 0. The next step,
// one second later, reports 1.
TEST_F(ModelLifecycle, TheFirstStepMeasuresAboutNothingAndLaterStepsTheSecondBetween) {
    auto model = makeModel();
    world.advance(40); // created long before launching finished
    world.defaults.setBool(MacModel::kOnboardedKey, true);
    model->markStarted();
    model->evaluate();
    ASSERT_TRUE(model->isRunning());
    EXPECT_NEAR(model->lastElapsed(), 0.0, 1e-9);
    world.advance(1);
    EXPECT_NEAR(model->lastElapsed(), 1.0, 1e-9);
}

// An absent onboarding flag and a flag set to false are separate cases, since only the second
// writes the key. Both must keep the model from running, unless a block is in force.
TEST_F(ModelLifecycle, EvaluateRunsOnlyOnceStartedAndOnboarded) {
    struct Case {
        const char* name;
        bool started;
        std::optional<bool> onboarded;
        bool running;
    };
    const Case cases[] = {
        {"not started yet", false, true, false},
        {"started, onboarding not done", true, false, false},
        {"started, onboarding flag absent", true, std::nullopt, false},
        {"started and onboarded", true, true, true},
        {"started, flag cleared while a block holds", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        if (c.onboarded) fresh.world.defaults.setBool(MacModel::kOnboardedKey, *c.onboarded);
        // A block that holds is enforced whatever the settings file says.
        if (std::string_view(c.name).find("block holds") != std::string_view::npos) {
            // The text of the case's name decides whether this session is saved. Renaming the last
            // case so that it no longer contains "block holds" would leave it without a block, and
            // the model would then not run.
            fresh.world.files.createDirectories(fresh.folder);
            fresh.store().save(corve::testing::stateWith({corve::testing::hardcoreSession(fresh.wall())}));
        }
        auto model = fresh.makeModel();
        // Taken after the model is built, so the comparison covers only what `markStarted` and
        // `evaluate` do. The stricter check that no write happened at all works because the only
        // case that seeds a file is one that ends up running.
        const auto before = fresh.filesOnDisk();
        if (c.started) model->markStarted();
        model->evaluate();
        EXPECT_EQ(model->isRunning(), c.running);
        if (!c.running) {
            // A stop of a model that never ran writes no file.
            EXPECT_EQ(fresh.filesOnDisk(), before);
            EXPECT_TRUE(fresh.world.files.writes.empty());
            EXPECT_EQ(fresh.enforcer.starts, 0);
        }
    }
}

// The order matters here, not just the result: reading holds.json after the start would also pass
// if the ledger were written too late. The hook therefore reads the file from within the
// enforcer's start.
TEST_F(ModelLifecycle, ARunningHardcoreHoldIsInTheLedgerBeforeEnforcementAndItsWatchdogStart) {
    world.files.createDirectories(folder);
    store().save(corve::testing::stateWith({corve::testing::hardcoreSession(wall())}));
    std::optional<HoldLedger> atStart;
    // Must be set before `runningModel`, which is where the enforcer starts. The optional stays
    // empty if the file is missing at that moment, and the assertion below stops the test before
    // it is dereferenced.
    enforcer.onStart = [&] {
        if (auto bytes = world.files.read(folder / "holds.json")) atStart = json::decodeText<HoldLedger>(*bytes);
    };
    auto model = runningModel();
    ASSERT_EQ(enforcer.starts, 1);
    ASSERT_TRUE(atStart) << "no holds.json when enforcement started";
    ASSERT_EQ(atStart->holds.size(), 1u);
    EXPECT_EQ(atStart->holds[0].rule.name, "Deep work");
}

// Follows one enforcer through start, second start, stop and restart. The restart must show up as
// a reinstall, with the start and crash-install counts still at 1.
TEST_F(ModelLifecycle, StartAgainDoesNothingAndARestartReusesTheEnforcer) {
    auto model = runningModel();
    EXPECT_EQ(enforcer.starts, 1);
    EXPECT_EQ(crashInstalls, 1);
    const int passes = enforcer.passes;
    model->start();
    EXPECT_EQ(enforcer.passes, passes) << "a second start while running does nothing";

    model->stop();
    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(enforcer.stops, 1);
    world.advance(5);
    EXPECT_EQ(enforcer.passes, passes) << "the timer is gone";

    model->start();
    EXPECT_EQ(enforcer.starts, 1) << "no second enforcer";
    EXPECT_EQ(crashInstalls, 1);
    EXPECT_EQ(enforcer.reinstalls, 1);
    EXPECT_FALSE(enforcer.paused);
    world.advance(3);
    // The five seconds spent stopped add nothing. The restart adds two passes at once and the
    // three seconds add three, so the count is five above the one taken after the first start.
    EXPECT_EQ(enforcer.passes, passes + 2 + 3) << "the first pass, the first step, then one a second";
}

// Safe mode needs the crash loop and the absence of a hardcore session; the four cases are all
// combinations of the two. Each state holds one session, easy or hardcore, so the difference comes
// from its difficulty and not from an empty state.
TEST_F(ModelLifecycle, SafeModeOnlyAfterACrashLoopWithoutARunningHardcoreBlock) {
    struct Case {
        const char* name;
        bool crashLoop;
        bool hardcore;
        bool safeMode;
    };
    const Case cases[] = {
        {"no crashes", false, false, false},
        {"crash loop", true, false, true},
        {"crash loop during a hardcore hold", true, true, false},
        {"hardcore hold without crashes", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        fresh.crashLoop = c.crashLoop;
        fresh.world.files.createDirectories(fresh.folder);
        fresh.store().save(corve::testing::stateWith(
            {c.hardcore ? corve::testing::hardcoreSession(fresh.wall()) : corve::testing::easySession(fresh.wall())}));
        auto model = fresh.runningModel();
        EXPECT_EQ(model->safeMode(), c.safeMode);
        EXPECT_EQ(fresh.enforcer.startedPaused, c.safeMode);
        EXPECT_EQ(model->isHardcoreRunning(), c.hardcore);

        // A restart keeps the decision and applies it to the enforcer again.
        model->stop();
        // The first start passes the pause to a new enforcer, while this one meets an existing
        // enforcer. That is why the check below reads `paused` and not `startedPaused`.
        model->start();
        EXPECT_EQ(fresh.enforcer.paused, c.safeMode);
    }
}

// The pause must be judged by the trusted time. With the wall clock 7200 seconds ahead, a record
// at 7195 looks five seconds old by the wall clock but lies almost two hours in the trusted
// future, so it must not count towards a crash loop.
TEST_F(ModelLifecycle, TheCrashPauseIsDecidedOnTheTrustedClockOverCrashesOfThisBoot) {
    // Offsets are seconds after the trusted time; a wall clock moved ahead is the enforcer's skew.
    struct Case {
        const char* name;
        double wallAhead;
        std::vector<double> crashes;
        Difficulty difficulty;
        bool rebooted;
        bool safeMode;
    };
    const Case cases[] = {
        {"forged records and the wall clock two hours ahead, Hardcore",
         7200,
         {7195, 7197, 7199},
         Difficulty::hardcore,
         false,
         false},
        {"forged records and the wall clock two hours ahead, Harder",
         7200,
         {7195, 7197, 7199},
         Difficulty::harder,
         false,
         false},
        {"a real crash loop, Harder", 0, {-40, -20, -5}, Difficulty::harder, false, true},
        {"a real crash loop, Hardcore", 0, {-40, -20, -5}, Difficulty::hardcore, false, false},
        {"crashes before this boot, Harder", 0, {-200, -100, -50}, Difficulty::harder, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        if (c.rebooted) fresh.world.reboot("second boot", 60, 30);
        // Read after the reboot and before the wall clock is moved. The rule's start and the crash
        // offsets are based on this value; a later `wall()` would include the shift and make the
        // offsets wrong.
        const Date trusted = fresh.wall();
        BlockTargets targets;
        targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::block});
        fresh.world.files.createDirectories(fresh.folder);
        fresh.store().save(
            corve::testing::stateWith({Rule::blockNow("Deep work", 60, c.difficulty, targets, std::nullopt, trusted)}));
        CrashLedger records;
        for (const double at : c.crashes) records.crashes.push_back(trusted.adding(at));
        fresh.crashRecords = records;
        fresh.world.setWallClock(trusted.adding(c.wallAhead));
        // The skew cancels the shift: 7200 seconds ahead with a skew of -7200 brings the
        // enforcer's time back to `trusted`. Changing one without the other would move the trusted
        // clock too.
        fresh.enforcer.skew = -c.wallAhead;

        auto model = fresh.runningModel();
        EXPECT_EQ(model->safeMode(), c.safeMode);
        EXPECT_EQ(fresh.enforcer.startedPaused, c.safeMode);
        // Confirms that the decision was made while the block was in force. A session that had
        // already ended would no longer be a reason to refuse the pause.
        EXPECT_TRUE(model->status(model->state().rules.at(0)).isEngaged()) << "it still holds by the trusted clock";
    }
}

// The trusted clock itself carried two hours ahead (it followed the wall clock at some pass) with
// crash records stamped there: by the state the Hardcore session is over, but its commitment runs on
// this boot's uptime, so the crash pause does not open; nor later, once the hold is found.
TEST_F(ModelLifecycle, TheCrashPauseNeverOpensWhileAHardcoreCommitmentRunsWhateverTheClocks) {
    for (const bool inState : {true, false}) {
        SCOPED_TRACE(inState ? "the rule in the state" : "the rule only in the ledger");
        ModelWorld fresh;
        const Date real = fresh.wall();
        const Rule rule = corve::testing::hardcoreSession(real);
        fresh.world.files.createDirectories(fresh.folder);
        // The second round saves an empty rule list, so the ledger written below is the only trace
        // of the commitment.
        fresh.store().save(corve::testing::stateWith(inState ? std::vector<Rule>{rule} : std::vector<Rule>{}));
        HoldLedger ledger;
        // The hold carries two ends, one as a date and one as an uptime with its boot session.
        // After the wall clock jumps 7200 seconds, the date end of 3600 is an hour in the past,
        // while the uptime end in the same boot is still ahead.
        ledger.holds.push_back(HoldLedger::Hold{rule, RuleState{}, real.adding(3600),
                                                fresh.world.clocks.uptime() + 3600, fresh.world.clocks.bootSession()});
        ASSERT_TRUE(fresh.world.files.writeAtomically(fresh.folder / "holds.json", json::encodeText(ledger)));
        fresh.world.setWallClock(real.adding(7200));
        CrashLedger records;
        // Stamps the crashes 5, 3 and 1 seconds before the moved clock, so by that clock they are
        // a fresh crash loop and only the commitment can hold the pause back.
        for (const double at : {-5.0, -3.0, -1.0}) records.crashes.push_back(real.adding(7200 + at));
        fresh.crashRecords = records;

        auto model = fresh.runningModel();
        EXPECT_FALSE(model->safeMode());
        EXPECT_FALSE(fresh.enforcer.paused);
        // Repeats the checks after further steps, because the decision at the start is not the
        // only moment at which the pause could open.
        fresh.world.advance(3);
        EXPECT_FALSE(model->safeMode());
        EXPECT_FALSE(fresh.enforcer.paused);
    }
}

// The records are also put on disk, at 0, 10 and 20 seconds ago, so that the empty ledger at the
// end shows a real clearing and not a file that was never filled.
TEST_F(ModelLifecycle, LeavingSafeModeResumesAndEmptiesTheCrashLedger) {
    crashLoop = true;
    world.files.createDirectories(folder);
    CrashLedger crashes;
    for (int i = 0; i < 3; ++i) crashes.record(wall().adding(-10 * i));
    writeCrashLedger(world.files, crashes, folder, world.logger);
    auto model = runningModel();
    ASSERT_TRUE(model->safeMode());
    // Taken after the start, and no time is advanced before the comparison, so the one extra pass
    // can only come from `leaveSafeMode` itself and not from the timer.
    const int passes = enforcer.passes;

    model->leaveSafeMode();
    EXPECT_FALSE(model->safeMode());
    EXPECT_FALSE(enforcer.paused);
    EXPECT_EQ(enforcer.passes, passes + 1) << "a step runs at once";
    EXPECT_TRUE(readCrashLedger(world.files, folder).crashes.empty());
}

TEST_F(ModelLifecycle, ARestoredStateFileIsAnnouncedOncePerClockHourAcrossLaunches) {
    world.files.createDirectories(folder);
    // Still running at the last launch: the first step removes ended one-off sessions.
    Rule session = corve::testing::easySession(wall());
    session.endsAt = wall().adding(86400);
    store().save(corve::testing::stateWith({session}));
    // Damages state.json; the backup copy stays good.
    auto damage = [&] { world.files.writeAtomically(folder / "state.json", "{ not json"); };
    // Counts over all launches, since the delivered list belongs to the world and outlives each
    // model.
    auto restoredNotices = [&] {
        return std::count_if(world.notifications.delivered.begin(), world.notifications.delivered.end(),
                             [](const auto& r) { return r.identifier.starts_with("store.restored."); });
    };

    struct Launch {
        const char* name;
        double hoursLater;
        long notices;
    };
    // The delays add up: the launches come 0, 0.5 and 1.1 hours after the beginning, and the
    // notice counts are running totals. The second launch has to share a clock hour with the
    // first, so the simulated start must lie in the first half of an hour.
    const Launch launches[] = {{"first launch", 0, 1}, {"again within the hour", 0.5, 1}, {"the next hour", 0.6, 2}};
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.name);
        world.setWallClock(wall().adding(launch.hoursLater * 3600));
        damage();
        // The model lives for one round of the loop, which makes each round a separate launch. The
        // file is damaged again each time, before the model reads it.
        auto model = runningModel();
        EXPECT_EQ(model->storeHealth(), Store::Health::restoredFromBackup);
        EXPECT_EQ(model->state().rules.size(), 1u);
        EXPECT_EQ(restoredNotices(), launch.notices);
        world.runLoop.runPending();
    }
    EXPECT_EQ(world.notifications.delivered.back().title, "Stillwend restored your blocks");
    EXPECT_EQ(world.notifications.delivered.back().body,
              "Its settings file was damaged, so Stillwend used the last good copy.");
}

// Files found damaged together share a notice, and one found later gets its own. The title changes
// between "files" and "a file" accordingly, and each body must give the name under which the
// damaged bytes were kept.
TEST_F(ModelLifecycle, EveryFileSetAsideAsDamagedIsToldOnceNamingWhatWasKept) {
    world.files.createDirectories(folder);
    world.files.writeAtomically(folder / "usage.json", "{ not json");
    world.files.writeAtomically(folder / "history.json", "[");
    auto damagedNotices = [&] {
        std::vector<platform::NotificationRequest> found;
        for (const auto& record : world.notifications.delivered)
            if (record.identifier.starts_with("damaged.")) found.push_back(record);
        return found;
    };
    auto model = runningModel();
    world.advance(5);
    // The two the model read at its start: one notice for both.
    auto notices = damagedNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Stillwend set damaged files aside");
    for (const char* file : {"usage.json", "history.json"}) {
        const auto kept = corve::kittest::keptAside(folder, file);
        ASSERT_EQ(kept.size(), 1u) << file;
        EXPECT_NE(notices[0].body.find(kept[0]), std::string::npos) << notices[0].body;
    }

    // One set aside later, the account's cache among them (read while running).
    world.files.writeAtomically(folder / "account.json", "{ not json");
    (void)AccountCacheFile::inFolder(world.files, folder).read(world.files);
    // The account cache is read by the test and not by the model, so the running model has to
    // notice a file set aside by other code in the same process and announce it in its later
    // steps.
    world.advance(5);
    notices = damagedNotices();
    ASSERT_EQ(notices.size(), 2u);
    const auto kept = corve::kittest::keptAside(folder, "account.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(notices[1].title, "Stillwend set a damaged file aside");
    EXPECT_EQ(notices[1].body,
              "account.json was damaged, so Stillwend set it aside. It is kept in the same folder as " + kept[0] + ".");
    const auto logged = std::count_if(world.logger.entries.begin(), world.logger.entries.end(), [&](const auto& entry) {
        return entry.message.find("told the user") != std::string::npos;
    });
    // There is one log line for each file, not for each notice: two for usage.json and
    // history.json, which shared a notice, and one for account.json.
    EXPECT_EQ(logged, 3);
}

TEST_F(ModelLifecycle, TwoStepsInOneMinuteRepublishTheClockTwiceAndNowNotAtAll) {
    // The simulation starts on a whole minute; the model's first steps run at its first second.
    auto model = runningModel();
    // Holds the subscriptions for the rest of the test; it has to stay in scope as long as the
    // counters are compared.
    std::vector<platform::Subscription> keep;
    const auto clock = count(*model, MacModel::Property::clock, keep);
    const auto now = count(*model, MacModel::Property::now, keep);
    const auto usage = count(*model, MacModel::Property::usage, keep);
    world.advance(1);
    world.advance(1);
    EXPECT_EQ(*clock, 2);
    EXPECT_EQ(*now, 0);
    EXPECT_EQ(*usage, 0);

    // A new minute republishes now once.
    world.advance(60);
    EXPECT_EQ(*now, 1);
    // One signal for each step: the two above plus sixty. The same 62 seconds cross one minute
    // boundary, which is why `now` has signalled once.
    EXPECT_EQ(*clock, 62);

    // So does a status change within the minute: a committed session starts blocking.
    model->commit(corve::testing::stateWith({corve::testing::easySession(wall())}));
    world.advance(1);
    EXPECT_EQ(*now, 2);
}

// With no enforcer there is no trusted time to ask for, so a moved wall clock is followed. The
// jump of two hours also brings a new minute, which makes `now` take the time of that step, one
// second after the move.
TEST_F(ModelLifecycle, WithoutAnEnforcerTheStepRunsOnWallTime) {
    withEnforcer = false;
    auto model = runningModel();
    EXPECT_EQ(model->enforcer(), nullptr);
    const Date moved = wall().adding(7200);
    world.setWallClock(moved);
    world.advance(1);
    EXPECT_EQ(model->now(), moved.adding(1));
    EXPECT_EQ(model->clock(), model->now());
}

TEST_F(ModelLifecycle, TheStepUsesTheEnforcersTrustedTime) {
    // Set before the start so that the first step already runs on the corrected time.
    enforcer.skew = -3600; // the wall clock was set an hour ahead
    auto model = runningModel();
    world.advance(1);
    EXPECT_EQ(model->now(), wall().adding(-3600));
}

// Saving is timed by uptime. The reboot comes only 10 seconds after the last save, so the
// 30-second rule alone would not save here. An uptime lower than the saved mark gives a negative
// difference, and waiting for it to reach 30 could leave the day's files unsaved for a long time.
TEST_F(ModelLifecycle, DayFilesAreSavedEvery30SecondsAndAtOnceWhenTheUptimeStartedOver) {
    auto model = runningModel();
    const auto usage = folder / "usage.json";
    EXPECT_EQ(writesOf(usage), 0);
    world.advance(29);
    EXPECT_EQ(writesOf(usage), 0);
    world.advance(1);
    EXPECT_EQ(writesOf(usage), 1);
    EXPECT_EQ(writesOf(folder / "history.json"), 1);

    world.advance(10);
    // After a reboot the uptime is below the last save's: the next step saves at once.
    world.reboot("sim-boot-2", 60, 5);
    model->tick();
    EXPECT_EQ(writesOf(usage), 2);
}

TEST_F(ModelLifecycle, StopAndQuitSaveDismissTheBlockScreenAndQuitTellsTheWatchdogWhenToReturn) {
    auto model = runningModel();
    model->blockPanel().show(noticeAbout(BlockedThing::app("com.example.game", "Game")));
    model->stop();
    EXPECT_FALSE(model->blockPanel().notice());
    // No simulated time has passed since the start, so this write comes from `stop` and not from
    // the 30-second save.
    EXPECT_EQ(writesOf(folder / "usage.json"), 1);

    model->start();
    model->blockPanel().show(noticeAbout(BlockedThing::app("com.example.game", "Game")));
    // Preparing to quit does not stop the model, which is why a second call with `false` can
    // follow. The return time can be compared exactly because the simulated clock stands still
    // between the call and the check.
    model->prepareToQuit(true);
    EXPECT_FALSE(model->blockPanel().notice());
    ASSERT_EQ(enforcer.quits.size(), 1u);
    EXPECT_EQ(enforcer.quits[0], wall().adding(60)) << "an update reopens the app a minute later";
    EXPECT_TRUE(model->isRunning());

    model->prepareToQuit(false);
    ASSERT_EQ(enforcer.quits.size(), 2u);
    EXPECT_EQ(enforcer.quits[1], std::nullopt) << "no block is scheduled";
}

// The step after the notice is shown asks whether its subject is still blocked, an app by its
// identifier and a page by its full address. A free subject closes the screen, except when the
// notice leads to the waiting room.
TEST_F(ModelLifecycle, ABlockScreenClosesOnceItsSubjectIsFreeUnlessItLeadsToTheWaitingRoom) {
    struct Case {
        const char* name;
        BlockedThing thing;
        bool stillBlocked;
        bool waitingRoom;
        bool staysOpen;
    };
    const Case cases[] = {
        {"app still blocked", BlockedThing::app("com.example.game", "Game"), true, false, true},
        {"app free", BlockedThing::app("com.example.game", "Game"), false, false, false},
        {"app free, waiting room", BlockedThing::app("com.example.game", "Game"), false, true, true},
        {"page still blocked", BlockedThing::site("news.example", "https://news.example/a", "org.browser"), true, false,
         true},
        {"page free", BlockedThing::site("news.example", "https://news.example/a", "org.browser"), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        auto model = fresh.runningModel();
        // Both sets are filled whichever kind the case uses; the step needs the one that matches
        // the notice. They are left empty for a free subject.
        if (c.stillBlocked) {
            fresh.enforcer.blockedApps.insert("com.example.game");
            fresh.enforcer.blockedURLs.insert("https://news.example/a");
        }
        BlockNotice notice = noticeAbout(c.thing);
        notice.opensWaitingRoom = c.waitingRoom;
        model->blockPanel().show(notice);
        fresh.world.advance(1);
        EXPECT_EQ(model->blockPanel().notice().has_value(), c.staysOpen);
    }
}

TEST_F(ModelLifecycle, AHeadsUpIsScheduledAtStartAndKeptUpToDateOnceAMinute) {
    world.files.createDirectories(folder);
    Rule rule;
    rule.name = "Soon";
    rule.kind = RuleKind::session;
    rule.difficulty = Difficulty::easy;
    // A window starting in about an hour, whatever the time of day the simulation starts at.
    const Calendar berlin("Europe/Berlin", "en_US");
    const auto startAt = wall().adding(3600);
    const auto parts = berlin.components(startAt);
    ASSERT_TRUE(parts);
    // Only the hour and minute are kept, so the window can begin up to a minute earlier than
    // `startAt`. The remainder by 24 carries the end past midnight: a start at 23:15 ends at 0:15.
    rule.schedule = Schedule{Schedule::everyDay(), TimeOfDay{parts->hour, parts->minute},
                             TimeOfDay{(parts->hour + 1) % 24, parts->minute}};
    store().save(corve::testing::stateWith({rule}));

    auto model = runningModel();
    world.runLoop.runPending();
    ASSERT_EQ(world.notifications.pending().size(), 1u);
    EXPECT_TRUE(world.notifications.pending()[0].identifier.starts_with("headsup."));

    // Disabled from outside the minute's reschedule: gone within a minute.
    auto state = model->state();
    state.rules[0].isEnabled = false;
    model->commit(state);
    // 61 seconds cross a minute boundary from any second of the minute, so the once-a-minute
    // reschedule is sure to have run.
    world.advance(61);
    EXPECT_TRUE(world.notifications.pending().empty());
}
