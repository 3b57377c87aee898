/*
 * Draws the onboarding's controls for the night ground. Each control keeps its hover or focus in
 * view state, uses it to get a Look from NightLookChoice and lays that surface behind content of
 * fixed height; the quiet link fills a plain rectangle instead. The keycap and the tile press are
 * button styles that hand their configuration to a small body view, because the environment and
 * the view state come with a body's context. Both end in pressed(), so keycap, tile and chip
 * answer a press alike.
 */
#include "Corve/onboarding/NightControls.hpp"

#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingIcons.hpp"

#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "platform/RunLoop.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/TextField.hpp"
#include "ui/view/Views.hpp"

#include <memory>

namespace corve {

namespace {

using namespace NightControlMetrics;

CorveTextSpec sans(double size, double lineHeight, CorveWeight weight) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight, DynamicTypeStyle::body);
}

ui::View surface(const Look& look) { return ui::View(DepthSurface{look, kRadius}); }

// The same radius as surface(), so clicks just outside the drawn corners do not count.
ui::Shape roundedHitArea() { return ui::Shape::roundedRectangle(kRadius); }

// The press of a control with depth: the label shrinks and drops while held, unless motion is
// reduced; the look still changes.
ui::View pressed(ui::View content, bool isPressed, bool reduceMotion) {
    const bool moves = isPressed && !reduceMotion;
    // The curve follows the new state: the press curve on the way down, the release curve on the
    // way up.
    return content.scaleEffect(moves ? kPressScale : 1)
        .offset(0, moves ? kPressDrop : 0)
        .animation(isPressed ? CorveDepthMotion::press() : CorveDepthMotion::release(), isPressed);
}

struct TilePressBody {
    ui::ButtonConfiguration configuration;
    ui::View body(ui::Context& ctx) const {
        return pressed(configuration.label, configuration.isPressed, ctx.environment().reduceMotion);
    }
};

} // namespace

ui::View SnowKeyStyle::operator()(const ui::ButtonConfiguration& configuration) const {
    return ui::View(SnowKeyBody{configuration, height, padding, fullWidth});
}

ui::View SnowKeyBody::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const bool enabled = ctx.environment().isEnabled;
    ui::View key = corveText(configuration.label, sans(15, 22, CorveWeight::bold))
                       .lineLimit(1)
                       .foregroundStyle(OnboardingPalette::ink())
                       .padding(ui::Edges::horizontal(), padding);
    // The stretch comes before the height and the background, so the surface covers the full width
    // and not just the label.
    if (fullWidth)
        key = key.frame(ui::FrameLimits{std::nullopt, std::nullopt, ui::infinity, std::nullopt, std::nullopt,
                                        std::nullopt, ui::Alignment::center()});
    key = key.frame(std::nullopt, height);
    // The choice tests enabled first, so hovering a disabled key changes nothing: it gets no Look
    // and takes the flat fill below.
    const Look* look = NightLookChoice::keycap(enabled, configuration.isPressed, *hovering);
    key = key.background(look ? surface(*look)
                              : ui::RoundedRectangle(kRadius).fill(ui::Color::hex(NightLooks::kDisabledKeyFill)))
              .contentShape(roundedHitArea())
              .opacity(enabled ? 1 : kDisabledOpacity);
    // Surface, hit area and opacity are already on the key, so it shrinks as a whole. Hover
    // animates on its own value, apart from the press.
    return pressed(key, configuration.isPressed, ctx.environment().reduceMotion)
        .animation(CorveDepthMotion::release(), *hovering)
        .onHover([hovering](bool inside) { hovering.set(inside); });
}

ui::View TilePressStyle::operator()(const ui::ButtonConfiguration& configuration) const {
    return ui::View(TilePressBody{configuration});
}

// With height() this makes a range tile 166 by 48, a multiCompact tile 255 by 44 and the other
// kinds 255 by 48. body() uses both as a fixed frame, so a long label does not widen the tile.
double AnswerTile::width(OnboardingQuestion::Kind k) { return k == OnboardingQuestion::Kind::range ? 166 : 255; }
double AnswerTile::height(OnboardingQuestion::Kind k) { return k == OnboardingQuestion::Kind::multiCompact ? 44 : 48; }

