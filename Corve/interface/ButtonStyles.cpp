/*
 * Each style turns a button's configuration into a view by laying text, padding and height over a
 * surface, then adding a press effect driven by the configuration's pressed flag. The raised key
 * and the quiet button hand over to a separate body type, because their hover flag is view state
 * and needs a context; the other styles build their view directly. The fixed-look presets at the
 * end are written as colours plus shadow strings, which are parsed once when a preset is first
 * asked for.
 */
#include "Corve/interface/ButtonStyles.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"

#include "ui/view/Views.hpp"

namespace corve {

namespace {

// Shared by the drawn surfaces and the hit shapes of the keys, and by the quiet and ghost tints,
// so the area that reacts keeps matching what is seen. Tiles bring their own radius.
constexpr double kKeyRadius = 10;
constexpr double kPressedScale = 0.97;
constexpr double kPressedDrop = 0.5;

// The press motion: 0.12 s into the pressed state, 0.16 s out of it.
ui::Animation pressMotion(bool isPressed) {
    // The flag already holds the state being entered, so true picks the motion into the press and
    // false the one out of it.
    return isPressed ? CorveDepthMotion::press() : CorveDepthMotion::release();
}

ui::Color schemeColor(const CorveColorPair& pair, ui::ColorScheme scheme) { return pair.resolve(scheme).color(); }

} // namespace

// The fourth argument is the tracking. At size 15 the line height is 20.
CorveTextSpec kitLabelSpec(double fontSize) {
    return CorveTextSpec(CorveTypeface::sans, fontSize, fontSize + 5, 0, CorveWeight::bold);
}

// Key.

const Lit& KeyButtonStyle::lit(Kind kind, bool isPressed, bool hovering) {
    switch (kind) {
    case Kind::ink: return isPressed ? Lit::inkKeyPressed() : hovering ? Lit::inkKeyHover() : Lit::inkKey();
    case Kind::primary:
        return isPressed ? Lit::primaryKeyPressed() : hovering ? Lit::primaryKeyHover() : Lit::primaryKey();
    case Kind::secondary: return isPressed ? Lit::keyPressed() : Lit::key();
    }
    // The switch covers all three kinds; this is reached only by a value outside the enum.
    return Lit::key();
}

ui::Color KeyButtonStyle::labelColor(Kind kind, ui::ColorScheme scheme) {
    switch (kind) {
    // The ink label swaps with the scheme, near-black in dark and white in light, while the
    // primary label is white in both.
    case Kind::ink: return scheme == ui::ColorScheme::dark ? ui::Color::hex(0x10201A) : ui::Color::white();
    case Kind::primary: return ui::Color::white();
    case Kind::secondary: return schemeColor(CorvePalette::text, scheme);
    }
    return ui::Color::white();
}

std::optional<ui::Color> KeyButtonStyle::textShadow(Kind kind, ui::ColorScheme scheme, bool isPressed) {
    // Tested before the kind, so no pressed key has a text shadow.
    if (isPressed) return std::nullopt;
    const ui::Color line = ui::Color::rgb(0, 0, 0, 0.16);
    switch (kind) {
    // The explicit optional is needed: a bare colour and `nullopt` have no common type for the
    // conditional.
    case Kind::ink: return scheme == ui::ColorScheme::dark ? std::nullopt : std::optional(line);
    case Kind::primary: return line;
    case Kind::secondary: return std::nullopt;
    }
    return std::nullopt;
}

ui::View KeyButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    // The values are positional and follow the field order of `KeyButtonBody`. Height, padding and
    // font size are all doubles, so a swapped pair would still compile.
    return ui::View(KeyButtonBody{kind, height, padding, fontSize, configuration.isPressed, configuration.label});
}

ui::View KeyButtonBody::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const ui::Environment& env = ctx.environment();
    const ui::ColorScheme scheme = env.colorScheme;
    const Lit& lit = KeyButtonStyle::lit(kind, isPressed, *hovering);
    // "No shadow" becomes a clear one, so the same chain of modifiers serves every state.
    const ui::Color shadow = KeyButtonStyle::textShadow(kind, scheme, isPressed).value_or(ui::Color::clear());
    // With reduce motion on, a pressed key keeps its size and place and shows the press through
    // its surface and text shadow alone.
    const bool moves = isPressed && !env.reduceMotion;
    // The height is fixed before the background is added, so the surface covers the whole key and
    // not just the text. Hover changes use the release motion both on entering and on leaving;
    // only presses have a separate motion for each direction.
    return corveText(label, kitLabelSpec(fontSize))
        .lineLimit(1)
        .foregroundStyle(KeyButtonStyle::labelColor(kind, scheme))
        .shadow(shadow, 0, 0, 1)
        .padding(ui::Edges::horizontal(), padding)
        .frame(std::nullopt, height)
        .background(DepthSurface{scheme == ui::ColorScheme::dark ? lit.dark : lit.light, kKeyRadius})
        // A key at rest keeps its pixels while another one animates.
        .drawingGroup()
        .contentShape(ui::Shape::roundedRectangle(kKeyRadius))
        .scaleEffect(moves ? kPressedScale : 1.0)
        .offset(0, moves ? kPressedDrop : 0.0)
        .opacity(env.isEnabled ? 1.0 : 0.4)
        .animation(pressMotion(isPressed), isPressed)
        .animation(CorveDepthMotion::release(), *hovering)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        // The button around this body takes the press, outside the scale and offset: with
        // the key's shape.
        .contentShape(ui::Shape::roundedRectangle(kKeyRadius));
}

// Quiet.

