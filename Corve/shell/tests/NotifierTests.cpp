/*
 * Checks how notifications are posted, remembered and scheduled, using a simulated notification
 * service and defaults store. One half covers immediate posts, where a ledger of identifiers in
 * the defaults keeps an identifier from being posted twice, even by a new notifier. The other half
 * covers heads-ups for coming sessions: a static function derives the request from rule, engine
 * and time, and rescheduling reconciles the pending requests with the wanted ones. That
 * reconciliation waits for the service, so tests run the simulated run loop before they look at
 * the result.
 */
#include "Corve/shell/Notifier.hpp"

#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corve::AppState;
using corve::Calendar;
using corve::Date;
using corve::Difficulty;
using corve::Engine;
using corve::Rule;
using corve::RuleKind;
using corve::Schedule;
using corve::TimeOfDay;

namespace {

class Notifier : public ::testing::Test {
protected:
    // Pins time zone and locale so that expected texts such as 09:00 do not depend on the machine
    // running the tests; TearDown undoes it for the tests that follow.
    void SetUp() override { Calendar::pinCurrent("Europe/Berlin", "en_US"); }
    void TearDown() override { Calendar::unpinCurrent(); }

    platform::sim::SimWorld world;
    // Built from the world's notifications and defaults, so it has to stay declared after the
    // world.
    corve::Notifier notifier{world.notifications, world.defaults};
    Engine engine{Calendar("Europe/Berlin", "en_US")};

    std::vector<std::string> deliveredIds() const {
        std::vector<std::string> ids;
        for (const auto& request : world.notifications.delivered) ids.push_back(request.identifier);
        return ids;
    }
    std::vector<std::string> pendingIds() const {
        std::vector<std::string> ids;
        for (const auto& request : world.notifications.pending()) ids.push_back(request.identifier);
        return ids;
    }

    // An enabled daily session from 09:00 to 10:30 Berlin time.
    Rule scheduled(int n = 1) const {
        Rule rule;
        // The number goes into the last byte of the id, so calls with the same number describe the
        // same rule and different numbers give different rules.
        rule.id.bytes[15] = static_cast<std::uint8_t>(n);
        rule.name = "Mornings";
        rule.kind = RuleKind::session;
        rule.difficulty = Difficulty::harder;
        rule.schedule = Schedule{Schedule::everyDay(), TimeOfDay{9, 0}, TimeOfDay{10, 30}};
        return rule;
    }
    // The start of that rule's next window after the simulated wall time.
    Date nextNine() const { return engine.nextStart(scheduled(), world.clocks.now(), 2 * 86400).value().start; }
};

} // namespace

TEST_F(Notifier, EachIdentifierIsPostedOnceAlsoAfterARelaunch) {
    notifier.post("store.restored.1", "Title", "Body");
    notifier.post("store.restored.1", "Title again", "Body again");
    // A second notifier over the same defaults stands for a relaunch: the ledger has to come from
    // storage, not from memory.
    corve::Notifier relaunched(world.notifications, world.defaults);
    relaunched.post("store.restored.1", "Title", "Body");

    ASSERT_EQ(world.notifications.delivered.size(), 1u);
    EXPECT_EQ(world.notifications.delivered[0],
              (platform::NotificationRequest{"store.restored.1", "Title", "Body", std::nullopt}));
    EXPECT_EQ(world.defaults.stringArrayValue("corve.notifications.delivered"),
              std::vector<std::string>{"store.restored.1"});
}

TEST_F(Notifier, TheLedgerKeepsTheNewest500) {
    for (int i = 0; i < 500; ++i) notifier.post("limit." + std::to_string(i), "t", "b");
    EXPECT_EQ(notifier.delivered().size(), 500u);
    // The ledger is full but still holds limit.0, so this repeat is refused and the delivered
    // count stays at 500.
    notifier.post("limit.0", "t", "b");
    EXPECT_EQ(world.notifications.delivered.size(), 500u) << "500 entries are allowed";

    notifier.post("limit.500", "t", "b"); // the 501st drops the oldest
    const auto ledger = notifier.delivered();
    ASSERT_EQ(ledger.size(), 500u);
    EXPECT_EQ(ledger.front(), "limit.1");
    EXPECT_EQ(ledger.back(), "limit.500");
    // limit.0 was dropped from the ledger above, so it can be posted again: 500 first posts,
    // limit.500 and this one make 502.
    notifier.post("limit.0", "t", "b");
    EXPECT_EQ(world.notifications.delivered.size(), 502u);
}

TEST_F(Notifier, ALedgerOfTheWrongTypeReadsAsEmptyAndARefusedPostStillCounts) {
    world.defaults.setString("corve.notifications.delivered", "not a list");
    // With adds failing, the post below reaches nobody, yet its identifier still enters the
    // ledger.
    world.notifications.failAdds = true;
    notifier.post("quiet.1", "t", "b");
    EXPECT_EQ(notifier.delivered(), std::vector<std::string>{"quiet.1"});
    world.notifications.failAdds = false;
    // The service works again, but quiet.1 is already in the ledger, so nothing is sent: a post is
    // tried once, whatever became of it.
    notifier.post("quiet.1", "t", "b");
    EXPECT_TRUE(world.notifications.delivered.empty());
}

