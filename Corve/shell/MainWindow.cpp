/*
 * Builds the main window from two sources read out of the view context: the model, which holds
 * rules, sessions and time, and the navigator, which holds the chosen screen, the rule being
 * edited and the waiting request. The window's body picks one content, then lays the waiting room,
 * rule editor, notification primer and error alert over it. Controls write back only through
 * navigator setters and model operations, and the next build of the body shows the result. The
 * navigator chosen at the top is handed down in the environment, so the sidebar and the screens
 * act on the same one. The rest draws the sidebar, the date line and the background.
 */
#include "Corve/shell/MainWindow.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/blocks/BlockScreens.hpp"
#include "Corve/dashboard/FocusViews.hpp"
#include "Corve/dashboard/InsightsView.hpp"
#include "Corve/dashboard/MilestonesView.hpp"
#include "Corve/dashboard/TodayLists.hpp"
#include "Corve/dashboard/TodayView.hpp"
#include "Corve/interface/Dialogs.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/settings/SettingsView.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/NotificationPrimer.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/WaitingRoomLayer.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/DayKey.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace corve {

namespace {

// Scales the alpha each colour already has instead of replacing it: a colour at alpha 0.5 with
// opacity 0.05 ends at 0.025. Light and dark stay separate, so the style still follows the colour
// scheme.
ui::Style pairWithOpacity(const CorveColorPair& pair, double opacity) {
    auto light = pair.light;
    auto dark = pair.dark;
    light.alpha *= opacity;
    dark.alpha *= opacity;
    return ui::Style::schemed(light.color(), dark.color());
}

CorveTextSpec sans(CorveWeight weight, double size, double lineHeight, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

// Least size 0 and greatest size infinity on both axes, with no ideal size: the view takes
// whatever space it is offered.
ui::View fullFrame(ui::View view) {
    return view.frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity});
}

// Falls back to the shared navigator when the environment has none, so callers get a reference
// without a null check. Callers keep its address in closures that run later, so the navigator must
// outlive the views.
Navigator& navigatorOf(ui::Context& ctx) {
    Navigator* nav = ctx.env<NavigatorKey>();
    return nav ? *nav : Navigator::shared();
}

// A tiling window manager gives the window the space it has (sway's half of a screen), below the
// window's least size: the content keeps that size and scrolls both ways. At the least size or
// above it fills the window, and the same views stay in place as the window crosses that size.
ui::View scrollingBelowLeastSize(ui::View content) {
    // Each axis is decided on its own: a window that is wide enough but too low gets its real
    // width and the least height, and so has something to scroll only vertically.
    return ui::GeometryReader([content](const ui::GeometryProxy& proxy) {
        const double width = std::max(proxy.size.width, MainWindow::kMinimumWidth);
        const double height = std::max(proxy.size.height, MainWindow::kMinimumHeight);
        return ui::ScrollView(ui::ScrollView(content.frame(width, height), ui::Axis::horizontal), ui::Axis::vertical);
    });
}

// One layer per path, all with the same 1.6 stroke, so glyphs drawn from different paths share one
// line weight.
std::vector<GlyphLayer> strokes(std::initializer_list<const char*> paths) {
    std::vector<GlyphLayer> layers;
    for (const char* d : paths) layers.push_back(GlyphLayer{d, GlyphLayer::Style::stroke(1.6)});
    return layers;
}

} // namespace

// The path coordinates written here run from 2.5 to 16, inside the 18 by 18 box in which
// SidebarItem draws the glyph. A new path should keep to that range.
std::vector<GlyphLayer> sidebarGlyph(Screen screen) {
    switch (screen) {
    case Screen::today:
        return strokes({"M2.5 14.5h13", "M5 14.5a4 4 0 0 1 8 0", "M9 3.5v2M3.8 6.6l1.3 1.2M14.2 6.6l-1.3 1.2"});
    case Screen::focus: return GlyphLayer::timer();
    case Screen::blocks: return strokes({"M4 16V8.5a5 5 0 0 1 10 0V16"});
    case Screen::insights: return strokes({"M3.5 15.5V10M9 15.5V4M14.5 15.5V7.5"});
    case Screen::milestones: return strokes({"M2.5 15.5l4.5-8 3 5 2-3 3.5 6z", "M7 7.5V2.5l3 1.4-3 1.4"});
    case Screen::settings: return GlyphLayer::sliders();
    }
    // Reached only by a value outside the cases above; it yields a glyph without layers.
    return {};
}