ui::View QuietButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    return ui::View(QuietBody{configuration});
}

ui::View QuietBody::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const bool isPressed = configuration.isPressed;
    // Pressed wins over hovering. At rest the tint is 0, so the background stays in the chain but
    // is invisible.
    const double tint = isPressed ? 0.08 : *hovering ? 0.05 : 0;
    const ui::Color fill = schemeColor(CorvePalette::text, ctx.environment().colorScheme).withAlpha(tint);
    // The negative padding applies to the tint alone and lets it reach past the label, whose own
    // content shape is set before it.
    return configuration.label.contentShape(ui::Shape::rectangle())
        .background(ui::RoundedRectangle(kKeyRadius).fill(fill).padding(-4))
        .scaleEffect(isPressed ? kPressedScale : 1.0)
        .animation(pressMotion(isPressed), isPressed)
        .onHover([hovering](bool inside) { hovering.set(inside); });
}

// Tile.

ui::View TileButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    const bool isPressed = configuration.isPressed;
    // The unlimited maximum width and height come before the surface is applied, so the surface
    // fills the offered space instead of hugging the label.
    ui::View framed =
        configuration.label.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()});
    return depth(framed, isPressed ? Lit::keyPressed() : Lit::key(), radius)
        .contentShape(ui::Shape::roundedRectangle(radius))
        .scaleEffect(isPressed ? kPressedScale : 1.0)
        .animation(pressMotion(isPressed), isPressed);
}

// Look key.

ui::View LookButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    const bool isPressed = configuration.isPressed;
    // Both choices are existing `Look` objects of this style, so the reference binds without a
    // copy.
    const Look& shown = isPressed && pressed ? *pressed : look;
    return corveText(configuration.label, kitLabelSpec(fontSize))
        .lineLimit(1)
        .foregroundStyle(text)
        .padding(ui::Edges::horizontal(), padding)
        .frame(std::nullopt, height)
        .background(DepthSurface{shown, kKeyRadius})
        .drawingGroup()
        .contentShape(ui::Shape::roundedRectangle(kKeyRadius))
        .scaleEffect(isPressed ? kPressedScale : 1.0)
        .offset(0, isPressed ? kPressedDrop : 0.0)
        .animation(pressMotion(isPressed), isPressed);
}

namespace {

// Shadow entries that do not parse are dropped without an error, so a typo in a preset string
// shows only as a missing shadow.
Look presetLook(std::vector<ui::Style> fill, ui::Style rim, std::string_view shadows) {
    Look l;
    l.fill = std::move(fill);
    l.rim = std::move(rim);
    l.rimWidth = 1;
    l.shadows = CSSShadow::list(shadows);
    return l;
}

ui::Style hex(std::uint32_t rgb) { return ui::Style(ui::Color::hex(rgb)); }
ui::Style white(double opacity) { return ui::Style(ui::Color::rgb(1, 1, 1, opacity)); }

} // namespace

const LookButtonStyle& LookButtonStyle::snow() {
    // Values follow the field order: look, pressed look, text, height, padding, font size. In the
    // resting look, "#FFFFFF99 0px 1px 0px inset" is white at 0x99 / 255 = 0.6, one point down,
    // unblurred and inside the edge; the last entry lies 6 points down with blur 16 and spread -4.
    static const LookButtonStyle s{
        presetLook({hex(0xF2F5F1), hex(0xDCE3DD)}, hex(0x25322C),
                   "#FFFFFF99 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 6px 16px -4px"),
        presetLook({hex(0xDCE3DB)}, hex(0xC9D2C8), "#10201A40 0px 1px 2px inset"),
        hex(0x10201A),
        44,
        24,
        15};
    return s;
}

const LookButtonStyle& LookButtonStyle::night() {
    // Pressing keeps the rim, flattens the fill to the second of its two resting colours and
    // leaves a single inset shadow.
    static const LookButtonStyle s{
        presetLook({hex(0x16211C), hex(0x121B17)}, hex(0x25322C), "#FFFFFF0F 0px 1px 0px inset, #00000080 0px 1px 2px"),
        presetLook({hex(0x121B17)}, hex(0x25322C), "#0000008C 0px 1px 3px inset"),
        hex(0xF2F5F1),
        40,
        20,
        15};
    return s;
}

const LookButtonStyle& LookButtonStyle::ink() {
    // The fills are translucent white, so what lies behind shows through; pressing lowers the
    // opacity from 0.14 to 0.08 and keeps the rim.
    static const LookButtonStyle s{
        presetLook({white(0.14)}, white(0.22), "#FFFFFF2E 0px 1px 0px inset, #00000033 0px 1px 2px"),
        presetLook({white(0.08)}, white(0.22), "#00000040 0px 1px 2px inset"),
        white(1),
        40,
        18,
        15};
    return s;
}

// Ghost.

ui::View GhostButtonStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    const bool isPressed = configuration.isPressed;
    // The tint has opacity 0 at rest, and the rectangular content shape makes the padding and full
    // height react as well as the text. This style adds no animation of its own.
    return corveText(configuration.label, kitLabelSpec(fontSize))
        .foregroundStyle(color)
        .padding(ui::Edges::horizontal(), sidePadding(fontSize))
        .frame(std::nullopt, height)
        .background(ui::RoundedRectangle(kKeyRadius).fill(ui::Color::rgb(1, 1, 1, isPressed ? 0.1 : 0)))
        .contentShape(ui::Shape::rectangle())
        .scaleEffect(isPressed ? kPressedScale : 1.0);
}

} // namespace corve
