/*
 * Turns a named motion into a duration, a text name and a ui::Animation through one constant
 * table. Entering and exit animations share curve() and differ only in the seconds passed, so
 * settle springs over 0.42 s in and 0.294 s out. Reduce motion replaces either with the same short
 * animation.
 */
#include "CorveDesign/CorveMotion.hpp"

namespace corve {

namespace {

struct MotionRow {
    CorveMotion motion;
    std::string_view raw;
    double duration;
    double exitDuration; // duration × exitRatio, stored
};

// row() indexes this table with the enumerator's value, so the rows must stay in the order of
// CorveMotion::Value. A new motion needs a row here and a case in curve().
constexpr std::array<MotionRow, 5> kMotions{{
    {CorveMotion::press, "press", 0.12, 0.084},
    {CorveMotion::quick, "quick", 0.22, 0.154},
    {CorveMotion::settle, "settle", 0.42, 0.294},
    {CorveMotion::stillhold, "stillhold", 0.9, 0.63},
    {CorveMotion::sunrise, "sunrise", 1.2, 0.84},
}};

const MotionRow& row(CorveMotion motion) { return kMotions[static_cast<std::size_t>(motion)]; }

// The motion's curve over `seconds` (a spring's response).
ui::Animation curve(CorveMotion motion, double seconds) {
    switch (motion) {
    case CorveMotion::press: return ui::Animation::easeOut(seconds);
    case CorveMotion::quick: return ui::Animation::spring(seconds, 1.0, 0);
    case CorveMotion::settle: return ui::Animation::spring(seconds, 0.92, 0);
    case CorveMotion::stillhold: return ui::Animation::spring(seconds, 1.0, 0);
    case CorveMotion::sunrise: return ui::Animation::timingCurve(0.45, 0, 0.2, 1, seconds);
    }
    // Reached only by a value outside the five cases.
    return ui::Animation::easeOut(seconds);
}

} // namespace

std::string_view CorveMotion::rawValue() const { return row(*this).raw; }

// The match is exact and case-sensitive; unknown or empty text gives nullopt.
std::optional<CorveMotion> CorveMotion::fromRawValue(std::string_view raw) {
    for (const auto& r : kMotions)
        if (r.raw == raw) return r.motion;
    return std::nullopt;
}

double CorveMotion::duration() const { return row(*this).duration; }
double CorveMotion::exitDuration() const { return row(*this).exitDuration; }
ui::Animation CorveMotion::animation() const { return curve(*this, duration()); }
ui::Animation CorveMotion::exitAnimation() const { return curve(*this, exitDuration()); }
ui::Animation CorveMotion::reduced() { return ui::Animation::easeInOut(reducedDuration); }

ui::Animation CorveMotion::animation(bool reduceMotion, bool exit) const {
    if (reduceMotion) return reduced();
    return exit ? exitAnimation() : animation();
}

bool CorveMotion::systemReduceMotion() { return ui::DesktopSettings::current().reduceMotion; }

// The setting comes from the view's environment at evaluation, unlike systemReduceMotion(), which
// asks the desktop.
ui::View detail::CorveTransitionModifier::body(ui::Context& ctx) const {
    return content.transition(ctx.environment().reduceMotion ? ui::Transition::opacity() : transition);
}

ui::View corveTransition(ui::View content, ui::Transition transition) {
    return ui::View(detail::CorveTransitionModifier{std::move(content), std::move(transition)});
}

} // namespace corve
