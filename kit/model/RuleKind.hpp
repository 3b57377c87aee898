#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

// What a block is: a session, a daily time limit, or a daily number of opens.
enum class RuleKind { session, timeLimit, openLimit };
inline constexpr std::array<RuleKind, 3> allRuleKinds{RuleKind::session, RuleKind::timeLimit, RuleKind::openLimit};

std::string_view rawValue(RuleKind kind);
std::optional<RuleKind> fromRawValue(std::string_view raw, std::type_identity<RuleKind>);
std::string_view title(RuleKind kind);

// How hard a block is to leave.
enum class Difficulty { easy, harder, hardcore };
inline constexpr std::array<Difficulty, 3> allDifficulties{Difficulty::easy, Difficulty::harder, Difficulty::hardcore};

std::string_view rawValue(Difficulty difficulty);
std::optional<Difficulty> fromRawValue(std::string_view raw, std::type_identity<Difficulty>);
std::string_view title(Difficulty difficulty);
std::string_view detail(Difficulty difficulty);

// The difficulties a kind offers, in order: sessions all three, the limits easy and harder.
std::vector<Difficulty> difficultyOptions(RuleKind kind);
// The difficulty itself when the kind offers it, harder otherwise.
Difficulty allowedDifficulty(Difficulty difficulty, RuleKind kind);

} // namespace corve
