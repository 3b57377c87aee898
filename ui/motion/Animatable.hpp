#pragma once
// Values that animate. Each animatable type maps to a flat list of numbers (its animatable
// data) and back, so one animation drives every channel and a spring can carry a velocity per
// channel. Lists are first aligned by position: a layer present on one side only is paired
// with a faded copy of itself, so surplus shadow layers fade in or out instead of jumping.
//
// A custom type animates by providing
//     AnimatableData animatableData() const;
//     void setAnimatableData(const AnimatableData&);
// or by specialising ui::Animatable<T>.

#include "ui/draw/Geometry.hpp"
#include "ui/draw/Paint.hpp"
#include "ui/motion/Animation.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

using AnimatableData = std::vector<double>;

namespace detail {
// One by one: inserting an initializer list into an empty vector trips a false overflow warning
// in g++ 12 at -O3.
template <class... D>
void push(AnimatableData& out, D... values) {
    (out.push_back(static_cast<double>(values)), ...);
}
} // namespace detail

template <class T>
struct Animatable; // write(value, out), read(like, pos), optional align(a, b), optional faded(value)

template <class T>
concept HasAnimatableData = requires(const T& c, T& m, const AnimatableData& d) {
    { c.animatableData() } -> std::convertible_to<AnimatableData>;
    m.setAnimatableData(d);
};

template <class T>
concept AnimatableValue = requires(const T& v, AnimatableData& out, const double*& pos) {
    Animatable<T>::write(v, out);
    { Animatable<T>::read(v, pos) } -> std::same_as<T>;
};

template <>
struct Animatable<double> {
    static void write(double v, AnimatableData& out) { out.push_back(v); }
    static double read(double, const double*& p) { return *p++; }
};

template <>
struct Animatable<Point> {
    static void write(Point v, AnimatableData& out) { detail::push(out, v.x, v.y); }
    static Point read(Point, const double*& p) {
        Point r{p[0], p[1]};
        p += 2;
        return r;
    }
};

template <>
struct Animatable<Size> {
    static void write(Size v, AnimatableData& out) { detail::push(out, v.width, v.height); }
    static Size read(Size, const double*& p) {
        Size r{p[0], p[1]};
        p += 2;
        return r;
    }
};

template <>
struct Animatable<Rect> {
    static void write(const Rect& v, AnimatableData& out) {
        detail::push(out, v.origin.x, v.origin.y, v.size.width, v.size.height);
    }
    static Rect read(const Rect&, const double*& p) {
        Rect r{p[0], p[1], p[2], p[3]};
        p += 4;
        return r;
    }
};

template <>
struct Animatable<EdgeInsets> {
    static void write(const EdgeInsets& v, AnimatableData& out) {
        detail::push(out, v.top, v.leading, v.bottom, v.trailing);
    }
    static EdgeInsets read(const EdgeInsets&, const double*& p) {
        EdgeInsets r{p[0], p[1], p[2], p[3]};
        p += 4;
        return r;
    }
};

template <>
struct Animatable<Angle> {
    static void write(Angle v, AnimatableData& out) { out.push_back(v.radians); }
    static Angle read(Angle, const double*& p) { return Angle{*p++}; }
};

// Colours move through sRGB with premultiplied channels, so a fade to clear keeps its hue
// instead of passing through black.
template <>
struct Animatable<Color> {
    static void write(const Color& c, AnimatableData& out) {
        detail::push(out, c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, c.alpha);
    }
    static Color read(const Color& like, const double*& p) {
        const double a = p[3];
        Color c = a > 1e-9 ? Color{p[0] / a, p[1] / a, p[2] / a, a} : like.withAlpha(0);
        if (!(a > 1e-9)) c.alpha = a;
        p += 4;
        return c;
    }
    static Color faded(const Color& c) { return c.withAlpha(0); }
};

