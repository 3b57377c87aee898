/*
 * Builds the views from plain values and stores nothing between calls. The buttons hand their
 * pressed state to a style closure, which for the raised keys makes a KeyChrome. KeyChrome and
 * Surface read the colour scheme from the environment inside body, so their colours are chosen
 * where the view is shown and not where it is created. The bar likewise waits for its width until
 * a geometry reader reports one.
 */
#include "Corve/blocks/CardControls.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

namespace {

// Limits only the maximum width, to infinity, so a key stretches across the width it is offered
// while its height stays the one set before.
ui::FrameLimits widest() {
    ui::FrameLimits limits;
    limits.maxWidth = ui::infinity;
    return limits;
}

// The colours of one key in one state. An empty rim means that no border is drawn.
struct KeyLook {
    ui::Color face;
    ui::Color text;
    std::optional<ui::Color> rim;
};

KeyLook keyLook(CardKeyKind kind, ui::ColorScheme scheme, bool pressed) {
    const bool dark = scheme == ui::ColorScheme::dark;
    KeyLook look;
    switch (kind) {
    case CardKeyKind::primary:
        look = {dark ? ui::Color::hex(0x7FC8A2) : ui::Color::hex(0x1E5B43),
                dark ? ui::Color::hex(0x0D1512) : ui::Color::white(), std::nullopt};
        break;
    case CardKeyKind::secondary:
        look = {dark ? ui::Color::hex(0x16211C) : ui::Color::white(),
                dark ? ui::Color::hex(0xF2F5F1) : ui::Color::hex(0x10201A),
                dark ? ui::Color::hex(0x25322C) : ui::Color::hex(0xD8DFD7)};
        break;
    // Snow and night ignore the scheme and look the same in light and dark.
    case CardKeyKind::snow: look = {ui::Color::hex(0xF2F5F1), ui::Color::hex(0x10201A), std::nullopt}; break;
    case CardKeyKind::night:
        look = {ui::Color::hex(0x2A3B34), ui::Color::hex(0xF2F5F1), ui::Color::hex(0x08130E)};
        break;
    }
    // Only the face darkens on a press; text and rim keep their colours. The three colour channels
    // are scaled by 0.92, so 1.0 becomes 0.92, and alpha is passed through unchanged.
    if (pressed)
        look.face =
            ui::Color::rgb(look.face.red * 0.92, look.face.green * 0.92, look.face.blue * 0.92, look.face.alpha);
    return look;
}

struct KeyChrome {
    ui::View label;
    CardKeyKind kind;
    double height;
    double padding;
    bool pressed;
    ui::View body(ui::Context& ctx) const {
        const auto& env = ctx.environment();
        const KeyLook look = keyLook(kind, env.colorScheme, pressed);
        ui::View face = ui::RoundedRectangle(10).fill(look.face);
        if (look.rim) face = face.overlay(ui::RoundedRectangle(10).strokeBorder(*look.rim));
        // The order matters: the background comes after both frames, so the face fills the full
        // stretched key and not just the label. The content shape makes that whole rounded area
        // clickable, and the opacity comes last so that a disabled key fades as one piece, face
        // included.
        return label.foregroundStyle(look.text)
            .padding(ui::Edges::horizontal(), padding)
            .frame(std::nullopt, height)
            .frame(widest())
            .background(face)
            .contentShape(ui::Shape::roundedRectangle(10))
            .opacity(env.isEnabled ? 1.0 : 0.5);
    }
};

// A view of its own rather than part of cardSurface, because the scheme can only be read from a
// context.
struct Surface {
    ui::View content;
    double radius;
    ui::View body(ui::Context& ctx) const {
        const bool dark = ctx.environment().colorScheme == ui::ColorScheme::dark;
        const ui::Color fill = dark ? ui::Color::hex(0x16211C) : ui::Color::white();
        // Alpha bytes are divided by 255: 0x99 gives 0.6 and 0x14 about 0.08, so the ring is much
        // stronger in dark.
        const ui::Color ring = dark ? ui::Color::hex(0x000000, 0x99 / 255.0) : ui::Color::hex(0x10201A, 0x14 / 255.0);
        const ui::Color drop = dark ? ui::Color::hex(0x000000, 0x80 / 255.0) : ui::Color::hex(0x10201A, 0x47 / 255.0);
        ui::View surface = ui::RoundedRectangle(radius).fill(fill).shadows({{drop, 64, 0, 24}});
        surface = surface.overlay(ui::RoundedRectangle(radius).stroke(ring));
        if (dark) surface = surface.overlay(ui::RoundedRectangle(radius).strokeBorder(ui::Color::hex(0x25322C)));
        return content.background(surface);
    }
};

} // namespace

ui::View cardKeyButton(std::string title, CardKeyKind kind, double height, double padding, double fontSize,
                       std::function<void()> action) {
    // The line height follows the font size, rounded to a whole number: 13 gives 16.9 and so 17.
    ui::View label =
        corveText(ui::Text(std::move(title)),
                  CorveTextSpec(CorveTypeface::sans, fontSize, std::round(fontSize * 1.3), 0, CorveWeight::medium))
            .lineLimit(1);
    return ui::Button(label, std::move(action), [kind, height, padding](const ui::ButtonConfiguration& c) {
        return ui::View(KeyChrome{c.label, kind, height, padding, c.isPressed});
    });
}

ui::View cardGhostButton(std::string title, ui::Style color, double fontSize, double height,
                         std::function<void()> action) {
    ui::View label =
        corveText(ui::Text(std::move(title)),
                  CorveTextSpec(CorveTypeface::sans, fontSize, std::round(fontSize * 1.3), 0, CorveWeight::medium))
            .foregroundStyle(std::move(color));
    // Sizes above 13 get the wider side padding; exactly 13 still gets 12.
    const double padding = fontSize > 13 ? 16 : 12;
    return ui::Button(label, std::move(action), [height, padding](const ui::ButtonConfiguration& c) {
        return c.label.padding(ui::Edges::horizontal(), padding)
            .frame(std::nullopt, height)
            .contentShape(ui::Shape::roundedRectangle(8))
            .opacity(c.isPressed ? 0.7 : 1.0);
    });
}

ui::View cardBar(double fraction, double height, ui::Style fill, ui::Style track) {
    // NaN, as from 0/0, counts as a full bar. It has to be caught first, because clamp would
    // return NaN unchanged and the width below would be NaN too.
    const double f = std::isnan(fraction) ? 1.0 : std::clamp(fraction, 0.0, 1.0);
    // The fill is a share of the measured width: at 200 wide and a fraction of 0.25 it is 50.
    return ui::GeometryReader([f, height, fill, track](const ui::GeometryProxy& proxy) {
               return ui::ZStack(ui::Alignment::leading(),
                                 {ui::Capsule().fill(track).frame(proxy.size.width, height),
                                  ui::Capsule().fill(fill).frame(proxy.size.width * f, height)});
           })
        .frame(std::nullopt, height);
}

ui::View cardFocusRing(bool visible) {
    if (!visible) return ui::EmptyView();
    ui::StrokeStyle line;
    line.width = 3;
    // The ring is pushed out by 4 and drawn 3 wide inwards, which leaves a gap of 1 to the button.
    return ui::RoundedRectangle(13).strokeBorder(ui::Color::hex(0x3584E4), line).padding(-4).allowsHitTesting(false);
}

ui::View cardSurface(ui::View content, double radius) { return ui::View(Surface{std::move(content), radius}); }

} // namespace corve
