#pragma once
// The night controls of the onboarding, drawn on the depth surfaces of NightLooks and the same
// whatever the system appearance: the light keycap (SnowKeyStyle), an answer tile with its press
// style, the single-line field, the suggestion chip and the quiet text link.

#include "Corve/onboarding/OnboardingCatalogue.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <string>

namespace corve {

namespace NightControlMetrics {
inline constexpr double kRadius = 10;
inline constexpr double kPressScale = 0.97;
inline constexpr double kPressDrop = 0.5;
inline constexpr double kDisabledOpacity = 0.4;
inline constexpr double kDimmedOpacity = 0.6;
inline constexpr double kFieldFocusDelay = 0.12;
} // namespace NightControlMetrics

// A light keycap on the night ground: ui::Button(label, action, SnowKeyStyle{…}).
struct SnowKeyStyle {
    double height = 48;
    double padding = 20;
    bool fullWidth = false;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const;
};

struct SnowKeyBody {
    ui::ButtonConfiguration configuration;
    double height = 48;
    double padding = 20;
    bool fullWidth = false;
    ui::View body(ui::Context& ctx) const;
};

// Scales the label to 0.97 and drops it half a point while pressed (not under reduce motion).
struct TilePressStyle {
    ui::View operator()(const ui::ButtonConfiguration& configuration) const;
};

struct AnswerTile {
    OnboardingOption option;
    OnboardingQuestion::Kind kind = OnboardingQuestion::Kind::single;
    bool isSelected = false;
    bool isDimmed = false;
    bool isFocused = false;
    std::function<void()> action;

    static double width(OnboardingQuestion::Kind kind);
    static double height(OnboardingQuestion::Kind kind);

    ui::View body(ui::Context& ctx) const;
};

struct NightField {
    std::string placeholder;
    ui::Binding<std::string> text;
    std::function<void()> onSubmit;
    ui::View body(ui::Context& ctx) const;
};

struct NightChip {
    std::string title;
    std::function<void()> action;
    ui::View body(ui::Context& ctx) const;
};

struct NightQuietLink {
    std::string title;
    std::function<void()> action;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
