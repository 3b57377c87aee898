/*
 * Exercises a rule from its stored JSON text to its derived values. Most tests build text with
 * `ruleJson` or a `Rule` in memory, pass it through decoding, encoding or `normalized()`, and
 * compare the outcome with fixed values. Two outcomes for bad input are kept apart: a known
 * difficulty that the kind does not offer is replaced, while a malformed or missing required value
 * throws `DecodingError`. The later tests cover rules started on the spot, their progress over
 * time, and the day-by-day counters in `RuleState`.
 */
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace corve;

namespace {

// Upper case here and lower case in `ruleJson` spell the same id, so comparing the two shows that
// parsing ignores letter case and that writing produces upper case.
const UUID kId = *UUID::fromString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// A stored rule with every required key; `extra` is spliced in before the closing brace.
std::string ruleJson(const std::string& kind, const std::string& difficulty, const std::string& extra = "") {
    // `extra` has to begin with its own comma. When it repeats a key already present, as
    // `,"dailyMinutes":1.5` does, the case tests the bad value only if the later of the two equal
    // keys is the one read.
    return R"({"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","name":"Work","kind":")" + kind + R"(","difficulty":")" +
           difficulty +
           R"(","isEnabled":true,"targets":{},"allowOnly":false,"blockAdult":true,)"
           R"("dailyMinutes":45,"opensPerDay":2,"minutesPerOpen":10)" +
           extra + "}";
}

TEST(RuleKinds, RawValuesTitlesAndOfferedDifficulties) {
    // A kind or difficulty added to these lists but not to both directions of the raw value
    // mapping fails here. The `type_identity` argument tells `fromRawValue` which enum to produce,
    // since the text alone cannot.
    for (RuleKind kind : allRuleKinds) {
        EXPECT_EQ(fromRawValue(rawValue(kind), std::type_identity<RuleKind>{}), kind);
    }
    for (Difficulty d : allDifficulties) {
        EXPECT_EQ(fromRawValue(rawValue(d), std::type_identity<Difficulty>{}), d);
    }
    // Raw values are case-sensitive: "session" is a kind, "Session" is not.
    EXPECT_EQ(fromRawValue("Session", std::type_identity<RuleKind>{}), std::nullopt);
    EXPECT_EQ(title(RuleKind::timeLimit), "Time Limit");
    EXPECT_EQ(detailText(Difficulty::hardcore), "No breaks, no stopping. Only the weekly emergency pass gets you out.");

    // Vectors compare element by element, so the order of the offered options is fixed here too,
    // from easy upwards.
    EXPECT_EQ(difficultyOptions(RuleKind::session),
              (std::vector<Difficulty>{Difficulty::easy, Difficulty::harder, Difficulty::hardcore}));
    EXPECT_EQ(difficultyOptions(RuleKind::openLimit), (std::vector<Difficulty>{Difficulty::easy, Difficulty::harder}));
    // A difficulty outside the kind's options drops to harder, the strictest one a limit offers;
    // one that is offered passes through unchanged.
    EXPECT_EQ(allowedDifficulty(Difficulty::hardcore, RuleKind::timeLimit), Difficulty::harder);
    EXPECT_EQ(allowedDifficulty(Difficulty::hardcore, RuleKind::session), Difficulty::hardcore);
    EXPECT_EQ(allowedDifficulty(Difficulty::easy, RuleKind::openLimit), Difficulty::easy);
}

TEST(Rule, DifficultyTheKindDoesNotOfferBecomesHarder) {
    struct Case {
        const char* kind;
        const char* difficulty;
        Difficulty read;
    };
    // "hardcore" on a limit is a known word in the wrong place, so the record is still read, as
    // harder. An unknown word such as "medium" fails the whole record instead.
    const std::vector<Case> cases = {
        {"timeLimit", "hardcore", Difficulty::harder},
        {"openLimit", "hardcore", Difficulty::harder},
        {"session", "hardcore", Difficulty::hardcore},
        {"timeLimit", "easy", Difficulty::easy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::decodeText<Rule>(ruleJson(c.kind, c.difficulty)).difficulty, c.read)
            << c.kind << " " << c.difficulty;
    }

    // `make` applies the same adjustment as reading. It takes no start time, so `startedAt` stays
    // absent until a caller assigns it.
    const Rule made = Rule::make(kId, "Limit", RuleKind::openLimit, Difficulty::hardcore, true, {}, false, false,
                                 std::nullopt, std::nullopt, 30, 3, 5, std::nullopt, std::nullopt);
    EXPECT_EQ(made.difficulty, Difficulty::harder);
    EXPECT_EQ(made.startedAt, std::nullopt);

    // Assigning the field directly bypasses the adjustment, so the rule must go through
    // `normalized()` before the difficulty fits the kind again. Other fields, such as the name,
    // keep their values.
    Rule assigned = made;
    assigned.difficulty = Difficulty::hardcore;
    EXPECT_EQ(assigned.normalized().difficulty, Difficulty::harder);
    EXPECT_EQ(assigned.normalized().name, "Limit");
}

