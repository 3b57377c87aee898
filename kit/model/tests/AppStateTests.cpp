/*
 * Checks how AppState and Settings are read from JSON, written back, searched, edited, printed and
 * hashed. The reading tests start from kLegacyFile, taken whole or parsed and changed in one spot,
 * while the editing tests build rules with session() and ids with ruleId(), so one number names
 * the same rule in rules, states and expectations. Tests share only constants and build their own
 * AppState, so they can run in any order. A change to kLegacyFile reaches several tests at once:
 * the legacy, bad-value, null-optional and hash tests all count on its contents.
 */
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/AppState.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::kittest;

namespace {

// Id and name both follow from n, so session(2, ...) has ruleId(2) and the name "rule 2". The kind
// can be overridden, which the expiry test uses to build limit rules. Fields not set here keep
// Rule's defaults.
Rule session(int n, std::optional<Date> endsAt, std::optional<Schedule> schedule = std::nullopt,
             RuleKind kind = RuleKind::session) {
    Rule r;
    r.id = ruleId(n);
    r.name = "rule " + std::to_string(n);
    r.kind = kind;
    r.endsAt = endsAt;
    r.schedule = std::move(schedule);
    return r;
}

// A file written by an older version: legacy target keys only, lower-case ids, a limit rule stored
// as hardcore, no optional settings, and keys this version does not know.
constexpr const char* kLegacyFile = R"({
  "rules": [{
    "id": "6b1d4c9e-0a2f-4e55-9d3a-1c2b3a4d5e6f", "name": "Social", "kind": "timeLimit",
    "difficulty": "hardcore", "isEnabled": true, "allowOnly": false, "blockAdult": false,
    "targets": {"bundleIDs": ["com.tinyspeck.slackmacgap", "com.tinyspeck.slackmacgap"],
                "domains": ["https://www.Reddit.com/r/all", "news.ycombinator.com", "intranet"]},
    "schedule": {"days": [2, 2, 3, 4, 5, 6], "start": {"hour": 9, "minute": 0}, "end": {"hour": 17, "minute": 0}},
    "dailyMinutes": 30, "opensPerDay": 3, "minutesPerOpen": 5, "color": "blue"
  }],
  "states": ["6B1D4C9E-0A2F-4E55-9D3A-1C2B3A4D5E6F",
             {"breaksTaken": 1, "breaksDay": {"year": 2025, "month": 12, "day": 31}, "opensUsed": 0,
              "breakUntil": 789000000.5},
             "00000000-0000-0000-0000-0000000000AA", {"breaksTaken": 0, "opensUsed": 2}],
  "settings": {"breakMinutes": 10, "uninstallProtection": true, "pin": "4321",
               "messageStyles": ["quotes", "plain", "plain"],
               "lastTargets": {"bundleIDs": ["com.apple.Music"]}, "theme": "dark"},
  "version": 3
})";

// Optional values that are unset must leave no key behind. Whole documents are compared, so even
// an added "goal": null would fail the test.
TEST(AppState, NewStateEncodesToTheMinimalForm) {
    const AppState state;
    const json::Json written = json::encode(state);
    const json::Json expected = json::Json::parse(R"({
        "rules": [], "states": [],
        "settings": {"breakMinutes": 5, "uninstallProtection": false,
                     "messageStyles": ["plain", "haiku", "offlineIdeas"],
                     "lastTargets": {"apps": [], "sites": [], "bundleIDs": [], "domains": []}}})");
    // The order of the styles in the array is not fixed by this test, so they are sorted and
    // checked on their own.
    json::Json styles = written["settings"]["messageStyles"];
    std::sort(styles.begin(), styles.end());
    EXPECT_EQ(styles, json::Json::parse(R"(["haiku", "offlineIdeas", "plain"])"));
    // JSON arrays compare element by element, so the styles checked above are overwritten with the
    // expected ones before the exact comparison; otherwise a mere difference in order would fail
    // it.
    json::Json withoutStyles = written;
    withoutStyles["settings"]["messageStyles"] = expected["settings"]["messageStyles"];
    EXPECT_EQ(withoutStyles, expected);
    EXPECT_EQ(json::decodeText<AppState>(json::encodeText(state)), state);
    // The weekly goal is not part of the written form above; a reader applies the default of 600
    // itself with value_or.
    EXPECT_EQ(state.settings.goalWeeklyMinutes.value_or(Settings::defaultGoalWeeklyMinutes), 600);
}

