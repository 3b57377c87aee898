/*
 * Draws small input and display pieces and holds the two plain functions behind typed input: a key
 * handler that turns Space into an action, and a parser for whole numbers. Each body builds its
 * view from the struct's own fields; only the text field keeps state, its focus. Closures that
 * outlive a body take copies of what they need. Values are limited before they are drawn or
 * spoken, so the picture and the screen reader's text come from the same number.
 */
#include "Corve/interface/Fields.hpp"

#include "Corve/interface/ButtonStyles.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/DesktopSettings.hpp"
#include "ui/view/TextField.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corve {

namespace {
constexpr double kFieldRadius = 10;
constexpr double kRingRadius = 13;
constexpr double kRingGrowth = 4;
constexpr double kRingWidth = 3;
} // namespace

ui::View WellField::body(ui::Context& ctx) const {
    // The field writes its focus into this state, which picks the glowing or the plain well below
    // and is also the value whose change starts the animation.
    const auto focused = ctx.state<bool>(false);
    const CorveTextSpec spec =
        mono ? CorveTextSpec(CorveTypeface::mono, fontSize, fontSize + 5, 0, CorveWeight::medium)
             : CorveTextSpec(CorveTypeface::sans, fontSize, fontSize + 5, 0, CorveWeight::regular);
    return depth(ui::TextField(text, placeholder, onSubmit, CorvePalette::textMuted.color())
                     .font(spec.font())
                     .foregroundStyle(CorvePalette::text.color())
                     .focused(focused.binding())
                     .padding(ui::Edges::horizontal(), 12)
                     .frame(std::nullopt, height),
                 *focused ? Lit::wellFocused() : Lit::well(), kFieldRadius)
        .animation(CorveDepthMotion::release(), *focused);
}

ui::View Pill::body(ui::Context&) const {
    const ui::Style tint = stillwend ? CorveColorPair{CorveRGBA(0xE3EFE8, 1), CorveRGBA(0x7FC8A2, 0.14)}.color()
                                     : CorvePalette::surface.color();
    return ui::HStack(ui::VerticalAlignment::center, 4, content)
        .padding(ui::Edges::vertical(), 4)
        .padding(ui::Edges::horizontal(), 10)
        .background(ui::Capsule().fill(tint));
}

double Bar::share(double fraction) {
    // This test has to come first: comparisons with NaN are false, so clamp would hand it on to
    // the width and to the rounding of the spoken value. Other input is limited, so -0.2 gives 0
    // and 1.7 gives 1.
    if (std::isnan(fraction)) return 1;
    return std::clamp(fraction, 0.0, 1.0);
}

ui::View Bar::body(ui::Context&) const {
    const double filled = share(fraction);
    const ui::Style back = track, front = fill;
    ui::AccessibilityInfo info;
    info.label = label;
    // Rounded to the nearest whole per cent, halves upward: 0.125 is read as 13%, and 0.996
    // already as 100%.
    info.value = std::to_string(static_cast<int>(std::lround(filled * 100))) + "%";
    info.addTraits = ui::AccessibilityTraits::updatesFrequently;
    info.children = ui::AccessibilityChildren::ignore;
    // The width is known only at layout, so the fill is sized in here: a share of 0.25 on a
    // 200-point track is 50 points wide. The values are captured by copy because the closure may
    // run after body has returned.
    return ui::GeometryReader([filled, back, front](const ui::GeometryProxy& proxy) {
               return ui::ZStack(ui::Alignment::leading(),
                                 {ui::Capsule().fill(back),
                                  ui::Capsule().fill(front).frame(proxy.size.width * filled, proxy.size.height)});
           })
        .frame(std::nullopt, height)
        .accessibility(std::move(info));
}

void SectionHeader::runAction() const {
    // Two things can be absent, the optional and the function inside it; calling an empty
    // std::function would throw.
    if (action && *action) (*action)();
}

