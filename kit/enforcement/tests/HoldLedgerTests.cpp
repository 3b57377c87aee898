/*
 * Tests the ledger that remembers running hardcore blocks and puts them back after the app's state
 * was changed. HoldLedger::capture copies the rules, their states, the pass and the always-allowed
 * list at one clock reading; restore compares a later AppState with that copy and returns a
 * repaired one. merged joins several copies of the ledger, and holdsKey tells whether two differ
 * in what has to be saved. Within the capturing boot a hold ends by uptime, after a reboot by
 * date, so the cases often let the two clocks disagree.
 */
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::kittest;

namespace {

// Berlin, Monday 4 May 2026. A reading's uptime is 5000 s at 11:00 trusted time; its wall clock
// is set an hour ahead, so anything that takes the wall instead of trusted time shows.
Date at(int hour, int minute = 0, int day = 4) { return local(berlin(), 2026, 5, day, hour, minute); }
const Date eleven = at(11);
const ClockReading reading(eleven.adding(3600), 5000, "boot-A");

// A daily session from 09:00 to 12:00.
Rule session(int n, Difficulty difficulty) {
    Rule r;
    r.id = ruleId(n);
    r.name = "Focus " + std::to_string(n);
    r.kind = RuleKind::session;
    r.difficulty = difficulty;
    r.schedule = Schedule{Schedule::everyDay(), TimeOfDay{9, 0}, TimeOfDay{12, 0}};
    r.targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::block});
    r.soundscape = "rain";
    return r;
}

AppState hardcoreState() {
    AppState s;
    // Both sessions run at eleven, but only the second is hardcore; the tests below reach it as
    // rules[1] and ruleId(2), so its place matters.
    s.rules = {session(1, Difficulty::easy), session(2, Difficulty::hardcore)};
    s.states[ruleId(2)].breaksTaken = 2; // carried along as captured
    s.settings.alwaysAllowed = std::vector<std::string>{"com.example.notes", "com.example.mail"};
    return s;
}

HoldLedger::Hold hold(int n, Date until, std::string boot = "boot-A", double untilUptime = 0) {
    // The uptime end defaults to 0, which in the same boot means already over; cases that need a
    // running hold there pass their own value.
    return HoldLedger::Hold{session(n, Difficulty::hardcore), RuleState{}, until, untilUptime, std::move(boot)};
}

HoldLedger ledgerWith(std::vector<HoldLedger::Hold> holds, std::optional<Date> pass = std::nullopt,
                      std::optional<Date> anchorWall = std::nullopt,
                      std::optional<std::vector<std::string>> allowed = std::nullopt) {
    HoldLedger l;
    l.holds = std::move(holds);
    l.emergencyPassUsedAt = pass;
    // The anchor's uptime and boot are fixed, so ledgers built here differ in anchor age by the
    // wall date alone.
    if (anchorWall) l.anchor = ClockAnchor("boot-A", 100, *anchorWall);
    l.alwaysAllowed = std::move(allowed);
    return l;
}

} // namespace

TEST(HoldLedger, CaptureTakesRunningHardcoreSessionsUntilTheirWindowEnds) {
    AppState s = hardcoreState();
    s.rules.push_back(session(3, Difficulty::harder));
    Rule later = session(4, Difficulty::hardcore);
    later.schedule = Schedule{Schedule::everyDay(), TimeOfDay{14, 0}, TimeOfDay{15, 0}}; // not running yet
    s.rules.push_back(later);
    Rule oneOff = session(5, Difficulty::hardcore);
    // Without a schedule the block's end comes from endsAt, here 13:30 instead of the daily 12:00.
    oneOff.schedule.reset();
    oneOff.endsAt = at(13, 30);
    s.rules.push_back(oneOff);
    s.emergencyPassUsedAt = at(9, 0, 1);

    const HoldLedger ledger = HoldLedger::capture(s, engine(), eleven, reading);
    // The easy and harder sessions and the one starting at 14:00 are left out; the two holds keep
    // the order of the rules.
    ASSERT_EQ(ledger.holds.size(), 2u);
    // Noon is 3600 s after the trusted eleven o'clock, so the uptime end is 5000 + 3600 = 8600.
    // Counted from the reading's wall clock, which already shows 12:00, no time would be left.
    EXPECT_EQ(ledger.holds[0], (HoldLedger::Hold{s.rules[1], s.state(ruleId(2)), at(12), 8600, "boot-A"}));
    EXPECT_EQ(ledger.holds[1], (HoldLedger::Hold{oneOff, RuleState{}, at(13, 30), 5000 + 9000, "boot-A"}));
    EXPECT_EQ(ledger.emergencyPassUsedAt, s.emergencyPassUsedAt);
    EXPECT_EQ(ledger.alwaysAllowed, s.settings.alwaysAllowed);
    EXPECT_EQ(ledger.anchor, ClockAnchor("boot-A", 5000, eleven)); // trusted time, not the wall
}

