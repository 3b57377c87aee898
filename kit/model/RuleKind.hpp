#pragma once

#include "kit/foundation/RawValues.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

// What a block is: a session, a daily time limit, or a daily number of opens.
enum class RuleKind { session, timeLimit, openLimit };
inline constexpr RawValueTable<RuleKind, 3> kRuleKinds{{{
    {RuleKind::session, "session", "Session"},
    {RuleKind::timeLimit, "timeLimit", "Time Limit"},
    {RuleKind::openLimit, "openLimit", "Open Limit"},
}}};
inline constexpr auto allRuleKinds = kRuleKinds.values();

constexpr std::string_view rawValue(RuleKind kind) { return kRuleKinds.rawValue(kind); }
constexpr std::optional<RuleKind> fromRawValue(std::string_view raw, std::type_identity<RuleKind>) {
    return kRuleKinds.fromRawValue(raw);
}
constexpr std::string_view title(RuleKind kind) { return kRuleKinds.title(kind); }

// How hard a block is to leave.
enum class Difficulty { easy, harder, hardcore };
inline constexpr RawValueTable<Difficulty, 3> kDifficulties{{{
    {Difficulty::easy, "easy", "Easy"},
    {Difficulty::harder, "harder", "Harder"},
    {Difficulty::hardcore, "hardcore", "Hardcore"},
}}};
inline constexpr auto allDifficulties = kDifficulties.values();

constexpr std::string_view rawValue(Difficulty difficulty) { return kDifficulties.rawValue(difficulty); }
constexpr std::optional<Difficulty> fromRawValue(std::string_view raw, std::type_identity<Difficulty>) {
    return kDifficulties.fromRawValue(raw);
}
constexpr std::string_view title(Difficulty difficulty) { return kDifficulties.title(difficulty); }
// The sentence that explains a difficulty (detailText, since corve::detail is a namespace elsewhere).
std::string_view detailText(Difficulty difficulty);

// The difficulties a kind offers, in order: sessions all three, the limits easy and harder.
std::vector<Difficulty> difficultyOptions(RuleKind kind);
// The difficulty itself when the kind offers it, harder otherwise.
Difficulty allowedDifficulty(Difficulty difficulty, RuleKind kind);

} // namespace corve
