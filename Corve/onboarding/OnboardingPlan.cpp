/*
 * Turns questionnaire answers into timed blocking sessions, and sessions into rules. A fresh plan
 * is built by make from the answers, then either committed to the store or written into an account
 * profile. The reverse path takes a profile's plan object, checks each field as it reads it, and
 * merges the resulting rules into the store. Both paths build rules through sessionRule and add
 * them through merge, so a plan that is committed here and later read back from the profile
 * matches its own rules by name and schedule. The session strings and clock texts written by the
 * JSON side are what the reading side parses, so the two must change together.
 */
#include "Corve/onboarding/OnboardingPlan.hpp"

#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/foundation/Uuid.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corve {

namespace {

// Each session rule built here carries these three figures whatever the answers were; they are
// neither saved in a plan nor read from one.
constexpr std::int64_t kDailyMinutes = 30;
constexpr std::int64_t kOpensPerDay = 3;
constexpr std::int64_t kMinutesPerOpen = 5;

std::string clockText(const TimeOfDay& time) {
    // Both numbers can be any 64-bit value: two of 20 characters, the colon and the terminator
    // need 42 bytes, so nothing is cut off.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(time.hour),
                  static_cast<long long>(time.minute));
    return buffer;
}

Rule sessionRule(PlanSession::Kind kind, std::set<std::int64_t> days, TimeOfDay start, TimeOfDay end,
                 Difficulty difficulty, const BlockTargets& targets, bool allowOnly, bool blockAdult) {
    // The id is new on every call, even for identical arguments, so the same plan turned into
    // rules twice can only be matched by content.
    return Rule::make(UUID::random(), std::string(PlanSession::ruleName(kind)), RuleKind::session, difficulty, true,
                      targets, allowOnly, blockAdult, Schedule{std::move(days), start, end}, std::nullopt,
                      kDailyMinutes, kOpensPerDay, kMinutesPerOpen, std::nullopt, std::nullopt);
}

// A planned rule is dropped when a rule of the same name and schedule is there already.
void merge(AppState& state, const std::vector<Rule>& rules) {
    for (const auto& rule : rules) {
        // Ids are no use here because sessionRule draws a random one each time. Targets,
        // difficulty and the switches are not compared: an existing "Evenings" rule with the same
        // schedule keeps its own, and the planned ones are dropped with the rule.
        const bool present = std::any_of(state.rules.begin(), state.rules.end(), [&](const Rule& existing) {
            return existing.name == rule.name && existing.schedule == rule.schedule;
        });
        if (!present) state.upsert(rule);
    }
}

// The value of the single answer's option, when the question has one with that id.
std::optional<double> answeredValue(const OnboardingAnswers& answers, std::string_view questionID) {
    const auto answer = answers.single.find(std::string(questionID));
    if (answer == answers.single.end()) return std::nullopt;
    const auto* question = OnboardingQuestion::find(questionID);
    const auto* option = question ? question->option(answer->second) : nullptr;
    // An answer whose question or option is no longer in the catalogue counts as unanswered, so
    // the caller's default applies.
    if (!option) return std::nullopt;
    return option->value;
}

const JSONValue* member(const std::map<std::string, JSONValue>& object, const std::string& key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

bool boolOrFalse(const std::map<std::string, JSONValue>& object, const std::string& key) {
    const auto* value = member(object, key);
    return value && value->kind() == JSONValue::Kind::boolean && value->boolValue();
}

// A clock time of a saved plan: readable and within a day.
std::optional<TimeOfDay> savedTime(const JSONValue* value) {
    if (!value || value->kind() != JSONValue::Kind::string) return std::nullopt;
    const auto time = timeOfDay(value->stringValue());
    // timeOfDay tests no range, so it is done here: "7:5" passes as 07:05, while "24:00" and
    // "-1:30" are refused.
    if (!time || time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59) return std::nullopt;
    return time;
}

// The weekdays of a saved session: its whole numbers 1 to 7, fractions dropped; every day when
// none is left.
std::set<std::int64_t> savedDays(const JSONValue* value) {
    std::set<std::int64_t> days;
    if (value && value->kind() == JSONValue::Kind::array) {
        for (const auto& element : value->arrayValue()) {
            if (element.kind() != JSONValue::Kind::number) continue;
            // Truncation comes before the range test, so 7.9 counts as day 7 and 0.5 becomes 0 and
            // is left out.
            const double day = std::trunc(element.numberValue());
            // Compared as a double first, so no huge or non-finite value is converted.
            if (std::isfinite(day) && day >= 1 && day <= 7) days.insert(static_cast<std::int64_t>(day));
        }
    }
    // A missing or non-array value ends here too, as does an array that was saved empty.
    if (days.empty()) return Schedule::everyDay();
    return days;
}

} // namespace

