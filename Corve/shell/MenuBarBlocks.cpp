/*
 * Builds the block at the top of the popover in its four states: not running, idle, in a session
 * and on a break. Views that need the model take it from the environment, while the rule, the end
 * time and the open action are handed in by the popover. Starting a session and ending a break
 * edit a copy of the state, commit it and then bring the schedule, notifications and sound into
 * line. A session's own buttons change no rule: they leave a request with the navigator and open
 * the main window. What moves with the seconds sits inside `Ticking` views.
 */
#include "Corve/shell/MenuBarBlocks.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Grounds.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "Corve/sound/scapes/Soundscape.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "platform/Platform.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace corve {

namespace {

CorveTextSpec sans(double size, double lineHeight, CorveWeight weight) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight);
}

ui::View styled(const std::string& text, const CorveTextSpec& spec, ui::Style color) {
    return corveText(ui::Text(text), spec).foregroundStyle(std::move(color));
}

// A clock time inside a sentence: mono medium 13 in its own colour.
ui::Span timeSpan(Date t, ui::Style color) {
    // A span of its own lets the time keep its font and colour inside a sentence that is otherwise
    // muted.
    return ui::Span::verbatim(hhmm(t)).withFont(corveMonoFont(13, CorveWeight::medium)).withColor(std::move(color));
}

// The big countdown of the running session and the break.
ui::View bigCountdown(Date until, Date at, ui::Style color) {
    // Digits of equal width keep the figure from shifting sideways as the seconds change.
    return corveText(ui::Text(Countdown::textUntil(until, at)),
                     CorveTextSpec(CorveTypeface::mono, 48, 52, -0.02, CorveWeight::medium))
        .monospacedDigit()
        .foregroundStyle(std::move(color));
}

ui::View fillingWidth(ui::View view, ui::Alignment alignment = ui::Alignment::leading()) {
    // The unlimited maximum width makes the view take the room its parent offers. The alignment
    // then places the content inside it: leading for text blocks, centre for button labels.
    return view.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, alignment});
}

ui::View padded(ui::View view, double top, double sides, double bottom) {
    // The insets run top, leading, bottom, trailing, so `sides` is passed twice.
    return view.padding(ui::EdgeInsets{top, sides, bottom, sides});
}

ui::Style white(double opacity = 1) { return ui::Color::rgb(1, 1, 1, opacity); }

ui::View mark() { return ui::View(CorveMark{1, 1}).frame(24, 24); }

} // namespace

// MARK: - Off

OffBlock::Copy OffBlock::copy(bool onboarded) {
    // The popover shows this block while the model is not running. A user who has finished
    // onboarding is therefore told that it is starting, and anyone else is sent to the setup.
    if (!onboarded) return {"Stillwend isn't set up yet", "Finish setting up to start blocking.", "Finish setting up"};
    return {"Stillwend is starting", "One moment.", "Open Stillwend"};
}

ui::View OffBlock::body(ui::Context&) const {
    const CorveColors colors;
    const Copy texts = copy(onboarded);
    ui::View titles =
        fillingWidth(ui::VStack(ui::HorizontalAlignment::leading, 2.0,
                                {styled(texts.title, sans(15, 20, CorveWeight::bold), colors.text()),
                                 styled(texts.detail, sans(13, 18, CorveWeight::regular), colors.textMuted())}));
    ui::View header = ui::HStack(ui::VerticalAlignment::top, 12.0, {mark(), titles});
    // The click comes after this body has returned, so the closure owns a copy of the action.
    const OpenMain action = open;
    ui::View button = ui::Button(
        fillingWidth(ui::Text(texts.button), ui::Alignment::center()),
        [action] {
            // No screen is named, so the main window opens on whatever the navigator has selected.
            if (action) action(std::nullopt);
        },
        KeyButtonStyle{KeyButtonStyle::Kind::primary, 38, 0, 13});
    return fillingWidth(ui::VStack(ui::HorizontalAlignment::leading, 14.0, {header, button})).padding(16);
}

// MARK: - Idle