// MARK: - MainWindow

bool MainWindow::shouldShowPrimer(const MacModel& model, const platform::UserDefaults& defaults) {
    // A missing key counts as not asked yet. Once the key is true, no session or schedule brings
    // the primer back.
    if (defaults.boolValue(kAskedKey).value_or(false)) return false;
    if (model.currentFocusSession()) return true;
    // Kind and schedule are enough here: a scheduled session counts even while it is not running.
    for (const auto& rule : model.state().rules)
        if (rule.schedule && rule.kind == RuleKind::session) return true;
    return false;
}

// The request is cleared first, so the waiting room closes even when the model refuses; the
// refusal then appears in the error alert. Because of that order `waiting` must not refer into the
// navigator's own request; body() passes a copy held by its closure.
void MainWindow::proceedFromWaitingRoom(Navigator& nav, MacModel& model, const Navigator::Waiting& waiting) {
    nav.setWaiting(std::nullopt);
    if (waiting.purpose == WaitingRoomPurpose::endSession)
        model.endSession(waiting.rule);
    else
        model.takeBreak(waiting.rule);
}

// The stored count belongs to the day stored beside it, so nothing has to reset it at midnight:
// three breaks noted on Monday read as 0 on Tuesday, and a rule without a noted day reads as 0
// too. The engine's calendar decides where the day turns.
std::int64_t MainWindow::breaksTakenToday(const MacModel& model, const Rule& rule) {
    const RuleState state = model.state().state(rule.id);
    const DayKey today(model.now(), model.engine().calendar);
    return state.breaksDay && *state.breaksDay == today ? state.breaksTaken : 0;
}

