/*
 * Draws the screen that asks for one permission and follows the request to its outcome.
 * PrimerView::body reads the recorded result and the running request from the model, and the pure
 * function PrimerView::shown turns them into a PrimerShown value that picks the control, the
 * status line and the bottom link. Clicks go back to the model or its permissions object, and the
 * screen changes when a later draw reads new values. The one state body keeps is whether the
 * headline has finished typing, which holds back everything below it. The small views above are
 * the parts it assembles.
 */
#include "Corve/onboarding/PrimerView.hpp"

#include "Corve/interface/Icons.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/GoalPhrasing.hpp"
#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/TypedLine.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/ShellEnvironment.hpp"

#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace corve {

namespace {

using namespace PrimerMetrics;
using Kind = OnboardingPermission::Kind;
using Phase = PrimerKey::Phase;
using words::kDeclinedText;
using words::kLoginNotice;
using words::kLoginWaiting;
using words::kOpenSettings;

// The spinner asks for its next redraw this many seconds ahead, about 60 frames a second.
constexpr double kSpinnerFrame = 1.0 / 60;
// Both of these lines are chosen in PrimerView::shown for a result of needsApproval; the second
// replaces the first when the desktop only takes in the change at the next login.
constexpr const char* kAccessibilityWaiting = "Waiting for Stillwend to be switched on. I'll notice.";
constexpr const char* kNewLoginWaiting = "Stillwend needs to finish setting up after you log out and back in.";

ui::StrokeStyle border(double width) {
    ui::StrokeStyle stroke;
    stroke.width = width;
    return stroke;
}

// One spring for the switch, the connector and the whole screen, so parts that change on the same
// result move together.
ui::Animation quickSpring() { return ui::Animation::spring(0.22, 1); }

ui::View sans(std::string text, double size, double lineHeight, CorveWeight weight, const ui::Color& color) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight))
        .foregroundStyle(color);
}

// The points are fractions of the filled shape, so the gradient runs from the middle of its top
// edge to the middle of its bottom edge at whatever size it is used.
ui::Style vertical(std::uint32_t top, std::uint32_t bottom) {
    return ui::Style::linearGradient({{ui::Color::hex(top), 0}, {ui::Color::hex(bottom), 1}}, {0.5, 0}, {0.5, 1});
}

// For decoration that a screen reader should pass over; the text beside it carries the meaning.
ui::View hidden(ui::View content) {
    ui::AccessibilityInfo info;
    info.hidden = true;
    return content.accessibility(info);
}

// This app's own icon: the brand mark on a dark tile.
ui::View stillwendIcon() {
    // The mark sits 2 points above the centre of the tile. Both icon builders end in a kIconSide
    // square, which the connector's placement in PrimerApps::body relies on.
    return ui::ZStack({ui::RoundedRectangle(18).fill(vertical(0x1B2822, 0x0D1512)),
                       ui::RoundedRectangle(18).strokeBorder(OnboardingPalette::nightLine(), border(1)),
                       ui::View(CorveMark{}).frame(48, 48).offset(0, -2)})
        .frame(kIconSide, kIconSide);
}

// The icon of an application that has none of its own: a plain window on a grey tile.
ui::View genericAppIcon() {
    const ui::Color line = OnboardingPalette::nightTextMuted();
    return ui::ZStack({ui::RoundedRectangle(18).fill(vertical(0x3A4842, 0x25322C)),
                       ui::RoundedRectangle(18).strokeBorder(ui::Color::white().withAlpha(0.08), border(1)),
                       ui::VStack(ui::HorizontalAlignment::center, 0,
                                  {ui::Rectangle().fill(line).frame(40, 2).padding(ui::Edges(ui::Edge::top), 8),
                                   ui::Spacer(0)})
                           .frame(40, 32)
                           .overlay(ui::RoundedRectangle(6).strokeBorder(line, border(2)))})
        .frame(kIconSide, kIconSide);
}