TEST(HoldLedger, CaptureWithoutHardcoreKeepsOnlyThePass) {
    AppState s = hardcoreState();
    s.rules[1].difficulty = Difficulty::harder;
    HoldLedger ledger = HoldLedger::capture(s, engine(), eleven, reading);
    // With no hold to protect, the anchor and the always-allowed list are left out too, so the
    // ledger equals a default one. A used pass alone is enough to make it non-empty.
    EXPECT_EQ(ledger, HoldLedger());
    EXPECT_TRUE(ledger.isEmpty());

    s.emergencyPassUsedAt = at(8);
    ledger = HoldLedger::capture(s, engine(), eleven, reading);
    EXPECT_EQ(ledger, ledgerWith({}, at(8)));
    EXPECT_FALSE(ledger.isEmpty());
}

TEST(HoldLedger, RestorePutsARunningHardcoreBlockBack) {
    const AppState original = hardcoreState();
    const HoldLedger ledger = HoldLedger::capture(original, engine(), eleven, reading);
    const Date later = eleven.adding(600);
    // Ten minutes on, both clocks agree and uptime 5600 is below 8600, so the captured hold still
    // runs in every case.
    const ClockReading now(later, 5600, "boot-A");
    const Rule held = original.rules[1];
    const UUID id = held.id;

    struct Case {
        const char* name;
        std::function<void(AppState&)> edit;
        std::function<void(AppState&)> expect; // applied to the edited state to give the result
        bool repaired;
    };
    // Gives the expected result for an edited rule: everything comes from the captured rule except
    // name and sound, which may be changed during a hold.
    auto heldUnder = [&](std::string name, std::optional<std::string> sound) {
        // Copies its captures, since name and sound are parameters that end with the call while
        // the returned function is kept in the table.
        return [=](AppState& s) {
            Rule r = held;
            r.name = name;
            r.soundscape = sound;
            *std::find_if(s.rules.begin(), s.rules.end(), [&](const Rule& x) { return x.id == id; }) = r;
        };
    };
    auto heldState = [&](AppState& s) { s.states[id] = original.state(id); };
    // No repair is expected for a new name or sound, for a shorter or absent always-allowed list,
    // or for a break or suspension that is over, even one ending exactly now. A deleted rule comes
    // back at the end of the list. One entry that the captured list lacks is enough to bring that
    // whole list back.
    const Case cases[] = {
        {"untouched", [](AppState&) {}, [](AppState&) {}, false},
        {"renamed, other sound",
         [&](AppState& s) {
             s.rules[1].name = "Mine";
             s.rules[1].soundscape.reset();
         },
         [](AppState&) {}, false},
        {"deleted", [&](AppState& s) { s.remove(id); }, [&](AppState& s) { s.rules.push_back(held); }, true},
        {"deleted with the whole file", [&](AppState& s) { s = AppState(); },
         [&](AppState& s) { s.rules.push_back(held); }, true},
        {"edited to easy and renamed",
         [&](AppState& s) {
             s.rules[1].difficulty = Difficulty::easy;
             s.rules[1].name = "Soft";
         },
         heldUnder("Soft", "rain"), true},
        {"disabled", [&](AppState& s) { s.rules[1].isEnabled = false; }, heldUnder(held.name, "rain"), true},
        {"paused", [&](AppState& s) { s.rules[1].pausedUntil = at(23); }, heldUnder(held.name, "rain"), true},
        {"targets emptied", [&](AppState& s) { s.rules[1].targets = {}; }, heldUnder(held.name, "rain"), true},
        {"window shortened",
         [&](AppState& s) {
             // The new end, 11:05, has passed by the check at 11:10, so the edited window alone
             // would say the block is over; the captured end of 12:00 counts.
             s.rules[1].schedule->end = TimeOfDay{11, 5};
         },
         heldUnder(held.name, "rain"), true},
        {"given a break",
         [&](AppState& s) {
             // A break that still lies ahead triggers the repair, and then the captured state
             // returns as a whole, so breaksTaken goes from 9 back to 2.
             s.states[id].breakUntil = later.adding(300);
             s.states[id].breaksTaken = 9;
         },
         heldState, true},
        {"suspended", [&](AppState& s) { s.states[id].suspendedUntil = at(12); }, heldState, true},
        {"break already over", [&](AppState& s) { s.states[id].breakUntil = later; }, [](AppState&) {}, false},
        {"suspension already over", [&](AppState& s) { s.states[id].suspendedUntil = at(10); }, [](AppState&) {},
         false},
        {"app added to always-allowed", [&](AppState& s) { s.settings.alwaysAllowed->push_back("com.example.game"); },
         [&](AppState& s) { s.settings.alwaysAllowed = original.settings.alwaysAllowed; }, true},
        {"app added to an absent list",
         [&](AppState& s) { s.settings.alwaysAllowed = std::vector<std::string>{"com.example.game"}; },
         [&](AppState& s) { s.settings.alwaysAllowed = original.settings.alwaysAllowed; }, true},
        {"app taken off always-allowed", [&](AppState& s) { s.settings.alwaysAllowed->pop_back(); }, [](AppState&) {},
         false},
        {"list emptied", [&](AppState& s) { s.settings.alwaysAllowed.reset(); }, [](AppState&) {}, false},
    };
    for (const Case& c : cases) {
        AppState edited = original;
        c.edit(edited);
        // Starting from the edited state rather than the original makes the comparison show that
        // unrelated edits survive the repair.
        AppState expected = edited;
        c.expect(expected);
        const auto restored = ledger.restore(edited, later, now);
        EXPECT_EQ(restored.state, expected) << c.name;
        EXPECT_EQ(restored.repaired, c.repaired) << c.name;
        // Restoring again finds nothing more to do.
        EXPECT_FALSE(ledger.restore(restored.state, later, now).repaired) << c.name;
    }
}