// These strings are the saved form of a session and must stay the inverse of fromRawValue: a
// session whose kind is not recognised is skipped when a plan is read back.
std::string_view PlanSession::rawValue(Kind kind) {
    switch (kind) {
    case Kind::evening: return "evening";
    case Kind::morning: return "morning";
    case Kind::work: return "work";
    }
    return "evening";
}

std::optional<PlanSession::Kind> PlanSession::fromRawValue(std::string_view raw) {
    if (raw == "evening") return Kind::evening;
    if (raw == "morning") return Kind::morning;
    if (raw == "work") return Kind::work;
    return std::nullopt;
}

// The name is half of what merge compares, so changing one makes rules already stored under the
// old name count as different, and the same session is added a second time.
std::string_view PlanSession::ruleName(Kind kind) {
    switch (kind) {
    case Kind::evening: return "Evenings";
    case Kind::morning: return "Mornings";
    case Kind::work: return "Deep work";
    }
    return "Evenings";
}

JSONValue PlanSession::json() const {
    JSONValue::Array dayValues;
    // The set iterates in ascending order, which gives the array its order.
    for (const auto day : days) dayValues.push_back(JSONValue::number(static_cast<double>(day)));
    return JSONValue::object({{"kind", JSONValue::string(std::string(rawValue(kind)))},
                              {"start", JSONValue::string(clockText(start))},
                              {"end", JSONValue::string(clockText(end))},
                              {"days", JSONValue::array(std::move(dayValues))}});
}

std::vector<PlanSession> planSessions(const std::vector<std::string>& lostTime) {
    // As a set, repeated answers count once and their order has no effect; unknown ones are
    // ignored.
    const std::set<std::string> moments(lostTime.begin(), lostTime.end());
    const bool dinner = moments.contains("dinner");
    const bool night = moments.contains("night");
    const bool morning = moments.contains("morning");
    const auto& everyDay = Schedule::everyDay();
    std::vector<PlanSession> sessions;
    if (dinner || night) {
        // Dinner alone starts at 20:00, night alone at 22:00, both together at 21:00. A morning
        // answer adds no session of its own here but moves the end from 7:00 to 9:00, so night
        // with morning gives one window from 22:00 to 9:00, ending just as the work session would
        // begin.
        const std::int64_t startHour = dinner && night ? 21 : dinner ? 20 : 22;
        sessions.push_back({PlanSession::Kind::evening, {startHour, 0}, {morning ? 9 : 7, 0}, everyDay});
    } else if (morning) {
        sessions.push_back({PlanSession::Kind::morning, {6, 0}, {9, 0}, everyDay});
    }
    if (moments.contains("work")) sessions.push_back({PlanSession::Kind::work, {9, 0}, {12, 0}, {2, 3, 4, 5, 6}});
    // Reached only when no known moment was given; work alone yields just the work session,
    // without this evening.
    if (sessions.empty()) sessions.push_back({PlanSession::Kind::evening, {21, 0}, {7, 0}, everyDay});
    return sessions;
}

