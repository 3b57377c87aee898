/*
 * Both inputs read their bound value anew on each body call and write a complete replacement back.
 * A press on a key gives the haptic first and then writes the value. The weekday row ties its
 * spring to the chosen set, while the stepper wraps just the writes made by its keys in an
 * animation, which is how adjust can share the same arithmetic and still change the figure without
 * motion. Button actions hold copies of the struct, so they reach the caller's value through the
 * copied binding.
 */
#include "Corve/blocks/DayKeys.hpp"

#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "ui/motion/Transaction.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>

namespace corve {

namespace {

ui::Animation keySpring() { return ui::Animation::spring(0.22, 1, 0); }

// The platform may be null, both as the default argument and when the environment has none; the
// press then goes on without a haptic.
void alignmentHaptic(platform::Platform* platform) {
    if (platform) platform->haptics.perform(platform::HapticPattern::alignment);
}

// Takes a finished view, so that the stepper's rolling digits can be styled like plain text; the
// string overload below forwards here.
ui::View sans(ui::View text, double size, double lineHeight, double tracking, CorveWeight weight,
              const CorveColorPair& color) {
    return corveText(std::move(text), CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight))
        .foregroundStyle(color.color());
}

ui::View sans(std::string text, double size, double lineHeight, double tracking, CorveWeight weight,
              const CorveColorPair& color) {
    return sans(ui::Text(std::move(text)), size, lineHeight, tracking, weight, color);
}

} // namespace

// MARK: - DayKeys

const std::array<std::int64_t, 7>& DayKeys::order() {
    static const std::array<std::int64_t, 7> days{2, 3, 4, 5, 6, 7, 1};
    return days;
}

void DayKeys::toggle(std::int64_t weekday, platform::Platform* platform) const {
    alignmentHaptic(platform);
    std::set<std::int64_t> next = days.get();
    // erase returns how many entries it removed, so 0 means the day was absent and must be added.
    // From {2, 3}, toggling 3 leaves {2}, and toggling 4 gives {2, 3, 4}.
    if (!next.erase(weekday)) next.insert(weekday);
    days.set(std::move(next));
}

ui::View DayKeys::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    // One snapshot decides the look of the keys and also drives the animation at the end.
    const auto chosen = days.get();
    const auto keys = Weekdays::ordered();
    const auto names = Calendar::current().weekdaySymbols();
    const DayKeys self = *this;
    std::vector<ui::View> row;
    for (const auto& [weekday, symbol] : keys) {
        const bool on = chosen.contains(weekday);
        ui::View label =
            sans(symbol, 13, 18, 0, on ? CorveWeight::bold : CorveWeight::regular,
                 on ? CorvePalette::text : CorvePalette::textMuted)
                .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()});
        if (on) label = label.background(ui::View(DepthSurfaceView{Lit::knob(), 7}));
        ui::AccessibilityInfo info;
        // Weekday numbers start at 1 and the names at 0, so Monday, 2, reads index 1. A number
        // below 1 wraps to a huge index, fails the size check and falls back to the short symbol.
        const auto index = static_cast<std::size_t>(weekday - 1);
        info.label = index < names.size() ? names[index] : symbol;
        info.children = ui::AccessibilityChildren::ignore;
        if (on) info.addTraits = ui::AccessibilityTraits::selected;
        // A copy per key, so that each action keeps its own day after the loop has moved on.
        const std::int64_t day = weekday;
        row.push_back(ui::Button(label.contentShape(ui::Shape::rectangle()),
                                 [self, day, platform] { self.toggle(day, platform); })
                          .accessibility(info)
                          .id(day));
    }
    // The spring is bound to the chosen set, which is why toggle can write without starting an
    // animation itself.
    return depth(ui::HStack(ui::VerticalAlignment::center, 2, std::move(row)).padding(3).frame(std::nullopt, 40),
                 Lit::well(), 10)
        .animation(keySpring(), chosen);
}

// MARK: - FigureStepper

std::int64_t FigureStepper::decremented() const { return std::max(lower, value.get() - step); }
// The last step is cut short at the end: with upper 60 and step 5, 57 goes to 60, while 7 goes to
// 12.
std::int64_t FigureStepper::incremented() const { return std::min(upper, value.get() + step); }

void FigureStepper::decrement(platform::Platform* platform) const {
    alignmentHaptic(platform);
    const auto next = decremented();
    // Only the write is inside the spring. The closure captures by reference, so it relies on
    // being run before withAnimation returns.
    ui::withAnimation(keySpring(), [&] { value.set(next); });
}

void FigureStepper::increment(platform::Platform* platform) const {
    alignmentHaptic(platform);
    const auto next = incremented();
    ui::withAnimation(keySpring(), [&] { value.set(next); });
}

ui::View FigureStepper::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const FigureStepper self = *this;
    // Makes one of the two end keys. At its limit a key loses the raised face, fades to 0.4 and is
    // disabled, but keeps its 36 by 36 size, so the row does not shift.
    auto key = [](const char* path, bool enabled, std::function<void()> press, const char* id) {
        ui::View face = ui::View(Glyph{{GlyphLayer{path, GlyphLayer::Style::stroke(1.75)}}, 16, 16, ui::Color::clear()})
                            .foregroundStyle(CorvePalette::text.color())
                            .frame(36, 36);
        if (enabled) face = face.background(ui::View(DepthSurfaceView{Lit::key(), 7}));
        return ui::Button(face.contentShape(ui::Shape::rectangle()), std::move(press))
            .opacity(enabled ? 1 : 0.4)
            .disabled(!enabled)
            .id(id);
    };
    const std::string figure = std::to_string(value.get());
    // A press rolls the changed digits in under its spring; an adjustment just changes them.
    ui::View digits = ui::NumericText{figure, false, std::nullopt};
    // The fixed width of 96 keeps the plus key in place when the number gains or loses a digit.
    ui::View number =
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, 4,
                   {sans(std::move(digits), 20, 24, -0.02, CorveWeight::bold, CorvePalette::text).monospacedDigit(),
                    sans(unit, 13, 16, 0, CorveWeight::regular, CorvePalette::textMuted)})
            .frame(96, std::nullopt);
    ui::AccessibilityInfo info;
    info.label = unit;
    info.value = figure;
    // The stepper is presented as one element with a label and a value. The two keys are hidden
    // from assistive technology, so the actions below are its way to change the number; at a limit
    // they write the limit again.
    info.children = ui::AccessibilityChildren::ignore;
    info.actions.push_back(ui::AccessibilityAction{"increment", [self] { self.adjust(true); }});
    info.actions.push_back(ui::AccessibilityAction{"decrement", [self] { self.adjust(false); }});
    return depth(ui::HStack(
                     ui::VerticalAlignment::center, 4,
                     {key(
                          "M3.5 8h9", canDecrement(), [self, platform] { self.decrement(platform); }, "minus"),
                      number,
                      key(
                          "M3.5 8h9M8 3.5v9", canIncrement(), [self, platform] { self.increment(platform); }, "plus")})
                     .padding(3)
                     .frame(std::nullopt, 44),
                 Lit::well(), 10)
        .fixedSize(true, false)
        .accessibility(info);
}

} // namespace corve
