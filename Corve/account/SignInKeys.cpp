/*
 * Builds the two provider keys and the look each shows when resting, hovered, pressed or busy. The
 * presenter's pending provider drives all of it: providerKey reads it once per build and derives
 * the label, the dimming and the disabled state from it, while a click goes back through signIn.
 * The button style then wraps the label in a body that adds hover state, picks a surface and plays
 * the press motion. A busy label swaps its mark for a spinner, which keeps itself turning by
 * asking for another frame whenever it draws.
 */
#include "Corve/account/SignInKeys.hpp"

#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/account/ProviderMarks.hpp"
#include "Corve/account/SignInPresenter.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/Icons.hpp"
#include "CorveDesign/CorveMotion.hpp"

#include "ui/view/FrameRedraw.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <numbers>

namespace corve {

namespace {

using account::kInk;
constexpr double kPressedScale = 0.97;
constexpr double kPressedDrop = 0.5;
constexpr double kIconHeight = 19;
constexpr double kSpinnerSide = 15;
constexpr double kSpinnerLine = 1.8;
// The part of the ring the arc covers, as a fraction of its length: 0.28 of a turn is about 101
// degrees.
constexpr double kSpinnerArc = 0.28;
// Frames of the spinner: 60 a second is smooth for one turn in 0.7 s.
constexpr double kSpinnerFrame = 1.0 / 60;

Look makeLook(std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, const char* shadows) {
    return Look{
        {ui::Color::hex(top), ui::Color::hex(bottom)}, ui::Style(ui::Color::hex(rim)), 1, CSSShadow::list(shadows)};
}

// Chosen by the state being entered, so going down and coming back up can have different timing.
ui::Animation pressMotion(bool isPressed) {
    return isPressed ? CorveDepthMotion::press() : CorveDepthMotion::release();
}

} // namespace

namespace SignInLook {

// The static local is built at the first call and lives until the program ends, so callers may
// hold the returned reference. The shadow text is therefore parsed once, not at each redraw.
const Look& inkKey() {
    static const Look look = makeLook(0x2A3B34, 0x10201A, 0x08130E,
                                      "#FFFFFF24 0px 1px 0px inset, #00000029 0px -1px 0px inset, #10201A3D 0px 1px "
                                      "2px, #10201A52 0px 4px 10px -2px");
    return look;
}

const Look& snowKey() {
    static const Look look = makeLook(0xFFFFFF, 0xF5F7F4, 0xD8DFD7,
                                      "#FFFFFF 0px 1px 0px inset, #10201A14 0px 1px 2px, #10201A1F 0px 4px 10px -2px");
    return look;
}

const Look& snowKeyHover() {
    static const Look look = makeLook(0xFFFFFF, 0xF0F3EF, 0xC9D2C8,
                                      "#FFFFFF 0px 1px 0px inset, #10201A14 0px 1px 2px, #10201A24 0px 6px 14px -3px");
    return look;
}

} // namespace SignInLook

ui::View SignInKeyStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    return ui::View(SignInKeyBody{kind, configuration.isPressed, configuration.label});
}

const Look& SignInKeyBody::look(SignInKeyStyle::Kind kind, bool isPressed, bool hovering) {
    if (kind == SignInKeyStyle::Kind::ink) {
        if (isPressed) return Lit::inkKeyPressed().light;
        if (hovering) return Lit::inkKeyHover().light;
        return SignInLook::inkKey();
    }
    // From here on the kind is snow. Both hover and press can be true at once, and the earlier
    // test decides which face shows.
    if (isPressed) return Lit::keyPressed().light;
    if (hovering) return SignInLook::snowKeyHover();
    return SignInLook::snowKey();
}

// The press shows in two ways: another surface, and a small shrink with a drop. Reduced motion
// removes just the second, so a pressed key still changes its face. The hover flag is view state
// because it must survive the rebuild that its own change causes.
ui::View SignInKeyBody::body(ui::Context& ctx) const {
    const auto hovering = ctx.state<bool>(false);
    const bool moves = isPressed && !ctx.environment().reduceMotion;
    const ui::Color text = kind == SignInKeyStyle::Kind::ink ? ui::Color::white() : ui::Color::hex(kInk);
    // The order of the modifiers matters: the surface is attached before scale and offset, so text
    // and surface move as one. The two animations are keyed separately, one to the press and one
    // to the hover, so that either change runs with its own timing.
    return sansText(label, 15, 20, 0, CorveWeight::bold)
        .lineLimit(1)
        .foregroundStyle(text)
        .frame(kWidth, kHeight)
        // The surface keeps its pixels while the spinner turns on it.
        .background(ui::View(DepthSurface{look(kind, isPressed, *hovering), kRadius}).drawingGroup())
        .contentShape(ui::Shape::roundedRectangle(kRadius))
        .scaleEffect(moves ? kPressedScale : 1.0)
        .offset(0, moves ? kPressedDrop : 0.0)
        .animation(pressMotion(isPressed), isPressed)
        .animation(CorveDepthMotion::release(), *hovering)
        .onHover([hovering](bool inside) { hovering.set(inside); })
        // The button around this body takes the press outside the scale and move, by the key's shape.
        .contentShape(ui::Shape::roundedRectangle(kRadius));
}

std::string providerName(SignInProvider provider) { return provider == SignInProvider::apple ? "Apple" : "Google"; }

std::string keyTitle(SignInProvider provider, bool busy) {
    return busy ? "Waiting for " + providerName(provider) + "\u2026" : "Continue with " + providerName(provider);
}