OnboardingPlan OnboardingPlan::make(const OnboardingAnswers& answers, const BlockTargets& targets, bool blockAdult,
                                    bool allowOnly) {
    OnboardingPlan plan;
    const auto lostTime = answers.multi.find("lostTime");
    plan.sessions = planSessions(lostTime == answers.multi.end() ? std::vector<std::string>{} : lostTime->second);
    const auto hours = answeredValue(answers, "hours");
    plan.hoursPerDay = hours.value_or(4);
    plan.age = answeredValue(answers, "age").value_or(34);
    // Tests the answer itself, not the default of 4 used above: no answer gives easy, 5 gives
    // easy, 6 gives harder.
    plan.difficulty = hours && *hours >= 6 ? Difficulty::harder : Difficulty::easy;
    plan.goal = text::trimmed(answers.goal);
    plan.targets = targets;
    plan.blockAdult = blockAdult;
    plan.allowOnly = allowOnly;
    return plan;
}

// Each call returns rules with different ids, so keep one result where the ids matter, as commit
// does.
std::vector<Rule> OnboardingPlan::rules() const {
    std::vector<Rule> out;
    for (const auto& session : sessions)
        out.push_back(sessionRule(session.kind, session.days, session.start, session.end, difficulty, targets,
                                  allowOnly, blockAdult));
    return out;
}

void OnboardingPlan::commit(const Store& store) const {
    const std::vector<Rule> planned = rules();
    store.update([&](AppState& state) {
        merge(state, planned);
        // The targets are remembered even when merge dropped every planned rule, whereas an empty
        // goal leaves the stored one in place.
        state.settings.lastTargets = targets;
        if (!goal.empty()) state.settings.goal = goal;
    });
}

// Expects the answers the plan was made from: the name and raw answers come from the argument,
// while the goal and all figures come from the plan.
AccountProfile OnboardingPlan::profile(const OnboardingAnswers& answers) const {
    AccountProfile profile;
    profile.name = text::trimmed(answers.name);
    profile.goal = goal;
    for (const auto& [id, option] : answers.single) profile.answers[id] = JSONValue::string(option);
    // Written after the single answers into the same map, so for an id present in both the list
    // wins.
    for (const auto& [id, options] : answers.multi) {
        JSONValue::Array values;
        for (const auto& option : options) values.push_back(JSONValue::string(option));
        profile.answers[id] = JSONValue::array(std::move(values));
    }
    // A plan built from answers always has a first session; an empty one sends the first evening's.
    const PlanSession first = sessions.empty() ? planSessions({}).front() : sessions.front();
    JSONValue::Array sessionValues;
    for (const auto& session : sessions) sessionValues.push_back(session.json());
    auto& plan = profile.plan;
    plan["hoursBackPerDay"] = JSONValue::number(hoursBackPerDay(hoursPerDay));
    plan["hoursPerDay"] = JSONValue::number(hoursPerDay);
    // The derived figures and the first-session keys are only written out; savedPlanRules reads
    // just sessions, targets, difficulty and the two switches.
    plan["yearsBack"] = JSONValue::number(static_cast<double>(yearsBack(hoursPerDay, age)));
    plan["daysBackPerYear"] = JSONValue::number(static_cast<double>(daysBackPerYear(hoursPerDay)));
    plan["firstSessionStart"] = JSONValue::string(clockText(first.start));
    plan["firstSessionName"] = JSONValue::string(std::string(PlanSession::ruleName(first.kind)));
    plan["firstSessionKind"] = JSONValue::string(std::string(PlanSession::rawValue(first.kind)));
    plan["difficulty"] = JSONValue::string(std::string(rawValue(difficulty)));
    plan["blockAdult"] = JSONValue::boolean(blockAdult);
    plan["allowOnly"] = JSONValue::boolean(allowOnly);
    plan["sessions"] = JSONValue::array(std::move(sessionValues));
    // When the targets cannot be encoded the key is still present, holding a default JSON value.
    plan["targets"] = targetsJSON(targets).value_or(JSONValue());
    return profile;
}

