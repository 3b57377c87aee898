#pragma once
// The hard news and the two reveals after the questions: what the user's screen time costs
// (days a year on screens, years of waking life before 80) and how many of those years the plan
// wins back. A reveal runs through its stages (opening lines, the rolling figure, the closing
// line, footnote and button) and only ever moves forward.

#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/onboarding/TypedLine.hpp"

#include "ui/view/View.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace corve {

namespace RevealMetrics {
inline constexpr double kLineWidth = 740;
inline constexpr double kHardTop = 52;
// The good reveal's rows are taller than the hard one's (the opening line sits above the figure):
// from 140 its button ran 14 pt past the 680-pt window's bottom edge. From 96 the opening line
// starts below the companion sun (its centre 70 pt down, its disc 17 pt round it), and the button
// ends 31 pt above the bottom edge, room for a closing line that wraps onto a second line.
inline constexpr double kGoodTop = 96;
inline constexpr double kSide = 120;
inline constexpr double kRowSpacing = 8;
inline constexpr double kDimmed = 0.4;        // line A once the figure has landed
inline constexpr double kHardPause = 0.4;     // line A typed → line B
inline constexpr double kGoodPause = 0.3;     // the opening line typed → the roll
inline constexpr double kFootnoteDelay = 0.3; // after the closing line
inline constexpr double kButtonDelay = 0.6;
inline constexpr double kHardNewsWidth = 660;
inline constexpr double kHardNewsLift = 80;
} // namespace RevealMetrics

// The style of the hard news and of every reveal line but the hard reveal's second one.
LineStyle revealLineStyle();

struct HardNewsView {
    static constexpr const char* kCopy = "Some hard news,\nand some good news.";
    static constexpr const char* kLineID = "hardNews";

    std::shared_ptr<OnboardingModel> model;
    ui::View body(ui::Context& ctx) const;
};

struct RevealView {
    enum class Kind { hard, good };
    // The stages, which only grow.
    enum Stage : int { opening = 0, secondOpening = 1, rolling = 2, closing = 3, finished = 4 };

    std::shared_ptr<OnboardingModel> model;
    Kind kind = Kind::hard;

    // floor(hours × 365 / 24).
    static std::int64_t daysOnScreens(double hoursPerDay);
    // hours / 16 × years left before 80, halves away from zero.
    static std::int64_t hardYears(double hoursPerDay, double age);
    // The kind's figure from the plan's hours and age.
    static std::int64_t years(Kind kind, const OnboardingPlan& plan);
    // Hard: line A, with the days in bold; good: its one opening line.
    static std::string openingLine(Kind kind, const OnboardingPlan& plan);
    static std::string closingLine(Kind kind, const OnboardingAnswers& answers);
    // From the answers looked up again (4 hours and age 34 when unanswered).
    static std::string footnote(Kind kind, const OnboardingAnswers& answers);
    static std::string buttonTitle(Kind kind);

    // The typed lines' phases at a stage.
    static TypedLine::Phase openingPhase(int stage);
    static TypedLine::Phase secondPhase(int stage);
    static TypedLine::Phase closingPhase(int stage);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