// Prefers the library placed in the environment and otherwise takes the shared one for the current
// platform. With no library, no icon file for the bundle ID or no image from that file, the lookup
// falls through to the generic icon, so a tile is never left empty.
ui::View browserIcon(ui::Context& ctx, const std::string& bundleID) {
    AppLibrary* library = ctx.env<AppLibraryKey>();
    if (!library)
        if (platform::Platform* platform = ctx.env<ui::PlatformKey>()) library = &AppLibrary::shared(*platform);
    if (library)
        if (const auto file = library->icon(bundleID))
            if (const auto image = appIconImage(file->file)) return ui::ImageView(*image).resizable();
    return genericAppIcon();
}

// An empty optional means nothing has been recorded for this permission yet. That differs from
// PermissionState::needed, which declined() reads as a refusal, so the two must not be merged.
std::optional<PermissionState> recorded(const OnboardingModel& model, const OnboardingPermission& permission) {
    const auto found = model.permissionResult().find(permission);
    if (found == model.permissionResult().end()) return std::nullopt;
    return found->second;
}

// The result as one comparable number for the screen's animation (none: -1).
int resultKey(std::optional<PermissionState> result) { return result ? static_cast<int>(*result) : -1; }

} // namespace

// MARK: - pieces

double Spinner::angle(double frameTime) {
    // Only the fraction of a turn is kept. At frame time 1.0 with a period of 0.8, 1.25 turns
    // become 0.25, which gives a quarter circle, pi / 2. std::fmod keeps the sign of its first
    // argument, so a negative time giving -0.25 is moved up to 0.75.
    const double turns = std::fmod(frameTime / kPeriod, 1.0);
    return 2 * std::numbers::pi * (turns < 0 ? turns + 1 : turns);
}

// The first draw shows the ring at angle 0; onAppear then sets the state, and the body built from
// it captures `on` as true and starts turning. The canvas closure takes copies of the colour, flag
// and width because it runs later than this method.
ui::View Spinner::body(ui::Context& ctx) const {
    const auto turning = ctx.state<bool>(false);
    const ui::Color c = color;
    const bool on = *turning;
    const double width = lineWidth(size);
    // Turns with the window's frame clock, linearly and for ever, while shown.
    return hidden(ui::Canvas([c, on, width](ui::CanvasContext& canvas) {
                      const double side = std::min(canvas.size.width, canvas.size.height);
                      // A stroke lies half on each side of its path, so the ring is inset by half
                      // the line width to keep it inside the canvas. For size 12 the width is 1.5,
                      // which puts the ring at 0.75 with a side of 10.5.
                      const ui::Rect ring{(canvas.size.width - side) / 2 + width / 2,
                                          (canvas.size.height - side) / 2 + width / 2, side - width, side - width};
                      double turn = 0;
                      // The frame clock is consulted only during a window's draw. Each such draw
                      // asks for the next one, which is what keeps the ring moving; dropping the
                      // request would freeze it until something else caused a redraw.
                      if (on && ui::FrameRedraw::isDrawing()) {
                          turn = angle(ui::FrameRedraw::frameTime());
                          ui::FrameRedraw::after(kSpinnerFrame);
                      }
                      const ui::Point centre{canvas.size.width / 2, canvas.size.height / 2};
                      // Moves the centre to the origin, rotates, then moves it back. The order
                      // matters: a rotation alone would swing the ring around the canvas corner.
                      // The path is cut to 0.72 of the circle first, leaving the gap that makes
                      // the turning visible.
                      const auto rotation =
                          ui::AffineTransform::translation(-centre.x, -centre.y)
                              .concatenating(ui::AffineTransform::rotation(ui::Angle::fromRadians(turn)))
                              .concatenating(ui::AffineTransform::translation(centre.x, centre.y));
                      ui::StrokeStyle stroke;
                      stroke.width = width;
                      stroke.cap = ui::LineCap::round;
                      canvas.list.stroke(ui::Path::ellipse(ring).trimmed(0, kArc).transformed(rotation), c, stroke);
                  })
                      .frame(size, size)
                      .onAppear([turning] { turning.set(true); }));
}

// The check is drawn in a 20-unit box and scaled to 18 points. Off the key, the text uses the
// 13/18 size of the waiting line and the note, so swapping one for another keeps the same text
// height.
ui::View Done::body(ui::Context&) const {
    const ui::Color color = onKey ? OnboardingPalette::ink() : OnboardingPalette::nightText();
    ui::StrokeStyle stroke;
    stroke.width = 2;
    stroke.cap = ui::LineCap::round;
    stroke.join = ui::LineJoin::round;
    return ui::HStack(ui::VerticalAlignment::center, 6,
                      {ui::View(SVGShape{"M5 10.5l3.2 3.2L15 6.8", 20}).stroke(color, stroke).frame(18, 18),
                       sans("Done", onKey ? 15 : 13, onKey ? 22 : 18, CorveWeight::bold, color)});
}