template <>
struct Animatable<GradientStop> {
    static void write(const GradientStop& s, AnimatableData& out) {
        Animatable<Color>::write(s.color, out);
        out.push_back(s.location);
    }
    static GradientStop read(const GradientStop& like, const double*& p) {
        GradientStop s;
        s.color = Animatable<Color>::read(like.color, p);
        s.location = *p++;
        return s;
    }
};

template <class T>
requires HasAnimatableData<T>
struct Animatable<T> {
    static void write(const T& v, AnimatableData& out) {
        const AnimatableData d = v.animatableData();
        out.insert(out.end(), d.begin(), d.end());
    }
    static T read(const T& like, const double*& p) {
        T v = like;
        AnimatableData d(p, p + like.animatableData().size());
        p += d.size();
        v.setAnimatableData(d);
        return v;
    }
};

namespace detail {
template <class T>
concept Fadable = requires(const T& v) {
    { Animatable<T>::faded(v) } -> std::same_as<T>;
};
template <class T>
concept Alignable = requires(T& a, T& b) {
    Animatable<T>::align(a, b);
};
} // namespace detail

// Lists pair their entries by position. A list with more entries than the other: when entries
// can fade, the surplus is paired with faded copies of itself (it fades out, or in); otherwise
// the shorter list repeats its last entry (gradient stops keep their look that way).
template <class E>
struct Animatable<std::vector<E>> {
    static void align(std::vector<E>& a, std::vector<E>& b) {
        if (a.size() == b.size()) return;
        auto& shorter = a.size() < b.size() ? a : b;
        const auto& longer = a.size() < b.size() ? b : a;
        for (size_t i = shorter.size(); i < longer.size(); ++i) {
            if constexpr (detail::Fadable<E>)
                shorter.push_back(Animatable<E>::faded(longer[i]));
            else if (!shorter.empty())
                shorter.push_back(shorter.back());
            else
                shorter.push_back(longer[i]);
        }
    }
    static void write(const std::vector<E>& v, AnimatableData& out) {
        for (const auto& e : v) Animatable<E>::write(e, out);
    }
    static std::vector<E> read(const std::vector<E>& like, const double*& p) {
        std::vector<E> r;
        r.reserve(like.size());
        for (const auto& e : like) r.push_back(Animatable<E>::read(e, p));
        return r;
    }
};

template <>
struct Animatable<LinearGradient> {
    static void align(LinearGradient& a, LinearGradient& b) {
        Animatable<std::vector<GradientStop>>::align(a.stops, b.stops);
    }
    static void write(const LinearGradient& g, AnimatableData& out) {
        Animatable<Point>::write(g.start, out);
        Animatable<Point>::write(g.end, out);
        Animatable<std::vector<GradientStop>>::write(g.stops, out);
    }
    static LinearGradient read(const LinearGradient& like, const double*& p) {
        LinearGradient g;
        g.start = Animatable<Point>::read(like.start, p);
        g.end = Animatable<Point>::read(like.end, p);
        g.stops = Animatable<std::vector<GradientStop>>::read(like.stops, p);
        return g;
    }
};

// Makes two values structurally alike (same list lengths), as far as their type allows.
template <class T>
void alignAnimatable(T& a, T& b) {
    if constexpr (detail::Alignable<T>) Animatable<T>::align(a, b);
}

template <class T>
AnimatableData animatableDataOf(const T& v) {
    AnimatableData d;
    Animatable<T>::write(v, d);
    return d;
}

// The value shaped like `like` holding `data`; `like` when the data do not fit its shape.
template <class T>
T animatableValue(const T& like, const AnimatableData& data) {
    if (data.size() != animatableDataOf(like).size()) return like;
    const double* p = data.data();
    return Animatable<T>::read(like, p);
}

// The value a fraction t of the way from a to b (t outside 0…1 extrapolates, as springs do).
// Values that cannot be brought to one shape switch to b at the end.
template <class T>
T interpolate(T a, T b, double t) {
    const T target = b;
    alignAnimatable(a, b);
    const AnimatableData da = animatableDataOf(a), db = animatableDataOf(b);
    if (da.size() != db.size()) return t >= 1 ? target : a;
    if (t == 1) return target;
    AnimatableData d(da.size());
    for (size_t i = 0; i < d.size(); ++i) d[i] = da[i] + (db[i] - da[i]) * t;
    return animatableValue(b, d);
}