TEST_F(Notifier, SessionCompleteTextsAndOncePerRule) {
    Rule rule = scheduled(7);
    notifier.sessionComplete(rule, 25, std::nullopt);
    // Same rule as the line above with other minutes and a purpose: the identifier is built from
    // the rule's id alone, so this one is dropped.
    notifier.sessionComplete(rule, 40, std::string("finish the draft"));
    Rule other = scheduled(8);
    notifier.sessionComplete(other, 40, std::string("finish the draft"));

    ASSERT_EQ(world.notifications.delivered.size(), 2u);
    EXPECT_EQ(world.notifications.delivered[0].identifier, "complete." + rule.id.uuidString());
    EXPECT_EQ(world.notifications.delivered[0].title, "Session complete");
    EXPECT_EQ(world.notifications.delivered[0].body, "You kept 25\u00A0min. Nothing got through.");
    EXPECT_EQ(world.notifications.delivered[1].body, "You kept 40\u00A0min for finish the draft. Nothing got through.");
}

// The heads-up fires 300 seconds before the start, so its delay is the time left minus 300. A
// start 301 s away gives 1 s, and one 86400 s away gives 86100 s. At 300 s or less nothing would
// be left to wait for, and past 86400 s the start lies beyond the horizon.
TEST_F(Notifier, HeadsUpOnlyMoreThanFiveMinutesAheadAndWithinADay) {
    const Date start = nextNine();
    struct Case {
        const char* name;
        double secondsBefore;
        std::optional<double> delay;
    };
    const Case cases[] = {
        {"starts in 301 s: fires in 1 s", 301, 1.0},
        {"starts in exactly 300 s: none", 300, std::nullopt},
        {"starts in 120 s: none", 120, std::nullopt},
        {"starts in exactly a day", 86400, 86100.0},
        {"starts beyond the horizon: none", 86401, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = corve::Notifier::headsUp(scheduled(), engine, start.adding(-c.secondsBefore));
        ASSERT_EQ(request.has_value(), c.delay.has_value());
        if (!request) continue;
        EXPECT_DOUBLE_EQ(*request->delay, *c.delay);
        // The start time is part of the identifier, so a rule moved to another time wants a
        // different request and the old one becomes stale.
        EXPECT_EQ(request->identifier, "headsup." + scheduled().id.uuidString() + "." +
                                           std::to_string(static_cast<std::int64_t>(start.unixTime())));
        EXPECT_EQ(request->title, "Mornings starts in 5 minutes");
        EXPECT_EQ(request->body, "Stillwend from 09:00 until 10:30. Wrap up what you're doing.");
    }
    Rule disabled = scheduled();
    disabled.isEnabled = false;
    // An hour ahead is well inside the allowed range, so only the disabled flag can be the reason
    // for getting no request.
    EXPECT_FALSE(corve::Notifier::headsUp(disabled, engine, start.adding(-3600)));
}

TEST_F(Notifier, RescheduleRemovesStaleHeadsUpsAddsMissingOnesAndLeavesOtherKinds) {
    const Date now = nextNine().adding(-3600);
    const auto wanted = corve::Notifier::headsUp(scheduled(), engine, now).value();
    // Three requests are already waiting: a heads-up that no rule wants, a request of another
    // kind, and one that carries the wanted identifier but different text and delay.
    world.notifications.add({"headsup.OLD.1", "old", "old", 500.0});
    world.notifications.add({"limit.keep.1", "limit", "limit", 500.0});
    world.notifications.add({wanted.identifier, "renamed earlier", "kept as it was", 900.0});
    world.runLoop.runPending();

    AppState state;
    state.rules = {scheduled(), scheduled(2)};
    state.rules[1].schedule = Schedule{Schedule::everyDay(), TimeOfDay{9, 0}, TimeOfDay{10, 0}};
    state.rules[1].name = "Second";
    notifier.reschedule(state, engine, now);
    EXPECT_EQ(world.notifications.pending().size(), 3u) << "reconciliation waits for the service";
    world.runLoop.runPending();

    const auto second = corve::Notifier::headsUp(state.rules[1], engine, now).value();
    // The two survivors keep their places and the missing heads-up is added after them;
    // headsup.OLD.1 is gone.
    EXPECT_EQ(pendingIds(), (std::vector<std::string>{"limit.keep.1", wanted.identifier, second.identifier}));
    EXPECT_EQ(world.notifications.pending()[1].title, "renamed earlier") << "a pending request is not refreshed";

    // No rules: every heads-up goes, other kinds stay.
    notifier.reschedule(AppState{}, engine, now);
    world.runLoop.runPending();
    EXPECT_EQ(pendingIds(), std::vector<std::string>{"limit.keep.1"});
}

TEST_F(Notifier, AFailedAddIsTriedAgainByTheNextReschedule) {
    const Date now = nextNine().adding(-3600);
    AppState state;
    state.rules = {scheduled()};
    // The add fails inside the reconciliation and leaves nothing pending. Unlike a post, a
    // heads-up is not marked as done by a failed attempt, so the next reschedule finds it missing
    // and adds it.
    world.notifications.failAdds = true;
    notifier.reschedule(state, engine, now);
    world.runLoop.runPending();
    EXPECT_TRUE(world.notifications.pending().empty());

    world.notifications.failAdds = false;
    notifier.reschedule(state, engine, now);
    world.runLoop.runPending();
    EXPECT_EQ(world.notifications.pending().size(), 1u);
}