// Covers each way the old form differs: target keys, id case, duplicates, a difficulty that is
// converted, and keys that are skipped.
TEST(AppState, ReadsALegacyFile) {
    const AppState state = json::decodeText<AppState>(kLegacyFile);
    ASSERT_EQ(state.rules.size(), 1u);
    const Rule& rule = state.rules[0];
    // The file spells this id in lower case under rules and in upper case under states. Both must
    // give the same UUID, or the state lookup by rule.id below would find only an empty record.
    EXPECT_EQ(rule.id.uuidString(), "6B1D4C9E-0A2F-4E55-9D3A-1C2B3A4D5E6F");
    // The stored "hardcore" becomes harder for this limit rule. That belongs to reading a rule:
    // the focus difficulty in the settings keeps hardcore, as the round trip test shows.
    EXPECT_EQ(rule.difficulty, Difficulty::harder);
    // Legacy bundle ids turn into app targets at block level, and the repeated id stays repeated
    // instead of being merged.
    EXPECT_EQ(rule.targets.apps, (std::vector<AppRule>{{"com.tinyspeck.slackmacgap", AppRule::Level::block},
                                                       {"com.tinyspeck.slackmacgap", AppRule::Level::block}}));
    EXPECT_EQ(rule.targets.domains(), (std::vector<std::string>{"reddit.com", "news.ycombinator.com", "intranet"}));
    // Days are a set, so the 2 listed twice in the file counts once.
    EXPECT_EQ(rule.schedule->days, (std::set<std::int64_t>{2, 3, 4, 5, 6}));

    // States are stored as one flat array that alternates id and record, so the four elements of
    // the file make two entries.
    EXPECT_EQ(state.states.size(), 2u);
    EXPECT_EQ(state.state(rule.id).breaksTaken, 1);
    EXPECT_EQ(state.state(rule.id).breakUntil, Date{789000000.5});
    EXPECT_EQ(state.state(ruleId(0xAA)).opensUsed, 2);

    const Settings& s = state.settings;
    EXPECT_EQ(s.breakMinutes, 10);
    EXPECT_TRUE(s.uninstallProtection);
    EXPECT_EQ(s.pin, "4321");
    EXPECT_EQ(s.messageStyles, (std::set<MessageStyle>{MessageStyle::plain, MessageStyle::quotes}));
    EXPECT_EQ(s.lastTargets.bundleIDs(), (std::vector<std::string>{"com.apple.Music"}));
    EXPECT_EQ(s.goal, std::nullopt);
    EXPECT_EQ(s.alwaysAllowed, std::nullopt);
    EXPECT_EQ(state.emergencyPassUsedAt, std::nullopt);

    // Written back in the current form (legacy keys too), and read again unchanged; the pin is
    // carried as it was.
    const json::Json written = json::encode(state);
    // Both copies of the repeated app are written out again, so saving does not shrink the list.
    EXPECT_EQ(written["rules"][0]["targets"]["bundleIDs"].size(), 2u);
    EXPECT_EQ(written["rules"][0]["difficulty"], "harder");
    EXPECT_EQ(written["settings"]["pin"], "4321");
    // Unknown keys are accepted on reading but not carried along: "version" is gone after the
    // first save.
    EXPECT_FALSE(written.contains("version"));
    EXPECT_EQ(json::decode<AppState>(written), state);
}

