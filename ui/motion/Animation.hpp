#pragma once
// Timing curves and springs. An animation maps the time since a change began to how far the
// change has gone; springs also carry the velocity a change had when it was interrupted.

#include "ui/draw/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ui {

class Animation {
public:
    enum class Kind : std::uint8_t { linear, easeIn, easeOut, easeInOut, timingCurve, spring };

    // Default values follow the usual platform defaults.
    static Animation linear(double duration = 0.35);
    static Animation easeIn(double duration = 0.35);
    static Animation easeOut(double duration = 0.35);
    static Animation easeInOut(double duration = 0.35);
    // A cubic Bézier from (0, 0) to (1, 1) with the two control points (x clamped to 0…1).
    static Animation timingCurve(double x1, double y1, double x2, double y2, double duration = 0.35);
    // A spring by the period of its undamped swing (`response`, seconds) and its damping as a
    // fraction of critical damping: 1 gives no overshoot, less swings past the target.
    // The blend duration is kept for equality only; changes always blend by velocity.
    static Animation spring(double response = 0.55, double dampingFraction = 0.825, double blendDuration = 0);

    // What every motion becomes when the user asks to reduce motion.
    static constexpr double reducedDuration = 0.15;
    static Animation reduced() { return easeInOut(reducedDuration); }
    // This animation, or the reduced one when `reduceMotion` is set.
    Animation forReduceMotion(bool reduceMotion) const { return reduceMotion ? reduced() : *this; }

    Kind kind() const { return kind_; }
    // The curve's duration; a spring's response.
    double duration() const { return duration_; }
    Point control1() const { return c1_; }
    Point control2() const { return c2_; }
    double response() const { return duration_; }
    double dampingFraction() const { return damping_; }
    double blendDuration() const { return blend_; }

    // Time after which a change that started at rest has finished: the duration of a curve; for
    // a spring the time after which it stays within a thousandth of the change.
    double settlingDuration() const { return settling_; }

    // How far a change that started at rest has gone after `elapsed` seconds: 0 at the start,
    // 1 at the end. Springs may pass 1 on the way.
    double fraction(double elapsed) const;
    // d fraction / d time at `elapsed`.
    double fractionVelocity(double elapsed) const;

    // A spring in terms of displacement from the target: with displacement x0 and velocity v0
    // at the start, x(t) = a·x0 + b·v0 and v(t) = c·x0 + d·v0. Curves report the same form
    // for a start at rest (b = d = 0). Linear in x0 and v0, so one call serves every channel.
    struct Motion {
        double a = 0, b = 0, c = 0, d = 0;
    };
    Motion motionAt(double elapsed) const;

    friend bool operator==(const Animation&, const Animation&) = default;

private:
    Animation(Kind kind, double duration, Point c1, Point c2, double damping, double blend);
    double curveY(double x) const;
    double curveSlope(double x) const; // dy/dx

    Kind kind_ = Kind::linear;
    double duration_ = 0;
    Point c1_{0, 0}, c2_{1, 1};
    double damping_ = 1;
    double blend_ = 0;
    double settling_ = 0;
};

} // namespace ui
