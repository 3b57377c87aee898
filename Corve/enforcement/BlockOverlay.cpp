/*
 * Draws the block screen as a card on a night background and turns its buttons and keys into
 * changes on the model. The static functions derive the texts, the size class and the rule a break
 * may be taken from out of a BlockNotice; body() lays these out and wires the buttons to one
 * shared Actions object. Setting the `waiting` state swaps the main card for the waiting room,
 * whose proceed handler takes the break and reopens the blocked thing. The callbacks `close` and
 * `setFocusedAction` may be empty, so each call checks them first.
 */
#include "Corve/enforcement/BlockOverlay.hpp"

#include "Corve/blocks/WaitingRoom.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Lights.hpp"
#include "Corve/settings/BlockScreenLine.hpp"
#include "Corve/shell/EnforcerQueries.hpp"
#include "Corve/shell/MacModel.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/DayKey.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <exception>
#include <memory>

namespace corve {

namespace {

// metrics() fills this by position and every field is a double, so a field added or moved here
// shifts the values after it without a compile error. Change both rows along with it.
struct Metrics {
    double padding, iconSize, belowIcon, headlineSize, headlineLine, reasonSize, reasonLine, aboveReason, statusSize,
        statusLine, aboveStatus, aboveButtons;
};

Metrics metrics(BlockOverlay::Fit fit) {
    // Compact and tight share the second row; tight saves its extra height in body(), which leaves
    // out the icon, the reason and the pass line.
    if (fit == BlockOverlay::Fit::regular) return {40, 40, 28, 56, 56, 20, 26, 16, 15, 22, 8, 44};
    return {16, 28, 14, 28, 32, 15, 20, 8, 13, 18, 8, 20};
}

constexpr double kCardMaxWidth = 720;
constexpr double kCornerRadius = 12;
constexpr const char* kLockPath = "M8 31V15a9 9 0 0 1 18 0v16";

// Empty when the thing is neither an app nor a site; the texts built from it then simply lack the
// name.
std::string displayName(const BlockedThing& thing) {
    if (const auto* app = thing.asApp()) return app->name;
    if (const auto* site = thing.asSite()) return site->host;
    return {};
}

bool hasOpensLeft(const BlockNotice& notice) { return notice.openLimit && notice.openLimit->opensLeft > 0; }

// Changes a leading ASCII capital only. A first letter outside A to Z, such as the lead byte of a
// multi-byte UTF-8 character, stays as it is, so the text is not corrupted.
std::string lowercasedFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

ui::View textLine(std::string text, const CorveTextSpec& spec, ui::Style color) {
    return corveText(ui::Text(std::move(text)), spec)
        .foregroundStyle(std::move(color))
        .multilineTextAlignment(ui::TextAlignment::center)
        .fixedSize(false, true);
}

// The night background: the dark fill that stands in for a behind-window blur (X11 has none), the
// green glow from the top centre, and grain.
struct Nightfall {
    ui::View body(ui::Context&) const {
        // Takes the colour channels as 0 to 255 and scales them to 0 to 1, so 34 becomes about
        // 0.133; alpha and the position along the gradient are fractions already.
        auto stop = [](double r, double g, double b, double a, double at) {
            return std::pair<ui::Style, double>(ui::Color::rgb(r / 255, g / 255, b / 255, a), at);
        };
        return ui::ZStack({ui::Rectangle().fill(ui::Color::hex(0x0D1512, 0.9)),
                           ui::View(EllipseLight{
                               {1.1, 0.75},
                               ui::UnitPoint::top(),
                               {stop(34, 56, 46, 0.92, 0), stop(20, 32, 25, 0.95, 0.48), stop(11, 17, 14, 0.97, 1)}}),
                           ui::View(CorveGrain{CorveLightSpec::nightfall().grain})})
            .allowsHitTesting(false);
    }
};

// The shared parts of the view's actions.
struct Actions {
    BlockNotice notice;
    std::function<void()> close;
    std::function<void(std::function<void()>)> setFocusedAction;
    MacModel* model = nullptr;
    platform::Platform* platform = nullptr;
    // A handle to the state body() reads: setting it here is what brings up the waiting room.
    ui::State<std::optional<Rule>> waiting;

