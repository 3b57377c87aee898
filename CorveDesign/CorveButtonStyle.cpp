/*
 * Turns a button configuration into a drawn push button in two steps. The body keeps the hover
 * flag, reduces enabled, pressed, hovering and focused to one state and picks the motion. The
 * chrome then fetches the look for that kind and state and draws it around the label.
 */
#include "CorveDesign/CorveButtonStyle.hpp"

#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/Shadows.hpp"

namespace corve {

namespace {
constexpr double kRadius = 10;
constexpr double kMinHeight = 36;
constexpr double kSidePadding = 16;
} // namespace

std::string_view CorveButtonStyle::rawValue(Kind kind) {
    switch (kind) {
    case Kind::primary: return "primary";
    case Kind::secondary: return "secondary";
    case Kind::quiet: return "quiet";
    case Kind::destructive: return "destructive";
    }
    return "primary";
}

// Compares against rawValue, so the spellings live in one switch; a kind left out of allCases
// would not be found.
std::optional<CorveButtonStyle::Kind> CorveButtonStyle::fromRawValue(std::string_view raw) {
    for (Kind k : allCases)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

ui::View CorveButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    return ui::View(CorveButtonBody{kind_, configuration.isPressed, configuration.label});
}

// A pressed button usually has the pointer over it as well, so pressed has to be tested before
// hover: enabled, pressed and hovering together give pressed.
CorveControlState corveButtonState(bool isEnabled, bool isPressed, bool isHovering, bool isFocused) {
    if (!isEnabled) return CorveControlState::disabled;
    if (isPressed) return CorveControlState::pressed;
    if (isHovering) return CorveControlState::hover;
    if (isFocused) return CorveControlState::focused;
    return CorveControlState::rest;
}

const CorveButtonLooks& corveButtonLooks(CorveButtonStyle::Kind kind, ui::ColorScheme scheme) {
    switch (kind) {
    case CorveButtonStyle::Kind::primary: return CorveDepth::primary().resolve(scheme);
    case CorveButtonStyle::Kind::secondary: return CorveDepth::secondary().resolve(scheme);
    case CorveButtonStyle::Kind::quiet: return CorveDepth::quiet().resolve(scheme);
    case CorveButtonStyle::Kind::destructive: return CorveDepth::destructive().resolve(scheme);
    }
    return CorveDepth::primary().resolve(scheme);
}

ui::View CorveButtonBody::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const ui::Environment& env = ctx.environment();
    const CorveControlState state = corveButtonState(env.isEnabled, isPressed, *hovering, env.isFocused);
    // isPressed already holds the new value, so going down uses the press motion, while letting go
    // and changes of hover or focus use the release motion.
    const ui::Animation curve = isPressed ? CorveDepthMotion::press() : CorveDepthMotion::release();
    return ui::View(CorveButtonChrome{kind, state, label})
        .animation(curve, state)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        // The press is taken by the button around this body, outside the chrome's scale and
        // offset: it takes the chrome's shape.
        .contentShape(ui::Shape::roundedRectangle(kRadius));
}

ui::View CorveButtonChrome::body(ui::Context& ctx) const {
    const ui::Environment& env = ctx.environment();
    const CorveDepthLook& look = corveButtonLooks(kind, env.colorScheme).look(state);
    const ui::Style text = look.text ? ui::Style(look.text->color()) : CorvePalette::text.color();
    ui::View v = corveText(label, CorveTextRole::body, CorveWeight::bold).foregroundStyle(text);
    // The order matters. The text shadow comes before the background, so it belongs to the words
    // alone; padding and minimum height come before it too, so the surface covers them. Under
    // reduce motion a pressed primary button keeps scale 1 and offset 0 instead of 0.97 and 0.5,
    // and shows the press by its fill and shadows.
    v = corveShadow(v, look.textShadow)
            .padding(ui::Edges::horizontal(), kSidePadding)
            .frame(ui::FrameLimits{{}, {}, {}, kMinHeight, {}, {}, ui::Alignment::center()})
            .background(CorveDepthSurface{look, kRadius, {}})
            // A button at rest keeps its pixels while another one animates.
            .drawingGroup()
            .contentShape(ui::Shape::roundedRectangle(kRadius))
            .scaleEffect(env.reduceMotion ? 1.0 : look.scale)
            .offset(0, env.reduceMotion ? 0.0 : look.offsetY)
            .opacity(look.opacity);
    return v;
}

} // namespace corve