std::optional<IdleBlock::NextStart> IdleBlock::nextStart(const MacModel& model) {
    std::optional<NextStart> earliest;
    for (const Rule& rule : model.liveState().rules) {
        // Rules with no start within the horizon are skipped, and if none has one the result stays
        // empty. With starts at 14:00, 13:00 and 13:00 the first is kept, then replaced by the
        // second, and the third does not replace it. The time is the model's `now`, not its clock,
        // so the sentence does not have to follow the seconds.
        const auto window = model.engine().nextStart(rule, model.now(), kHorizon);
        if (!window) continue;
        // Strictly earlier: on equal starts the rule listed first stays.
        if (!earliest || window->start < earliest->start) earliest = NextStart{rule, window->start};
    }
    return earliest;
}

void IdleBlock::startSession(MacModel& model, platform::Platform* platform, std::int64_t minutes,
                             const OpenMain& open) {
    const Settings& settings = model.state().settings;
    // With no targets from an earlier session there is nothing to block. The click leads to the
    // focus screen instead, and neither the rule list nor the settings are touched.
    if (settings.lastTargets.isEmpty()) {
        if (open) open(Screen::focus);
        return;
    }
    // A user who has not chosen these before gets an easy session without the adult block.
    const Difficulty difficulty = settings.lastFocusDifficulty.value_or(Difficulty::easy);
    const bool adult = settings.lastBlockAdult.value_or(false);
    std::optional<std::string> sound;
    if (settings.lastSoundscape) {
        // The stored name is checked against the soundscapes this program knows. An unknown name
        // leaves `sound` empty, so the session starts silent and the stored choice is cleared
        // along with it below.
        if (const auto known = fromRawValue(*settings.lastSoundscape, std::type_identity<Soundscape>{}))
            sound = std::string(rawValue(*known));
    }
    Rule rule = Rule::blockNow("Focus", minutes, difficulty, settings.lastTargets, sound, model.now());
    // The last targets are meant as the things to close. With `allowOnly` set they would be the
    // ones left open, as the heading "Open for now" of the session block shows.
    rule.allowOnly = false;
    rule.blockAdult = adult;

    // The edits go into a copy, so the rule and the remembered settings reach the model in a
    // single commit and no observer sees one without the other.
    AppState state = model.state();
    state.settings.lastSoundscape = sound;
    state.settings.lastBlockAdult = adult;
    state.settings.lastFocusMinutes = minutes;
    state.settings.lastFocusDifficulty = difficulty;
    state.upsert(rule);
    // The commit has to come first, because the calls after it read the state back from the model.
    // Rescheduling before it would plan notifications without the new rule.
    model.commit(std::move(state));
    model.refresh();
    model.notifier().reschedule(model.state(), model.engine(), model.now());
    // The model has no last status for the new rule yet, so its next step sees no transition.
    if (platform) platform->haptics.perform(platform::HapticPattern::levelChange);
    // The sound follows last, once the new session is part of the model's state.
    model.syncSoundscape();
}