// Fills the optional fields with values that a careless reader or writer would change, such as
// empty lists, negative times and outer spaces.
TEST(AppState, FullStateRoundTrips) {
    AppState state;
    // The end, 6:00, is earlier than the start, 22:00. Both must come back as given, not swapped
    // or refused.
    Rule rule = session(1, Date{500}, Schedule{{1, 7}, {22, 0}, {6, 0}});
    rule.targets.selection = std::vector<std::uint8_t>{1, 2, 3};
    rule.targets.apps = {{"a", AppRule::Level::linksOnly}};
    rule.targets.sites = {SiteRule("reddit.com", SiteRule::Level::feed("reddit"))};
    state.rules = {rule, session(2, std::nullopt)};
    RuleState rs;
    rs.opensDay = DayKey{2026, 1, 2};
    // No rule has id 9, yet its state must survive: reading does not drop states that lack a rule.
    state.states = {{ruleId(1), rs}, {ruleId(9), RuleState{}}};
    state.emergencyPassUsedAt = Date{-1e9};
    Settings& s = state.settings;
    s.pin = "0000";
    // An empty set of styles is a choice of its own. It must be written as [] and must not come
    // back as the three default styles.
    s.messageStyles = {};
    // The goal is kept exactly as typed, with its two leading spaces and the trailing one.
    s.goal = "  Write the book ";
    s.goalWeeklyMinutes = 300;
    s.lastSoundscape = "rain";
    s.lastBlockAdult = false;
    s.lastFocusMinutes = 25;
    s.lastFocusDifficulty = Difficulty::hardcore;
    // An empty list differs from an absent one: it is written as [] and must not read back as
    // nullopt.
    s.alwaysAllowed = std::vector<std::string>{};
    s.lastTargets.sites = {SiteRule::page("a.com/b")};

    const std::string text = json::encodeText(state);
    EXPECT_EQ(json::decodeText<AppState>(text), state);
    const json::Json written = json::Json::parse(text);
    EXPECT_EQ(written["settings"]["messageStyles"], json::Json::array());
    EXPECT_EQ(written["settings"]["alwaysAllowed"], json::Json::array());
    // Two states give four elements, an id and a record for each.
    EXPECT_EQ(written["states"].size(), 4u);
}

// Reading is all or nothing: one bad value must throw DecodingError instead of giving a state with
// that part left out or set to a default.
TEST(AppState, ABadValueAnywhereFailsTheWholeFile) {
    const json::Json legacy = json::Json::parse(kLegacyFile);
    struct Case {
        const char* what;
        json::Json::json_pointer pointer;
        json::Json value; // null: remove the key
    };
    // A row changes a single spot, so a failure points at one check. Optional keys are covered
    // too: a bad lastFocusDifficulty must fail, not count as absent. Nothing is coerced either:
    // 2.5 minutes is not rounded, the number 1234 is no pin, and "Quotes" is not "quotes".
    const std::vector<Case> cases = {
        {"no rules", json::Json::json_pointer("/rules"), nullptr},
        {"no states", json::Json::json_pointer("/states"), nullptr},
        {"no settings", json::Json::json_pointer("/settings"), nullptr},
        {"odd states", json::Json::json_pointer("/states"),
         json::Json::parse(R"(["6B1D4C9E-0A2F-4E55-9D3A-1C2B3A4D5E6F"])")},
        {"three elements", json::Json::json_pointer("/states"),
         json::Json::parse(R"(["00000000-0000-0000-0000-000000000001", {"breaksTaken":0,"opensUsed":0}, "x"])")},
        {"bad id", json::Json::json_pointer("/states/0"), "6B1D4C9E"},
        {"id as number", json::Json::json_pointer("/states/0"), 7},
        {"states as object", json::Json::json_pointer("/states"), json::Json::object()},
        {"no uninstallProtection", json::Json::json_pointer("/settings/uninstallProtection"), nullptr},
        {"no lastTargets", json::Json::json_pointer("/settings/lastTargets"), nullptr},
        {"unknown style", json::Json::json_pointer("/settings/messageStyles/0"), "Quotes"},
        {"unknown focus difficulty", json::Json::json_pointer("/settings/lastFocusDifficulty"), "extreme"},
        {"breakMinutes fraction", json::Json::json_pointer("/settings/breakMinutes"), 2.5},
        {"pin as number", json::Json::json_pointer("/settings/pin"), 1234},
        {"goal as array", json::Json::json_pointer("/settings/goal"), json::Json::array()},
        {"alwaysAllowed entries", json::Json::json_pointer("/settings/alwaysAllowed"), json::Json::parse("[1]")},
        {"emergency pass as text", json::Json::json_pointer("/emergencyPassUsedAt"), "yesterday"},
        {"unknown rule kind", json::Json::json_pointer("/rules/0/kind"), "break"},
        {"rule without blockAdult", json::Json::json_pointer("/rules/0/blockAdult"), nullptr},
        {"bad state record", json::Json::json_pointer("/states/1/opensUsed"), nullptr},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the damage of one row out of the next.
        json::Json doc = legacy;
        // Since null means removal here, no row can test a key that holds null; the test after
        // this one does that.
        if (c.value.is_null()) {
            // Erasing needs the containing object and the last part of the pointer: for
            // "/settings/lastTargets" these are the settings object and "lastTargets".
            doc.at(c.pointer.parent_pointer()).erase(c.pointer.back());
        } else {
            // Indexing with a pointer creates a missing key, which rows such as "/settings/goal"
            // need because the legacy file has no such key.
            doc[c.pointer] = c.value;
        }
        EXPECT_THROW(json::decode<AppState>(doc), DecodingError) << c.what;
    }
    // The first and fourth texts are not complete JSON, the second and third have the wrong type
    // at the top, and the last has the three main keys but settings without their required ones.
    for (const char* text : {"", "null", "[]", "{", R"({"rules":[],"states":[],"settings":{}})"}) {
        EXPECT_THROW(json::decodeText<AppState>(text), DecodingError) << text;
    }
}

