/*
 * Draws the sign-in sheet and turns clicks and keys into presenter calls. The overlay and the
 * sheet both watch the presenter, so a change of mode, pending or failure rebuilds them. The
 * overlay inserts or removes the backdrop and the card according to the mode, and takes the
 * window's keys while open. The card lays out copy, failure notice, provider keys and status line
 * over its painted surface. Closing always goes through dismiss, and a success travels back
 * through the callbacks together with the mode the sheet was built with.
 */
#include "Corve/account/SignInSheet.hpp"

#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/account/SignInKeys.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveMotion.hpp"

#include "ui/view/HoverHelp.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <memory>

namespace corve {

namespace {

using account::ink;
using account::inkMuted;

// Shared by the overlay and the sheet. One subscription per property is needed, since observe
// reports a single property; all three lead to the same redraw.
void watch(ui::Context& ctx, SignInPresenter* presenter) {
    account::redrawOnChange(ctx, presenter, [presenter](auto& subscriptions, auto bump) {
        for (auto property :
             {SignInPresenter::Property::mode, SignInPresenter::Property::pending, SignInPresenter::Property::failure})
            subscriptions.push_back(presenter->observe(property, bump));
    });
}

// Accepts the main and the keypad key, but without modifiers, so a combination such as
// Shift+Return is left alone.
bool isReturn(const ui::KeyEvent& key) {
    return (key.key == ui::Key::returnKey || key.key == ui::Key::keypadEnter) && key.modifiers.none();
}

} // namespace

SignInCopy signInCopy(SignInMode mode) {
    switch (mode) {
    case SignInMode::returning:
        return {"Welcome back.", "Sign in with the account you used before.", "No password needed."};
    }
    // Reached just for a value outside the enum; all three texts are then empty.
    return {};
}

// With Google pending this reads "Finish in the Google window that just opened."
std::string signInStatusLine(SignInMode mode, std::optional<SignInProvider> pending) {
    if (!pending) return signInCopy(mode).idleStatus;
    return "Finish in the " + providerName(*pending) + " window that just opened.";
}

// Reduced motion gets the same short ease both ways. Otherwise opening springs in, while closing
// runs a fixed curve of 0.29 s.
ui::Animation SignInOverlay::openCloseAnimation(bool opening, bool reduceMotion) {
    if (reduceMotion) return ui::Animation::easeInOut(0.15);
    return opening ? ui::Animation::spring(0.42, 1.0) : ui::Animation::timingCurve(0.23, 1, 0.32, 1, 0.29);
}

// The stack is built even when closed, just without layers. It has to outlast them, because the
// leaving transitions of backdrop and card play inside it.
ui::View SignInOverlay::body(ui::Context& ctx) const {
    watch(ctx, presenter);
    const bool reduceMotion = ctx.environment().reduceMotion;
    // A null presenter counts as closed, so the code under open can use the pointer without
    // testing it again.
    const std::optional<SignInMode> mode = presenter ? presenter->mode() : std::nullopt;
    const bool open = mode.has_value();

    std::vector<ui::View> layers;
    if (open) {
        SignInPresenter* p = presenter;
        const SignInMode shown = *mode;
        auto signedIn = onSignedIn;
        // First in the list, so it lies below the card. Its id, like the card's, stays the same
        // across rebuilds, so a redraw while open doesn't replay the entrance.
        layers.push_back(ui::Rectangle()
                             .fill(ui::Color::hex(kBackdrop, kBackdropOpacity))
                             .contentShape(ui::Shape::rectangle())
                             .onTapGesture([p] { p->dismiss(); })
                             .transition(ui::Transition::opacity())
                             .id("signin.backdrop"));
        // These offsets add to the card's standing drop of 12: it enters from 12 + 16 = 28 points
        // below the centre and leaves towards 12 + 11 = 23. With reduced motion it fades in place.
        const ui::Transition sheetTransition =
            reduceMotion
                ? ui::Transition::opacity()
                : ui::Transition::asymmetric(ui::Transition::offset(0, kEnterFrom).combined(ui::Transition::opacity()),
                                             ui::Transition::offset(0, kLeaveTo).combined(ui::Transition::opacity()));
        // The card's callback takes no argument, so the mode is bound here. The overlay's listener
        // gets the mode this card was built for, whatever the presenter holds by then.
        layers.push_back(ui::View(SignInSheet{p, shown,
                                              [signedIn, shown] {
                                                  if (signedIn) signedIn(shown);
                                              },
                                              [p] { p->dismiss(); }})
                             .offset(0, kSheetDrop)
                             .transition(sheetTransition)
                             .id("signin.sheet"));
    }
    ui::View stack = ui::ZStack(std::move(layers))
                         .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()})
                         .animation(openCloseAnimation(open, reduceMotion), open);
    // Returning before the modal step matters: a closed overlay still fills the window, and must
    // neither catch clicks nor hold the keys.
    if (!open) return stack.allowsHitTesting(false);
    SignInPresenter* p = presenter;
    auto signedIn = onSignedIn;
    const SignInMode shown = *mode;
    // While open the sheet holds the window's keys: Escape is its close control, Return its Apple key.
    return stack.modal([p, signedIn, shown](const ui::KeyEvent& key) {
        if (key.key == ui::Key::escape && key.modifiers.none()) {
            p->dismiss();
            return ui::KeyResult::handled;
        }
        if (isReturn(key)) {
            // Takes the same presenter path as a click on the Apple key. If a sign-in already
            // runs, signIn answers false at once, so repeated presses start nothing new; the key
            // still counts as handled.
            p->signIn(SignInProvider::apple, [signedIn, shown](bool finishedOpen) {
                if (finishedOpen && signedIn) signedIn(shown);
            });
            return ui::KeyResult::handled;
        }
        return ui::KeyResult::ignored;
    });
}