TEST(Rule, AnyOtherBadValueFailsTheRecord) {
    // Each entry carries a single defect, so a failure points at one check. Null is refused for
    // `targets` because it is required, though an optional key accepts it. The last record is
    // spelled out in full because `ruleJson` always supplies `blockAdult`, the key it has to lack.
    const std::vector<std::string> bad = {
        ruleJson("Session", "easy"),
        ruleJson("session", "medium"),
        ruleJson("session", "easy", R"(,"id":"not-a-uuid")"),
        ruleJson("session", "easy", R"(,"dailyMinutes":1.5)"),
        ruleJson("session", "easy", R"(,"dailyMinutes":"5")"),
        ruleJson("session", "easy", R"(,"endsAt":"tomorrow")"),
        ruleJson("session", "easy", R"(,"schedule":{"days":[2],"start":{"hour":9,"minute":0}})"),
        ruleJson("session", "easy", R"(,"soundscape":5)"),
        ruleJson("session", "easy", R"(,"targets":null)"),
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"Work","kind":"session","difficulty":"easy",)"
        R"("isEnabled":true,"targets":{},"allowOnly":false,"dailyMinutes":45,"opensPerDay":2,"minutesPerOpen":10})",
    };
    for (const std::string& text : bad) EXPECT_THROW(json::decodeText<Rule>(text), DecodingError) << text;
}

TEST(Rule, AbsentOptionalsReadAsAbsentAndAreNotWritten) {
    // An explicit null on an optional key reads the same as a missing key, and a key the rule does
    // not know is skipped rather than refused.
    const Rule rule = json::decodeText<Rule>(ruleJson("session", "easy", R"(,"schedule":null,"unknown":[1,2])"));
    EXPECT_EQ(rule.id, kId);
    EXPECT_EQ(rule.schedule, std::nullopt);
    EXPECT_EQ(rule.endsAt, std::nullopt);
    EXPECT_EQ(rule.startedAt, std::nullopt);
    EXPECT_EQ(rule.pausedUntil, std::nullopt);
    EXPECT_EQ(rule.soundscape, std::nullopt);
    EXPECT_EQ(rule.dailyMinutes, 45);

    const json::Json written = json::encode(rule);
    for (const char* key : {"schedule", "endsAt", "startedAt", "pausedUntil", "soundscape", "unknown"}) {
        EXPECT_FALSE(written.contains(key)) << key;
    }
    EXPECT_EQ(written["id"], "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // The eleven are the required keys that `ruleJson` writes, from `id` to `minutesPerOpen`. A
    // new required field changes this count.
    EXPECT_EQ(written.size(), 11u);
}

TEST(Rule, EveryFieldSurvivesARoundTrip) {
    // The values are picked to be easily lost: a four-byte UTF-8 character, fractional and
    // negative dates, and a schedule running past midnight. The difficulty has to be one that
    // timeLimit offers; hardcore would be read back as harder and break the equality.
    Rule rule = Rule::make(kId, "Evenings \xF0\x9F\x8C\x99", RuleKind::timeLimit, Difficulty::harder, false, {}, true,
                           true, Schedule{{2, 3, 4}, {22, 0}, {2, 30}}, Date{1000.25}, 90, 4, 15, Date{-5.5}, "rain");
    rule.startedAt = Date{999.0};
    rule.targets.apps = {{"com.example.A", AppRule::Level::limit}};
    rule.targets.sites = {SiteRule::page("a.com/x")};
    EXPECT_EQ(json::decodeText<Rule>(json::encodeText(rule)), rule);

    // Writing stores the fields unchanged; only reading and normalized() adjust the difficulty.
    Rule stale = rule;
    stale.difficulty = Difficulty::hardcore;
    EXPECT_EQ(json::encode(stale)["difficulty"], "hardcore");

    Rule broken = rule;
    // JSON has no way to write infinity, so encoding has to throw rather than store something that
    // cannot be read back.
    broken.endsAt = Date{std::numeric_limits<double>::infinity()};
    EXPECT_THROW(json::encodeText(broken), EncodingError);
}

TEST(Rule, BlockNowAndProgress) {
    const Date now{1000};
    // Dates count seconds and the length is in minutes, so 10 minutes from 1000 end at 1000 + 10 *
    // 60 = 1600.
    const Rule rule = Rule::blockNow("Focus", 10, Difficulty::hardcore, {}, std::string("forest"), now);
    EXPECT_EQ(rule.kind, RuleKind::session);
    EXPECT_EQ(rule.difficulty, Difficulty::hardcore);
    EXPECT_TRUE(rule.isEnabled);
    EXPECT_FALSE(rule.allowOnly);
    EXPECT_FALSE(rule.blockAdult);
    EXPECT_EQ(rule.schedule, std::nullopt);
    EXPECT_EQ(rule.startedAt, now);
    EXPECT_EQ(rule.endsAt, Date{1600});
    EXPECT_EQ(rule.dailyMinutes, 30);
    EXPECT_EQ(rule.opensPerDay, 3);
    EXPECT_EQ(rule.minutesPerOpen, 5);
    EXPECT_EQ(rule.soundscape, "forest");
    // Two calls with the same name and time still give different ids, so rules started twice do
    // not collide.
    EXPECT_NE(rule.id, Rule::blockNow("Focus", 10, Difficulty::easy, {}, std::nullopt, now).id);

    // Progress is the elapsed share of the span, held between 0 and 1: at 1300 it is 300 / 600 =
    // 0.5, at 900 it stays 0 and at 5000 it stays 1.
    const std::vector<std::pair<double, double>> progress = {{900, 0}, {1000, 0}, {1300, 0.5}, {1600, 1}, {5000, 1}};
    for (const auto& [t, expected] : progress) EXPECT_DOUBLE_EQ(rule.progress(Date{t}), expected) << t;

    // With start and end equal there is no span to divide by, so progress is 0, even long after
    // the end.
    const Rule zero = Rule::blockNow("Zero", 0, Difficulty::easy, {}, std::nullopt, now);
    EXPECT_EQ(zero.endsAt, zero.startedAt);
    EXPECT_EQ(zero.progress(Date{1000}), 0);
    EXPECT_EQ(zero.progress(Date{2000}), 0);

    Rule noStart = rule;
    noStart.startedAt.reset();
    EXPECT_EQ(noStart.progress(Date{1300}), 0);
}

TEST(Rule, BlockNowSaturatesHugeMinuteCounts) {
    const Date now{0};
    // Minutes are multiplied by 60, which overflows for large counts. The product must stop at the
    // nearest 64-bit limit, because a wrapped one could put the end before the start.
    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Rule::blockNow("x", max, Difficulty::easy, {}, std::nullopt, now).endsAt, Date{static_cast<double>(max)});
    // `max / 60 + 1` is the smallest count whose product with 60 no longer fits, which pins the
    // point where saturation sets in.
    EXPECT_EQ(Rule::blockNow("x", max / 60 + 1, Difficulty::easy, {}, std::nullopt, now).endsAt,
              Date{static_cast<double>(max)});
    EXPECT_EQ(Rule::blockNow("x", min, Difficulty::easy, {}, std::nullopt, now).endsAt, Date{static_cast<double>(min)});
    const Rule huge = Rule::blockNow("x", max, Difficulty::easy, {}, std::nullopt, now);
    // The start is 0, so the span equals the saturated end and the share is simply the elapsed
    // time over it.
    EXPECT_EQ(huge.progress(Date{1e9}), 1e9 / static_cast<double>(max));
    EXPECT_NO_THROW(json::encodeText(huge));
}