std::optional<std::vector<Rule>> savedPlanRules(const std::map<std::string, JSONValue>& plan) {
    const auto* sessions = member(plan, "sessions");
    if (!sessions || sessions->kind() != JSONValue::Kind::array) return std::nullopt;
    // Targets that are missing or cannot be decoded leave this default-constructed value, and an
    // unknown difficulty falls back to easy; neither discards the sessions.
    BlockTargets targets;
    if (const auto* value = member(plan, "targets"))
        if (auto decoded = blockTargets(*value)) targets = std::move(*decoded);
    Difficulty difficulty = Difficulty::easy;
    if (const auto* value = member(plan, "difficulty"); value && value->kind() == JSONValue::Kind::string)
        difficulty = fromRawValue(value->stringValue(), std::type_identity<Difficulty>{}).value_or(Difficulty::easy);
    const bool blockAdult = boolOrFalse(plan, "blockAdult");
    const bool allowOnly = boolOrFalse(plan, "allowOnly");

    std::vector<Rule> rules;
    for (const auto& element : sessions->arrayValue()) {
        if (element.kind() != JSONValue::Kind::object) continue;
        const auto& session = element.objectValue();
        const auto* kindValue = member(session, "kind");
        if (!kindValue || kindValue->kind() != JSONValue::Kind::string) continue;
        const auto kind = PlanSession::fromRawValue(kindValue->stringValue());
        const auto start = savedTime(member(session, "start"));
        const auto end = savedTime(member(session, "end"));
        // One unusable session does not spoil the others: with a second session starting at
        // "25:00", only the first becomes a rule.
        if (!kind || !start || !end) continue;
        rules.push_back(sessionRule(*kind, savedDays(member(session, "days")), *start, *end, difficulty, targets,
                                    allowOnly, blockAdult));
    }
    // A returned list therefore has at least one rule.
    if (rules.empty()) return std::nullopt;
    return rules;
}

void applySavedPlan(const std::map<std::string, JSONValue>& plan, const std::optional<std::string>& goal,
                    const Store& store) {
    const std::vector<Rule> rules = savedPlanRules(plan).value_or(std::vector<Rule>{});
    store.update([&](AppState& state) {
        merge(state, rules);
        // All rules of one saved plan are built with the same targets, so the first speaks for the
        // rest; with no rules the remembered targets stay as they are.
        if (!rules.empty()) state.settings.lastTargets = rules.front().targets;
        // Unlike commit, which overwrites it, a goal already in the state wins over the saved one.
        // This runs without usable sessions too.
        if (goal && !goal->empty() && !state.settings.goal) state.settings.goal = *goal;
    });
}

std::optional<JSONValue> targetsJSON(const BlockTargets& targets) {
    try {
        // Encoding and decoding again reuses the targets' own JSON form, so no second description
        // of their fields has to be kept in step.
        return json::decode<JSONValue>(json::encode(targets));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<BlockTargets> blockTargets(const JSONValue& value) {
    try {
        return json::decode<BlockTargets>(json::encode(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<TimeOfDay> timeOfDay(std::string_view text) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // The bound includes the text's size so that a last piece, even an empty one, is visited;
    // start then becomes size + 1 and ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        // Empty pieces are passed over, not refused, so "21::00" still reads as 21 and 0.
        if (piece.empty()) continue;
        bool negative = false;
        if (piece.front() == '+' || piece.front() == '-') {
            negative = piece.front() == '-';
            piece.remove_prefix(1);
        }
        // Catches a lone sign, and ensures from_chars consumes the whole piece, as it would
        // otherwise stop quietly at the first non-digit.
        if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // A number too long for the integer type reads as its end of the range.
        std::uint64_t magnitude = 0;
        const auto [_, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // On overflow from_chars leaves magnitude at 0, so without this a huge number would read
        // as zero. The cap also keeps the cast and the negation below within range: the lowest
        // result is the negative of the maximum.
        if (error == std::errc::result_out_of_range || magnitude > kMax) magnitude = kMax;
        const auto value = static_cast<std::int64_t>(magnitude);
        numbers.push_back(negative ? -value : value);
    }
    // Pieces that were skipped do not count: "21:00:30" has three numbers and "21" one, so both
    // give none.
    if (numbers.size() != 2) return std::nullopt;
    return TimeOfDay{numbers[0], numbers[1]};
}

} // namespace corve