TEST(HoldLedger, RestoreIgnoresHoldsThatEnded) {
    AppState edited = hardcoreState();
    const HoldLedger ledger = HoldLedger::capture(edited, engine(), eleven, reading);
    edited.remove(ruleId(2));
    // Besides the deleted rule this edit must also stay, since the always-allowed list is guarded
    // only while a hold runs.
    edited.settings.alwaysAllowed->push_back("com.example.game");
    struct Case {
        const char* name;
        Date now;
        ClockReading reading;
    };
    const Case cases[] = {
        // Same boot: the uptime decides, even with trusted time an hour behind the end.
        {"same boot, uptime at the end", at(11), ClockReading(at(20), 8600, "boot-A")},
        // After a reboot the trusted date decides.
        {"rebooted, end reached", at(12), ClockReading(at(12), 30, "boot-B")},
    };
    for (const Case& c : cases) {
        const auto restored = ledger.restore(edited, c.now, c.reading);
        EXPECT_EQ(restored.state, edited) << c.name;
        EXPECT_FALSE(restored.repaired) << c.name;
    }
    // Still running by each measure a moment earlier.
    EXPECT_TRUE(ledger.restore(edited, at(20), ClockReading(at(20), 8599, "boot-A")).repaired);
    EXPECT_TRUE(ledger.restore(edited, at(11, 59), ClockReading(at(9), 30, "boot-B")).repaired);
}