TEST(Rule, ActiveDays) {
    // A rule without a schedule counts as active on all seven days; with one, just the listed days
    // count.
    Rule rule;
    EXPECT_EQ(rule.activeDays(), (std::set<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    rule.schedule = Schedule{{2, 6}, {9, 0}, {17, 0}};
    EXPECT_EQ(rule.activeDays(), (std::set<std::int64_t>{2, 6}));
}

TEST(RuleState, JsonForm) {
    const RuleState empty;
    // Both counters are written even at 0, while unset optional fields leave no key behind.
    EXPECT_EQ(json::encode(empty), json::Json::parse(R"({"breaksTaken":0,"opensUsed":0})"));
    EXPECT_EQ(json::decodeText<RuleState>(R"({"breaksTaken":0,"opensUsed":0,"breakUntil":null})"), empty);

    // Every optional is filled, one with a date before the reference point, so a field dropped in
    // writing or reading breaks the equality.
    RuleState full;
    full.breakUntil = Date{10.5};
    full.breaksTaken = 2;
    full.breaksDay = DayKey{2026, 3, 1};
    full.suspendedUntil = Date{-1};
    full.limitReachedDay = DayKey{2026, 2, 28};
    full.opensUsed = 3;
    full.opensDay = DayKey{2026, 3, 1};
    full.unlockedUntil = Date{99};
    EXPECT_EQ(json::decodeText<RuleState>(json::encodeText(full)), full);

    // Both counters are required and must be whole numbers, and a day that is present must be
    // complete: the last text lacks its `day`.
    for (const char* bad : {R"({"opensUsed":0})", R"({"breaksTaken":0})", R"({"breaksTaken":0.5,"opensUsed":0})",
                            R"({"breaksTaken":0,"opensUsed":0,"breaksDay":{"year":2026,"month":3}})"}) {
        EXPECT_THROW(json::decodeText<RuleState>(bad), DecodingError) << bad;
    }
    // Integers beyond the 64-bit range stay in range.
    EXPECT_EQ(json::decodeText<RuleState>(R"({"breaksTaken":1e300,"opensUsed":-99999999999999999999})").breaksTaken,
              std::numeric_limits<std::int64_t>::max());
}

} // namespace