TEST(AppState, MissingOrNullOptionalsReadAsAbsent) {
    json::Json doc = json::Json::parse(kLegacyFile);
    // The legacy file has none of these three keys, so the assignments add them with an explicit
    // null, which must read the same as no key.
    doc["emergencyPassUsedAt"] = nullptr;
    doc["settings"]["goal"] = nullptr;
    doc["settings"]["lastFocusDifficulty"] = nullptr;
    const AppState state = json::decode<AppState>(doc);
    EXPECT_EQ(state.emergencyPassUsedAt, std::nullopt);
    EXPECT_EQ(state.settings.goal, std::nullopt);
    EXPECT_EQ(state.settings.lastFocusDifficulty, std::nullopt);
}

TEST(AppState, LookupsAndUpsert) {
    AppState state;
    state.rules = {session(1, std::nullopt), session(2, std::nullopt), session(3, std::nullopt)};
    EXPECT_EQ(state.rule(ruleId(2))->name, "rule 2");
    EXPECT_EQ(state.rule(ruleId(7)), std::nullopt);

    // Asking for the state of a rule that has none gives a default record and must not insert one,
    // as the check of the empty map shows.
    const RuleState empty = state.state(ruleId(2));
    EXPECT_EQ(empty.breaksTaken, 0);
    EXPECT_EQ(empty.opensUsed, 0);
    EXPECT_EQ(empty.breakUntil, std::nullopt);
    EXPECT_TRUE(state.states.empty());

    Rule renamed = session(2, Date{1});
    renamed.name = "renamed";
    // upsert finds its target by id, so the rule with a new name and end replaces the old one at
    // index 1 and the order of the list holds. An unknown id, like 4 below, goes to the end.
    state.upsert(renamed);
    ASSERT_EQ(state.rules.size(), 3u);
    EXPECT_EQ(state.rules[1].name, "renamed");
    state.upsert(session(4, std::nullopt));
    EXPECT_EQ(state.rules.back().id, ruleId(4));
    EXPECT_TRUE(state.states.empty());
}

// Ids in the list are not guaranteed to be unique, so remove must not stop at the first match. Of
// four rules, both with id 1 go and the others keep their order.
TEST(AppState, RemoveTakesEveryCopyAndTheState) {
    AppState state;
    state.rules = {session(1, std::nullopt), session(2, std::nullopt), session(1, std::nullopt),
                   session(3, std::nullopt)};
    state.states = {{ruleId(1), RuleState{}}, {ruleId(3), RuleState{}}};
    state.remove(ruleId(1));
    ASSERT_EQ(state.rules.size(), 2u);
    EXPECT_EQ(state.rules[0].id, ruleId(2));
    EXPECT_EQ(state.rules[1].id, ruleId(3));
    EXPECT_EQ(state.states.count(ruleId(1)), 0u);
    const AppState before = state;
    // Removing an unknown id changes nothing and does not throw.
    state.remove(ruleId(42));
    EXPECT_EQ(state, before);
}

