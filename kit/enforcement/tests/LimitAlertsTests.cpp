/*
 * Checks when time and open limits raise an alert, first through the plain level function and then
 * through a ledger that remembers what it has already reported. The ledger keeps one day and the
 * alerts sent on it, so the result of each call depends on the calls before it and the steps of a
 * test can't be reordered. The helpers build a rule of 30 minutes or five opens and a usage in
 * seconds for the one app it targets. The last test pins the ledger's JSON form and the input its
 * decoder refuses.
 */
#include "kit/enforcement/LimitAlerts.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

const DayKey kToday{2026, 12, 14};
const DayKey kYesterday{2026, 12, 13};
constexpr auto warning = LimitAlert::warning;
constexpr auto reached = LimitAlert::reached;

// Calls that leave out the id get the same one, so a ledger sees their rules as one and the same.
// The parsed id is dereferenced unchecked, so it must be a valid UUID.
Rule rule(RuleKind kind, const char* id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0") {
    Rule r;
    r.id = *UUID::fromString(id);
    r.kind = kind;
    r.targets.apps = {{"com.a", AppRule::Level::block}};
    r.dailyMinutes = 30;
    r.opensPerDay = 5;
    return r;
}

// The key must stay equal to the app in rule()'s targets, or the seconds would count towards
// nothing. The usage is dated kToday whatever day a test passes to the ledger.
Usage usageOf(double seconds) {
    Usage u(kToday);
    u.apps["com.a"] = seconds;
    return u;
}

} // namespace