    void haptic(platform::HapticPattern pattern) const {
        if (platform) platform->haptics.perform(pattern);
    }
    // Closes the screen even when there is no model. Activation needs an enforcer that also
    // implements EnforcerQueries and a known previous app; if either is absent, closing is all
    // that happens.
    void goBack() const {
        if (close) close();
        if (!model) return;
        if (auto* queries = dynamic_cast<EnforcerQueries*>(model->enforcer()))
            if (const auto previous = queries->previousApp()) queries->activate(previous->pid, false);
    }
    // Spends one open on every limit that covers the thing, or on none. The work is done on a copy
    // of the state, so if the second of two ids throws, the first one's change is dropped together
    // with the copy and the model keeps its old counts.
    void useOpen() const {
        haptic(platform::HapticPattern::generic);
        if (close) close();
        if (!model || !notice.openLimit) return;
        AppState state = model->state();
        bool spent = true;
        for (const auto& id : notice.openLimit->ids) {
            try {
                model->engine().useOpen(id, state, model->now());
            } catch (const std::exception& error) {
                model->setErrorMessage(std::string(error.what()));
                spent = false;
                break;
            }
        }
        if (spent) {
            // The commit comes first because the rescheduling below reads the model's state again;
            // the local copy has been moved from and must not be used after this.
            model->commit(std::move(state));
            model->refresh();
            model->notifier().reschedule(model->state(), model->engine(), model->now());
        }
        // Runs after a failure too, when no open was spent and the error message has been set.
        model->reopen(notice.thing);
    }
    void takeBreak(const Rule& rule) const {
        // Drops the action of the button that had focus, so that Space can't run something from
        // the main card once the waiting room has replaced it.
        if (setFocusedAction) setFocusedAction({});
        haptic(platform::HapticPattern::alignment);
        waiting.set(rule);
    }
    // Called by the waiting room's card when the user goes on. The break is taken before the thing
    // is reopened, since until then its rule still blocks it.
    void proceed(const Rule& rule) const {
        if (close) close();
        if (!model) return;
        model->takeBreak(rule);
        model->reopen(notice.thing);
    }
};

} // namespace

BlockOverlay::Fit BlockOverlay::fit(ui::Size size) {
    // Both sides must be large for the regular layout; below that only the height counts. 800 ×
    // 400 and 500 × 900 are both compact, while 1200 × 299 is tight despite its width.
    if (size.width >= 640 && size.height >= 460) return Fit::regular;
    if (size.height >= 300) return Fit::compact;
    return Fit::tight;
}

std::string BlockOverlay::headline(const BlockNotice& notice) {
    // The question is asked only where the open button is offered as well; with a limit that is
    // used up the headline is the plain one.
    if (hasOpensLeft(notice)) return displayName(notice.thing) + ", on purpose?";
    return "Not right now.";
}

// The first matching case wins: an open limit, no known end, hardcore, an end at midnight, then an
// ordinary end. A hardcore rule that ends at midnight therefore still shows its time, and a
// hardcore rule without an end gets the ruleName text. Runs are split so that body() can style the
// count and the time; their spaces and full stops belong to the plain runs.
std::vector<BlockOverlay::StatusRun> BlockOverlay::statusLine(const BlockNotice& notice) {
    using Kind = StatusRun::Kind;
    const std::string name = displayName(notice.thing);
    if (notice.openLimit) {
        const auto& limit = *notice.openLimit;
        // With opensLeft 1 the runs read "1" and " open left today. ..."; with 2 the word becomes
        // "opens". At 0 the limit says when the thing opens again, and endsAt is not looked at.
        if (limit.opensLeft > 0)
            return {{std::to_string(limit.opensLeft), Kind::count},
                    {std::string(" open") + (limit.opensLeft == 1 ? "" : "s") + " left today. Each one lasts " +
                         minutesText(limit.minutes) + ".",
                     Kind::plain}};
        return {{"No opens left today. " + name + " opens again tomorrow.", Kind::plain}};
    }
    if (!notice.endsAt) return {{notice.ruleName + " is keeping this closed.", Kind::plain}};
    const std::string time = hhmm(*notice.endsAt);
    if (notice.hardcore)
        return {{"Hardcore is on until ", Kind::plain},
                {time, Kind::time},
                {". No breaks, no way around it.", Kind::plain}};
    if (notice.endsAtMidnight)
        return {{name + " opens again tomorrow. " + notice.ruleName + " is done for today.", Kind::plain}};
    return {{name + " opens again at ", Kind::plain},
            {time, Kind::time},
            {", when " + notice.ruleName + " ends.", Kind::plain}};
}

std::string BlockOverlay::statusText(const BlockNotice& notice) {
    std::string text;
    // Joins the same runs that body() draws, so the plain text and the styled line can't drift
    // apart.
    for (const auto& run : statusLine(notice)) text += run.text;
    return text;
}

std::string BlockOverlay::backLabel(const BlockNotice& notice) {
    const std::string base = notice.backTo ? "Back to " + *notice.backTo : "Close";
    // With backTo "Notes" and opens left this gives "Not now, back to Notes"; without backTo it
    // gives "Not now, close". With no opens left the base stays capitalised.
    if (hasOpensLeft(notice)) return "Not now, " + lowercasedFirst(base);
    return base;
}

std::string BlockOverlay::passLine(const BlockNotice& notice) {
    if (!notice.passBackAt) return "Your weekly emergency pass is in Stillwend, if you truly need it.";
    // The locale is fixed so that the date matches the English sentence around it, while the time
    // zone is the user's, which decides the day that passBackAt falls on.
    const Calendar british(Calendar::current().timeZoneId(), "en_GB");
    return "Your emergency pass is back on " + british.formatted(*notice.passBackAt, "EEEdMMM") + ".";
}

std::optional<Rule> BlockOverlay::breakRule(const BlockNotice& notice, const MacModel* model) {
    if (!notice.ruleID || !model) return std::nullopt;
    auto rule = model->state().rule(*notice.ruleID);
    if (!rule) return std::nullopt;
    if (rule->kind != RuleKind::session || rule->difficulty == Difficulty::hardcore) return std::nullopt;
    if (model->status(*rule).kind != RuleStatus::Kind::blocking) return std::nullopt;
    return rule;
}

ui::View BlockOverlay::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const bool reduceMotion = ctx.environment().reduceMotion;
    auto waiting = ctx.state<std::optional<Rule>>(std::nullopt);
    auto focus = ctx.state<std::optional<Action>>(std::nullopt);
    // Whether focus rings are drawn. It starts from the keyboard access constant, and
    // focusRingOnMove() below gets its binding so that it can change it later.
    auto ringOn = ctx.state<bool>(kFullKeyboardAccess);
    // Shared by the handlers below, which each keep a reference and so can still reach the notice
    // and the callbacks when they run after body() has returned.
    const auto actions =
        std::make_shared<const Actions>(Actions{notice, close, setFocusedAction, model, platform, waiting});
    const CorveColors colors;
    const auto breakFor = breakRule(notice, model);

