#pragma once
// The five named motions with their shorter exits, the one animation that replaces them all
// under reduce motion, the press of controls with depth, and the ways screens animate with them.

#include "ui/motion/Animation.hpp"
#include "ui/motion/Transaction.hpp"
#include "ui/motion/Transition.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace corve {

// A named motion: each has an entering animation and a shorter exit (the entering values × 0.7,
// stored), and under reduce motion all become one 0.15 s ease-in-out.
class CorveMotion {
public:
    enum Value : std::uint8_t { press, quick, settle, stillhold, sunrise };
    constexpr CorveMotion(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; } // compares and switches like an enumeration

    static constexpr double exitRatio = 0.7;
    static constexpr double reducedDuration = 0.15;
    static ui::Animation reduced();
    // The desktop's reduce-motion setting, read anew at each call.
    static bool systemReduceMotion();

    std::string_view rawValue() const;
    static std::optional<CorveMotion> fromRawValue(std::string_view raw);

    double duration() const;
    double exitDuration() const;
    ui::Animation animation() const;
    ui::Animation exitAnimation() const;
    // Reduce motion wins; then exit or enter.
    ui::Animation animation(bool reduceMotion, bool exit) const;

private:
    Value value_;
};

inline constexpr std::array<CorveMotion, 5> allCorveMotions{CorveMotion::press, CorveMotion::quick, CorveMotion::settle,
                                                            CorveMotion::stillhold, CorveMotion::sunrise};

// The same animations as values, for code that passes them around.
struct CorveAnimations {
    ui::Animation press() const { return CorveMotion(CorveMotion::press).animation(); }
    ui::Animation quick() const { return CorveMotion(CorveMotion::quick).animation(); }
    ui::Animation settle() const { return CorveMotion(CorveMotion::settle).animation(); }
    ui::Animation stillhold() const { return CorveMotion(CorveMotion::stillhold).animation(); }
    ui::Animation sunrise() const { return CorveMotion(CorveMotion::sunrise).animation(); }
    ui::Animation reduced() const { return CorveMotion::reduced(); }
};

// The press and release of a control with depth.
namespace CorveDepthMotion {
inline constexpr double pressDuration = 0.12;
inline constexpr double releaseDuration = 0.16;
inline constexpr double minScale = 0.97;
inline ui::Animation press() { return ui::Animation::timingCurve(0.23, 1, 0.32, 1, pressDuration); }
inline ui::Animation release() { return ui::Animation::timingCurve(0.23, 1, 0.32, 1, releaseDuration); }
} // namespace CorveDepthMotion

// Runs `body` inside ui::withAnimation with the motion's animation for the desktop's reduce-
// motion setting at this moment; returns what `body` returns and passes on what it throws.
// For code outside a view, which has no view environment to read.
template <class Body>
decltype(auto) withCorveAnimation(CorveMotion motion, bool exit, Body&& body) {
    return ui::withAnimation(motion.animation(CorveMotion::systemReduceMotion(), exit), std::forward<Body>(body));
}

namespace detail {

template <std::equality_comparable T>
struct CorveAnimationModifier {
    ui::View content;
    CorveMotion motion;
    T value;
    ui::View body(ui::Context& ctx) const {
        const bool reduce = ctx.environment().reduceMotion;
        return content.animation(reduce ? CorveMotion::reduced() : motion.animation(), value);
    }
};

struct CorveTransitionModifier {
    ui::View content;
    ui::Transition transition;
    ui::View body(ui::Context& ctx) const;
};

} // namespace detail

// Animates changes of `value` with the motion's entering animation, or the reduced one when
// the environment asks to reduce motion.
template <std::equality_comparable T>
ui::View corveAnimation(ui::View content, CorveMotion motion, T value) {
    return ui::View(detail::CorveAnimationModifier<T>{std::move(content), motion, std::move(value)});
}

// The transition, or a cross-fade when the environment asks to reduce motion.
ui::View corveTransition(ui::View content, ui::Transition transition);

} // namespace corve