TEST(HoldLedger, RestoreKeepsTheLaterPass) {
    const AppState base = hardcoreState();
    const struct {
        std::optional<Date> state;
        std::optional<Date> ledger;
        std::optional<Date> result;
    } cases[] = {
        {std::nullopt, at(8), at(8)},
        {at(9), at(8), at(9)},
        {at(8), at(9), at(9)},
        {at(8), std::nullopt, at(8)},
    };
    for (const auto& c : cases) {
        AppState s = base;
        s.rules.clear();
        s.emergencyPassUsedAt = c.state;
        // No hold runs: the pass is still carried over, the list is never touched.
        HoldLedger ledger = ledgerWith({}, c.ledger, eleven, std::vector<std::string>{});
        // The ledger's empty list would make both entries of the state count as additions if a
        // hold ran; without one they stay.
        const auto restored = ledger.restore(s, eleven, reading);
        EXPECT_EQ(restored.state.emergencyPassUsedAt, c.result);
        EXPECT_EQ(restored.state.settings.alwaysAllowed, base.settings.alwaysAllowed);
        // Only a pass that changed counts as a repair: a state at 9:00 against a ledger at 8:00 is
        // left alone.
        EXPECT_EQ(restored.repaired, c.state != c.result);
    }
}

TEST(HoldLedger, EmergencyPassThenAFreshCaptureEndsTheHardcoreBlock) {
    AppState state = hardcoreState();
    const HoldLedger before = HoldLedger::capture(state, engine(), eleven, reading);
    ASSERT_EQ(before.holds.size(), 1u);

    const Date passAt = eleven.adding(60);
    const ClockReading passReading(passAt, 5060, "boot-A");
    // The pass suspends the running block, so the capture that follows finds no hold and the key
    // changes.
    engine().useEmergencyPass(state, passAt);
    const HoldLedger after = HoldLedger::capture(state, engine(), passAt, passReading);
    EXPECT_TRUE(after.holds.empty());
    EXPECT_EQ(after.emergencyPassUsedAt, passAt);
    EXPECT_NE(after.holdsKey(), before.holdsKey());

    const Date later = passAt.adding(300);
    // Uptime 5360 is still below the old hold's 8600, so only the choice of ledger decides whether
    // the block returns.
    const ClockReading laterReading(later, 5360, "boot-A");
    const auto restored = after.restore(state, later, laterReading);
    EXPECT_FALSE(restored.repaired);
    EXPECT_EQ(engine().status(state.rules[1], restored.state.state(ruleId(2)), later).kind,
              RuleStatus::Kind::suspended);

    // Why the fresh capture replaces the stored ledger instead of being merged into it: the old
    // hold still runs and would take the suspension away again.
    const auto fromMerged = HoldLedger::merged({before, after}).restore(state, later, laterReading);
    EXPECT_TRUE(fromMerged.repaired);
    EXPECT_EQ(engine().status(state.rules[1], fromMerged.state.state(ruleId(2)), later).kind,
              RuleStatus::Kind::blocking);
}

TEST(HoldLedger, MergedCopies) {
    EXPECT_EQ(HoldLedger::merged({}), HoldLedger());

    const std::vector<std::string> longList{"a", "b", "c"};
    const std::vector<std::string> shortList{"a"};
    // Rule 1 ends at 12:00, 13:00 and 9:00 in the three ledgers, so 13:00 is kept. The second also
    // has the newest anchor (10:30), which decides the list; the third has no anchor, so its
    // longer list does not count.
    const HoldLedger first = ledgerWith({hold(1, at(12)), hold(2, at(11, 30))}, at(9, 0, 1), at(10), longList);
    const HoldLedger second = ledgerWith({hold(1, at(13)), hold(3, at(11, 30))}, at(9, 0, 3), at(10, 30), shortList);
    const HoldLedger third = ledgerWith({hold(1, at(9))}, std::nullopt, std::nullopt, longList);

    const HoldLedger m = HoldLedger::merged({first, second, third});
    ASSERT_EQ(m.holds.size(), 3u);
    EXPECT_EQ(m.holds[2], hold(1, at(13))); // the later end wins, and sorts last
    // Rules 2 and 3 both end at 11:30, so the test does not fix which of them comes first.
    EXPECT_EQ(std::set<UUID>({m.holds[0].rule.id, m.holds[1].rule.id}), std::set<UUID>({ruleId(2), ruleId(3)}));
    EXPECT_EQ(m.emergencyPassUsedAt, at(9, 0, 3));
    EXPECT_EQ(m.anchor, second.anchor);
    EXPECT_EQ(m.alwaysAllowed, shortList); // from the newer anchor, though the other list is longer

    // Equal ends: the first seen stays. Equal anchors: the first ledger gives list and anchor,
    // even an absent list.
    HoldLedger a = ledgerWith({hold(1, at(12), "boot-A")}, std::nullopt, at(10));
    HoldLedger b = ledgerWith({hold(1, at(12), "boot-B")}, std::nullopt, at(10), longList);
    const HoldLedger tie = HoldLedger::merged({a, b});
    EXPECT_EQ(tie.holds, std::vector<HoldLedger::Hold>{hold(1, at(12), "boot-A")});
    EXPECT_EQ(tie.alwaysAllowed, std::nullopt);
    // Swapping the ledgers changes the answer on a tie, so the order passed to merged matters.
    EXPECT_EQ(HoldLedger::merged({b, a}).alwaysAllowed, longList);

    // A damaged end never reorders the rest or sinks a valid hold.
    HoldLedger damaged = ledgerWith({hold(4, Date{std::nan("")}), hold(5, at(12)), hold(6, at(11))});
    const HoldLedger cleaned = HoldLedger::merged({damaged});
    EXPECT_EQ(cleaned.holds[0].rule.id, ruleId(6));
    EXPECT_EQ(cleaned.holds[1].rule.id, ruleId(5));
}

