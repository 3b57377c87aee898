#include "kit/model/RuleKind.hpp"

namespace corve {

std::string_view rawValue(RuleKind kind) {
    switch (kind) {
    case RuleKind::session: return "session";
    case RuleKind::timeLimit: return "timeLimit";
    case RuleKind::openLimit: return "openLimit";
    }
    return "session";
}

std::optional<RuleKind> fromRawValue(std::string_view raw, std::type_identity<RuleKind>) {
    for (RuleKind kind : allRuleKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

std::string_view title(RuleKind kind) {
    switch (kind) {
    case RuleKind::session: return "Session";
    case RuleKind::timeLimit: return "Time Limit";
    case RuleKind::openLimit: return "Open Limit";
    }
    return "";
}

std::string_view rawValue(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::easy: return "easy";
    case Difficulty::harder: return "harder";
    case Difficulty::hardcore: return "hardcore";
    }
    return "easy";
}

std::optional<Difficulty> fromRawValue(std::string_view raw, std::type_identity<Difficulty>) {
    for (Difficulty difficulty : allDifficulties) {
        if (rawValue(difficulty) == raw) return difficulty;
    }
    return std::nullopt;
}

std::string_view title(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::easy: return "Easy";
    case Difficulty::harder: return "Harder";
    case Difficulty::hardcore: return "Hardcore";
    }
    return "";
}

std::string_view detail(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::easy: return "Breaks and stopping are allowed.";
    case Difficulty::harder: return "Breaks allowed, with a growing wait before each one.";
    case Difficulty::hardcore: return "No breaks, no stopping. Only the weekly emergency pass gets you out.";
    }
    return "";
}

std::vector<Difficulty> difficultyOptions(RuleKind kind) {
    if (kind == RuleKind::session) return {Difficulty::easy, Difficulty::harder, Difficulty::hardcore};
    return {Difficulty::easy, Difficulty::harder};
}

Difficulty allowedDifficulty(Difficulty difficulty, RuleKind kind) {
    if (difficulty == Difficulty::hardcore && kind != RuleKind::session) return Difficulty::harder;
    return difficulty;
}

} // namespace corve
