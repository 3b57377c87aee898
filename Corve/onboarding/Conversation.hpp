#pragma once
// The conversation scene: the current step's lines typed one after another, and below them the
// step's controls (first name, answer tiles, picker, goal with suggestions, the reviewing line,
// "Show me"), hidden while the lines type and rising in once the step is ready.

#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/onboarding/TypedLine.hpp"

#include "ui/view/View.hpp"

#include <functional>
#include <memory>

namespace corve {

namespace ConversationMetrics {
inline constexpr double kWidth = 520, kPickerWidth = 760;
inline constexpr double kSpacing = 14, kPickerSpacing = 12;
inline constexpr double kTopInset = 96, kPickerTopInset = 60;
inline constexpr double kControlsInset = 14;
inline constexpr double kTileStagger = 0.03;
inline constexpr double kReviewingStep = 0.833;
} // namespace ConversationMetrics

// The conversation's line style for a line's kind.
LineStyle conversationLineStyle(ConversationLine::Kind kind);
// A line's phase: done when typed, typing when it is the step's pending line, else waiting.
TypedLine::Phase linePhase(const OnboardingModel& model, const ConversationLine& line);

// Fades and lifts content in after `delay` once visible; hides it at once.
ui::View rising(ui::View content, bool visible, double delay, double distance);

struct ConversationView {
    std::shared_ptr<OnboardingModel> model;
    ui::View body(ui::Context& ctx) const;
};

struct NameControls {
    std::shared_ptr<OnboardingModel> model;
    ui::View body(ui::Context& ctx) const;
};

struct QuestionControls {
    std::shared_ptr<OnboardingModel> model;
    OnboardingQuestion question;
    static int columns(OnboardingQuestion::Kind kind);
    ui::View body(ui::Context& ctx) const;
};

struct GoalControls {
    std::shared_ptr<OnboardingModel> model;
    static constexpr const char* kSuggestions[] = {"Ship my app", "Finish my book", "Run a half marathon",
                                                   "Learn to paint"};
    ui::View body(ui::Context& ctx) const;
};

struct ReviewingLine {
    bool running = false;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
