#pragma once
// The plan scene, shown for the plan step and, under the same identity, for the closed step after
// it: a typed headline with the years the plan wins back, three figure cards (the daily cut, the
// first window, the days back a year) and the press-and-hold key that commits the plan. Drawn
// light whatever the system appearance.

#include "Corve/interface/Icons.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/onboarding/OnboardingPlan.hpp"

#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

namespace PlanMetrics {
inline constexpr double kWidth = 852;
inline constexpr double kSpacing = 32;
inline constexpr double kSidePadding = 64, kBottomPadding = 48;
inline constexpr double kCardSpacing = 14, kCardHeight = 164, kCardRadius = 16;
inline constexpr double kCardStagger = 0.08;
inline constexpr double kHoldDelay = 0.4;
inline constexpr double kRise = 8;
inline constexpr double kHoldSpacing = 14, kLabelHeight = 42;
inline constexpr double kHintSeconds = 3;
inline constexpr double kLabelFade = 0.16;
} // namespace PlanMetrics

// The evening card's moon, in an 18-unit box.
const std::vector<GlyphLayer>& planMoonLayers();

// Counts from 0 up to `target` over 1.2 s (ease-out cubic) once `running` turns true, or at once
// under reduce motion; `content` draws the number shown now. Its steps stop when the view goes.
struct CountUp {
    static constexpr double kDuration = 1.2;
    static constexpr double kStep = 0.016;

    std::int64_t target = 0;
    bool running = false;
    std::function<ui::View(std::int64_t)> content;

    CountUp(std::int64_t target, bool running, std::function<ui::View(std::int64_t)> content);

    // The number shown `elapsed` seconds after counting started.
    static std::int64_t valueAt(double elapsed, std::int64_t target);

    ui::View body(ui::Context& ctx) const;
};

struct PlanView {
    std::shared_ptr<OnboardingModel> model;

    explicit PlanView(std::shared_ptr<OnboardingModel> model);

    // The label under the key: "Keep holding…", the hint, or the invitation.
    static std::string holdLabel(bool holding, bool hint);
    // The plan's first window; an evening at 21:00 for a plan without one.
    static PlanSession firstSession(const OnboardingPlan& plan);
    // "21:00".
    static std::string startTime(const PlanSession& session);
    // The first card's value as (number, unit) parts, then its closing words.
    static std::vector<std::pair<std::string, std::string>> cutParts(const OnboardingPlan& plan);
    static std::string cutLabel(const OnboardingPlan& plan);
    // "the door closes every evening" and its morning and work forms.
    static std::string windowLine(PlanSession::Kind kind);
    // The glyph of the window's card: moon, sun or briefcase.
    static const std::vector<GlyphLayer>& windowIcon(PlanSession::Kind kind);
    // "For shipping your app. 1.5 hr × 365 ÷ 24.", the arithmetic held together by no-break spaces.
    static std::string daysLabel(const OnboardingPlan& plan);
    // "Door closed. Your first evening starts at" and its morning and deep-work forms.
    static std::string closedLead(PlanSession::Kind kind);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