ui::View IdleBlock::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const CorveColors colors;

    std::vector<ui::View> titles{styled("Nothing is blocked", sans(15, 20, CorveWeight::bold), colors.text())};
    // Without a model the title stands alone, and the tiles below are drawn but do nothing when
    // clicked.
    if (model) {
        if (const auto next = nextStart(*model)) {
            // The rule's name is the user's own text and goes in verbatim. The time is a second
            // span, so it can stand out from the muted sentence.
            std::vector<ui::Span> runs{ui::Span::verbatim(next->rule.name + " starts at "),
                                       timeSpan(next->start, colors.text())};
            titles.push_back(corveText(ui::Text(std::move(runs)), sans(13, 18, CorveWeight::regular))
                                 .foregroundStyle(colors.textMuted()));
        }
    }
    ui::View header = padded(ui::HStack(ui::VerticalAlignment::center, 10.0,
                                        {mark(), ui::VStack(ui::HorizontalAlignment::leading, 0.0, std::move(titles))}),
                             16, 16, 12);

    std::vector<ui::View> tiles;
    // The same closure serves all presets. It copies the minutes and the pointers because it runs
    // on a click, long after the loop has moved on.
    for (const std::int64_t minutes : kPresets) {
        ui::View label = ui::HStack(ui::VerticalAlignment::firstTextBaseline, 4.0,
                                    {styled(std::to_string(minutes), sans(17, 22, CorveWeight::bold), colors.text()),
                                     styled("min", sans(13, 18, CorveWeight::regular), colors.textMuted())});
        const OpenMain action = open;
        tiles.push_back(ui::Button(
                            label,
                            [model, platform, minutes, action] {
                                if (model) startSession(*model, platform, minutes, action);
                            },
                            TileButtonStyle{10})
                            .frame(std::nullopt, 40));
    }
    ui::View quickStart =
        padded(ui::VStack(ui::HorizontalAlignment::leading, 8.0,
                          {styled("Start a session", sans(13, 18, CorveWeight::medium), colors.textMuted()),
                           ui::HStack(ui::VerticalAlignment::center, 8.0, std::move(tiles))}),
               4, 16, 16);
    return ui::VStack(ui::HorizontalAlignment::leading, 0.0, {header, quickStart});
}

// MARK: - Running session

double StillwendBlock::progress(const MacModel& model, const Rule& rule, Date at) {
    // A rule with an end of its own computes its progress itself. Others are measured against the
    // window that is active at the given time: in one from 9:00 to 11:00, at 9:30, 1800 of 7200
    // seconds have passed, which gives 0.25. Without an active window the bar stays empty.
    if (rule.endsAt) return rule.progress(at);
    const auto window = model.engine().activeWindow(rule, at);
    if (!window) return 0;
    const double duration = window->duration();
    // Written as a negation so that a duration that is not a number is caught along with zero and
    // negative ones, before the division.
    if (!(duration > 0)) return 0;
    return at.timeIntervalSince(window->start) / duration;
}

std::string StillwendBlock::heading(const Rule& rule) { return rule.allowOnly ? "Open for now" : "Closed for now"; }

std::string StillwendBlock::names(const Rule& rule, const AppLibrary& library) {
    std::vector<AppRule> apps;
    // Apps are filtered by whether this rule closes them, while the sites go in unfiltered. The
    // other arguments of the constructor stay empty, so the line names apps and sites and nothing
    // else.
    for (const AppRule& app : rule.targets.apps)
        if (appIsClosed(app, rule)) apps.push_back(app);
    const BlockTargets shown(std::nullopt, {}, {}, std::move(apps), rule.targets.sites);
    return joinedNames(targetNames(shown, library), kNameLimit);
}

void StillwendBlock::openWaitingRoom(Navigator& navigator, const Rule& rule, WaitingRoomPurpose purpose,
                                     const OpenMain& open) {
    // The request is set before the window opens, so the waiting room is already due when the main
    // window appears. The session itself goes on unchanged: ending it or taking the break happens
    // in the main window's `proceedFromWaitingRoom`.
    navigator.setWaiting(Navigator::Waiting{rule, purpose});
    if (open) open(std::nullopt);
}