    // What Space runs for the focused button.
    auto focusedActionFor = [actions, breakFor](std::optional<Action> f) -> std::function<void()> {
        // An empty function means that Space has nothing to run: no button has focus, or the
        // focused action has no open limit or break rule behind it.
        if (f == Action::back) return [actions] { actions->goBack(); };
        if (f == Action::open && actions->notice.openLimit) return [actions] { actions->useOpen(); };
        if (f == Action::takeBreak && breakFor) return [actions, rule = *breakFor] { actions->takeBreak(rule); };
        return {};
    };

    // The waiting room when the waiting rule still has a wait; otherwise the main card.
    std::optional<std::int64_t> wait;
    if (*waiting && model) wait = model->waitSeconds(**waiting);

    const BlockScreenLine line = platform ? BlockScreenLineInfo::stored(platform->defaults) : BlockScreenLine::goal;

    // Builds the card for a given fit. It is called from the GeometryReader below, since the size
    // is known only there; the waiting room ignores the fit.
    auto content = [=, this](Fit fit) -> ui::View {
        if (*waiting && wait) {
            const Rule& w = **waiting;
            std::int64_t breaksTaken = 0;
            if (model) {
                const RuleState state = model->state().state(w.id);
                // The stored count belongs to breaksDay. If that is another day, or was never set,
                // the count is stale and the room starts from 0. The day is worked out with the
                // engine's calendar, so it changes when the engine's day does.
                if (state.breaksDay && *state.breaksDay == DayKey(model->now(), model->engine().calendar))
                    breaksTaken = state.breaksTaken;
            }
            WaitingRoomCard card;
            card.rule = w;
            card.wait = *wait;
            card.breaksTaken = breaksTaken;
            card.breakMinutes = model ? model->state().settings.breakMinutes : 5;
            card.goal = notice.goal;
            card.purpose = WaitingRoomCard::Purpose::takeBreak;
            card.onBack = [actions] { actions->goBack(); };
            card.onProceed = [actions, w] { actions->proceed(w); };
            // While the waiting room shows, its card reports the action for Space through the same
            // callback that the main card uses.
            card.onFocusedAction = [actions](std::function<void()> action) {
                if (actions->setFocusedAction) actions->setFocusedAction(std::move(action));
            };
            return corveTransition(ui::View(card).colorScheme(ui::ColorScheme::light).id("overlay.waiting"),
                                   ui::Transition::opacity().combined(ui::Transition::scale(0.96)));
        }

        const Metrics m = metrics(fit);
        std::vector<ui::View> stack;
        if (fit != Fit::tight)
            stack.push_back(ui::View(SVGShape{kLockPath, 34})
                                .stroke(colors.nightPrimary(),
                                        [&] {
                                            ui::StrokeStyle s;
                                            // The stroke scales with the icon, from 3 at the
                                            // path's own size of 34: about 3.5 at 40 in the
                                            // regular fit and about 2.5 at 28 in the compact one.
                                            s.width = 3 * m.iconSize / 34;
                                            s.cap = ui::LineCap::round;
                                            s.join = ui::LineJoin::miter;
                                            s.miterLimit = 10;
                                            return s;
                                        }())
                                .frame(m.iconSize, m.iconSize)
                                .padding(ui::Edge::bottom, m.belowIcon)
                                .id("overlay.icon"));
        stack.push_back(
            textLine(headline(notice),
                     CorveTextSpec(CorveTypeface::sans, m.headlineSize, m.headlineLine, -0.02, CorveWeight::bold),
                     colors.nightText())
                .id("overlay.headline"));
        if (fit != Fit::tight)
            stack.push_back(
                textLine(BlockScreenLineInfo::text(line, notice.goal),
                         CorveTextSpec(CorveTypeface::sans, m.reasonSize, m.reasonLine, 0, CorveWeight::regular),
                         colors.nightText())
                    .padding(ui::Edge::top, m.aboveReason)
                    .id("overlay.reason"));
        std::vector<ui::Span> runs;
        for (const auto& run : statusLine(notice)) {
            ui::Span span = ui::Span::verbatim(run.text);
            // Only the count and the time get a font and colour of their own; plain runs take the
            // muted style set on the whole text below.
            if (run.kind == StatusRun::Kind::count)
                span = span.withFont(CorveTextSpec(CorveTypeface::sans, 15, 22, 0, CorveWeight::bold).font())
                           .withColor(colors.nightText());
            else if (run.kind == StatusRun::Kind::time)
                span = span.withFont(CorveTextSpec(CorveTypeface::mono, 15, 22, 0, CorveWeight::medium).font())
                           .withColor(colors.nightText());
            runs.push_back(std::move(span));
        }
        stack.push_back(corveText(ui::Text(std::move(runs)), CorveTextSpec(CorveTypeface::sans, m.statusSize,
                                                                           m.statusLine, 0, CorveWeight::regular))
                            .foregroundStyle(colors.nightTextMuted())
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .fixedSize(false, true)
                            .padding(ui::Edge::top, m.aboveStatus)
                            .id("overlay.status"));

        // The buttons: back always, then at most one more.
        const std::string back = backLabel(notice);
        std::vector<ui::View> buttons;
        auto label = [](std::string text) {
            ui::AccessibilityInfo info;
            info.label = std::move(text);
            return info;
        };
        auto goBack = [actions] { actions->goBack(); };
        buttons.push_back(focusRing<Action>(ui::Button(ui::Text(back), goBack, LookButtonStyle::snow()),
                                            focus.binding(), Action::back, *ringOn, true, goBack)
                              .accessibility(label(back))
                              .id("overlay.back"));
        // An open limit is checked first, so a limit with no opens left shows the back button
        // alone, even if a break rule exists. Hardcore puts a line about the pass in the button's
        // place, and a break is offered only when neither applies.
        if (notice.openLimit) {
            if (notice.openLimit->opensLeft >= 1) {
                const std::string minutes = std::to_string(notice.openLimit->minutes);
                auto useOpen = [actions] { actions->useOpen(); };
                buttons.push_back(
                    focusRing<Action>(ui::Button(ui::Text("Open for " + minutesText(notice.openLimit->minutes)),
                                                 useOpen, LookButtonStyle::night()),
                                      focus.binding(), Action::open, *ringOn, true, useOpen)
                        .accessibility(label("Open " + displayName(notice.thing) + " for " + minutes + " minutes"))
                        .id("overlay.open"));
            }
        } else if (notice.hardcore) {
            if (fit != Fit::tight)
                buttons.push_back(textLine(passLine(notice),
                                           CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular),
                                           colors.nightTextMuted())
                                      .id("overlay.pass"));
        } else if (breakFor) {
            auto takeBreak = [actions, rule = *breakFor] { actions->takeBreak(rule); };
            buttons.push_back(focusRing<Action>(ui::Button(ui::Text(std::string("I need a break")), takeBreak,
                                                           GhostButtonStyle{colors.nightTextMuted(), 13, 32}),
                                                focus.binding(), Action::takeBreak, *ringOn, true, takeBreak)
                                  .accessibility(label("I need a break"))
                                  .id("overlay.break"));
        }
        stack.push_back(
            ui::VStack(ui::HorizontalAlignment::center, 12, std::move(buttons)).padding(ui::Edge::top, m.aboveButtons));