ui::View MainWindow::body(ui::Context& ctx) const {
    MacModel* modelPointer = ctx.env<ModelKey>();
    // Everything below dereferences the model, so without one the window stays empty. A missing
    // platform is tolerated: it only means that the primer is not offered.
    if (!modelPointer) return ui::EmptyView();
    MacModel& model = *modelPointer;
    Navigator& nav = navigatorOf(ctx);
    auto primer = ctx.state<bool>(false);
    const bool reduceMotion = ctx.environment().reduceMotion;
    platform::Platform* platform = ctx.env<ui::PlatformKey>();

    const auto focusSession = model.currentFocusSession();
    const auto& completed = model.completed();

    // The content, decided in order.
    ui::View content;
    // A completed session comes before everything else and takes the sidebar's place too, until
    // the model's `completed` is cleared.
    if (completed) {
        content = corveTransition(ui::View(SessionCompleteView{}).id("complete"), ui::Transition::opacity());
    } else if (nav.screen() == Screen::focus && nav.showsSession() && focusSession) {
        // The condition has just checked that the session exists, which makes this dereference
        // valid. If the session ends while the Focus screen is open, the next build falls through
        // to the sidebar layout.
        content = corveTransition(ui::View(FocusRunningView{*focusSession}).id("running"), ui::Transition::opacity());
    } else {
        ui::View screen;
        switch (nav.screen()) {
        case Screen::today: screen = TodayView{}; break;
        case Screen::focus: screen = FocusStartView{}; break;
        case Screen::blocks: screen = BlocksView{}; break;
        case Screen::insights: screen = InsightsView{}; break;
        case Screen::milestones: screen = MilestonesView{}; break;
        case Screen::settings: screen = SettingsView{}; break;
        }
        ui::View area = fullFrame(screen.id(std::string(ScreenInfo::rawValue(nav.screen()))))
                            .background(ui::View(MainBackground{}));
        // Veiled while the screen shows a sheet of its own, as under the window's sheets.
        ui::View sidebar = ui::View(Sidebar{}).overlay(
            nav.screenSheet() ? ui::sheetScrim().transition(ui::Transition::opacity()) : ui::View(ui::EmptyView()));
        // The three layouts carry different ids (\"complete\", \"running\", \"sidebar\"), so going
        // from one to another counts as a replacement and the opacity transition applies.
        content = corveTransition(ui::HStack(ui::VerticalAlignment::center, 0.0, {sidebar, area}).id("sidebar"),
                                  ui::Transition::opacity());
    }

    const bool waiting = nav.waiting().has_value();
    // The blur is applied in both cases, with radius 0 when nobody waits, so the content keeps its
    // place in the tree and the radius can animate. The waiting room is stacked outside this view
    // and stays sharp.
    ui::View blurred = ui::ZStack({scrollingBelowLeastSize(content)})
                           .blur(waiting ? kWaitingBlur : 0)
                           .animation(CorveMotion(CorveMotion::settle).animation(reduceMotion, false), waiting);

    // The waiting room over it, when the request's rule has a wait.
    ui::View layer = ui::EmptyView();
    if (nav.waiting()) {
        // A copy, because the closures below run long after this build and the proceed step clears
        // the navigator's request before it uses the rule.
        const Navigator::Waiting request = *nav.waiting();
        if (auto wait = model.waitSeconds(request.rule)) {
            Navigator* navp = &nav;
            layer = waitingRoomLayer(WaitingRoomRequest{
                request.rule, *wait, breaksTakenToday(model, request.rule), model.state().settings.breakMinutes,
                model.goal(), request.purpose, [navp] { leaveWaitingRoom(*navp); },
                [navp, modelPointer, request] { proceedFromWaitingRoom(*navp, *modelPointer, request); },
                [navp] { dismissWaitingRoom(*navp); }});
        } else {
            // A rule without a wait (Hardcore, or one that ended) has no card and no way out: a
            // request for it would leave the window blurred for good, so it is cleared at once.
            Navigator* navp = &nav;
            // The clearing waits until the view appears, so the navigator does not change while
            // this body is still being built from it.
            layer = ui::EmptyView().onAppear([navp] { navp->setWaiting(std::nullopt); }).id("noWait");
        }
    }

    ui::View window = ui::ZStack({blurred, layer});
    // Keyed to the session's id and not to the whole session: a start, an end or a switch to
    // another session animates, while an edit to the running rule does not.
    window = corveAnimation(window, CorveMotion::stillhold,
                            focusSession ? std::optional<UUID>(focusSession->id) : std::nullopt);
    window = corveAnimation(window, CorveMotion::sunrise, completed);
    window = corveAnimation(window, CorveMotion::settle, nav.screen());

    // The rule editor, bound to the navigator's `editing`.
    Navigator* navp = &nav;
    // Whether the sheet is open is derived from `editing` and stored nowhere else. Closing it
    // clears the rule; a write of true is ignored, since the sheet cannot open without a rule to
    // edit.
    window = ui::sheet(
        window,
        ui::Binding<bool>([navp] { return navp->editing().has_value(); },
                          [navp](bool shown) {
                              if (!shown) navp->setEditing(std::nullopt);
                          }),
        [navp]() -> ui::View {
            // The content may be asked for again once `editing` was cleared; the check keeps an
            // empty optional from being dereferenced.
            if (!navp->editing()) return ui::EmptyView();
            return RuleEditorSheet{*navp->editing(), [navp] { navp->setEditing(std::nullopt); }};
        },
        [navp] { navp->setEditing(std::nullopt); });

    // The notification primer.
    auto primerBinding = primer.binding();
    window = ui::sheet(
        window, primerBinding,
        [primerBinding]() -> ui::View { return NotificationPrimer{[primerBinding] { primerBinding.set(false); }}; },
        [primerBinding] { primerBinding.set(false); });
    const bool due = platform ? shouldShowPrimer(model, platform->defaults) : false;
    // Opens the primer at the moment it becomes due, but not over the rule editor. Saving a
    // scheduled session in the editor makes it due while the editor is open, so nothing happens
    // here and the handler below takes over.
    window = window.onChange<bool>(due, [navp, primerBinding](const bool&, const bool& now) {
        if (now && !navp->editing()) primerBinding.set(true);
    });
    // Catches the case skipped above: when the editor closes, the condition is worked out afresh
    // from the model and the defaults, not taken from the `due` of an earlier build.
    window = window.onChange<bool>(nav.editing().has_value(),
                                   [modelPointer, platform, primerBinding](const bool&, const bool& now) {
                                       if (!now && platform && shouldShowPrimer(*modelPointer, platform->defaults))
                                           primerBinding.set(true);
                                   });

    // The model's error.
    window = ui::alert(window,
                       ui::Binding<bool>([modelPointer] { return modelPointer->errorMessage().has_value(); },
                                         [modelPointer](bool shown) {
                                             // Dismissing the alert has to clear the message in
                                             // the model, because the alert is shown for as long
                                             // as there is one.
                                             if (!shown) modelPointer->setErrorMessage(std::nullopt);
                                         }),
                       "Stillwend", model.errorMessage().value_or(""),
                       {ui::AlertButton{"OK", ui::AlertButton::Role::cancel, {}}});

    // Passing the navigator on makes navigatorOf() give the same one further down, also when this
    // body had to fall back to the shared one.
    return withKitDialogs(window.environment<NavigatorKey>(navp));
}