ui::View Waiting::body(ui::Context&) const {
    const ui::Color muted = OnboardingPalette::nightTextMuted();
    return ui::HStack(ui::VerticalAlignment::center, 8,
                      {ui::View(Spinner{muted, 12}), sans(text, 13, 18, CorveWeight::regular, muted)});
}

ui::View PrimerKey::body(ui::Context&) const {
    // The title stays in the stack at zero opacity while the spinner or Done shows, so it still
    // takes part in the layout and the key doesn't shrink around the smaller content. The label is
    // also at least 196 wide.
    std::vector<ui::View> layers{ui::Text(title).opacity(phase == Phase::idle ? 1 : 0)};
    if (phase == Phase::asking)
        layers.push_back(
            ui::View(Spinner{OnboardingPalette::ink(), 16}).transition(ui::Transition::opacity()).id("spinner"));
    if (phase == Phase::done)
        layers.push_back(
            ui::View(Done{true}).transition(ui::Transition::opacity().combined(ui::Transition::scale(0.9))).id("done"));
    const ui::View label = ui::ZStack(std::move(layers))
                               .frame(ui::FrameLimits{196, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, ui::Alignment::center()});
    ui::AccessibilityInfo info;
    // Needed because the visible title is only faded out: the label has to change to "Done" by
    // hand, and the wait is told through the value.
    info.label = phase == Phase::done ? "Done" : title;
    info.value = phase == Phase::asking ? std::string(words::kWaitingForDesktop) : "";
    // Clicks are taken only when idle, so a second click can't run the action again during a
    // request or after a grant.
    return ui::Button(label, action, SnowKeyStyle{48, 22, false})
        .allowsHitTesting(phase == Phase::idle)
        .accessibility(info);
}

// The row holds no state of its own. It draws isOn and reports a click, and the knob moves only
// when a later draw passes in a different value.
ui::View LoginToggleRow::body(ui::Context&) const {
    const ui::Color line = OnboardingPalette::nightLine();
    const ui::View track =
        ui::ZStack({ui::RoundedRectangle(10).fill(isOn ? vertical(0xE6EBE5, 0xF2F5F1) : OnboardingPalette::nightBg()),
                    ui::RoundedRectangle(10).strokeBorder(isOn ? ui::Color::white().withAlpha(0.4) : line, border(1))});
    // With its padding of 3 the 16-point knob fills a 22-point square, the height of the track. In
    // the 38-point width, changing the alignment from leading to trailing therefore slides it by
    // 16 points.
    const ui::View knob = ui::RoundedRectangle(7)
                              .fill(isOn ? vertical(0x2A3B34, 0x10201A) : OnboardingPalette::nightTextMuted())
                              .frame(16, 16)
                              .shadow(ui::Color::black().withAlpha(0.4), 1, 0, 1)
                              .padding(3);
    const ui::View toggle = ui::ZStack(isOn ? ui::Alignment::trailing() : ui::Alignment::leading(), {track, knob})
                                .frame(38, 22)
                                .animation(quickSpring(), isOn);
    const ui::View label =
        ui::HStack(ui::VerticalAlignment::center,
                   {sans("Open Stillwend at login", 15, 22, CorveWeight::regular, OnboardingPalette::nightText())
                        .lineLimit(1)
                        .layoutPriority(1),
                    ui::Spacer(), toggle})
            .padding(ui::Edges::horizontal(), 16)
            .frame(340, 52)
            .background(ui::ZStack({ui::RoundedRectangle(16).fill(ui::Color::hex(0x16211C, 0.8)),
                                    ui::RoundedRectangle(16).strokeBorder(line, border(1))}))
            .contentShape(ui::Shape::rectangle());
    // The button's closure keeps its own copies of the callback and the drawn value, so it doesn't
    // depend on this view object still existing when clicked. An empty callback makes the click do
    // nothing.
    const auto change = set;
    const bool now = isOn;
    ui::AccessibilityInfo info;
    info.label = "Open Stillwend at login";
    info.value = isOn ? "On" : "Off";
    return ui::Button(label,
                      [change, now] {
                          if (change) change(!now);
                      })
        .accessibility(info);
}