TEST(HoldLedger, CeilingWhileAHoldRuns) {
    HoldLedger ledger = ledgerWith({hold(1, at(12), "boot-A", 8600)});
    ledger.anchor = ClockAnchor("boot-A", 5000, eleven);
    // The wall clock is put at 23:00 to show that it plays no part: the ceiling is the anchor's
    // date plus the uptime passed since, so uptime 6000 gives eleven plus 1000 s.
    const auto ceilingAt = [&](double uptime, std::string boot = "boot-A") {
        return ledger.ceiling(ClockReading(at(23), uptime, std::move(boot)));
    };
    EXPECT_EQ(ceilingAt(5000), eleven);
    EXPECT_EQ(ceilingAt(6000), eleven.adding(1000));
    EXPECT_EQ(ceilingAt(8600), std::nullopt);           // the hold has ended
    EXPECT_EQ(ceilingAt(4999), std::nullopt);           // uptime behind the anchor
    EXPECT_EQ(ceilingAt(6000, "boot-B"), std::nullopt); // after a reboot
    EXPECT_EQ(HoldLedger().ceiling(reading), std::nullopt);

    // A hold of an earlier boot runs while its end lies after the anchor's time.
    ledger.holds = {hold(1, at(12), "boot-old", 99999)};
    EXPECT_EQ(ceilingAt(6000), eleven.adding(1000));
    // An end exactly at the anchor's time is over; the large uptime end belongs to another boot
    // and is ignored.
    ledger.holds = {hold(1, eleven, "boot-old", 99999)};
    EXPECT_EQ(ceilingAt(6000), std::nullopt);
    ledger.holds.clear();
    EXPECT_EQ(ceilingAt(6000), std::nullopt);
}

TEST(HoldLedger, IsRunningByUptimeOrByDate) {
    // Each check lets the unused clock point the other way: at uptime 8599 the hold runs though it
    // is 13:00, and after a reboot the trusted 11:59 keeps it running though the wall shows 14:00.
    const HoldLedger::Hold h = hold(1, at(12), "boot-A", 8600);
    EXPECT_TRUE(HoldLedger::isRunning(h, at(13), ClockReading(at(13), 8599, "boot-A")));
    EXPECT_FALSE(HoldLedger::isRunning(h, at(10), ClockReading(at(10), 8600, "boot-A")));
    EXPECT_TRUE(HoldLedger::isRunning(h, at(11, 59), ClockReading(at(14), 1, "boot-B")));
    EXPECT_FALSE(HoldLedger::isRunning(h, at(12), ClockReading(at(9), 1, "boot-B")));
}