// Composes the card from the inside out: the key column, the text column around it, then surface,
// close control and input handling. Without a presenter it still draws, but with no keys, no
// notice and the idle status line.
ui::View SignInSheet::body(ui::Context& ctx) const {
    watch(ctx, presenter);
    const SignInCopy copy = signInCopy(mode);
    const auto pending = presenter ? presenter->pending() : std::nullopt;
    const auto failure = presenter ? presenter->failure() : std::nullopt;

    std::vector<ui::View> keys;
    // The notice goes first, above the keys. Its 4 points of padding add to the column's spacing
    // of 10, giving 14 between it and the Apple key.
    if (failure)
        keys.push_back(ui::View(FailureNotice{*failure})
                           .padding(ui::Edges(ui::Edge::bottom), 4)
                           .transition(ui::Transition::opacity().combined(ui::Transition::offset(0, -4)))
                           .id("signin.failure"));
    if (presenter) {
        keys.push_back(providerKey(*presenter, SignInProvider::apple, onSignedIn).id("signin.apple"));
        keys.push_back(providerKey(*presenter, SignInProvider::google, onSignedIn).id("signin.google"));
    }
    // The text doubles as the view's id below, so a new status is a new view and fades in while
    // the old one fades out.
    const std::string status = signInStatusLine(mode, pending);

    // The spacing is 0 because the gaps differ: each part brings its own top padding, 20 above the
    // title, 6 above the subtitle, 24 above the keys and 18 above the status.
    ui::View column =
        ui::VStack(
            ui::HorizontalAlignment::center, 0,
            {ui::View(CorveMark{1, 1}).frame(44, 44),
             sansText(ui::Text(copy.title), 28, 32, -0.01, CorveWeight::bold)
                 .foregroundStyle(ink())
                 .padding(ui::Edges(ui::Edge::top), 20),
             sansText(ui::Text(copy.subtitle), 17, 26, 0, CorveWeight::regular)
                 .foregroundStyle(inkMuted())
                 .padding(ui::Edges(ui::Edge::top), 6),
             ui::VStack(ui::HorizontalAlignment::center, 10, std::move(keys)).padding(ui::Edges(ui::Edge::top), 24),
             ui::ZStack({sansText(ui::Text(status), 13, 18, 0, CorveWeight::regular)
                             .foregroundStyle(inkMuted())
                             .transition(ui::Transition::opacity())
                             .id(status)})
                 .padding(ui::Edges(ui::Edge::top), 18)})
            .multilineTextAlignment(ui::TextAlignment::center);

    // Copied so that the button's action owns its callback and doesn't depend on this view value
    // still existing.
    auto close = onClose;
    // The drawn cross is 10 points, but the frame around it makes a 28-point round target. The
    // content shape keeps the corners of that square from taking clicks.
    ui::View closeControl =
        ui::hoverHelp(
            ui::Button(
                ui::View(
                    Glyph{{GlyphLayer{"M2 2l6 6M8 2L2 8", GlyphLayer::Style::stroke(1.5)}}, 10, 10, ui::Color::clear()})
                    .foregroundStyle(inkMuted())
                    .frame(28, 28)
                    .background(ui::Circle().fill(ink(0.06)))
                    .contentShape(ui::Shape::ellipse()),
                [close] {
                    if (close) close();
                },
                SheetCloseStyle{})
                .accessibility(account::labelled("Close")),
            "Close (Esc)")
            .id("signin.close");

    // The side padding fits the contents: 440 - 40 - 40 leaves 360, the width of the keys and of
    // the failure notice. Changing one of these widths means changing the others. The close
    // control is an overlay attached after the padding, so it sits 14 points from the card's own
    // corner and takes no room in the column. Height is left open, so the card grows when a notice
    // appears.
    return column.padding(ui::EdgeInsets{36, 40, 28, 40})
        .frame(kWidth, std::nullopt)
        .background(ui::View(SheetSurface{}))
        .overlay(closeControl.padding(ui::EdgeInsets{14, 0, 0, 14}), ui::Alignment::topTrailing())
        .colorScheme(ui::ColorScheme::light)
        // A click inside the card is the card's, not the backdrop's: only the backdrop closes it.
        .contentShape(ui::Shape::roundedRectangle(kRadius))
        .onTapGesture([] {})
        .animation(ui::Animation::spring(0.22, 1.0), pending)
        .animation(ui::Animation::spring(0.42, 0.92), failure)
        .accessibility(account::grouped(ui::AccessibilityChildren::contain, ui::AccessibilityTraits::modal));
}