TEST(LimitAlert, LevelAndRawValues) {
    struct Case {
        double used, limit;
        std::optional<LimitAlert> level;
    };
    // The warning starts at exactly 80 % and gives way to reached at exactly 100 %: 2.4 of 3
    // warns, while 2 of 3 is about 67 % and gives nothing. A limit of zero or below has no level,
    // even with nothing used.
    const std::vector<Case> cases = {
        {79.9, 100, std::nullopt}, {80, 100, warning},   {99.9, 100, warning}, {100, 100, reached},
        {500, 100, reached},       {5, 0, std::nullopt}, {0, 0, std::nullopt}, {5, -1, std::nullopt},
        {4, 5, warning},           {2.4, 3, warning},    {2, 3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(limitAlertLevel(c.used, c.limit), c.level) << c.used << " of " << c.limit;
    EXPECT_LT(warning, reached);
    EXPECT_EQ(rawValue(reached), 100);
    // The type_identity argument only names the enum to build, as the number alone can't select
    // it. A number that belongs to no level, such as 90, gives an empty optional instead of the
    // nearest level.
    EXPECT_EQ(fromRawValue(80, std::type_identity<LimitAlert>{}), warning);
    EXPECT_EQ(fromRawValue(90, std::type_identity<LimitAlert>{}), std::nullopt);
}

TEST(LimitAlertLedger, EachAlertOncePerBlockAndDayInOrder) {
    const Rule limit = rule(RuleKind::timeLimit);
    const Rule other = rule(RuleKind::timeLimit, "11111111-2222-3333-4444-555555555555");
    const RuleState state;
    struct Step {
        const Rule* rule;
        double seconds;
        DayKey day;
        std::optional<LimitAlert> due;
    };
    // All steps share one ledger and run in this order. With 30 minutes, or 1800 seconds, the
    // warning falls due at 1440. The two rules are tracked apart, so the alert for one doesn't use
    // up the other's.
    const std::vector<Step> steps = {
        {&limit, 1000, kToday, std::nullopt},    {&limit, 1440, kToday, warning}, // 80 % of 30 minutes
        {&limit, 1500, kToday, std::nullopt},    {&limit, 1700, kToday, std::nullopt},
        {&other, 1900, kToday, reached},      // first check already past the limit: no warning
        {&other, 1500, kToday, std::nullopt}, // fell back below (a baseline reset): nothing more
        {&limit, 1800, kToday, reached},      // the limit after the warning
        {&limit, 2000, kToday, std::nullopt},    {&limit, 1500, kToday, std::nullopt},
        {&limit, 1500, {2026, 12, 15}, warning}, // a new day starts afresh
    };
    LimitAlertLedger ledger;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(ledger.due(*s.rule, state, usageOf(s.seconds), s.day), s.due) << "step " << i;
    }
    EXPECT_EQ(ledger.day(), (DayKey{2026, 12, 15}));
    // The first day left three alerts: two for the first rule and one for the other. Moving to the
    // next day dropped them, so only the new warning remains.
    EXPECT_EQ(ledger.sent().size(), 1u);
}

TEST(LimitAlertLedger, OpenLimitsAndSessions) {
    const Rule opens = rule(RuleKind::openLimit);
    RuleState state;
    state.opensDay = kToday;
    LimitAlertLedger ledger;
    state.opensUsed = 3;
    EXPECT_EQ(ledger.due(opens, state, Usage(kToday), kToday), std::nullopt);
    state.opensUsed = 4; // 4 ≥ 5 × 80 / 100
    EXPECT_EQ(ledger.due(opens, state, Usage(kToday), kToday), warning);
    state.opensUsed = 5;
    EXPECT_EQ(ledger.due(opens, state, Usage(kToday), kToday), reached);

    // Opens of another day count as none.
    LimitAlertLedger fresh;
    state.opensDay = kYesterday;
    state.opensUsed = 50;
    // Counted as today's, 50 opens would be far past the limit of five. Their opensDay is
    // yesterday, so they weigh as zero.
    EXPECT_EQ(fresh.due(opens, state, Usage(kToday), kToday), std::nullopt);
    EXPECT_EQ(fresh.day(), kToday); // the day rolled over all the same

    // Three opens a day: the warning threshold 2.4 is passed only by the third open, which is the limit.
    Rule three = opens;
    three.opensPerDay = 3;
    state.opensDay = kToday;
    state.opensUsed = 2;
    EXPECT_EQ(fresh.due(three, state, Usage(kToday), kToday), std::nullopt);
    state.opensUsed = 3;
    EXPECT_EQ(fresh.due(three, state, Usage(kToday), kToday), reached);

    // A session never alerts and leaves the ledger's day alone.
    LimitAlertLedger sessions;
    EXPECT_EQ(sessions.due(rule(RuleKind::session), state, usageOf(1e9), kToday), std::nullopt);
    EXPECT_EQ(sessions.day(), std::nullopt);
    // The ledger already has a day here, and a session asked about for 2030 must not move it, or
    // the alerts sent today would be forgotten.
    EXPECT_EQ(fresh.due(rule(RuleKind::session), state, usageOf(1e9), {2030, 1, 1}), std::nullopt);
    EXPECT_EQ(fresh.day(), kToday);

    // An allowance of 0 gives nothing, after the day has rolled.
    Rule none = rule(RuleKind::timeLimit);
    none.dailyMinutes = 0;
    // The day passed is earlier than the ledger's. Any different day rolls it over, not just a
    // later one, and this clears the alert sent for the three opens.
    EXPECT_EQ(fresh.due(none, state, usageOf(100), kYesterday), std::nullopt);
    EXPECT_EQ(fresh.day(), kYesterday);
    EXPECT_TRUE(fresh.sent().empty());
}

TEST(LimitAlertLedger, JsonForm) {
    EXPECT_EQ(json::encode(LimitAlertLedger()), json::parse(R"({"sent":[]})"));

    LimitAlertLedger ledger;
    // This overload takes the used and allowed amounts directly. 1440 of 1800 is 80 %, so one
    // warning is recorded.
    ledger.due(rule(RuleKind::timeLimit), 1440, 1800, kToday);
    const json::Json written = json::encode(ledger);
    // The sent alerts form one flat array in which each rule id is followed by the raw value of
    // its alert.
    EXPECT_EQ(written, json::parse(R"({"day":{"year":2026,"month":12,"day":14},
                                       "sent":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",80]})"));
    EXPECT_EQ(json::decode<LimitAlertLedger>(written), ledger);
    // A null day reads the same as an absent one, whereas sent is required and may not be null.
    EXPECT_EQ(json::decodeText<LimitAlertLedger>(R"({"day":null,"sent":[]})"), LimitAlertLedger());

    // Refused are a missing or null list, an id without its value, a value that is no known level
    // or not a whole number, a malformed id and an incomplete day. One bad part rejects the whole
    // ledger; nothing is skipped.
    const std::vector<std::string> refused = {
        R"({})",
        R"({"day":{"year":2026,"month":12,"day":14}})",
        R"({"sent":null})",
        R"({"sent":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"]})",
        R"({"sent":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",90]})",
        R"({"sent":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","80"]})",
        R"({"sent":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",80.5]})",
        R"({"sent":["not-a-rule-id",100]})",
        R"({"day":{"year":2026},"sent":[]})",
    };
    for (const auto& text : refused) EXPECT_THROW(json::decodeText<LimitAlertLedger>(text), DecodingError) << text;
}
