#pragma once
// How a view comes and goes: the look it animates from when inserted and to when removed.

#include "ui/draw/Geometry.hpp"
#include "ui/motion/Animatable.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace ui {

// What a transition does to a view at one end of its life. Identity at rest.
struct TransitionEffect {
    double opacity = 1;
    double scale = 1;
    Point anchor{0.5, 0.5}; // of the scale, in unit coordinates of the view's frame
    Point offset;
    friend bool operator==(const TransitionEffect&, const TransitionEffect&) = default;
};

template <>
struct Animatable<TransitionEffect> {
    static void write(const TransitionEffect& e, AnimatableData& out) {
        detail::push(out, e.opacity, e.scale, e.offset.x, e.offset.y);
    }
    static TransitionEffect read(const TransitionEffect& like, const double*& p) {
        TransitionEffect e = like;
        e.opacity = p[0];
        e.scale = p[1];
        e.offset = {p[2], p[3]};
        p += 4;
        return e;
    }
};

enum class MoveEdge : std::uint8_t { top, leading, bottom, trailing };

class Transition {
public:
    enum class Phase : std::uint8_t { insertion, removal };

    struct Opacity {
        friend bool operator==(const Opacity&, const Opacity&) = default;
    };
    struct Move { // just outside the container's edge
        MoveEdge edge;
        friend bool operator==(const Move&, const Move&) = default;
    };
    struct Offset {
        Point by;
        friend bool operator==(const Offset&, const Offset&) = default;
    };
    struct Scale {
        double scale;
        Point anchor;
        friend bool operator==(const Scale&, const Scale&) = default;
    };
    using Step = std::variant<Opacity, Move, Offset, Scale>;

    static Transition identity() { return {}; }
    static Transition opacity() { return both({Opacity{}}); }
    static Transition move(MoveEdge edge) { return both({Move{edge}}); }
    static Transition offset(double x, double y) { return both({Offset{{x, y}}}); }
    static Transition scale(double scale = 0, Point anchor = {0.5, 0.5}) { return both({Scale{scale, anchor}}); }
    // Comes in from the leading edge, leaves towards the trailing edge.
    static Transition slide() { return asymmetric(move(MoveEdge::leading), move(MoveEdge::trailing)); }
    static Transition asymmetric(const Transition& insertion, const Transition& removal) {
        Transition t;
        t.insertion_ = insertion.insertion_;
        t.removal_ = removal.removal_;
        return t;
    }
    // Both effects at once.
    Transition combined(const Transition& other) const {
        Transition t = *this;
        t.insertion_.insert(t.insertion_.end(), other.insertion_.begin(), other.insertion_.end());
        t.removal_.insert(t.removal_.end(), other.removal_.begin(), other.removal_.end());
        return t;
    }
    // Under reduced motion every transition is a cross-fade.
    Transition forReduceMotion(bool reduceMotion) const { return reduceMotion ? opacity() : *this; }

    bool isIdentity() const { return insertion_.empty() && removal_.empty(); }
    const std::vector<Step>& steps(Phase phase) const { return phase == Phase::insertion ? insertion_ : removal_; }

    // The look at the outer end of `phase` (where an inserted view starts, where a removed
    // one ends) for a view with `frame` inside `container`.
    TransitionEffect effect(Phase phase, const Rect& frame, const Rect& container) const;

    friend bool operator==(const Transition&, const Transition&) = default;

private:
    static Transition both(std::vector<Step> steps) {
        Transition t;
        t.insertion_ = steps;
        t.removal_ = std::move(steps);
        return t;
    }
    std::vector<Step> insertion_, removal_;
};

} // namespace ui