TEST(HoldLedger, HoldsKey) {
    const HoldLedger a =
        ledgerWith({hold(1, at(12)), hold(2, Date::fromUnix(-1.5))}, at(8), at(10), std::vector<std::string>{"x"});
    HoldLedger b = a;
    // Order, rule name and anchor are changed and the key stays equal: it is built from rule ids,
    // ends, pass, allowed list and, as a later test shows, programs.
    std::swap(b.holds[0], b.holds[1]);
    b.holds[0].rule.name = "other";
    b.anchor.reset();
    EXPECT_EQ(a.holdsKey(), b.holdsKey());

    const HoldLedger::Key key = a.holdsKey();
    const std::string id1 = ruleId(1).uuidString();
    const std::string id2 = ruleId(2).uuidString();
    const auto noon = static_cast<long long>(at(12).unixTime());
    // Ends are cut to whole seconds toward zero, so -1.5 is written as -1.
    EXPECT_EQ(key.holds, (std::vector<std::string>{id1 + "@" + std::to_string(noon), id2 + "@-1"}));
    EXPECT_EQ(id1.size(), 36u);
    EXPECT_EQ(key.pass, at(8));
    EXPECT_EQ(key.allowed, std::vector<std::string>{"x"});

    EXPECT_NE(ledgerWith({hold(1, at(12))}).holdsKey(), ledgerWith({hold(1, at(12, 1))}).holdsKey());

    // Ends from a damaged file give a key without undefined behaviour.
    const HoldLedger wild = ledgerWith(
        {hold(1, Date{1e300}), hold(2, Date{-std::numeric_limits<double>::infinity()}), hold(3, Date{std::nan("")})});
    // Converting a double outside the 64-bit range to an integer is undefined in C++, so such ends
    // are clamped to the limits. For NaN the call only has to return; its text is not checked.
    const auto wildKey = wild.holdsKey();
    EXPECT_EQ(wildKey.holds[0], id1 + "@9223372036854775807");
    EXPECT_EQ(wildKey.holds[1], id2 + "@-9223372036854775808");
}

TEST(HoldLedger, JsonForm) {
    HoldLedger full = HoldLedger::capture(hardcoreState(), engine(), eleven, reading);
    full.emergencyPassUsedAt = at(8);
    EXPECT_EQ(json::decodeText<HoldLedger>(json::encodeText(full)), full);
    // Only holds is written for an empty ledger; the optional parts are left out, and null for
    // them reads the same as absent.
    EXPECT_EQ(json::encodeText(HoldLedger()), R"({"holds":[]})");
    EXPECT_EQ(
        json::decodeText<HoldLedger>(R"({"holds":[],"emergencyPassUsedAt":null,"anchor":null,"alwaysAllowed":null})"),
        HoldLedger());

    const json::Json holdJson = json::encode(full.holds[0]);
    for (const char* key : {"rule", "state", "until", "untilUptime", "boot"}) {
        // Each key starts from a fresh copy, and the hold is put back before the second change, so
        // an error comes from that key alone. An empty array is the wrong type for all five.
        json::Json broken = json::encode(full);
        broken["holds"][0].erase(key);
        EXPECT_THROW(json::decode<HoldLedger>(broken), DecodingError) << key;
        broken["holds"][0] = holdJson;
        broken["holds"][0][key] = json::Json::array();
        EXPECT_THROW(json::decode<HoldLedger>(broken), DecodingError) << key;
    }
    EXPECT_THROW(json::decodeText<HoldLedger>("{}"), DecodingError);
    EXPECT_THROW(json::decodeText<HoldLedger>(R"({"holds":[],"anchor":{"boot":"b"}})"), DecodingError);
}

TEST(SafeModePolicy, PausesOnlyForACrashLoopWithoutHardcore) {
    // First comes the crash loop, then whether a hardcore block runs, and only the first without
    // the second pauses.
    EXPECT_TRUE(SafeModePolicy::shouldPause(true, false));
    EXPECT_FALSE(SafeModePolicy::shouldPause(true, true));
    EXPECT_FALSE(SafeModePolicy::shouldPause(false, false));
    EXPECT_FALSE(SafeModePolicy::shouldPause(false, true));
}