ui::View SectionHeader::body(ui::Context&) const {
    std::vector<ui::View> row;
    row.push_back(corveText(ui::Text(title), CorveTextSpec(CorveTypeface::sans, 17, 26, 0, CorveWeight::bold))
                      .foregroundStyle(CorvePalette::text.color()));
    row.push_back(ui::Spacer());
    if (trailing) {
        // The button's closure keeps its own copy of the header, since this struct may be gone
        // when the click comes.
        const SectionHeader self = *this;
        row.push_back(ui::Button(
            corveText(ui::Text(std::string(*trailing)),
                      CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::medium))
                .foregroundStyle(CorvePalette::textMuted.color()),
            [self] { self.runAction(); }, QuietButtonStyle{}));
    }
    return ui::HStack(ui::VerticalAlignment::firstTextBaseline, std::nullopt, std::move(row))
        .padding(ui::Edges(ui::Edge::bottom), 10);
}

std::vector<ui::Span> FigureText::spans() const {
    const ui::Font figures = CorveTextSpec(CorveTypeface::sans, size, size, 0, CorveWeight::bold).font();
    const ui::Font units = CorveTextSpec(CorveTypeface::sans, unitSize, unitSize, 0, CorveWeight::regular).font();
    const ui::Style muted = CorvePalette::textMuted.color();
    std::vector<ui::Span> out;
    auto figure = [&](const std::string& s) {
        out.push_back(ui::Span::verbatim(s).withFont(figures).withColor(tint).withTracking(size * -0.02));
    };
    if (!prefix.empty()) figure(prefix);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        figure(parts[i].value);
        // The ordinary space after a unit separates it from the next figure, so the last unit goes
        // without one.
        const bool last = i + 1 == parts.size();
        // A no-break space before the unit: a line may part two figures, never a figure from its unit.
        out.push_back(ui::Span::verbatim("\u00A0" + parts[i].unit + (last ? "" : " "))
                          .withFont(units)
                          .withColor(muted)
                          .withTracking(0));
    }
    return out;
}

ui::View FigureText::body(ui::Context&) const {
    return ui::Text(spans()).monospacedDigit(changing).lineLimit(1).minimumScaleFactor(0.6);
}

// The enabled flag is fixed when the handler is made, so a change of it needs a new handler, which
// focusRing makes on each call. Acting on the down phase alone keeps the key's release from
// running the action again. An enabled handler uses up the key even when `perform` is empty.
std::function<ui::KeyResult(const ui::KeyEvent&)> keyActivationHandler(bool enabled, std::function<void()> perform) {
    return [enabled, perform = std::move(perform)](const ui::KeyEvent& k) {
        if (k.key != ui::Key::space || k.phase != ui::KeyEvent::Phase::down) return ui::KeyResult::ignored;
        if (!enabled) return ui::KeyResult::ignored;
        if (perform) perform();
        return ui::KeyResult::handled;
    };
}

namespace detail {

ui::View focusRingOverlay() {
    ui::StrokeStyle line;
    line.width = kRingWidth;
    line.cap = ui::LineCap::butt;
    line.join = ui::LineJoin::miter;
    line.miterLimit = 10;
    // The negative padding grows the ring by 4 points on each side and the 3-point line lies
    // inside that edge, which leaves 1 point clear between the content and the line along the
    // straight sides.
    return ui::RoundedRectangle(kRingRadius)
        .strokeBorder(ui::DesktopSettings::current().focusColor, line)
        .padding(-kRingGrowth)
        .allowsHitTesting(false);
}

} // namespace detail

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Empty text and a lone sign end here; a second sign, as in "+-5", fails the digit test below.
    if (text.empty()) return std::nullopt;
    // Accumulated toward the negative end, so that the smallest 64-bit number fits too.
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. The division rounds
        // toward zero, which gives the exact limit: at -922337203685477580 a further 8 still fits
        // and yields the minimum, while for a 9 the limit is -922337203685477579 and the number is
        // refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus is refused
    // rather than negated.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

} // namespace corve
