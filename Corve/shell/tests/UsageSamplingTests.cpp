/*
 * Checks how the model turns passing seconds into a day's usage, and what follows from that:
 * history at midnight, focus per session, kept and broken blocks, limit alerts and the vacation
 * flag. Each test seeds files and system state in a simulated world, then makes the model,
 * advances the clock and reads both the model and what the world recorded, such as file writes and
 * notifications. The seeding has to come first, because the model takes up stored usage when it is
 * made. Tests that run a table of cases build a new world for each row, so no usage or
 * notification carries over.
 */
#include "Corve/shell/MacModel.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "ModelWorld.hpp"
#include "kit/foundation/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace corve;
using corve::testing::ModelWorld;

namespace {

// The app that limits target, that is brought to the front and that stored usage is filed under;
// the three must match for its seconds to count against a limit.
constexpr const char* kVideo = "com.example.video";

class UsageSampling : public ::testing::Test, public ModelWorld {
protected:
    Calendar calendar() const { return Calendar::current(); }
    DayKey today() const { return DayKey(wall(), calendar()); }
    // Goes to the next calendar day instead of adding 24 hours, so it also holds on days when the
    // clocks change.
    Date nextMidnight() const { return today().adding(1, calendar()).date(calendar()); }

    // Call before the model is made, or the stored usage is not picked up at launch.
    void writeUsage(const Usage& usage) {
        world.files.createDirectories(folder);
        world.files.writeAtomically(folder / "usage.json", json::encodeText(usage));
    }
    // Counts writes, not files: saving the same file twice gives 2. Tests compare it before and
    // after a step.
    int writesOf(const std::string& name) const {
        return static_cast<int>(std::count(world.files.writes.begin(), world.files.writes.end(), folder / name));
    }
    // The activation is followed by a run of the pending run loop work, so it has been delivered
    // before the test goes on.
    void frontmost(const std::string& bundleID) {
        world.workspace.userActivates(world.workspace.launch({bundleID, "App"}));
        world.runLoop.runPending();
    }
    // Saves the rules first, so that the model starts with them in place and no commit is needed.
    std::unique_ptr<MacModel> runningWith(std::vector<Rule> rules) {
        world.files.createDirectories(folder);
        store().save(corve::testing::stateWith(std::move(rules)));
        return runningModel();
    }
    // Keeps the user active while time passes.
    void useFor(double seconds) {
        // Input comes before every one-second step, so idle time stays far below the point where
        // it stops counting. A fraction is rounded up: 2.5 would run three steps.
        for (double t = 0; t < seconds; t += 1) {
            world.inputIdle.input(false);
            world.advance(1);
        }
    }
    static Rule timeLimit(std::int64_t minutes) {
        BlockTargets targets;
        targets.apps.push_back(AppRule{kVideo, AppRule::Level::limit});
        // Starts from a session and turns it into a daily limit. The start date passed here does
        // not matter, since both start and end are cleared below.
        Rule rule = corve::testing::easySession(Date{0}, "Video");
        rule.kind = RuleKind::timeLimit;
        rule.endsAt.reset();
        rule.startedAt.reset();
        rule.dailyMinutes = minutes;
        rule.targets = targets;
        return rule.normalized();
    }
};

} // namespace

TEST_F(UsageSampling, AStoredDayThatIsNotTodayGoesIntoTheHistoryAtLaunch) {
    // Yesterday, and a day still ahead, as after a clock that was set back. Any stored day other
    // than today is to be moved into the history, not just a past one.
    for (const int offset : {-1, 3}) {
        SCOPED_TRACE(offset);
        ModelWorld fresh;
        Usage stored(DayKey(fresh.wall(), Calendar::current()).adding(offset, Calendar::current()));
        stored.apps["com.example.editor"] = 600;
        fresh.world.files.createDirectories(fresh.folder);
        fresh.world.files.writeAtomically(fresh.folder / "usage.json", json::encodeText(stored));
        // Taken after the seeded file is written, so that a difference can come from the model
        // alone.
        const auto writesBefore = fresh.world.files.writes.size();
        auto model = fresh.makeModel();
        ASSERT_NE(model->history().day(stored.day), nullptr);
        EXPECT_EQ(*model->history().day(stored.day), stored);
        EXPECT_EQ(model->usage(), Usage(DayKey(fresh.wall(), Calendar::current())));
        EXPECT_EQ(fresh.world.files.writes.size(), writesBefore) << "nothing is written at launch";
    }
}

