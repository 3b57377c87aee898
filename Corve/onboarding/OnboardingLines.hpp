#pragma once
// What the conversation shows at a step: its lines (identifier, copy, speaker, opacity), and the
// figures of the sky and the companion sun. The model computes both from its state
// (OnboardingModel::lines, sky, progress, conversationBottomPadding).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corve {

struct ConversationLine {
    // corve: the companion speaks, typed word by word; echo: the user's answer said back, shown at once.
    enum class Kind { corve, echo };

    std::string id;
    std::string copy;
    Kind kind = Kind::corve;
    double opacity = 1.0;

    friend bool operator==(const ConversationLine&, const ConversationLine&) = default;
};

// The sky and the sun of one step. `progress` is 0 from OnboardingModel::sky; the flow puts the
// step's progress in before drawing.
struct SkyState {
    double sunSize = 0;
    double sunY = 0;
    double sunIntensity = 0;
    double sunOpacity = 0;
    double warmthWidth = 0;
    double warmthHeight = 0;
    double warmthY = 0;
    double warmthAlpha = 0;
    double glow = 0;
    double day = 0;
    double snowfield = 0;
    double cold = 0;
    double progress = 0;

    friend bool operator==(const SkyState&, const SkyState&) = default;
};

// The conversation's fixed copy.
struct OnboardingLines {
    OnboardingLines() = delete;

    static constexpr std::array<std::string_view, 3> kStory = {"Every app on your screen is built to keep you looking.",
                                                               "The feed never ends. Your day does.",
                                                               "Stillwend is a quiet place for your attention."};
    static constexpr std::string_view kNameQuestion = "Welcome to Stillwend. First, what should I call you?";
    static constexpr std::string_view kIntro =
        "I'll ask a few quick questions,\nthen build a plan around your answers.";
    static constexpr std::string_view kPickerReaction = "That's your first block.\nNow the part that matters.";
    static constexpr std::string_view kGoalQuestion = "Last one. What's the goal you keep putting off?";
    static constexpr std::string_view kGoalReaction = "Good one. I'll keep it\nwhere you'll see it.";
    static constexpr std::string_view kReviewing = "Reviewing your answers\u2026";
};

} // namespace corve