// The empty list returns early, since the joined form would otherwise end in a dangling "and".
// Notifications and opening at login take that path, because shownBrowsers gives them no targets.
std::string PrimerApps::accessibilityLabel(const std::vector<OnboardingBrowser>& targets) {
    if (targets.empty()) return "Stillwend";
    std::vector<std::string> names;
    for (const OnboardingBrowser& target : targets) names.push_back(target.name);
    return "Stillwend and " + joinedList(names);
}

ui::View PrimerApps::AppTile::body(ui::Context&) const {
    return ui::VStack(ui::HorizontalAlignment::center, 6,
                      {icon.frame(kIconSide, kIconSide),
                       sans(name, 13, 18, CorveWeight::regular, OnboardingPalette::nightTextMuted())});
}

ui::View PrimerApps::Connector::body(ui::Context&) const {
    const auto across = [](const ui::Rect& r) {
        ui::Path path;
        path.moveTo({r.minX(), r.midY()});
        path.lineTo({r.maxX(), r.midY()});
        return path;
    };
    // The dashed style starts as a copy of the plain one, so width and cap match and the
    // cross-fade changes only the dashes and the colour.
    ui::StrokeStyle plain;
    plain.width = 1;
    plain.cap = ui::LineCap::round;
    ui::StrokeStyle dashed = plain;
    dashed.dash = {3, 4};
    // Both lines are drawn, one of them invisible, so that linking cross-fades them.
    return ui::ZStack({ui::PathShape(across)
                           .stroke(OnboardingPalette::nightTextMuted().withAlpha(0.6), dashed)
                           .opacity(solid ? 0 : 1),
                       ui::PathShape(across)
                           .stroke(OnboardingPalette::nightText().withAlpha(0.7), plain)
                           .opacity(solid ? 1 : 0)})
        .animation(quickSpring(), solid);
}

ui::View PrimerApps::body(ui::Context& ctx) const {
    std::vector<ui::View> row{ui::View(AppTile{stillwendIcon(), "Stillwend"})};
    if (!targets.empty()) {
        // The row is aligned to the top and the icons are 80 high, so 40 points of padding put the
        // line level with their middle, whatever the names below take up. If kIconSide changes,
        // this number must follow it at half its value. With 14 on both sides, the 80-point line
        // takes 108 points of width.
        row.push_back(ui::View(Connector{linked})
                          .frame(80, 1)
                          .padding(ui::Edges::horizontal(), 14)
                          .padding(ui::Edges(ui::Edge::top), 40)
                          .id("connector"));
        // Tiles are identified by bundle ID rather than position, so a tile keeps its identity if
        // the list changes order. Two targets with the same bundle ID would share one identity.
        std::vector<std::pair<ui::Identity, ui::View>> tiles;
        for (const OnboardingBrowser& target : targets)
            tiles.emplace_back(ui::Identity(target.bundleID),
                               ui::View(AppTile{browserIcon(ctx, target.bundleID), target.name}));
        row.push_back(ui::HStack(ui::VerticalAlignment::top, 16, {ui::ForEachIdentified(std::move(tiles))}));
    }
    // The row is read as a single element with one sentence; the tile names inside are ignored so
    // they aren't read out a second time.
    ui::AccessibilityInfo info;
    info.label = accessibilityLabel(targets);
    info.children = ui::AccessibilityChildren::ignore;
    return ui::HStack(ui::VerticalAlignment::top, 0, std::move(row)).accessibility(info);
}

// MARK: - the screen

std::string PrimerView::headline(const OnboardingPermission& permission) {
    // There is no default case, which lets a compiler that checks enum switches point out a newly
    // added kind here. The return after the switch covers a value outside the enum.
    switch (permission.kind()) {
    case Kind::accessibility: return "One permission, and every browser is covered.";
    case Kind::notifications: return "I'll tap you on the shoulder 5 minutes before a session starts.";
    case Kind::openAtLogin: return std::string(words::kOpenAtLoginHeadline);
    }
    return {};
}

