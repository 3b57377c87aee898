#pragma once
// The today screen's cards: the goal (full and compact, with the week's focus against the weekly
// goal), the running session on the canopy light with its countdown and break column, and the row
// of three figures (score, screen time, time given back). Also which apps of a block count for it
// and the one-line summary of a running block, shared with the focus screen and the popover.

#include "kit/foundation/DateInterval.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"
#include "ui/view/Views.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corve {

class AppLibrary;
class MacModel;
class Navigator;

// The rule's counted apps (every app of an allow-only rule; else the block level, and the limit
// level outside sessions) in stored order, with all of its sites.
BlockTargets countedTargets(const Rule& rule);
// "A, B, C and 2 more are kept out", "Mail stays open", "Nothing picked yet": the counted names (at
// most `limit` spelled out) and a verb that agrees with all of them.
std::string targetSummary(const Rule& rule, int limit, const AppLibrary& library);

// The weekly goal in minutes: the settings' when set, else 600.
std::int64_t weeklyGoalMinutes(const MacModel& model);

// "2 hr 5 min of 10 hr this week", the week's focus in the accent colour.
struct GoalProgressText {
    static std::vector<ui::Span> runs(const MacModel& model);
    ui::View body(ui::Context& ctx) const;
};

// "Your goal" with the goal and its bar, or the invitation to name one (it opens the settings).
struct GoalCard {
    ui::View body(ui::Context& ctx) const;
};

// "Your goal: …" over a short bar and the week's progress; nothing without a goal.
struct CompactGoal {
    ui::View body(ui::Context& ctx) const;
};

// The running session: name, difficulty and summary, the countdown to the status's change, the bar
// through the active window, and while blocking (not hardcore) "Take a break" and the next wait.
struct SessionCard {
    static constexpr double kHeight = 184;
    static constexpr double kBreakColumnWidth = 148;
    static constexpr int kNameLimit = 3;

    Rule rule;

    // "Easy", "Harder", "Hardcore".
    static std::string difficultyWord(Difficulty difficulty);
    // The window the bar and the times follow: the active window, a one-off session's from its start.
    static std::optional<DateInterval> window(const MacModel& model, const Rule& rule);
    // The share of the window passed at `at`; 0 without a window or for an empty one (not clamped).
    static double progress(const MacModel& model, const Rule& rule, Date at);
    // Whether the break column shows: blocking and not hardcore.
    static bool showsBreak(const MacModel& model, const Rule& rule);
    // Asks the navigator for the waiting room before a break of the rule; nothing else.
    static void takeBreak(Navigator& nav, const Rule& rule);

    ui::View body(ui::Context& ctx) const;
};

// Score, screen time and time given back, side by side.
struct StatsRow {
    static constexpr double kHeight = 156;

    // The sentence under the score: today's blocks, then yesterday's comparison.
    static std::string scoreNote(const MacModel& model);
    static std::string scoreNote(std::int64_t kept, std::int64_t broken, bool sessionRunning, std::int64_t score,
                                 std::optional<std::int64_t> yesterday);
    // The sentence under the screen time.
    static std::string screenTimeNote(const MacModel& model);
    static std::string screenTimeNote(std::optional<double> usual);
    // The sentence under the time given back.
    static std::string givenBackNote(const MacModel& model);
    static std::string givenBackNote(std::optional<double> givenBack, const std::string& goalPhrase);

    // The given-back figure: its parts, prefix and whether it is drawn in the warm accent.
    struct GivenBackFigure {
        std::vector<std::pair<std::string, std::string>> parts;
        std::string prefix;
        bool ember = false;
        bool changing = true;
        friend bool operator==(const GivenBackFigure&, const GivenBackFigure&) = default;
    };
    static GivenBackFigure givenBackFigure(std::optional<double> givenBack, std::int64_t daysUntilUsual);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