ui::View StillwendBlock::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    // Nearly all of this block comes from the model, so without one it draws nothing.
    if (!model) return ui::EmptyView();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    AppLibrary* library = ctx.env<AppLibraryKey>();
    // The shared library needs a platform to be reached. With neither at hand the line of names
    // below stays empty and the rest of the block still shows.
    if (!library && platform) library = &AppLibrary::shared(*platform);
    Navigator* navigator = ctx.env<NavigatorKey>();
    if (!navigator) navigator = &Navigator::shared();
    const CorveColors colors;
    // A status without a time of change falls back to the present, so the card shows that time and
    // a countdown of 0:00.
    const Date until = model->status(rule).changesAt().value_or(model->now());

    // 1. The card on the canopy light.
    std::vector<ui::Span> untilRuns{ui::Span::verbatim("until "), timeSpan(until, white())};
    ui::View titleRow = ui::HStack(
        ui::VerticalAlignment::firstTextBaseline, std::nullopt,
        {styled(rule.name, sans(15, 20, CorveWeight::bold), white()), ui::Spacer(),
         corveText(ui::Text(std::move(untilRuns)), sans(13, 18, CorveWeight::regular)).foregroundStyle(white(0.72))});
    // The end time is fixed when the block is built, and a new second supplies just `t`. The title
    // row and the buttons are not built again for it.
    ui::View countdown = Ticking{[until](Date t) { return bigCountdown(until, t, white()); }};
    // A copy for the closures of the bar and both buttons, which run after this body has returned.
    const Rule shown = rule;
    // Progress is worked out again from the rule and the ticking time, so the bar moves without a
    // rebuild of the popover. The model is held by pointer and must outlive the view.
    ui::View bar = Ticking{[model, shown](Date t) {
        return ui::View(Bar{progress(*model, shown, t), 4, white(), white(0.18), "Session"});
    }};
    ui::View card = ui::VStack(ui::HorizontalAlignment::leading, 10.0, {titleRow, countdown, bar})
                        .padding(16)
                        .background(CanopyGround{true, false, 1})
                        .clipped();

    // 2. What is closed (or open).
    ui::View closed = padded(ui::VStack(ui::HorizontalAlignment::leading, 6.0,
                                        {styled(heading(rule), sans(13, 18, CorveWeight::medium), colors.textMuted()),
                                         styled(library ? names(rule, *library) : std::string(),
                                                sans(15, 22, CorveWeight::regular), colors.text())}),
                             14, 16, 4);

    // 3. The actions.
    ui::View actions;
    // A hardcore session gets a sentence in place of the buttons, so neither a break nor an early
    // end can be requested from here.
    if (rule.difficulty == Difficulty::hardcore) {
        actions = styled("Hardcore. No breaks until it ends.", sans(13, 18, CorveWeight::regular), colors.textMuted())
                      .padding(ui::Edges::horizontal(), 16)
                      .padding(ui::Edges::vertical(), 12);
    } else {
        std::vector<ui::View> label{ui::Text("Take a break")};
        // The wait is shown before the click, so the user knows what a break costs. When the model
        // gives none, the label is just "Take a break".
        if (const auto wait = model->waitSeconds(rule)) {
            std::vector<ui::Span> runs{
                ui::Span::verbatim(Countdown::textSeconds(*wait)).withFont(corveMonoFont(13, CorveWeight::medium)),
                ui::Span::verbatim(" wait")};
            label.push_back(ui::Text(std::move(runs))
                                .font(CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular).font())
                                .foregroundStyle(colors.textMuted()));
        }
        const OpenMain action = open;
        ui::View takeBreak = ui::Button(
            fillingWidth(ui::HStack(ui::VerticalAlignment::center, 6.0, std::move(label)), ui::Alignment::center()),
            [navigator, shown, action] { openWaitingRoom(*navigator, shown, WaitingRoomPurpose::takeBreak, action); },
            KeyButtonStyle{KeyButtonStyle::Kind::secondary, 36, 0, 13});
        // Goes the same way as the break button, through the waiting room. Only the purpose
        // differs, and that decides what happens once the wait is over.
        ui::View endSession = ui::Button(
            styled("End session", sans(13, 18, CorveWeight::bold), colors.textMuted())
                .padding(ui::Edges::horizontal(), 12),
            [navigator, shown, action] { openWaitingRoom(*navigator, shown, WaitingRoomPurpose::endSession, action); },
            QuietButtonStyle{});
        actions = padded(ui::HStack(ui::VerticalAlignment::center, 8.0, {takeBreak, endSession}), 12, 16, 16);
    }
    return ui::VStack(ui::HorizontalAlignment::leading, 0.0, {card, closed, actions});
}

// MARK: - Break

std::string BreakBlock::ordinal(std::int64_t n) {
    static constexpr const char* kWords[] = {"First", "Second", "Third", "Fourth", "Fifth"};
    // The words are indexed from zero, so break 1 reads entry 0 and gives "First break". Numbers
    // outside 1 to 5 take the plain form, such as "Break 6".
    if (n >= 1 && n <= 5) return std::string(kWords[n - 1]) + " break";
    return "Break " + std::to_string(n);
}