// The accessibility text is built from all the browsers the permission carries, while the tiles
// stop at kMostBrowserTiles, so the text can draw on more browsers than the row shows.
std::string PrimerView::bodyCopy(const OnboardingPermission& permission, bool hasStatusArea) {
    switch (permission.kind()) {
    case Kind::accessibility: return accessibilityReason(permission.browsers());
    case Kind::notifications: return "Only that, and when time comes back to you.";
    case Kind::openAtLogin: return std::string(hasStatusArea ? words::kOpenAtLoginBody : words::kOpenAtLoginBodyNoTray);
    }
    return {};
}

// A missing title goes with the login switch, for which shown() never chooses the key control.
std::optional<std::string> PrimerView::keyTitle(const OnboardingPermission& permission) {
    switch (permission.kind()) {
    case Kind::accessibility: return std::string(words::kTurnOnAccessibility);
    case Kind::notifications: return std::string("Turn on notifications");
    case Kind::openAtLogin: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> PrimerView::caption(const OnboardingPermission& permission) {
    switch (permission.kind()) {
    case Kind::accessibility: return std::string(words::kAccessibilityCaption);
    case Kind::notifications: return std::string(words::kNotificationsCaption);
    case Kind::openAtLogin: return std::nullopt;
    }
    return std::nullopt;
}

// Takes the smaller of the list size and the limit, so the end iterator never passes the end of
// the list: five browsers give the first three, one gives one, none gives an empty list.
std::vector<OnboardingBrowser> PrimerView::shownBrowsers(const OnboardingPermission& permission) {
    if (permission.kind() != Kind::accessibility) return {};
    const auto& all = permission.browsers();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), kMostBrowserTiles))};
}

// An empty result compares unequal to both states, so a permission that was never asked for isn't
// declined. needsApproval counts as a refusal for notifications only; for accessibility it means
// the user still has a switch to turn on, which shown() presents as waiting.
bool PrimerView::declined(const OnboardingPermission& permission, std::optional<PermissionState> result) {
    switch (permission.kind()) {
    case Kind::notifications: return result == PermissionState::needed || result == PermissionState::needsApproval;
    // Kept as drawn, though an untrusted process never reads as refused: only a request moves it.
    case Kind::accessibility: return result == PermissionState::needed;
    case Kind::openAtLogin: return false;
    }
    return false;
}

// Decides everything the screen shows from its arguments alone, without touching the model or the
// environment, so equal input gives an equal PrimerShown. The login switch is settled first, then
// a refusal, and what remains uses the key.
PrimerShown PrimerView::shown(const OnboardingPermission& permission, std::optional<PermissionState> result,
                              bool isAsking, bool waitsForNewLogin, bool serviceMissing) {
    const bool granted = result == PermissionState::granted;
    const bool waitsForUser = result == PermissionState::needsApproval;
    PrimerShown s;
    if (permission.kind() == Kind::openAtLogin) {
        s.control = PrimerShown::Control::login;
        // The switch shows on as soon as the request starts, before there is a result. The chain
        // below takes the first match: granted, then waiting for approval, then asking. With no
        // result and a running request, the switch is on and kLoginNotice appears beside a
        // spinner; before the request the same words stand as a plain note.
        s.switchOn = granted || isAsking;
        if (granted)
            s.done = true;
        else if (waitsForUser)
            s.waiting = kLoginWaiting;
        else if (isAsking)
            s.waiting = kLoginNotice;
        else
            s.note = kLoginNotice;
    } else if (declined(permission, result)) {
        // Only the control is set here. The waiting line, note and done flag keep their defaults,
        // which fits body: its declined branch doesn't draw the status views.
        s.control = PrimerShown::Control::declined;
    } else {
        s.control = PrimerShown::Control::key;
        // A grant wins over a request that is still marked as running, so the key goes to Done at
        // once.
        s.keyPhase = granted ? Phase::done : isAsking ? Phase::asking : Phase::idle;
        // Notifications in this state were already taken by declined(), so accessibility is the
        // kind that gets here. A missing service is tested before the login wait, and its text
        // wins when both flags are set.
        if (waitsForUser) {
            const bool accessibility = permission.kind() == Kind::accessibility;
            s.waiting = accessibility && serviceMissing     ? std::string(words::kAccessibilityServiceMissing)
                        : accessibility && waitsForNewLogin ? kNewLoginWaiting
                                                            : kAccessibilityWaiting;
        } else {
            s.note = caption(permission);
            s.noteHidden = granted;
        }
    }
    // After a refusal the link says "Continue", as there is nothing left to put off; both wordings
    // run the same skipPrimer action. A grant hides the link whichever word it carries.
    s.bottomLink = declined(permission, result) ? "Continue" : "Not now";
    s.bottomLinkHidden = granted;
    // Permissions without browser tiles leave the connector at none, because there is nothing to
    // draw a line to.
    if (!shownBrowsers(permission).empty())
        s.connector = granted ? PrimerShown::Connector::solid : PrimerShown::Connector::dashed;
    return s;
}