// One property on its way to a target. Setting a new target while it moves starts from the
// value on screen, and a spring keeps the velocity it had.
template <class T>
class AnimatedValue {
public:
    explicit AnimatedValue(T value = T{}) : target_(value), shape_(std::move(value)) {}

    const T& target() const { return target_; }

    // Moves to `target` with `animation`, or at once without one. `now` is the frame time.
    void set(T target, std::optional<Animation> animation, double now) {
        if (!animation || !running(now)) {
            if (animation)
                begin(value(now), std::move(target), *animation, now, {});
            else
                jump(std::move(target));
            return;
        }
        // Interrupted: start from where it is, moving as fast as it moves.
        AnimatableData velocity = velocityAt(now);
        begin(value(now), std::move(target), *animation, now, std::move(velocity));
    }

    void jump(T target) {
        target_ = std::move(target);
        shape_ = target_;
        animation_.reset();
    }

    // The value shown at `now`.
    T value(double now) const {
        if (!running(now)) return target_;
        const double t = now - start_;
        const auto m = animation_->motionAt(t);
        AnimatableData d(to_.size());
        for (size_t i = 0; i < d.size(); ++i) d[i] = to_[i] + m.a * (from_[i] - to_[i]) + m.b * velocity_[i];
        return animatableValue(shape_, d);
    }

    // The velocity of every channel at `now` (zeros when at rest).
    AnimatableData velocityAt(double now) const {
        AnimatableData v(running(now) ? to_.size() : 0);
        if (v.empty()) return v;
        const auto m = animation_->motionAt(now - start_);
        for (size_t i = 0; i < v.size(); ++i) v[i] = m.c * (from_[i] - to_[i]) + m.d * velocity_[i];
        return v;
    }

    bool isAnimating(double now) const { return running(now); }
    const std::optional<Animation>& animation() const { return animation_; }

private:
    void begin(T from, T target, const Animation& animation, double now, AnimatableData velocity) {
        target_ = target;
        alignAnimatable(from, target);
        from_ = animatableDataOf(from);
        to_ = animatableDataOf(target);
        const bool atRest = std::all_of(velocity.begin(), velocity.end(), [](double v) { return v == 0; });
        if (from_.size() != to_.size() || (from_ == to_ && atRest)) {
            jump(std::move(target_));
            return;
        }
        shape_ = std::move(target);
        velocity.resize(to_.size(), 0.0); // channels of layers added by alignment start at rest
        if (animation.kind() != Animation::Kind::spring) std::fill(velocity.begin(), velocity.end(), 0.0);
        velocity_ = std::move(velocity);
        animation_ = animation;
        start_ = now;
        scale_ = 0;
        const double omega = animation.response() > 0 ? 2 * 3.141592653589793 / animation.response() : 1;
        for (size_t i = 0; i < to_.size(); ++i)
            scale_ = std::max(scale_, std::abs(from_[i] - to_[i]) + std::abs(velocity_[i]) / omega);
    }

    bool running(double now) const {
        if (!animation_) return false;
        const double t = now - start_;
        if (t < animation_->settlingDuration()) return true;
        if (animation_->kind() != Animation::Kind::spring) return false;
        // A spring that started with velocity may need longer than one from rest.
        const auto m = animation_->motionAt(t);
        for (size_t i = 0; i < to_.size(); ++i)
            if (std::abs(m.a * (from_[i] - to_[i]) + m.b * velocity_[i]) > 1e-3 * scale_ && t < 60) return true;
        return false;
    }

    T target_;
    T shape_; // the target aligned with the start, which gives the shape of in-between values
    std::optional<Animation> animation_;
    AnimatableData from_, to_, velocity_;
    double start_ = 0;
    double scale_ = 0;
};

} // namespace ui
