#include "ui/motion/Animation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ui {
namespace {

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// The longest a spring is let run; an undamped spring never settles.
constexpr double maxSettling = 60;
constexpr double settleEpsilon = 1e-3;

struct SpringTerms {
    double omega = 0; // undamped angular frequency
    double zeta = 1;
};

// Displacement and velocity at t for a unit start displacement (x0 = 1, v0 = 0) and for a
// unit start velocity (x0 = 0, v0 = 1).
Animation::Motion springResponse(const SpringTerms& s, double t) {
    const double w = s.omega, z = s.zeta;
    Animation::Motion r;
    if (std::abs(z - 1) < 1e-9) {
        const double e = std::exp(-w * t);
        // x = e (x0 + (v0 + w x0) t)
        r.a = e * (1 + w * t);
        r.b = e * t;
        // v = e ((v0 + w x0) - w (x0 + (v0 + w x0) t))
        r.c = e * (w - w * (1 + w * t));
        r.d = e * (1 - w * t);
    } else if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        const double e = std::exp(-z * w * t);
        const double cs = std::cos(wd * t), sn = std::sin(wd * t);
        // x = e (A cos + B sin), A = x0, B = (v0 + z w x0) / wd
        auto at = [&](double A, double B, double& x, double& v) {
            x = e * (A * cs + B * sn);
            v = e * (-z * w * (A * cs + B * sn) + (-A * wd * sn + B * wd * cs));
        };
        at(1, z * w / wd, r.a, r.c);
        at(0, 1 / wd, r.b, r.d);
    } else {
        const double sq = w * std::sqrt(z * z - 1);
        const double r1 = -z * w + sq, r2 = -z * w - sq;
        const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
        auto at = [&](double x0, double v0, double& x, double& v) {
            const double c2 = (v0 - r1 * x0) / (r2 - r1);
            const double c1 = x0 - c2;
            x = c1 * e1 + c2 * e2;
            v = r1 * c1 * e1 + r2 * c2 * e2;
        };
        at(1, 0, r.a, r.c);
        at(0, 1, r.b, r.d);
    }
    return r;
}

SpringTerms springTerms(double response, double damping) { return {2 * std::numbers::pi / response, damping}; }

double springSettling(const SpringTerms& s) {
    // Walk forward and keep the last moment the spring was still visibly away from rest.
    const double dt = 1.0 / 480;
    double last = 0;
    for (double t = dt; t <= maxSettling; t += dt) {
        const auto r = springResponse(s, t);
        if (std::abs(r.a) >= settleEpsilon || std::abs(r.c) / s.omega >= settleEpsilon) last = t;
        // Past the envelope no swing can come back above the threshold.
        if (t - last > 1 && s.zeta > 0) break;
    }
    return std::min(maxSettling, last + dt);
}

// Views build the same few springs on every evaluation; their settling time is worked out once.
double cachedSettling(double response, double damping) {
    struct Known {
        double response, damping, settling;
    };
    thread_local std::vector<Known> known;
    for (const auto& k : known)
        if (k.response == response && k.damping == damping) return k.settling;
    const double settling = springSettling(springTerms(response, damping));
    if (known.size() >= 32) known.erase(known.begin());
    known.push_back({response, damping, settling});
    return settling;
}

} // namespace

Animation::Animation(Kind kind, double duration, Point c1, Point c2, double damping, double blend)
    : kind_(kind), duration_(std::max(0.0, finiteOr(duration, 0))), c1_(c1), c2_(c2), damping_(damping), blend_(blend) {
    if (kind_ == Kind::spring) {
        damping_ = std::max(0.0, finiteOr(damping_, 1));
        settling_ = duration_ > 0 ? cachedSettling(duration_, damping_) : 0;
    } else {
        settling_ = duration_;
    }
}

Animation Animation::linear(double d) { return {Kind::linear, d, {0, 0}, {1, 1}, 1, 0}; }
Animation Animation::easeIn(double d) { return {Kind::easeIn, d, {0.42, 0}, {1, 1}, 1, 0}; }
Animation Animation::easeOut(double d) { return {Kind::easeOut, d, {0, 0}, {0.58, 1}, 1, 0}; }
Animation Animation::easeInOut(double d) { return {Kind::easeInOut, d, {0.42, 0}, {0.58, 1}, 1, 0}; }
Animation Animation::timingCurve(double x1, double y1, double x2, double y2, double d) {
    auto cx = [](double x) { return std::clamp(finiteOr(x, 0), 0.0, 1.0); };
    return {Kind::timingCurve, d, {cx(x1), finiteOr(y1, 0)}, {cx(x2), finiteOr(y2, 1)}, 1, 0};
}
Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    return {Kind::spring, response, {0, 0}, {1, 1}, dampingFraction, blendDuration};
}

namespace {
double bez(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
double bezSlope(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}
} // namespace

// y at a given x of the Bézier: solve x(s) = x by Newton's method, falling back to bisection
// where the slope is flat.
double Animation::curveY(double x) const {
    if (kind_ == Kind::linear) return x;
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bez(c1_.x, c2_.x, s) - x;
        if (std::abs(err) < 1e-9) return bez(c1_.y, c2_.y, s);
        const double slope = bezSlope(c1_.x, c2_.x, s);
        if (std::abs(slope) < 1e-6) break;
        s -= err / slope;
        if (s < 0 || s > 1) break;
    }
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bez(c1_.x, c2_.x, s);
        if (std::abs(v - x) < 1e-10) break;
        (v < x ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bez(c1_.y, c2_.y, s);
}

double Animation::curveSlope(double x) const {
    if (kind_ == Kind::linear) return 1;
    const double h = 1e-5;
    const double a = std::max(0.0, x - h), b = std::min(1.0, x + h);
    return b > a ? (curveY(b) - curveY(a)) / (b - a) : 0;
}

double Animation::fraction(double elapsed) const {
    if (!(elapsed > 0)) return 0;
    if (kind_ == Kind::spring) {
        if (duration_ <= 0 || elapsed >= settling_) return 1;
        return 1 - springResponse(springTerms(duration_, damping_), elapsed).a;
    }
    if (elapsed >= duration_) return 1;
    return curveY(elapsed / duration_);
}

double Animation::fractionVelocity(double elapsed) const {
    if (elapsed < 0) return 0;
    if (kind_ == Kind::spring) {
        if (duration_ <= 0 || elapsed >= settling_) return 0;
        return -springResponse(springTerms(duration_, damping_), elapsed).c;
    }
    if (elapsed >= duration_ || duration_ <= 0) return 0;
    return curveSlope(elapsed / duration_) / duration_;
}

Animation::Motion Animation::motionAt(double elapsed) const {
    elapsed = std::max(0.0, elapsed);
    if (kind_ == Kind::spring) {
        if (duration_ <= 0) return {};
        return springResponse(springTerms(duration_, damping_), elapsed);
    }
    return {1 - fraction(elapsed), 0, -fractionVelocity(elapsed), 0};
}

} // namespace ui