// Both slots swap by identity. The mark and the spinner carry different ids, and the title uses
// its own text as id, so a change of busy removes one view and inserts another, which gives the
// transitions something to run on. With a constant id the content would change in place without a
// fade.
ui::View KeyLabel::body(ui::Context&) const {
    const bool apple = provider == SignInProvider::apple;
    const auto iconIn = ui::Transition::scale(0.8).combined(ui::Transition::opacity());
    ui::View icon = busy ? ui::View(SignInSpinner{apple ? ui::Color::white() : ui::Color::hex(kInk)}).id("spinner")
                         : ui::View(ProviderGlyph{provider}).id("glyph");
    const std::string title = keyTitle(provider, busy);
    // The fixed icon frame keeps the slot's width the same for mark and spinner, so the swap
    // itself doesn't shift the title.
    return ui::HStack(ui::VerticalAlignment::center, 10,
                      {ui::ZStack({icon.transition(iconIn)}).frame(apple ? 17 : 18, kIconHeight),
                       ui::ZStack({ui::Text(title).id(title).transition(ui::Transition::opacity())})});
}

ui::View ProviderGlyph::body(ui::Context&) const {
    if (provider == SignInProvider::google) return ui::View(GoogleMark{}).frame(18, 18);
    return ui::View(Glyph{{GlyphLayer{std::string(kAppleLogoPathData), GlyphLayer::Style::fill()}},
                          kAppleLogoViewBox,
                          kIconHeight,
                          ui::Color::clear()})
        .foregroundStyle(ui::Color::white())
        .offset(1.5, 0)
        .frame(17, kIconHeight);
}

// Drops the whole turns and keeps the fraction: a frame time of 1.75 s is 2.5 turns, which leaves
// 0.5 and gives pi. fmod keeps the sign of its input, so -0.175 s leaves -0.25, and adding 1 makes
// that 0.75 of a turn instead of a negative angle.
double SignInSpinner::angle(double frameTime) {
    const double turns = std::fmod(frameTime / kPeriod, 1.0);
    return 2 * std::numbers::pi * (turns < 0 ? turns + 1 : turns);
}

// The first draw comes with the flag still false: the arc stands at angle 0 and asks for no frame.
// Appearing sets the flag, and from then on the drawing keeps itself going.
ui::View SignInSpinner::body(ui::Context& ctx) const {
    const auto spinning = ctx.state<bool>(false);
    const ui::Color c = color;
    const bool on = *spinning;
    // The arc turns with the window's frame clock, linearly and for ever, while it is shown.
    return ui::Canvas([c, on](ui::CanvasContext& canvas) {
               // The largest centred square, so the ring stays round in an oblong canvas: 20 by 15
               // gives side 15 with its left edge at 2.5.
               const double side = std::min(canvas.size.width, canvas.size.height);
               // Stroked along the frame's circle, as a shape's stroke is.
               const ui::Rect ring{(canvas.size.width - side) / 2, (canvas.size.height - side) / 2, side, side};
               const ui::Path circle = ui::Path::ellipse(ring);
               // The faint full track goes first so that the arc lies over it. Its alpha is scaled
               // from the colour's own, so a translucent colour gets an even fainter track.
               canvas.list.stroke(circle, c.withAlpha(c.alpha * 0.22), account::lineOf(kSpinnerLine));
               double turn = 0;
               // The frame time is read only while a frame is being drawn. Each such draw requests
               // one more, so the chain ends by itself once the spinner is no longer drawn.
               if (on && ui::FrameRedraw::isDrawing()) {
                   turn = angle(ui::FrameRedraw::frameTime());
                   ui::FrameRedraw::after(kSpinnerFrame);
               }
               const ui::Point centre{canvas.size.width / 2, canvas.size.height / 2};
               // Turning about the centre takes three steps in this order: centre to the origin,
               // rotate, and back. Rotation alone would swing the arc around the canvas corner.
               const auto rotation = ui::AffineTransform::translation(-centre.x, -centre.y)
                                         .concatenating(ui::AffineTransform::rotation(ui::Angle::fromRadians(turn)))
                                         .concatenating(ui::AffineTransform::translation(centre.x, centre.y));
               canvas.list.stroke(circle.trimmed(0, kSpinnerArc).transformed(rotation), c,
                                  account::lineOf(kSpinnerLine, ui::LineCap::round));
           })
        .frame(kSpinnerSide, kSpinnerSide)
        .onAppear([spinning] { spinning.set(true); })
        .accessibility(account::hiddenFromAccessibility());
}

// The click action keeps a pointer to the presenter, which must therefore outlive the button. With
// Apple pending, the Apple key stays at full opacity with its spinner, Google drops to 0.4, and
// both are disabled; with nothing pending both are full and enabled. The accessibility label keeps
// its "Continue with" wording even while the visible title says "Waiting for".
ui::View providerKey(SignInPresenter& presenter, SignInProvider provider, std::function<void()> onSignedIn) {
    const auto pending = presenter.pending();
    SignInPresenter* p = &presenter;
    const auto kind = provider == SignInProvider::apple ? SignInKeyStyle::Kind::ink : SignInKeyStyle::Kind::snow;
    return ui::Button(
               ui::View(KeyLabel{provider, pending == provider}),
               [p, provider, onSignedIn] {
                   // A false answer covers failure, cancelling and a sheet closed in the meantime,
                   // so nothing is reported then. The callback may also be empty, hence the second
                   // test.
                   p->signIn(provider, [onSignedIn](bool finishedOpen) {
                       if (finishedOpen && onSignedIn) onSignedIn();
                   });
               },
               SignInKeyStyle{kind})
        .opacity(!pending || *pending == provider ? 1.0 : 0.4)
        .disabled(pending.has_value())
        .accessibility(account::labelled("Continue with " + providerName(provider)));
}

} // namespace corve