        ui::View cardStack = ui::VStack(ui::HorizontalAlignment::center, 0, std::move(stack));
        ui::FrameLimits limits;
        limits.maxWidth = kCardMaxWidth;
        return corveTransition(cardStack.frame(limits).padding(m.padding).id("overlay.card"),
                               ui::Transition::opacity());
    };

    // The value that the card's animation watches. Going from no rule to a rule's id animates the
    // swap to the waiting room, while a redraw with the same id, such as one after a resize, does
    // not.
    const std::optional<UUID> waitingID = *waiting ? std::optional<UUID>((*waiting)->id) : std::nullopt;
    ui::View view = ui::GeometryReader([content, waitingID, reduceMotion](const ui::GeometryProxy& proxy) {
                        return ui::ZStack({ui::View(Nightfall{}), content(fit(proxy.size))})
                            .frame(proxy.size.width, proxy.size.height)
                            .animation(CorveMotion(CorveMotion::settle).animation(reduceMotion, false), waitingID);
                    }).clipShape(ui::Shape::roundedRectangle(kCornerRadius));

    const bool showsWaitingRoom = waiting->has_value();
    return focusRingOnMove<Action>(std::move(view), focus.binding(), ringOn.binding())
        .modal([actions](const ui::KeyEvent& key) {
            // Escape reaching the view leaves; Return is the back button's default action.
            if (key.phase != ui::KeyEvent::Phase::down) return ui::KeyResult::ignored;
            // Return and keypad Enter count with Shift or no modifier; with Control, for example,
            // they are left to others. Escape counts with any modifiers.
            const bool back =
                key.key == ui::Key::escape || ((key.key == ui::Key::returnKey || key.key == ui::Key::keypadEnter) &&
                                               !key.modifiers.anyExcept(ui::Modifiers::shift));
            if (!back) return ui::KeyResult::ignored;
            // A held key is still reported as handled, but only its first press goes back, so the
            // screen isn't closed and the previous app isn't activated over and over.
            if (!key.isRepeat) actions->goBack();
            return ui::KeyResult::handled;
        })
        .onChange<std::optional<Action>>(*focus,
                                         [actions, focusedActionFor, showsWaitingRoom](const auto&, const auto& after) {
                                             // Skipped in the waiting room, where the card sets
                                             // the focused action itself and a change of focus
                                             // here would overwrite it.
                                             if (!showsWaitingRoom && actions->setFocusedAction)
                                                 actions->setFocusedAction(focusedActionFor(after));
                                         })
        .onAppear([actions, waiting, opens = notice.opensWaitingRoom, breakFor] {
            // breakFor is empty when no break may be taken, so a notice that asks for the waiting
            // room then stays on the main card.
            if (opens) waiting.set(breakFor);
        });
}

} // namespace corve