TEST_F(UsageSampling, AStepAcrossMidnightRecordsTheDayAndSavesInThatStep) {
    // The half second puts midnight inside a step. Three steps leave 0.5 s of the day, and the
    // fourth is split: 0.5 s brings the old day to 3.5 s, and 0.5 s opens the new one.
    world.setWallClock(nextMidnight().adding(-3.5));
    frontmost("com.example.editor");
    auto model = runningModel();
    // Kept now, because `today()` follows the wall clock and gives the next day after the
    // crossing.
    const DayKey first = today();
    useFor(3);
    const int usageWrites = writesOf("usage.json");
    const int historyWrites = writesOf("history.json");
    useFor(1); // crosses midnight
    ASSERT_NE(model->history().day(first), nullptr);
    EXPECT_NEAR(model->history().day(first)->apps.at("com.example.editor"), 3.5, 1e-6);
    EXPECT_EQ(model->usage().day, first.adding(1, calendar()));
    EXPECT_NEAR(model->usage().apps.at("com.example.editor"), 0.5, 1e-6);
    EXPECT_EQ(writesOf("usage.json"), usageWrites + 1);
    EXPECT_EQ(writesOf("history.json"), historyWrites + 1);
}

TEST_F(UsageSampling, IdleTimeCountsOnlyWhileWatchingAndNothingCountsWhileLocked) {
    struct Case {
        const char* name;
        double idle;
        std::optional<bool> assertion; // none: the query fails
        bool locked;
        bool counts;
        // Power queries expected in the one measured second. The query is made when input has been
        // idle for long, even with the screen locked, and not while the user is active.
        int queries;
    };
    const Case cases[] = {
        {"active", 10, false, false, true, 0},
        {"idle, no assertion", 130, false, false, false, 1},
        {"idle, keeps the display awake", 130, true, false, true, 1},
        {"idle, query fails", 130, std::nullopt, false, false, 1},
        {"locked while active", 10, true, true, false, 0},
        {"locked and watching", 130, true, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        const auto pid = fresh.world.workspace.launch({std::string("com.example.player"), "Player"});
        fresh.world.workspace.userActivates(pid);
        fresh.world.runLoop.runPending();
        // No value means the query itself fails, which must count as not watching, the same as an
        // answer of false.
        if (c.assertion)
            fresh.world.power.keepsDisplayAwake[pid] = *c.assertion;
        else
            fresh.world.power.available = false;
        fresh.enforcer.screenLocked = c.locked;
        auto model = fresh.runningModel();
        // No input is sent, so idle time grows with the clock. The measured second is the one that
        // ends at `c.idle`, and the query counter is reset just before it.
        fresh.world.advance(c.idle - 1);
        const double before = model->usage().total();
        fresh.world.power.queries = 0;
        fresh.world.advance(1);
        EXPECT_NEAR(model->usage().total() - before, c.counts ? 1.0 : 0.0, 1e-9);
        EXPECT_EQ(fresh.world.power.queries, c.queries);
    }
}

TEST_F(UsageSampling, RunningSessionsShareTheStepsFocus) {
    const Rule a = corve::testing::easySession(wall(), "A");
    const Rule b = corve::testing::easySession(wall(), "B");
    auto model = runningWith({a, b});
    world.advance(4);
    // The day gets each second once, however many sessions run. Each step is halved between the
    // two, so four steps give 4 s for the day and 2 s per session.
    EXPECT_NEAR(model->usage().focus, 4, 1e-9);
    EXPECT_NEAR(model->sessionFocus().at(a.id), 2, 1e-9);
    EXPECT_NEAR(model->sessionFocus().at(b.id), 2, 1e-9);
}

TEST_F(UsageSampling, AnEarlyEndedSessionIsBrokenAndItsFocusTakenBackNotBelowZero) {
    world.setWallClock(nextMidnight().adding(-6.5));
    const Rule session = corve::testing::easySession(wall());
    auto model = runningWith({session});
    // The session's focus spans midnight while the day's starts anew: about 8 s against 1.5 s.
    // Taking back 8 from 1.5 would give -6.5, so the result has to stop at zero.
    world.advance(8); // 6 s before midnight, 2 s after: today's focus is about 1.5 s
    // Without this the test would not reach the lower bound at all.
    ASSERT_GT(model->sessionFocus().at(session.id), model->usage().focus);
    // The stop is made on a copy of the state; the model learns of it through the commit.
    AppState stopped = model->state();
    model->engine().stop(session.id, stopped, model->now());
    model->commit(stopped);
    const auto notices = world.notifications.delivered.size();
    world.advance(1);
    EXPECT_EQ(model->usage().blocksBroken, 1);
    EXPECT_EQ(model->usage().blocksKept, 0);
    EXPECT_EQ(model->usage().focus, 0);
    // The session's entry is removed, not set to zero, and an early end brings neither a
    // notification nor a completion.
    EXPECT_EQ(model->sessionFocus().count(session.id), 0u);
    EXPECT_EQ(world.notifications.delivered.size(), notices);
    EXPECT_FALSE(model->completed());
}

TEST_F(UsageSampling, SessionEndsGiveCompletionOnlyRightAtTheirEnd) {
    struct Case {
        const char* name;
        double endsAfter;   // seconds after the start
        double extraTickAt; // a manual step at this offset past the whole seconds; 0: none
        double sleep;       // the machine sleeps through the end
        bool pauseEarly;
        // Minutes shown on completion, rounded to the nearest: 89.9 s is 1.498 minutes and gives
        // 1, while 90 s is 1.5 and gives 2. None means that no completion is expected.
        std::optional<std::int64_t> minutes;
    };
    const Case cases[] = {
        {"89.9 s of focus", 89.95, 0.9, 0, false, 1},
        {"90 s of focus", 90.05, 0, 0, false, 2},
        {"noticed 60 s late", 10.5, 0, 120, false, std::nullopt},
        {"paused before its end", 60, 0, 0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWorld fresh;
        auto backend = std::make_unique<FakeAudioBackend>();
        // Declared before the model, which gets a plain pointer to it, so the player outlives the
        // model.
        SoundscapePlayer player({fresh.world.runLoop, fresh.world.clocks, fresh.world.defaults, fresh.world.logger},
                                std::move(backend), 1);
        Rule session = corve::testing::easySession(fresh.wall());
        session.endsAt = fresh.wall().adding(c.endsAfter);
        fresh.world.files.createDirectories(fresh.folder);
        fresh.store().save(corve::testing::stateWith({session}));
        fresh.world.defaults.setBool(MacModel::kOnboardedKey, true);
        auto services = fresh.services();
        services.player = &player;
        MacModel model(fresh.world.platform(), services);
        model.markStarted();
        model.evaluate();
        const auto chimes = player.renderer().controls().chimeWord.load();
        if (c.pauseEarly) {
            fresh.world.advance(10);
            Rule paused = session;
            // The pause reaches past the session's end at 60 s. The block still counts as kept,
            // unlike a stopped one, but nothing is celebrated.
            paused.pausedUntil = fresh.wall().adding(3600);
            AppState state = model.state();
            state.upsert(paused);
            model.commit(state);
            fresh.world.advance(1);
        } else if (c.sleep > 0) {
            fresh.world.advance(5);
            // The end at 10.5 s falls within the sleep that begins at 5 s, so it is noticed in the
            // first step after waking.
            fresh.world.sleep(c.sleep);
            fresh.world.advance(1);
        } else {
            fresh.world.advance(std::floor(c.endsAfter));
            if (c.extraTickAt > 0) {
                // The extra step at 89.9 s records focus up to just before the end at 89.95 s. The
                // rest of the second then returns the clock to whole seconds.
                fresh.world.advance(c.extraTickAt);
                model.tick();
                fresh.world.advance(1 - c.extraTickAt);
            }
            fresh.world.advance(1);
        }
        // Holds for every row: how late the end is noticed decides about the completion, the
        // notification and the chime, not about the kept block.
        EXPECT_EQ(model.usage().blocksKept, 1);
        EXPECT_EQ(model.usage().blocksBroken, 0);
        const auto completes = std::count_if(
            fresh.world.notifications.delivered.begin(), fresh.world.notifications.delivered.end(),
            [&](const auto& request) { return request.identifier == "complete." + session.id.uuidString(); });
        if (c.minutes) {
            ASSERT_TRUE(model.completed());
            EXPECT_EQ(model.completed()->minutes, *c.minutes);
            EXPECT_EQ(completes, 1);
            EXPECT_EQ(player.renderer().controls().chimeWord.load(), chimes + 1);
        } else {
            EXPECT_FALSE(model.completed());
            EXPECT_EQ(completes, 0);
            EXPECT_EQ(player.renderer().controls().chimeWord.load(), chimes);
        }
    }
}

TEST_F(UsageSampling, ATimeLimitIsMarkedReachedInTheStepItsMinutesAreUsed) {
    frontmost(kVideo);
    const Rule limit = timeLimit(1);
    auto model = runningWith({limit});
    useFor(59);
    EXPECT_EQ(model->status(limit).kind, RuleStatus::Kind::watching);
    // The sixtieth second uses up the one minute, and the status must change in that same step,
    // not in the one after.
    useFor(1);
    EXPECT_NEAR(model->usage().used(limit), 60, 1e-9);
    EXPECT_EQ(model->status(limit).kind, RuleStatus::Kind::blocking);
}

TEST_F(UsageSampling, LimitAlertsAt80And100PercentOnceEachWithOneFileWrite) {
    frontmost(kVideo);
    const Rule limit = timeLimit(30);
    // A limit of no minutes has no percentage to reach. It must post nothing, which the exact
    // lists of identifiers below confirm.
    Rule zero = timeLimit(0);
    zero.id = UUID::random();
    Usage stored(today());
    // 80% of 30 minutes is 1440 s, and this is 1438.5 s. One step gives 1439.5, still below; the
    // second gives 1440.5 and sets off the alert.
    stored.apps[kVideo] = 24 * 60 - 1.5;
    writeUsage(stored);
    auto model = runningWith({limit, zero});
    // The identifier joins rule, day and percentage, so each alert is distinct per rule and day.
    // Month and day are not padded: March is 3, not 03.
    const std::string prefix = "limit." + limit.id.uuidString() + "." + std::to_string(today().year) + "-" +
                               std::to_string(today().month) + "-" + std::to_string(today().day) + ".";
    auto posted = [&] {
        std::vector<std::string> ids;
        for (const auto& request : world.notifications.delivered) ids.push_back(request.identifier);
        return ids;
    };
    EXPECT_EQ(writesOf("limit-alerts.json"), 0);
    useFor(2);
    ASSERT_EQ(posted(), std::vector<std::string>{prefix + "80"});
    EXPECT_EQ(world.notifications.delivered.back().title, "Video: 80% used");
    EXPECT_EQ(world.notifications.delivered.back().body, "You've used most of today's 30\u00A0minutes.");
    EXPECT_EQ(writesOf("limit-alerts.json"), 1);
    useFor(10);
    EXPECT_EQ(writesOf("limit-alerts.json"), 1) << "nothing new to send, nothing written";
    // Brings the total to 1810.5 s, past the full 1800, so the second alert follows and the file
    // is written once more.
    useFor(6 * 60);
    ASSERT_EQ(posted(), (std::vector<std::string>{prefix + "80", prefix + "100"}));
    EXPECT_EQ(world.notifications.delivered.back().title, "Video: limit reached");
    EXPECT_EQ(world.notifications.delivered.back().body, "That's today's 30\u00A0minutes. It opens again tomorrow.");
    EXPECT_EQ(writesOf("limit-alerts.json"), 2);
}

TEST_F(UsageSampling, VacationWhenEveryEnabledRuleIsPausedIntoTheFuture) {
    auto model = runningWith({});
    // Having no rules at all does not count as a vacation.
    EXPECT_FALSE(model->usage().onVacation);
    Rule paused = corve::testing::easySession(wall());
    paused.pausedUntil = wall().adding(3600);
    // This rule is not paused, so it would rule out a vacation if disabled rules were looked at.
    Rule disabled = corve::testing::easySession(wall(), "Off");
    disabled.isEnabled = false;
    model->commit(corve::testing::stateWith({paused, disabled}));
    world.advance(1);
    EXPECT_TRUE(model->usage().onVacation);
}