ui::View PrimerView::body(ui::Context& ctx) const {
    // False until the headline calls back at the end of its typing. Setting it redraws the screen,
    // which shows the headline as done and lets the parts below rise.
    const auto typed = ctx.state<bool>(false);
    const bool visible = *typed;
    const std::optional<PermissionState> result = recorded(*model, permission);
    const bool isAsking = model->asking() == permission;
    // The permissions object can be null, so its uses below check it first. Without it both flags
    // passed to shown() are false.
    const OnboardingPermissions* asker = model->permissions();
    const PrimerShown s = shown(permission, result, isAsking, asker && asker->waitsForNewLogin(),
                                asker && asker->accessibilityServiceMissing());
    // The click handlers hold the model weakly, so views that outlive the screen don't keep it
    // alive, and a click after it has gone does nothing. The permission is copied for the same
    // reason: the handlers must not refer back to this view.
    std::weak_ptr<OnboardingModel> weak = model;
    const OnboardingPermission p = permission;
    const ui::Color muted = OnboardingPalette::nightTextMuted();

    LineStyle style;
    style.size = 20;
    style.lineHeight = 26;
    style.color = OnboardingPalette::nightText();
    style.center = true;
    style.tracking = 0;
    style.weight = CorveWeight::regular;
    const ui::View headlineLine =
        ui::View(TypedLine{headline(permission), style, visible ? TypedLine::Phase::done : TypedLine::Phase::typing,
                           [typed] { typed.set(true); }})
            .frame(kHeadlineWidth, std::nullopt);

    const ui::View bodyText = sans(bodyCopy(permission, ctx.env<StatusAreaKey>()), 15, 22, CorveWeight::regular, muted)
                                  .multilineTextAlignment(ui::TextAlignment::center)
                                  .padding(ui::Edges(ui::Edge::top), 8);
    const ui::View tiles = ui::View(PrimerApps{shownBrowsers(permission), result == PermissionState::granted})
                               .padding(ui::Edges(ui::Edge::top), kTilesInset);

    // What shows under the key or the switch.
    std::vector<ui::View> under;
    // shown() sets at most one of these three, so the list holds one view or none. The waiting
    // view's id includes its text, so a different message counts as a new view rather than an edit
    // of the old one.
    if (s.done) under.push_back(ui::View(Done{false}).id("done"));
    if (s.waiting) under.push_back(ui::View(Waiting{*s.waiting}).id("waiting:" + *s.waiting));
    if (s.note)
        under.push_back(sans(*s.note, 13, 18, CorveWeight::regular, muted).opacity(s.noteHidden ? 0 : 1).id("note"));

    ui::View control;
    switch (s.control) {
    case PrimerShown::Control::login: {
        const ui::View row = ui::View(LoginToggleRow{s.switchOn,
                                                     [weak](bool on) {
                                                         if (const auto m = weak.lock()) m->setOpenAtLogin(on);
                                                     }})
                                 // The request runs: the switch shows on and takes no clicks.
                                 .disabled(isAsking);
        std::vector<ui::View> column{row};
        // The status line has a fixed height of 18, even when empty, so the switch and the space
        // it takes stay the same as messages come and go.
        column.push_back(ui::ZStack(std::move(under)).frame(std::nullopt, 18));
        control = ui::VStack(ui::HorizontalAlignment::center, 14, std::move(column)).id("login");
        break;
    }
    case PrimerShown::Control::declined: {
        // Opening the settings page goes straight to the permissions object, which is looked up
        // again at the click because the pointer read during this draw may no longer hold.
        // Checking again goes through the model.
        const ui::View openSettings = ui::Button(
            ui::Text(std::string(kOpenSettings)),
            [weak, p] {
                if (const auto m = weak.lock())
                    if (OnboardingPermissions* permissions = m->permissions()) permissions->openSettings(p);
            },
            SnowKeyStyle{40, 18, false});
        const ui::View checkAgain = ui::View(NightQuietLink{"Check again", [weak, p] {
                                                                if (const auto m = weak.lock()) m->recheckPermission(p);
                                                            }});
        // A desktop without a page for it: "Check again" is the key, and nothing offers a page that does not open.
        std::vector<ui::View> actions;
        // A null permissions object takes the second branch too, leaving "Check again" as the one
        // action.
        if (asker && asker->hasSettings(p)) {
            actions.push_back(openSettings);
            actions.push_back(checkAgain);
        } else {
            actions.push_back(ui::Button(
                ui::Text("Check again"),
                [weak, p] {
                    if (const auto m = weak.lock()) m->recheckPermission(p);
                },
                SnowKeyStyle{40, 18, false}));
        }
        control =
            ui::VStack(ui::HorizontalAlignment::center, 16,
                       {sans(std::string(kDeclinedText), 15, 22, CorveWeight::regular, OnboardingPalette::nightText()),
                        ui::HStack(ui::VerticalAlignment::center, 8, std::move(actions))})
                .transition(ui::Transition::opacity())
                .id("declined");
        break;
    }
    case PrimerShown::Control::key: {
        // The key runs the model's primerAction without naming the permission, unlike the
        // refusal's buttons, which pass it along.
        const ui::View key = ui::View(PrimerKey{keyTitle(permission).value_or(""), s.keyPhase, [weak] {
                                                    if (const auto m = weak.lock()) m->primerAction();
                                                }});
        std::vector<ui::View> column{key};
        column.insert(column.end(), under.begin(), under.end());
        control = ui::VStack(ui::HorizontalAlignment::center, 12, std::move(column)).id("key");
        break;
    }
    }
    // All three controls sit at the top of a box of one fixed height, so changing from one to
    // another doesn't alter the column's layout. The login form, for example, needs 52 + 14 + 18 =
    // 84 of the 112 points.
    control = control.frame(std::nullopt, kControlHeight, ui::Alignment::top())
                  .padding(ui::Edges(ui::Edge::top), kControlInset);

    // The delays 0, 0.08 and 0.16 bring in the text, tiles and control one after another once the
    // headline is typed; the link follows at 0.24. The column may grow to the full window and
    // keeps its content at the top.
    const ui::View column =
        ui::VStack(ui::HorizontalAlignment::center, 0,
                   {headlineLine, rising(bodyText, visible, 0, 8).id("body"),
                    rising(tiles, visible, 0.08, 8).id("tiles"), rising(control, visible, 0.16, 8).id("control")})
            .padding(ui::Edges(ui::Edge::top), kTopInset)
            .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::top()});
    // A hidden link keeps its place at zero opacity. Hit testing has to be switched off as well,
    // or the invisible link could still be clicked and skip the primer after a grant.
    const ui::View link = rising(ui::View(NightQuietLink{s.bottomLink,
                                                         [weak] {
                                                             if (const auto m = weak.lock()) m->skipPrimer();
                                                         }})
                                     .padding(ui::Edges(ui::Edge::bottom), kLinkInset)
                                     .opacity(s.bottomLinkHidden ? 0 : 1)
                                     .allowsHitTesting(!s.bottomLinkHidden),
                                 visible, 0.24, 8)
                              .id("link");
    // The link is laid over the bottom of the column, so its position doesn't depend on the
    // control's height. The two animations watch the result and the request separately, since
    // either can change without the other; resultKey lets an absent result count as a value of its
    // own.
    return ui::ZStack(ui::Alignment::bottom(), {column, link})
        .animation(quickSpring(), resultKey(result))
        .animation(quickSpring(), isAsking);
}

} // namespace corve