// Only unscheduled rules of kind session can expire, when they have no end or an end at or before
// now. Rule 6 ended at 10, long before 1000, but stays because of its kind; rule 4 stays because
// of its schedule.
TEST(AppState, RemoveExpired) {
    const Date now{1000};
    const Schedule weekdays{{2, 3, 4, 5, 6}, {9, 0}, {17, 0}};
    AppState state;
    state.rules = {
        session(1, now),                                             // ends exactly now: removed
        session(2, now.adding(1)),                                   // ends a second later: stays
        session(3, std::nullopt),                                    // no end: removed
        session(4, Date{0}, weekdays),                               // scheduled: stays
        session(5, std::nullopt, std::nullopt, RuleKind::timeLimit), // limit rule: stays
        session(6, Date{10}, std::nullopt, RuleKind::openLimit),     // limit rule: stays
        session(7, Date{999.5}),                                     // ended: removed
    };
    // Every rule gets a state, so a state left behind by a removed rule would show: seven minus
    // the removed 1, 3 and 7 leaves four.
    for (int n = 1; n <= 7; ++n) state.states[ruleId(n)] = RuleState{};
    state.removeExpired(now);

    std::vector<UUID> left;
    for (const Rule& r : state.rules) left.push_back(r.id);
    EXPECT_EQ(left, (std::vector<UUID>{ruleId(2), ruleId(4), ruleId(5), ruleId(6)}));
    EXPECT_EQ(state.states.size(), 4u);
    for (int n : {1, 3, 7}) EXPECT_EQ(state.states.count(ruleId(n)), 0u) << n;
}

TEST(Settings, MessageStylesAlwaysAllowedAndThePin) {
    EXPECT_EQ(title(MessageStyle::haiku), "Focus Haiku");
    // The type_identity argument carries no value; it only tells the overloads which enum to
    // produce. Raw values match by exact case, hence no result for "Plain".
    EXPECT_EQ(fromRawValue("offlineIdeas", std::type_identity<MessageStyle>{}), MessageStyle::offlineIdeas);
    EXPECT_EQ(fromRawValue("Plain", std::type_identity<MessageStyle>{}), std::nullopt);

    Settings s;
    // With no list set, no app is always allowed.
    EXPECT_FALSE(s.isAlwaysAllowed("com.apple.Safari"));
    s.alwaysAllowed = std::vector<std::string>{"com.apple.Safari"};
    EXPECT_TRUE(s.isAlwaysAllowed("com.apple.Safari"));
    EXPECT_FALSE(s.isAlwaysAllowed("com.apple.safari"));

    s.pin = "271828";
    std::ostringstream printed;
    printed << s;
    // Printed settings may end up in logs or test output, so they say that a pin is set without
    // showing its digits.
    EXPECT_EQ(printed.str().find("271828"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find("pin: (set)"), std::string::npos);

    // Reading errors name the key, never the value.
    try {
        // The pin has the wrong type but still contains the digits, so an error message that
        // quoted the offending value would give them away.
        json::decodeText<Settings>(R"({"breakMinutes":5,"uninstallProtection":false,"pin":["271828"],
                                      "messageStyles":[],"lastTargets":{}})");
        FAIL() << "a pin that is not text must fail";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.path(), "pin");
        EXPECT_EQ(std::string(e.what()).find("271828"), std::string::npos);
    }
}

} // namespace

namespace {

TEST(AppState, EqualStatesHashEqual) {
    const AppState a = json::decodeText<AppState>(kLegacyFile);
    AppState b;
    b.rules = a.rules;
    b.settings = a.settings;
    // Same map content, inserted in the other order.
    std::vector<std::pair<UUID, RuleState>> pairs(a.states.begin(), a.states.end());
    // Filling the map backwards makes the insertion order differ while the content stays equal.
    // The hash must ignore that order just as equality does.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) b.states.insert(*it);
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::hash<AppState>{}(a), std::hash<AppState>{}(b));

    // One field changes at a time, each time from b again, so a part left out of the hash is
    // noticed. std::hash does not promise different results for different values; the checks rely
    // on these inputs not colliding.
    AppState changed = b;
    changed.settings.pin = "1234";
    EXPECT_NE(std::hash<AppState>{}(changed), std::hash<AppState>{}(a));
    changed = b;
    // The legacy file has three domains, so there is a site to remove.
    changed.rules[0].targets.sites.pop_back();
    EXPECT_NE(std::hash<AppState>{}(changed), std::hash<AppState>{}(a));
    changed = b;
    changed.states.begin()->second.opensUsed += 1;
    EXPECT_NE(std::hash<AppState>{}(changed), std::hash<AppState>{}(a));
}

} // namespace
