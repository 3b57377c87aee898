#pragma once
// A number with its unit that, once started, runs up from 0 to its target like a reel in 1.6 s,
// then lands with a haptic tap and says so. The reveals use it for their years.

#include "ui/draw/Paint.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corve {

namespace NumberRollMetrics {
inline constexpr double kDuration = 1.6; // seconds from start to landing
inline constexpr double kHeight = 302;   // the roll's frame
inline constexpr double kFigureSize = 160;
inline constexpr double kUnitSize = 64;
inline constexpr double kUnitGap = 14;  // between the number and its unit
inline constexpr double kRowStep = 113; // points between neighbouring values on the reel
inline constexpr std::int64_t kSteps = 24;
inline constexpr double kReducedFade = 0.15;
// The reel is redrawn this often while it turns.
inline constexpr double kFrameInterval = 1.0 / 60;
} // namespace NumberRollMetrics

// One value on the reel and how it is drawn at a moment.
struct ReelRow {
    std::size_t index = 0; // in the roll's values
    std::int64_t value = 0;
    double opacity = 1;
    double blur = 0; // radius in points
    double scale = 1;
    double offset = 0; // points down from the centre
    friend bool operator==(const ReelRow&, const ReelRow&) = default;
};

struct NumberRoll {
    std::int64_t target = 0;
    std::string unit;
    ui::Color tint = ui::Color::white();
    bool running = false;
    std::function<void()> onLanded;

    // The rows on the reel at `t`, the fraction of the roll run (clamped to [0, 1]).
    static std::vector<ReelRow> reel(std::int64_t target, double t);
    // The number and its unit side by side at their ideal size, the number as wide as the target's.
    static ui::View figureRow(std::int64_t value, std::int64_t target, const std::string& unit, const ui::Color& tint);
    // "12 years" once landed; empty before.
    static std::string accessibilityLabel(std::int64_t target, const std::string& unit, bool landed);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