// Paints a round gradient in a squashed coordinate system, which makes it an ellipse. At the
// card's width of 440 the radius is 308, and the vertical scale of 180 / 308 flattens its height
// to 180 points.
void SheetSurface::drawGlow(ui::DisplayList& list, ui::Size size) {
    const double w = size.width, h = size.height;
    // The lower bound keeps the division by r below defined when the canvas has no width yet.
    const double r = std::max(0.001, 0.7 * w);
    ui::Layer layer;
    // Origin at the middle of the bottom edge, the vertical axis squeezed to 180 points of rise.
    layer.transform = ui::AffineTransform::scale(1, 180 / r).concatenating(ui::AffineTransform::translation(w / 2, h));
    ui::RadialGradient glow;
    glow.center = {0, 0};
    glow.startRadius = 0;
    glow.endRadius = r;
    glow.stops = {
        {ui::Color::hex(0xEE7B44, 0.16), 0}, {ui::Color::hex(0xF5A87F, 0.06), 0.5}, {ui::Color::hex(0xFFFFFF, 0), 1}};
    // The rectangle is given in unsquashed units, so its height is stretched to make up for the
    // scale: for h = 450 and r = 308 it is 770 tall and lands at 450 again. It thus covers exactly
    // the canvas. The radius of 308 exceeds the half width of 220, so the glow still tints the
    // bottom corners.
    layer.content.fill(ui::Path::rect({-w / 2, -h * r / 180, w, h * r / 180}), glow);
    list.add(std::move(layer));
}