// A range tile centres its label and adds the check only when selected, which shifts the label;
// the other kinds run from the leading edge as icon, label and accessory, and their label stays in
// place when the selection changes.
ui::View AnswerTile::body(ui::Context& ctx) const {
    using Kind = OnboardingQuestion::Kind;
    const auto hovering = ctx.state<bool>(false);
    const ui::View text =
        corveText(ui::Text(option.label), sans(15, 22, isSelected ? CorveWeight::bold : CorveWeight::regular))
            .lineLimit(1)
            .foregroundStyle(OnboardingPalette::nightText());
    ui::View content;
    if (kind == Kind::range) {
        std::vector<ui::View> row;
        if (isSelected) row.push_back(ui::View(NightCheck{NightCheck::Shape::circle, true, 16}).id("check"));
        row.push_back(text);
        content = ui::HStack(ui::VerticalAlignment::center, 8, std::move(row));
    } else {
        std::vector<ui::View> row;
        if (option.icon)
            row.push_back(ui::View(Glyph{layers(*option.icon), kOnboardingIconViewBox, 18, ui::Color::clear()})
                              .foregroundStyle(isSelected ? OnboardingPalette::nightText()
                                                          : OnboardingPalette::nightTextMuted()));
        // Takes the width that is left, which pushes the accessory to the trailing edge; the
        // minimum of 0 lets a long label give way to it.
        row.push_back(text.frame(ui::FrameLimits{0, std::nullopt, ui::infinity, std::nullopt, std::nullopt,
                                                 std::nullopt, ui::Alignment::leading()}));
        // The accessory: a box for several answers, a circle (kept in place while invisible) for one.
        if (kind == Kind::single)
            row.push_back(ui::View(NightCheck{NightCheck::Shape::circle, isSelected, 18}).opacity(isSelected ? 1 : 0));
        else
            row.push_back(ui::View(NightCheck{NightCheck::Shape::box, isSelected, 18}));
        content = ui::HStack(ui::VerticalAlignment::center, 12, std::move(row)).padding(ui::Edges::horizontal(), 14);
    }
    ui::View label =
        content.frame(width(kind), height(kind)).background(surface(NightLookChoice::tile(isSelected, *hovering)));
    // A selected tile already has the lighter, thicker rim of its look, so the focus ring is left
    // out there.
    if (isFocused && !isSelected) {
        ui::StrokeStyle ring;
        ring.width = 1;
        label = label.overlay(ui::RoundedRectangle(kRadius).strokeBorder(OnboardingPalette::nightTextMuted(), ring));
    }
    label = label.contentShape(roundedHitArea());
    ui::AccessibilityInfo info;
    info.label = option.label;
    if (isSelected) info.addTraits = ui::AccessibilityTraits::selected;
    // Selection and dimming share one spring, keyed on the pair, so a change of either runs it;
    // hover has its own curve.
    return ui::Button(label, action, TilePressStyle{})
        .accessibility(info)
        .opacity(isDimmed ? kDimmedOpacity : 1)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        .animation(ui::Animation::spring(0.22, 1), std::pair{isSelected, isDimmed})
        .animation(CorveDepthMotion::release(), *hovering);
}

ui::View NightField::body(ui::Context& ctx) const {
    const auto focused = ctx.state<bool>(false);
    // Whether the field is still on screen: the focus task does nothing once it is gone.
    const auto alive = ctx.state<std::shared_ptr<bool>>(std::make_shared<bool>(false));
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    // The font is asked for by its PostScript name below, so it has to be registered first.
    CorveFonts::registerFonts();
    const ui::View field = ui::TextField(text, placeholder, onSubmit, OnboardingPalette::nightTextMuted())
                               .font(ui::Font::custom(postScriptName(CorveTypeface::sans, CorveWeight::regular), 17))
                               .foregroundStyle(OnboardingPalette::nightText())
                               .focused(focused.binding())
                               .padding(ui::Edges::horizontal(), 16)
                               .frame(std::nullopt, 48);
    // The pointer is copied out of the view state, so the appear, disappear and delayed tasks
    // share one flag.
    const std::shared_ptr<bool> token = *alive;
    return field.background(surface(NightLookChoice::field(*focused)))
        .animation(CorveDepthMotion::press(), *focused)
        .onAppear([token, focused, platform] {
            *token = true;
            // Without a platform there is no run loop to wait on, and the field does not take
            // focus by itself.
            if (!platform) return;
            platform->runLoop.postAfter(kFieldFocusDelay, [token, focused] {
                if (*token) focused.set(true);
            });
        })
        .onDisappear([token] { *token = false; });
}

// On hover the chip takes the tile's hover look, which has a longer drop shadow than its own rest
// look. Hits count in the whole rectangle, rounded corners included.
ui::View NightChip::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const ui::View label = corveText(ui::Text(title), sans(13, 18, CorveWeight::regular))
                               .foregroundStyle(OnboardingPalette::nightText())
                               .padding(ui::Edges::horizontal(), 12)
                               .frame(std::nullopt, 34)
                               .background(surface(NightLookChoice::chip(*hovering)))
                               .contentShape(ui::Shape::rectangle());
    return ui::Button(label, action, TilePressStyle{}).onHover([hovering](bool inside) { hovering.set(inside); });
}

ui::View NightQuietLink::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    // The fill is there all the time, at opacity 0 until the pointer is over the link, so hovering
    // fades it in rather than adding a view.
    const ui::View label =
        corveText(ui::Text(title), sans(13, 18, CorveWeight::regular))
            .foregroundStyle(*hovering ? OnboardingPalette::nightText() : OnboardingPalette::nightTextMuted())
            .padding(ui::Edges::horizontal(), 12)
            .frame(std::nullopt, 32)
            .background(
                ui::RoundedRectangle(kRadius).fill(OnboardingPalette::nightText().withAlpha(*hovering ? 0.08 : 0)))
            .contentShape(ui::Shape::rectangle());
    return ui::Button(label, action)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        .animation(ui::Animation::easeOut(0.12), *hovering);
}

} // namespace corve