double BreakBlock::fraction(Date until, Date at, std::int64_t breakMinutes) {
    const double length = static_cast<double>(breakMinutes) * 60;
    // A break of zero or negative length has no progress to show, and leaving here avoids dividing
    // by it.
    if (!(length > 0)) return 0;
    // Counts back from the end, since the start of the break is not passed in. With 5 minutes the
    // length is 300 seconds; with 75 left, 1 - 75 / 300 gives 0.75. The check after it turns an
    // infinite or undefined result into an empty bar.
    const double passed = 1 - until.timeIntervalSince(at) / length;
    return std::isfinite(passed) ? passed : 0;
}

void BreakBlock::backToWork(MacModel& model, const Rule& rule) {
    // The engine ends the break in a copy, and the model learns of it through the commit. The
    // refresh, the new notification schedule and the sound depend on that committed state, so they
    // come after it, in the same order as when a session starts.
    AppState state = model.state();
    model.engine().endBreak(rule.id, state);
    model.commit(std::move(state));
    model.refresh();
    model.notifier().reschedule(model.state(), model.engine(), model.now());
    model.syncSoundscape();
}

ui::View BreakBlock::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    const CorveColors colors;
    // A count of 1 reads "First break", so the counter has to include the break that is running
    // now.
    const std::int64_t taken = model->state().state(rule.id).breaksTaken;
    const std::int64_t minutes = model->state().settings.breakMinutes;
    // Copied into a local so that the ticking closures do not reach back into this view value.
    const Date end = until;

    ui::View pill = styled(ordinal(taken), sans(13, 16, CorveWeight::regular), colors.textMuted())
                        .padding(ui::Edges::vertical(), 3)
                        .padding(ui::Edges::horizontal(), 9)
                        .background(ui::Capsule().fill(colors.surface()));
    ui::View titleRow =
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                   {styled("On a break", sans(15, 20, CorveWeight::bold), colors.text()), ui::Spacer(), pill});
    ui::View countdown = Ticking{[end, colors](Date t) { return bigCountdown(end, t, colors.text()); }};
    // The bar fills as the break passes, while the countdown above it falls. Both work from the
    // same end time and the same tick, so they stay in step.
    ui::View bar = Ticking{[end, minutes, colors](Date t) {
        return ui::View(Bar{fraction(end, t, minutes), 4, colors.textMuted(), colors.line()});
    }};
    // The name is a span of its own and goes in verbatim, whatever characters the user put in it.
    // The time takes the stronger text colour.
    std::vector<ui::Span> runs{ui::Span::verbatim("Everything is open. "), ui::Span::verbatim(rule.name),
                               ui::Span::verbatim(" closes the door again at "), timeSpan(end, colors.text()),
                               ui::Span::verbatim(", on its own.")};
    ui::View closing = corveText(ui::Text(std::move(runs)), sans(13, 18, CorveWeight::regular))
                           .foregroundStyle(colors.textMuted())
                           .padding(ui::Edges(ui::Edge::top), 6);
    ui::View info =
        padded(ui::VStack(ui::HorizontalAlignment::leading, 6.0, {titleRow, countdown, bar, closing}), 16, 16, 4);

    // The button keeps a pointer to the model and a copy of the rule, of which `backToWork` uses
    // the id. The model therefore has to outlive the popover's views.
    MacModel* m = model;
    const Rule shown = rule;
    ui::View button =
        padded(ui::Button(
                   fillingWidth(
                       ui::HStack(ui::VerticalAlignment::center, 8.0, {ArchIcon{13, 2}, ui::Text("Back to work now")}),
                       ui::Alignment::center()),
                   [m, shown] { backToWork(*m, shown); }, KeyButtonStyle{KeyButtonStyle::Kind::primary, 38, 0, 13}),
               12, 16, 16);
    return ui::VStack(ui::HorizontalAlignment::leading, 0.0, {info, button});
}

} // namespace corve