// The order is back to front: the shadow lies under everything and the rim over everything, so
// that the glow can't cover its edge. White at 0.93 lets 7 % of the dark layer through, and that
// layer is itself 0.55 opaque, so it adds about 4 % to the final colour.
ui::View SheetSurface::body(ui::Context&) const {
    const double radius = SignInSheet::kRadius;
    const Look shadow{
        {ui::Color::clear()}, std::nullopt, 1, CSSShadow::list("#00000040 0px 2px 6px, #0000008C 0px 32px 72px -16px")};
    const Look rim{{ui::Color::clear()},
                   ui::Style(ui::Color::white().withAlpha(0.7)),
                   1,
                   CSSShadow::list("#FFFFFFE6 0px 1px 0px inset")};
    return ui::ZStack({ui::View(DepthSurface{shadow, radius}),
                       // The ultra-thin material as the dark scheme draws it, without the blur behind.
                       ui::RoundedRectangle(radius).fill(ui::Color::rgb(0.11, 0.12, 0.12, 0.55)),
                       ui::RoundedRectangle(radius).fill(ui::Color::white().withAlpha(0.93)),
                       ui::Canvas([](ui::CanvasContext& canvas) {
                           // This fills a plain rectangle; the clip that follows is what keeps it
                           // inside the rounded corners.
                           drawGlow(canvas.list, canvas.size);
                       }).clipShape(ui::Shape::roundedRectangle(radius)),
                       ui::View(DepthSurface{rim, radius})})
        // Kept as pixels while the keys and the spinner above it change.
        .drawingGroup()
        .allowsHitTesting(false);
}

// The animation is keyed to the press alone, so other changes to the label don't take on its
// timing.
ui::View SheetCloseStyle::makeBody(const ui::ButtonConfiguration& configuration) const {
    const bool pressed = configuration.isPressed;
    return configuration.label.scaleEffect(pressed ? 0.97 : 1.0)
        .opacity(pressed ? 0.8 : 1.0)
        .animation(pressed ? CorveDepthMotion::press() : CorveDepthMotion::release(), pressed);
}

// The icon is an exclamation mark in a ring, placed by offsets from the centre. The stem, 4.5 high
// and moved up 1.4, spans -3.65 to 0.85; the dot, 1.8 high and moved down 3, spans 2.1 to 3.9,
// which leaves a gap of 1.25 between them.
ui::View FailureNotice::body(ui::Context&) const {
    const ui::Style muted = inkMuted();
    ui::View icon = ui::ZStack({ui::Circle().stroke(muted, account::lineOf(1.4)).frame(13, 13),
                                ui::Capsule().fill(muted).frame(1.5, 4.5).offset(0, -1.4),
                                ui::Circle().fill(muted).frame(1.8, 1.8).offset(0, 3)})
                        .frame(16, 16)
                        .padding(ui::Edges(ui::Edge::top), 1);
    // fixedSize frees the width but holds the height to what the text needs, so a long message
    // adds lines instead of being cut. The text gets 306 points: 360 less 28 of padding, 16 of
    // icon and 10 of spacing.
    ui::View lines =
        ui::VStack(ui::HorizontalAlignment::leading, 2,
                   {sansText(ui::Text(failure.title), 13, 18, 0, CorveWeight::bold).foregroundStyle(ink()),
                    sansText(ui::Text(failure.message), 13, 18, 0, CorveWeight::regular).foregroundStyle(muted)})
            .multilineTextAlignment(ui::TextAlignment::leading)
            .fixedSize(false, true);
    // The lines take the row's width, so they wrap only at its end.
    return ui::HStack(
               ui::VerticalAlignment::top, 10,
               {icon, lines.frame(ui::FrameLimits{0, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()})})
        .padding(ui::EdgeInsets{12, 14, 12, 14})
        .frame(kWidth, std::nullopt)
        .background(ui::ZStack({ui::RoundedRectangle(10).fill(ui::Color::hex(0xF3F5F2)),
                                ui::RoundedRectangle(10).strokeBorder(ui::Color::hex(0xE2E7E1), account::lineOf(1))}))
        .accessibility(account::grouped(ui::AccessibilityChildren::combine));
}

} // namespace corve