// MARK: - Sidebar

std::string Sidebar::streakCaption(std::int64_t current, std::int64_t best) {
    // With 3 days now and a best of 7 the caption names the 7. At 7 and 7, and also at 0 and 0,
    // the current streak is the best and the second caption is used.
    if (current < best) return "Your streak. Best is " + std::to_string(best) + ".";
    return "Your streak, and your best.";
}

std::string Sidebar::nameInitial(const std::string& name) { return firstCharacter(name); }

// The row only sets the navigator's screen; MainWindow::body decides what that shows. Selection is
// worked out at build time, so the rows must be built again after the screen changes.
ui::View Sidebar::item(Screen screen, Navigator& nav) {
    Navigator* navp = &nav;
    return ui::View(SidebarItem{screen, nav.screen() == screen, [navp, screen] { navp->setScreen(screen); }})
        .id(std::string(ScreenInfo::rawValue(screen)));
}

namespace {

// What the sidebar shows: the same screen, streak and name make the same sidebar, kept as it was
// while the model changes elsewhere (a rule renamed).
struct SidebarPanel {
    // body() does not read this field, as the rows ask the navigator. It is here for the
    // comparison: without it a change of screen would leave two panels equal and the old row
    // selected.
    Screen screen = Screen::today;
    std::int64_t current = 0;
    std::int64_t best = 0;
    std::optional<std::string> name;
    ui::View body(ui::Context& ctx) const;
    // Whatever the panel shows must be a field, so that it takes part in this comparison. A value
    // that body() fetched for itself could change without the panel being rebuilt.
    friend bool operator==(const SidebarPanel&, const SidebarPanel&) = default;
};

} // namespace

ui::View Sidebar::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    SidebarPanel panel;
    panel.screen = navigatorOf(ctx).screen();
    // Without a model both streaks stay 0 and the sidebar is still drawn. Both calls get the same
    // calendar, so they agree on where a day begins.
    if (model) {
        const Calendar calendar = Calendar::current();
        panel.current = model->history().currentStreak(model->usage(), calendar);
        panel.best = model->history().bestStreak(model->usage(), calendar);
    }
    panel.name = AccountStore::shared().firstName();
    return panel;
}

