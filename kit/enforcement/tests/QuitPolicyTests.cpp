/*
 * Checks what happens when the user asks to quit while blocks may be holding, and when an update
 * may quit the app regardless. Compact sketches are turned into a full app state, which the policy
 * judges at a fixed moment, giving one of four outcomes: quit, confirm, wait or refuse. The gate
 * is tested apart from the policy, as it holds only the time of an announced update and decides
 * from that and two flags.
 */
#include "kit/enforcement/QuitPolicy.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corve;
using namespace corve::kittest;

namespace {

// Wednesday 9 December 2026, 12:00 in Berlin.
const Date kNow = berlin().settingTime(12, 0, 0, berlin().date(2026, 12, 9).value()).value();
// Must name the Berlin day of kNow, because stateOf dates the breaks of every rule with it.
const DayKey kToday{2026, 12, 9};

// Only the two holding situations weigh on a quit, and a running break doesn't lift the hold. The
// other four leave the app free to quit, whatever the difficulty.
enum class Situation { holding, holdingOnBreak, off, paused, suspended, limitBlocking };

// A rule numbered n of the difficulty, in the situation, with `breaks` breaks taken today.
struct RuleSketch {
    int n;
    Difficulty difficulty;
    Situation situation = Situation::holding;
    std::int64_t breaks = 0;
};

// Rules keep the order of the sketches, which the expected id lists rely on. Each n must be used
// once per list, since a second rule with the same id would overwrite the first one's state.
AppState stateOf(const std::vector<RuleSketch>& sketches) {
    AppState state;
    for (const RuleSketch& s : sketches) {
        Rule r;
        r.id = ruleId(s.n);
        r.difficulty = s.difficulty;
        // The end lies an hour ahead and the breaks, pauses and suspensions below a minute ahead,
        // so all of them are still running at kNow.
        r.endsAt = kNow.adding(3600);
        RuleState rs;
        rs.breaksDay = kToday;
        rs.breaksTaken = s.breaks;
        switch (s.situation) {
        case Situation::holding: break;
        case Situation::holdingOnBreak: rs.breakUntil = kNow.adding(60); break;
        case Situation::off: r.isEnabled = false; break;
        case Situation::paused: r.pausedUntil = kNow.adding(60); break;
        case Situation::suspended: rs.suspendedUntil = kNow.adding(60); break;
        case Situation::limitBlocking:
            r.kind = RuleKind::openLimit;
            r.endsAt.reset();
            break;
        }
        state.rules.push_back(r);
        state.states[r.id] = rs;
    }
    return state;
}

std::string describe(const QuitDecision& d) {
    // Indexed by the numeric value of the kind, so the names must stay in the order in which
    // QuitDecision::Kind declares its values.
    static const char* names[] = {"confirm", "waitingRoom", "quit", "refuse"};
    std::string out = names[static_cast<int>(d.kind)];
    for (const UUID& id : d.ruleIds) {
        out += ' ';
        // The last byte is enough to tell the ids apart in a failure message.
        out += std::to_string(id.bytes[15]);
    }
    if (d.kind == QuitDecision::Kind::waitingRoom) {
        out += ' ';
        out += std::to_string(d.seconds);
        out += 's';
    }
    return out;
}

} // namespace