// The watchdog's view of the ledger: the latest end of the holds that still run, on the reading's
// uptime; by uptime within the capturing boot, by the wall clock after a reboot.
TEST(HoldLedger, HeldUntilOnTheReadingsUptime) {
    const ClockReading r(at(12), 8000, "boot-A");
    struct Case {
        const char* name;
        std::vector<HoldLedger::Hold> holds;
        std::optional<double> until;
    };
    // For a hold of another boot the time left by the wall clock is added to the uptime: 12:30 is
    // 1800 s after noon, giving 8000 + 1800 = 9800, and 13:00 gives 11600, which beats 8600 in the
    // last row.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"same boot, ends later", {hold(1, at(9), "boot-A", 8600)}, 8600},     // the date does not count
        {"same boot, ended", {hold(1, at(13), "boot-A", 8000)}, std::nullopt}, // nor here
        {"earlier boot, by date", {hold(1, at(12, 30), "boot-old", 1)}, 9800},
        {"earlier boot, date passed", {hold(1, at(11, 59), "boot-old", 99999)}, std::nullopt},
        {"the latest of several", {hold(1, at(9), "boot-A", 8600), hold(2, at(13), "boot-old", 1)}, 11600},
    };
    for (const Case& c : cases) EXPECT_EQ(ledgerWith(c.holds).heldUntil(r), c.until) << c.name;
}

TEST(HoldLedger, ProgramsOfTheBlockedApps) {
    HoldLedger ledger =
        ledgerWith({hold(1, at(12))}, std::nullopt, std::nullopt, std::vector<std::string>{"com.example.notes"});
    EXPECT_TRUE(ledger.blocksApp("com.example.game"));
    EXPECT_FALSE(ledger.blocksApp("com.example.other"));
    // The app is now blocked by the rule and present in the captured list at once: the list wins.
    ledger.holds[0].rule.targets.apps.push_back(AppRule{"com.example.notes", AppRule::Level::block});
    EXPECT_FALSE(ledger.blocksApp("com.example.notes")); // always allowed when the hold began
    // A rule that allows only its list would name every other program: none of them is ended.
    ledger.holds[0].rule.allowOnly = true;
    EXPECT_FALSE(ledger.blocksApp("com.example.other"));
    EXPECT_FALSE(ledger.blocksApp("com.example.game"));

    // Sorted, once each, absolute paths only; an interpreter would stand for every script it runs.
    for (const auto& [path, added] : std::vector<std::pair<std::string, bool>>{{"/opt/game/game", true},
                                                                               {"/usr/bin/chat", true},
                                                                               {"/opt/game/game", false},
                                                                               {"game", false},
                                                                               {"", false},
                                                                               {"/usr/bin/python3.11", false},
                                                                               {"/usr/bin/bash", false},
                                                                               {"/usr/lib/jvm/bin/java", false},
                                                                               {"/usr/bin/shotwell", true}})
        EXPECT_EQ(ledger.addProgram(path), added) << path;
    // The second /opt/game/game was refused as a duplicate, so three of the nine paths remain.
    // python3.11 is refused despite its version suffix, while shotwell passes though it begins
    // like the shell sh.
    const std::vector<std::string> programs{"/opt/game/game", "/usr/bin/chat", "/usr/bin/shotwell"};
    EXPECT_EQ(ledger.programs, programs);

    // Copies give every program they name; a new one is a change to save; the form keeps them.
    HoldLedger other = ledgerWith({hold(1, at(12))});
    other.addProgram("/usr/bin/arcade");
    EXPECT_EQ(HoldLedger::merged({ledger, other}).programs,
              (std::vector<std::string>{"/opt/game/game", "/usr/bin/arcade", "/usr/bin/chat", "/usr/bin/shotwell"}));
    EXPECT_NE(ledger.holdsKey(), HoldLedger::merged({ledger, other}).holdsKey());
    EXPECT_EQ(json::decodeText<HoldLedger>(json::encodeText(ledger)), ledger);

    HoldLedger full;
    // The paths must differ, because a repeat would be refused before the limit is reached.
    for (std::size_t i = 0; i < HoldLedger::maxPrograms; ++i) EXPECT_TRUE(full.addProgram("/p/" + std::to_string(i)));
    EXPECT_FALSE(full.addProgram("/p/more"));
}