ui::View SidebarPanel::body(ui::Context& ctx) const {
    Navigator& nav = navigatorOf(ctx);
    const CorveColors colors;

    std::vector<ui::View> rows;
    for (auto each : ScreenInfo::allCases()) rows.push_back(Sidebar::item(each, nav));
    // A new day on the streak rolls its changed digits in, counting up.
    const ui::Animation roll = CorveMotion(CorveMotion::quick).animation(ctx.environment().reduceMotion, false);
    // The frame stretches to the full width before the overlay is added, so the one-point line on
    // top spans the footer and not just the text.
    ui::View streak =
        ui::VStack(ui::HorizontalAlignment::leading, 2.0,
                   {ui::HStack(ui::VerticalAlignment::firstTextBaseline, 5.0,
                               {corveText(ui::View(ui::NumericText{std::to_string(current), false, roll}),
                                          sans(CorveWeight::bold, 28, 32, -0.02))
                                    .foregroundStyle(colors.ember())
                                    .id("streak"),
                                corveText(ui::Text(Sidebar::dayWord(current)), sans(CorveWeight::regular, 13, 18))
                                    .foregroundStyle(colors.textMuted())}),
                    corveText(ui::Text(Sidebar::streakCaption(current, best)), sans(CorveWeight::regular, 13, 18))
                        .foregroundStyle(colors.textMuted())})
            .padding(ui::Edges(ui::Edge::top), 16)
            .frame(ui::FrameLimits{std::nullopt, std::nullopt, ui::infinity, std::nullopt, std::nullopt, std::nullopt,
                                   ui::Alignment::leading()})
            .overlay(ui::Rectangle().fill(colors.line()).frame(std::nullopt, 1), ui::Alignment::top());

    std::vector<ui::View> footer{streak};
    // Without a name the footer is the streak alone, with no empty circle.
    if (name) {
        footer.push_back(
            ui::HStack(ui::VerticalAlignment::center, 10.0,
                       {ui::Circle()
                            .fill(colors.line())
                            .frame(28, 28)
                            .overlay(corveText(ui::Text(Sidebar::nameInitial(*name)), sans(CorveWeight::bold, 13, 16))
                                         .foregroundStyle(colors.text())),
                        corveText(ui::Text(*name), sans(CorveWeight::medium, 13, 18)).foregroundStyle(colors.text())}));
    }

    ui::View title = ui::HStack(ui::VerticalAlignment::center, 8.0,
                                {ui::View(CorveMark{1, 1}).frame(24, 24),
                                 corveText(ui::Text(std::string("Stillwend")), sans(CorveWeight::bold, 17, 22, -0.01))
                                     .foregroundStyle(colors.text())})
                         .padding(ui::Edges(ui::Edge::leading), 8);

    // The flexible spacer between the rows and the footer takes the spare height and holds the
    // footer at the bottom. Least and greatest width are both kWidth, so the sidebar does not give
    // way when the window is resized.
    return ui::VStack(ui::HorizontalAlignment::leading, 28.0,
                      {ui::Spacer(12).frame(std::nullopt, 12), title,
                       ui::VStack(ui::HorizontalAlignment::center, 2.0, rows), ui::Spacer(0),
                       ui::VStack(ui::HorizontalAlignment::leading, 16.0, footer).padding(ui::Edges::horizontal(), 10)})
        .padding(ui::EdgeInsets{18, 14, 20, 14})
        .frame(ui::FrameLimits{Sidebar::kWidth, std::nullopt, Sidebar::kWidth, std::nullopt, std::nullopt, ui::infinity})
        .background(colors.surface())
        .overlay(ui::Rectangle().fill(colors.line()).frame(1, std::nullopt), ui::Alignment::trailing());
}

ui::View SidebarItem::body(ui::Context& ctx) const {
    auto hovering = ctx.state<bool>(false);
    const CorveColors colors;
    ui::View label = ui::HStack(ui::VerticalAlignment::center, 10.0,
                                {Glyph{sidebarGlyph(screen), 18, 18, colors.surface()},
                                 corveText(ui::Text(ScreenInfo::title(screen)),
                                           sans(selected ? CorveWeight::bold : CorveWeight::regular, 15, 20)),
                                 ui::Spacer(0)})
                         .foregroundStyle(selected ? colors.text() : colors.textMuted())
                         .padding(ui::Edges::horizontal(), 10)
                         .frame(std::nullopt, 36);
    // Selection is tested first, so hovering over the selected row leaves its look unchanged.
    if (selected)
        label = depth(label, Lit::selectedRow(), 10);
    else if (*hovering)
        label = label.background(ui::RoundedRectangle(10).fill(pairWithOpacity(CorvePalette::text, 0.05)));
    // A row that is neither selected nor hovered has no background; the explicit shape lets its
    // empty part right of the title take the pointer as well.
    label = label.contentShape(ui::Shape::rectangle());
    auto hover = hovering;
    ui::AccessibilityInfo info;
    // Weight, colour and depth show the selection only to the eye; the trait tells assistive
    // technology.
    if (selected) info.addTraits = ui::AccessibilityTraits(ui::AccessibilityTraits::selected);
    return ui::Button(label, action).onHover([hover](bool inside) { hover.set(inside); }).accessibility(info);
}