TEST(QuitPolicy, DecisionByTheHoldingBlocks) {
    using D = Difficulty;
    using S = Situation;
    struct Case {
        const char* name;
        std::vector<RuleSketch> rules;
        bool systemQuit;
        QuitDecision expected;
    };
    // The strictest holding rule decides: hardcore refuses, harder asks for a wait, and easy alone
    // asks for confirmation. A system quit passes before any of this. The ids list every holding
    // rule in rule order, easy ones included, and leave out those that are off. The wait grows
    // with the breaks taken today, from 15 seconds at none to a ceiling of 300, and with several
    // harder rules the longest one applies.
    const Case cases[] = {
        {"nothing", {}, false, QuitDecision::quit()},
        {"system quit during hardcore", {{1, D::hardcore}}, true, QuitDecision::quit()},
        {"nothing holds",
         {{1, D::hardcore, S::off},
          {2, D::hardcore, S::paused},
          {3, D::harder, S::suspended},
          {4, D::harder, S::limitBlocking}},
         false,
         QuitDecision::quit()},
        {"easy and hardcore", {{1, D::easy}, {2, D::hardcore, S::holdingOnBreak}}, false, QuitDecision::refuse()},
        {"easy and harder",
         {{1, D::easy}, {2, D::harder}},
         false,
         QuitDecision::waitingRoom({ruleId(1), ruleId(2)}, 15)},
        {"two harder, longest wait",
         {{1, D::harder, S::holding, 1}, {2, D::easy, S::off}, {3, D::harder, S::holdingOnBreak, 3}},
         false,
         QuitDecision::waitingRoom({ruleId(1), ruleId(3)}, 120)},
        {"harder past its last wait",
         {{1, D::harder, S::holding, 40}},
         false,
         QuitDecision::waitingRoom({ruleId(1)}, 300)},
        {"only easy",
         {{2, D::easy}, {1, D::easy, S::holdingOnBreak}, {3, D::harder, S::off}},
         false,
         QuitDecision::confirm({ruleId(2), ruleId(1)})},
    };
    for (const Case& c : cases) {
        const QuitDecision got = QuitPolicy::decide(stateOf(c.rules), engine(), kNow, c.systemQuit);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got);
    }
}

TEST(QuitPolicy, DecisionEquality) {
    EXPECT_EQ(QuitDecision::quit(), QuitDecision::quit());
    EXPECT_FALSE(QuitDecision::quit() == QuitDecision::refuse());
    // The order of the ids is part of a decision, so the cases above also check the order in which
    // rules are listed.
    EXPECT_FALSE(QuitDecision::confirm({ruleId(1), ruleId(2)}) == QuitDecision::confirm({ruleId(2), ruleId(1)}));
    EXPECT_FALSE(QuitDecision::waitingRoom({ruleId(1)}, 15) == QuitDecision::waitingRoom({ruleId(1)}, 30));
    // A wait of zero seconds is still a different kind from a confirmation with the same ids.
    EXPECT_FALSE(QuitDecision::waitingRoom({ruleId(1)}, 0) == QuitDecision::confirm({ruleId(1)}));
}

TEST(QuitGate, InstallWindowIncludesBothEnds) {
    const Date t = kNow;
    QuitGate gate;
    EXPECT_EQ(gate, QuitGate{});
    EXPECT_FALSE(gate.isInstallingUpdate(t));
    gate.updateWillInstall(t);
    struct Case {
        double offset;
        bool installing;
    };
    // The window is 60 seconds long and closed at both ends. A time before the announcement is
    // outside it, so a clock set back doesn't count as installing.
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{30, true}, Case{60, true}, Case{60.001, false}})
        EXPECT_EQ(gate.isInstallingUpdate(t.adding(c.offset)), c.installing) << c.offset;

    // A later announcement replaces the earlier one.
    gate.updateWillInstall(t.adding(100));
    // This is 150 seconds after the first announcement but only 50 after the second, so it holds
    // only if the second replaced the first.
    EXPECT_TRUE(gate.isInstallingUpdate(t.adding(150)));
    gate.updateAborted();
    EXPECT_FALSE(gate.isInstallingUpdate(t.adding(150)));
    EXPECT_EQ(gate, QuitGate{});
}

TEST(QuitGate, AllowsQuit) {
    const Date t = kNow;
    QuitGate installing;
    installing.updateWillInstall(t);
    // With the first flag false, or with both flags true, the answer is yes for either gate,
    // inside the window and after it.
    for (const QuitGate& gate : {QuitGate{}, installing}) {
        for (const Date now : {t, t.adding(61)}) {
            EXPECT_TRUE(gate.allowsQuit(false, false, now));
            EXPECT_TRUE(gate.allowsQuit(true, true, now));
        }
    }
    // With only the first flag set, the install window alone decides: still open at 60 seconds,
    // closed at 61, and never open on a gate without an announcement.
    EXPECT_TRUE(installing.allowsQuit(true, false, t.adding(60)));
    EXPECT_FALSE(installing.allowsQuit(true, false, t.adding(61)));
    EXPECT_FALSE(QuitGate{}.allowsQuit(true, false, t));
}
