/*
 * Gives each difficulty its explanation and decides which ones a rule kind offers.
 */
#include "kit/model/RuleKind.hpp"

namespace corve {

std::string_view detailText(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::easy: return "Breaks and stopping are allowed.";
    case Difficulty::harder: return "Breaks allowed, with a growing wait before each one.";
    case Difficulty::hardcore: return "No breaks, no stopping. Only the weekly emergency pass gets you out.";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::vector<Difficulty> difficultyOptions(RuleKind kind) {
    if (kind == RuleKind::session) return {Difficulty::easy, Difficulty::harder, Difficulty::hardcore};
    return {Difficulty::easy, Difficulty::harder};
}

// Must agree with difficultyOptions: a kind that gains or loses hardcore there needs the same
// change here.
Difficulty allowedDifficulty(Difficulty difficulty, RuleKind kind) {
    if (difficulty == Difficulty::hardcore && kind != RuleKind::session) return Difficulty::harder;
    return difficulty;
}

} // namespace corve