// MARK: - DateLine

std::string DateLine::dateText(Date date, const std::string& localeId, const std::string& zoneId) {
    // Builds a formatter for each call, so the result depends only on the arguments. The pattern
    // fixes the order and the locale supplies the names: Unix time 0 in English and UTC gives
    // \"Thu 1 Jan\". If ICU cannot make the formatter the text is empty.
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("EEE d MMM"), icu::Locale(localeId.c_str()), status);
    if (U_FAILURE(status)) return {};
    // The formatter takes ownership of the zone object, so it must not be deleted here.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    icu::UnicodeString text;
    // ICU counts in milliseconds, hence the factor: 1.5 seconds become 1500.
    format.format(date.unixTime() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string DateLine::dateText(Date date) {
    // One formatter for every date line, made on first use in the user's locale and zone.
    static std::once_flag once;
    // Stays null when ICU fails in the one attempt below; every call then returns an empty text.
    static std::unique_ptr<icu::SimpleDateFormat> shared;
    static std::mutex lock;
    std::call_once(once, [] {
        const Calendar calendar = Calendar::current();
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEE d MMM"),
                                                              icu::Locale(calendar.localeId().c_str()), status);
        if (U_FAILURE(status)) return;
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneId())));
        shared = std::move(format);
    });
    if (!shared) return {};
    // All callers share one formatter object, so only one thread at a time may format with it.
    std::lock_guard guard(lock);
    icu::UnicodeString text;
    shared->format(date.unixTime() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

ui::View DateLine::body(ui::Context&) const {
    const ui::Font sansFont = ui::Font::custom(postScriptName(CorveTypeface::sans, CorveWeight::regular), 13);
    const ui::Font monoFont = ui::Font::custom(postScriptName(CorveTypeface::mono, CorveWeight::medium), 13);
    // Two spans in one text keep date and time on a single line, while the monospaced font gives
    // the digits equal widths, so the line does not shift as the minutes change.
    return ui::Text({ui::Span::verbatim(dateText(date) + " · ").withFont(sansFont),
                     ui::Span::verbatim(hhmm(date)).withFont(monoFont)})
        .foregroundStyle(CorveColors{}.textMuted());
}

// MARK: - MainBackground

ui::View MainBackground::body(ui::Context& ctx) const {
    if (ctx.environment().colorScheme != ui::ColorScheme::dark)
        return fullFrame(ui::Rectangle().fill(CorveColors{}.bg()));
    // An elliptical glow from the middle of the top edge: 1.1 × the width, 0.75 × the height.
    return fullFrame(ui::Canvas([](ui::CanvasContext& canvas) {
        const double w = canvas.size.width;
        const double h = canvas.size.height;
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // sizes; a zero size would also flatten the scale below.
        if (!(w > 0) || !(h > 0)) return;
        ui::RadialGradient glow;
        glow.center = {w * 0.5, 0};
        glow.startRadius = 0;
        glow.endRadius = 1;
        glow.stops = {{CorveRGBA(0x22382E, 1).color(), 0},
                      {CorveRGBA(0x142019, 1).color(), 0.48},
                      {CorveRGBA(0x0B110E, 1).color(), 1.0}};
        // The gradient is a circle of radius 1 around the origin, and the transform alone gives it
        // size and place. On a 1000 by 800 canvas it reaches 1100 to each side and 600 down from
        // (500, 0), with the middle stop 528 across and 288 down. A centre other than the origin
        // would be scaled too and land far outside.
        glow.center = {0, 0};
        glow.transform =
            ui::AffineTransform::scale(1.1 * w, 0.75 * h).concatenating(ui::AffineTransform::translation(w * 0.5, 0));
        canvas.list.fill(ui::Path::rect({0, 0, w, h}), ui::Paint(glow));
    }));
}

} // namespace corve
