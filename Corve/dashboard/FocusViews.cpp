/*
 * Draws the focus start form, the running session and the completion screen, and carries out what
 * their buttons do. The form lives in view state and is edited through bindings; start turns it
 * into a rule, commits that with the remembered settings and asks the navigator to show the
 * session. The running screen takes its status from the model and hands breaks and early endings
 * to the waiting room. Changes to the app state are made on a copy, committed, and followed by a
 * refresh, new notifications and a sound sync, in that order. Both full-window screens begin
 * hidden and are raised by revealOnAppear.
 */
#include "Corve/dashboard/FocusViews.hpp"

#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/dashboard/DifficultyNote.hpp"
#include "Corve/dashboard/SoundControls.hpp"
#include "Corve/dashboard/VolumeControl.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Grounds.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/OrbLayer.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Text.hpp"
#include "platform/Platform.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/FirstDraw.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/ScrollIndicators.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace corve {

namespace {

// A C string here, because untilText appends it with operator+ to a std::string.
constexpr const char* kNoBreakSpace = "\u00A0";

ui::View sans(std::string text, double size, double lineHeight, CorveWeight weight, ui::Style color,
              double tracking = 0) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight))
        .foregroundStyle(std::move(color));
}

// The size also fills the line height of the spec, from which just the font is taken; the colour
// is set on the span itself, so it stands out from the style of the surrounding text.
ui::Span faceSpan(std::string text, CorveTypeface face, CorveWeight weight, double size, ui::Style color) {
    return ui::Span::verbatim(std::move(text))
        .withFont(CorveTextSpec(face, size, size, 0, weight).font())
        .withColor(std::move(color));
}

ui::Style white(double opacity) { return ui::Color::rgb(1, 1, 1, opacity); }

ui::View fillWidth(ui::View v, ui::Alignment alignment = ui::Alignment::leading()) {
    return v.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, alignment});
}

// The library in the environment wins over the shared one, so a host can supply its own. The
// result is null when there is neither a library nor a platform, and namedTargets then falls back
// to bundle IDs.
AppLibrary* libraryOf(const ui::Context& ctx) {
    if (AppLibrary* library = ctx.env<AppLibraryKey>()) return library;
    if (platform::Platform* platform = ctx.env<ui::PlatformKey>()) return &AppLibrary::shared(*platform);
    return nullptr;
}

void levelChangeHaptic(platform::Platform* platform) {
    if (platform) platform->haptics.perform(platform::HapticPattern::levelChange);
}

// The entrance of the full-window focus screens: the level-change haptic, then the flag set with
// the motion (or the reduced one). Once per instance, as the screen's first frame is drawn: set in
// onAppear the flag would already be up in that frame and nothing would rise, grow or count.
ui::View revealOnAppear(ui::View content, const ui::State<bool>& revealed, CorveMotion motion, bool reduceMotion,
                        platform::Platform* platform) {
    // The state handle is copied into the callback, which runs after this function and the
    // caller's body have returned; capturing the reference would leave it dangling.
    auto flag = revealed;
    return ui::afterFirstDraw(content, [flag, motion, reduceMotion, platform] {
        if (flag.get()) return;
        levelChangeHaptic(platform);
        ui::withAnimation(motion.animation(reduceMotion, false), [&] { flag.set(true); });
    });
}

} // namespace

// The apps are filtered by isNamedApp while the sites pass unfiltered. For a session that is not
// allow-only, an app at the limit or links-only level is therefore left out, and one at the block
// level stays.
std::vector<std::string> namedTargets(const Rule& rule, const AppLibrary* library) {
    BlockTargets shown;
    for (const AppRule& app : rule.targets.apps)
        if (isNamedApp(app, rule)) shown.apps.push_back(app);
    shown.sites = rule.targets.sites;
    // Both branches give apps first and then sites, in stored order, so a missing library changes
    // the app names but not the number or order of entries.
    if (library) return targetNames(shown, *library);
    std::vector<std::string> names;
    for (const AppRule& app : shown.apps) names.push_back(app.bundleID);
    for (const SiteRule& site : shown.sites) names.push_back(siteName(site));
    return names;
}

// MARK: - Start form

std::string_view FocusStartView::rawValue(Length length) {
    // These strings are the labels on the length control and also what lengthFromRawValue compares
    // with, so rewording one changes which text is accepted there.
    switch (length) {
    case Length::twentyFive: return "25 min";
    case Length::fifty: return "50 min";
    case Length::ninety: return "90 min";
    case Length::custom: return "Custom";
    }
    return "";
}

// The match is exact: "50 min" gives fifty, while "50" gives nullopt.
std::optional<FocusStartView::Length> FocusStartView::lengthFromRawValue(std::string_view raw) {
    for (const Length l : {Length::twentyFive, Length::fifty, Length::ninety, Length::custom})
        if (rawValue(l) == raw) return l;
    return std::nullopt;
}

// Text that wholeNumber cannot read counts as 45, and a number is held between 5 and 240: "3"
// gives 5, "500" gives 240. The typed text itself is not corrected; the form goes on showing it
// while minutes uses the clamped value.
std::int64_t FocusStartView::customMinutes(std::string_view text) {
    const auto value = wholeNumber(text);
    if (!value) return 45;
    return std::clamp<std::int64_t>(*value, 5, 240);
}

std::int64_t FocusStartView::Form::minutes() const {
    switch (length) {
    case Length::twentyFive: return 25;
    case Length::fifty: return 50;
    case Length::ninety: return 90;
    // The class name is needed: inside Form, customMinutes alone is the text field, which hides
    // the static function of the same name.
    case Length::custom: return FocusStartView::customMinutes(customMinutes);
    }
    return 50;
}

// An allow-only form counts each listed app and site whatever its level. Otherwise the sum takes
// blocked apps, feeds and sites from counts. The summary, the Change or Choose label and
// targetLine all go by this number.
std::int64_t FocusStartView::Form::targetCount() const {
    if (allowOnly) return static_cast<std::int64_t>(targets.apps.size() + targets.sites.size());
    const auto counts = targets.counts();
    return static_cast<std::int64_t>(counts.blockedApps + counts.feeds + counts.sites);
}

void FocusStartView::Form::applyRemembered(const Settings& settings) {
    // The settings are taken over once per form. A second pass would overwrite what the user has
    // changed since the form appeared.
    if (loaded) return;
    loaded = true;
    targets = settings.lastTargets;
    blockAdult = settings.lastBlockAdult.value_or(false);
    difficulty = settings.lastFocusDifficulty.value_or(Difficulty::harder);
    sound = settings.lastSoundscape ? fromRawValue(*settings.lastSoundscape, std::type_identity<Soundscape>{})
                                    : std::nullopt;
    // The stored minutes pick the segment they belong to, and with nothing stored the form opens
    // on 50. A value of 120 matches no preset, so it selects Custom and puts "120" in the text
    // field, where minutes reads it back. A custom length of 50 comes back as the 50 min preset,
    // because just the number is stored.
    if (!settings.lastFocusMinutes) {
        length = Length::fifty;
    } else if (*settings.lastFocusMinutes == 90) {
        length = Length::ninety;
    } else if (*settings.lastFocusMinutes == 50) {
        length = Length::fifty;
    } else if (*settings.lastFocusMinutes == 25) {
        length = Length::twentyFive;
    } else {
        length = Length::custom;
        customMinutes = std::to_string(*settings.lastFocusMinutes);
    }
}

std::string FocusStartView::targetLine(const Form& form, const AppLibrary* library) {
    if (form.targetCount() <= 0) return "Pick the apps and websites to keep out.";
    // The probe is never stored; it exists so that namedTargets applies the same filter here as on
    // the running screen. Its kind must be session, since isNamedApp treats limited apps
    // differently there. Six names come out as the first four and a count of 2 more.
    Rule probe;
    probe.name = "Focus";
    probe.kind = RuleKind::session;
    probe.targets = form.targets;
    probe.allowOnly = form.allowOnly;
    return joinedNames(namedTargets(probe, library), 4);
}

// The caller must have checked that the form can start, as this function does not check again. It
// changes the form it is given, so the caller also has to store it afterwards.
void FocusStartView::start(Form& form, MacModel& model, Navigator* nav, platform::Platform* platform) {
    const std::int64_t minutes = form.minutes();
    std::string name = text::trimmed(form.intent);
    // "Focus" is the name for a session without an intent. FocusRunningView compares with this
    // exact text to leave out its name line, so the two have to change together.
    if (name.empty()) name = "Focus";
    std::optional<std::string> sound;
    // The namespace is spelled out because the static rawValue for lengths would otherwise hide
    // the one for soundscapes.
    if (form.sound) sound = std::string(corve::rawValue(*form.sound));
    Rule rule = Rule::blockNow(std::move(name), minutes, form.difficulty, form.targets, sound, model.now());
    // Both flags are set after blockNow, which does not take them, and before upsert, so that the
    // stored rule carries them.
    rule.allowOnly = form.allowOnly;
    rule.blockAdult = form.blockAdult;

    // The remembered choices and the new rule go into one copy and one commit, so neither is
    // stored without the other. The minutes saved are the clamped ones the rule was built with,
    // not the text that was typed.
    AppState copy = model.state();
    copy.settings.lastTargets = form.targets;
    copy.settings.lastSoundscape = sound;
    copy.settings.lastBlockAdult = form.blockAdult;
    copy.settings.lastFocusMinutes = minutes;
    copy.settings.lastFocusDifficulty = form.difficulty;
    copy.upsert(rule);
    model.commit(std::move(copy));
    // The copy has been moved from, so the steps from here on read model.state(). The
    // notifications are rescheduled after the commit because they are worked out from the state
    // that already holds the new rule.
    model.refresh();
    model.notifier().reschedule(model.state(), model.engine(), model.now());
    model.recordStatus(rule);
    levelChangeHaptic(platform);
    model.syncSoundscape();
    // The navigator is told just when the session is not showing yet, which spares it a change to
    // the value it already has.
    if (nav && !nav->showsSession()) nav->setShowsSession(true);
    // The intent belongs to this one session. Targets, length, difficulty and sound stay in the
    // form for the next start.
    form.intent.clear();
}

ui::View FocusStartView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    Navigator* nav = ctx.env<NavigatorKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const AppLibrary* library = libraryOf(ctx);
    const auto state = ctx.state<Form>(Form{});
    // The form holds the keyboard focus when it comes, so that Return reaches its start.
    const auto formFocus = ctx.state<bool>(true);
    // This pass draws from a local copy of the form. Storing the remembered settings in the state
    // as well keeps them for the next pass, while the copy lets this first pass show them already.
    // Without a model the form stays unloaded and tries again on a later pass.
    Form form = *state;
    if (!form.loaded && model) {
        form.applyRemembered(model->state().settings);
        state.set(form);
    }
    const auto binding = state.binding();
    // Gives a control a binding to a single member of the form, so that each control edits its own
    // value while the form is stored as one state.
    auto field = [binding]<class T>(T Form::*member) { return binding.member(member); };
    // The form is read when the action fires, not when the view was built, so the latest edits
    // count. canStart is tested here as well as on the button, because Return reaches this action
    // without going through the button's disabled state.
    auto startNow = [binding, model, nav, platform] {
        Form now = binding.get();
        if (!model || !now.canStart()) return;
        start(now, *model, nav, platform);
        // start has cleared the intent in the local copy; without this write the old text would
        // still be in the field.
        binding.set(now);
    };
    const Date now = model ? model->now() : Date{};
    const CorveColors colors;

    // Intent. The field takes Return for its own submit, so its submit is the form's start: Return
    // typed there starts the session as it does anywhere else on the form.
    ui::View intent = ui::VStack(
        ui::HorizontalAlignment::leading, 14,
        {sans("What are you here to do?", 40, 42, CorveWeight::bold, colors.text(), -0.02),
         ui::View(WellField{"What will you work on?", field(&Form::intent), 56, 20, false, startNow}).id("intent")});

    // How long, how hard.
    std::vector<ui::View> lengthRows;
    // The end time is worked out from the model's clock at each pass and follows the chosen
    // length: 50 minutes adds 3000 seconds to now. In Custom it uses the clamped value, so typing
    // 500 shows the end of a 240 minute session.
    lengthRows.push_back(
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, 8,
                   {sans("How long", 13, 18, CorveWeight::medium, colors.textMuted()), ui::Spacer(),
                    corveText(ui::Text({ui::Span::verbatim("Ends at "),
                                        faceSpan(hhmm(now.adding(static_cast<double>(form.minutes()) * 60)),
                                                 CorveTypeface::mono, CorveWeight::medium, 13, colors.text())}),
                              CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
                        .foregroundStyle(colors.textMuted())
                        .id("endsAt")}));
    lengthRows.push_back(ui::View(Segmented<Length>{field(&Form::length),
                                                    {Length::twentyFive, Length::fifty, Length::ninety, Length::custom},
                                                    40,
                                                    15,
                                                    [](const Length& l) { return std::string(rawValue(l)); }})
                             .id("length"));
    // The row is there for Custom alone. Its text lives in the form, so switching to a preset and
    // back brings the typed number back.
    if (form.length == Length::custom)
        lengthRows.push_back(
            ui::HStack(ui::VerticalAlignment::center, 8,
                       {ui::View(WellField{"45", field(&Form::customMinutes), 40, 15, true, [] {}})
                            .frame(88, std::nullopt)
                            .id("custom"),
                        sans("minutes, up to 4 hours", 13, 18, CorveWeight::regular, colors.textMuted())}));
    ui::View lengthColumn = ui::VStack(ui::HorizontalAlignment::leading, 8, std::move(lengthRows));
    // The note gets a minimum height of 36, two of its 18 point lines, so that going from a
    // one-line note to a two-line one does not push the rest of the form down.
    ui::View hardColumn = ui::VStack(
        ui::HorizontalAlignment::leading, 8,
        {sans("How hard to leave", 13, 18, CorveWeight::medium, colors.textMuted()),
         ui::View(Segmented<Difficulty>{field(&Form::difficulty),
                                        std::vector<Difficulty>(allDifficulties.begin(), allDifficulties.end()), 40, 15,
                                        [](const Difficulty& d) { return std::string(title(d)); }})
             .id("difficulty"),
         ui::View(DifficultyNote{form.difficulty})
             .frame(ui::FrameLimits{{}, {}, ui::infinity, 36, {}, {}, ui::Alignment::topLeading()})});
    ui::View choices =
        ui::CustomLayout(FlexRow({1.0, 1.2}, 20, ui::VerticalAlignment::top), {lengthColumn, hardColumn});

    // What stays closed.
    const std::int64_t count = form.targetCount();
    // The card shows the count and the names from the same form copy. One target reads "1 app or
    // site", other counts take the plural, and with zero the line below asks for a choice and the
    // button says "Choose".
    ui::View card =
        depth(ui::HStack(ui::VerticalAlignment::center, 16,
                         {fillWidth(ui::VStack(
                              ui::HorizontalAlignment::leading, 2,
                              {ui::Text({faceSpan(form.allowOnly ? "Allow only" : "Distractions", CorveTypeface::sans,
                                                  CorveWeight::bold, 15, colors.text()),
                                         faceSpan(" \u00B7 " + std::to_string(count) + (count == 1 ? " app or site" : " apps and sites"),
                                                  CorveTypeface::sans, CorveWeight::regular, 15, colors.textMuted())})
                                   .id("summary"),
                               sans(targetLine(form, library), 13, 18, CorveWeight::regular, colors.textMuted())
                                   .lineLimit(1)
                                   .id("names")})),
                          ui::Button(ui::Text(std::string(count > 0 ? "Change" : "Choose")),
                                     [binding] {
                                         // The form is fetched afresh and written back whole.
                                         // Writing the copy this view was drawn from would undo
                                         // edits made since.
                                         Form f = binding.get();
                                         f.picking = true;
                                         binding.set(f);
                                     },
                                     KeyButtonStyle{KeyButtonStyle::Kind::secondary, 32, 14, 13})
                              .id("choose")})
                  .padding(ui::EdgeInsets{14, 18, 14, 14}),
              Lit::card(), 16);
    ui::View closed = ui::VStack(ui::HorizontalAlignment::leading, 8,
                                 {sans("What stays closed", 13, 18, CorveWeight::medium, colors.textMuted()), card});

    // Soundscape.
    ui::View sound = ui::VStack(ui::HorizontalAlignment::leading, 8,
                                {ui::HStack(ui::VerticalAlignment::center, 8,
                                            {sans("Soundscape", 13, 18, CorveWeight::medium, colors.textMuted()),
                                             ui::Spacer(), ui::View(VolumeControl{140, true})})
                                     .frame(std::nullopt, 20),
                                 ui::View(SoundGrid{field(&Form::sound)}).id("grid")});

    // Start.
    // As wide as the column: the label takes the width, and the key's surface follows it.
    ui::View startButton =
        ui::Button(fillWidth(ui::HStack(ui::VerticalAlignment::center, 10,
                                        {ui::View(ArchIcon{16, 2}),
                                         ui::Text("Start " + unitText(std::to_string(form.minutes()), "minutes"))}),
                             ui::Alignment::center()),
                   startNow, KeyButtonStyle{KeyButtonStyle::Kind::primary, 52, 24, 17})
            .disabled(!form.canStart())
            .id("start");

    // The column has a fixed width of 680 and is centred by the full-width frame around it in the
    // scroll view, so a wider window adds margin and does not stretch the controls.
    ui::View column = ui::VStack(ui::HorizontalAlignment::leading, 24, {intent, choices, closed, sound, startButton})
                          .frame(680, std::nullopt)
                          .padding(ui::Edges(ui::Edge::top), 40);
    ui::View screen = ui::VStack(ui::HorizontalAlignment::leading, 20,
                                 {ui::View(DateLine{now}).frame(std::nullopt, 36),
                                  ui::ScrollView(fillWidth(column, ui::Alignment::center()), ui::Axis::vertical,
                                                 ui::ScrollIndicators::hidden)})
                          .padding(ui::EdgeInsets{14, 48, 40, 48});

    // The targets sheet.
    auto picking = ui::Binding<bool>([binding] { return binding.get().picking; },
                                     [binding](bool on) {
                                         // Same read, change and write as the Choose button, so
                                         // that closing the sheet keeps the targets picked in it.
                                         Form f = binding.get();
                                         f.picking = on;
                                         binding.set(f);
                                     });
    // The closure holds bindings and not the form copy, so the picker edits the live form; changes
    // take effect as they are made, and Done merely closes the sheet.
    auto sheetContent = [binding, field, picking] {
        auto done = [picking] { picking.set(false); };
        return ui::VStack(ui::HorizontalAlignment::leading, 16,
                          {sans("What stays closed", 20, 26, CorveWeight::bold, CorveColors{}.text()),
                           ui::View(BlockTargetsPicker{field(&Form::targets), field(&Form::allowOnly),
                                                       field(&Form::blockAdult), false, 320}),
                           ui::HStack(ui::VerticalAlignment::center, 8,
                                      {ui::Spacer(), ui::Button(ui::Text(std::string("Done")), done,
                                                                KeyButtonStyle{KeyButtonStyle::Kind::ink, 36, 16, 15})
                                                         .id("done")})})
            .padding(32)
            .frame(520, std::nullopt)
            .background(lightDarkColor(0xFFFFFF, 0x16211C))
            .onKeyPress([done](const ui::KeyEvent& k) {
                // Just a plain key press counts. Releases, repeats reported as another phase and
                // presses with a modifier are ignored here and stay free for other handlers.
                if (k.phase != ui::KeyEvent::Phase::down || !k.modifiers.none()) return ui::KeyResult::ignored;
                if (k.key != ui::Key::returnKey && k.key != ui::Key::keypadEnter) return ui::KeyResult::ignored;
                done();
                return ui::KeyResult::handled;
            });
    };
    auto returnKey = [startNow, binding](const ui::KeyEvent& k) {
        if (k.phase != ui::KeyEvent::Phase::down || !k.modifiers.none()) return ui::KeyResult::ignored;
        if (k.key != ui::Key::returnKey && k.key != ui::Key::keypadEnter) return ui::KeyResult::ignored;
        // While the sheet is up Return belongs to its Done button. Without this test a Return that
        // got through to the form would start the session behind the open sheet.
        if (binding.get().picking) return ui::KeyResult::ignored;
        startNow();
        // The key counts as handled even when startNow did nothing because the form cannot start
        // yet.
        return ui::KeyResult::handled;
    };
    // The window veils its sidebar while the sheet is up, as it does under the editor.
    Navigator* window = nav ? nav : &Navigator::shared();
    // onChange reports the sheet opening and closing. onDisappear lowers the flag as well, because
    // a screen that goes away with its sheet open gets no further change to report, and the flag
    // would stay up.
    return ui::popupMenuLayer(ui::sheet(screen, picking, sheetContent))
        .onChange<bool>(form.picking, [window](const bool&, const bool& shown) { window->setScreenSheet(shown); })
        .onDisappear([window] { window->setScreenSheet(false); })
        .onKeyPress(returnKey)
        .focusable()
        .focused(formFocus.binding())
        .id("focusStart");
}

// MARK: - Running session

std::string FocusRunningView::countdownText(const RuleStatus& status, Date t) {
    // A status with no coming change counts as ending right now, which gives the zero text instead
    // of an error.
    const Date end = status.changesAt().value_or(t);
    const double seconds = end.secondsSinceReferenceDate - t.secondsSinceReferenceDate;
    // NaN and infinity are caught before the cast to an integer, which would be undefined for
    // them, and an end already passed reads as zero instead of a negative time.
    if (!std::isfinite(seconds) || seconds <= 0) return Countdown::textSeconds(0);
    // The cap at 1e15 keeps the value inside the 64-bit range. The cast drops the fraction, so
    // 59.9 seconds left shows as 59.
    return Countdown::textSeconds(static_cast<std::int64_t>(std::min(seconds, 1e15)));
}

// The sentence ends in a no-break space, ready for the time that the body adds. The verb follows
// the full number of names, not the two that are written out: three blocked names give "a, b and 1
// more stay closed until", a single one gives "a stays closed until".
std::string FocusRunningView::untilText(const Rule& rule, bool onBreak, const std::vector<std::string>& names) {
    if (onBreak) return "Everything is open. Stillhold comes back on its own.";
    const std::string joined = joinedNames(names, 2);
    const std::string verb = names.size() == 1 ? "stays" : "stay";
    if (rule.allowOnly) return "Only " + joined + " " + verb + " open until" + kNoBreakSpace;
    return joined + " " + verb + " closed until" + kNoBreakSpace;
}

// A rule without an end shows the current time.
std::string FocusRunningView::untilTime(const Rule& rule, Date now) { return hhmm(rule.endsAt.value_or(now)); }

ui::Animation FocusRunningView::countdownAnimation(bool reduceMotion) {
    return CorveMotion(CorveMotion::settle).animation(reduceMotion, false);
}

// This touches the navigator alone, so the session keeps running after the window has gone back to
// the today screen.
void FocusRunningView::leave(Navigator& nav) {
    nav.setShowsSession(false);
    nav.setScreen(Screen::today);
}

// The engine edits the copy in place, and the break is over for the rest of the program once that
// copy is committed. As in start, the later steps read the model's state because the copy has been
// moved from.
void FocusRunningView::backToWork(const Rule& rule, MacModel& model) {
    AppState copy = model.state();
    model.engine().endBreak(rule.id, copy);
    model.commit(std::move(copy));
    model.refresh();
    model.notifier().reschedule(model.state(), model.engine(), model.now());
    model.syncSoundscape();
}

// Nothing ends or pauses here. The rule and the purpose are handed to the navigator, and the
// purpose is what tells ending the session from taking a break.
void FocusRunningView::openWaitingRoom(const Rule& rule, WaitingRoomPurpose purpose, Navigator& nav) {
    nav.setWaiting(Navigator::Waiting{rule, purpose});
}

ui::View FocusRunningView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    Navigator* nav = ctx.env<NavigatorKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const bool reduceMotion = ctx.environment().reduceMotion;
    // False in the first frame and true once revealOnAppear has run. The canopy size, the arch and
    // the content's opacity all hang on it, so they move together in one animation.
    const auto revealed = ctx.state<bool>(false);
    const bool shown = *revealed;
    // The closures below capture this copy and not the member, which would capture the view
    // itself; they run after this body has returned.
    const Rule r = rule;
    const RuleStatus status = model ? model->status(rule) : RuleStatus::off();
    const bool onBreak = status.kind == RuleStatus::Kind::onBreak;

    // Ground: the canopy grows out of the bottom edge.
    const double k = shown ? 3 : 0.1;
    ui::View ground = ui::GeometryReader([k](const ui::GeometryProxy& proxy) {
        const double w = proxy.size.width, h = proxy.size.height;
        return ui::View(CanopyGround{true, true, 1.0})
            .mask(ui::Ellipse().frame(w * k, h * k).offset(0, h / 2))
            .background(ui::Color::rgb(18 / 255.0, 58 / 255.0, 43 / 255.0));
    });

    // Title bar.
    ui::View titleCenter =
        ui::HStack(ui::VerticalAlignment::center, 8,
                   {ui::View(CorveArchShape{shown ? 1.0 : 0.0}).foregroundStyle(white(0.86)).frame(14, 14),
                    sans(onBreak ? "On a break" : "Stillwend", 13, 18, CorveWeight::bold, white(0.86))});
    // Goes back without asking, since leave does not end the session.
    ui::View titleTrailing = ui::Button(sans("Back to Stillwend", 13, 18, CorveWeight::regular, white(0.72)), [nav] {
                                 if (nav) leave(*nav);
                             }).id("leave");

    // Middle.
    std::vector<ui::View> middle;
    // The name start gives a session without an intent says nothing new, so the line is left out
    // for it.
    if (rule.name != "Focus") middle.push_back(sans(rule.name, 20, 26, CorveWeight::regular, white(0.8)).id("name"));
    middle.push_back(
        ui::View(Ticking{[model, r, reduceMotion](Date t) {
            // The status is asked for again at each tick. The one read at the top of the body
            // dates from the last pass and would miss a break that began or ended since.
            const RuleStatus now = model ? model->status(r) : RuleStatus::off();
            // Each new second rolls the digits that changed.
            return corveText(ui::View(ui::NumericText{countdownText(now, t), true, countdownAnimation(reduceMotion)}),
                             CorveTextSpec(CorveTypeface::mono, 200, 200, -0.03, CorveWeight::medium))
                .monospacedDigit()
                .foregroundStyle(ui::Color::white())
                .lineLimit(1)
                .minimumScaleFactor(0.5);
        }}).id("countdown"));
    const AppLibrary* library = libraryOf(ctx);
    const Date now = model ? model->now() : Date{};
    // On a break the sentence is complete as it stands, so this first version has no time after
    // it.
    ui::View until = corveText(ui::Text({ui::Span::verbatim(untilText(rule, onBreak, namedTargets(rule, library)))}),
                               CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::regular))
                         .foregroundStyle(white(0.72));
    // Outside a break the end time follows in white mono. It is a second span of the same text,
    // not a view of its own, so that the no-break space before it keeps it on the line with
    // "until".
    if (!onBreak)
        until = corveText(ui::Text({ui::Span::verbatim(untilText(rule, onBreak, namedTargets(rule, library))),
                                    faceSpan(untilTime(rule, now), CorveTypeface::mono, CorveWeight::medium, 15,
                                             ui::Color::white())}),
                          CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::regular))
                    .foregroundStyle(white(0.72));
    // The bar has its own ticking view, which redraws it with the time while the sentence below is
    // left to the body's passes.
    middle.push_back(ui::VStack(ui::HorizontalAlignment::center, 12,
                                {ui::View(Ticking{[r](Date t) {
                                     return ui::View(Bar{r.progress(t), 4, ui::Color::white(), white(0.18), "Session"})
                                         .frame(420, std::nullopt);
                                 }}).id("progress"),
                                 until.multilineTextAlignment(ui::TextAlignment::center)
                                     .frame(ui::FrameLimits{{}, {}, 560, {}, {}, {}})
                                     .id("until")})
                         .padding(ui::Edges(ui::Edge::top), 8));
    ui::View middleColumn =
        ui::VStack(ui::HorizontalAlignment::center, 12, std::move(middle))
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()})
            .padding(ui::Edges(ui::Edge::bottom), 24);

    // Actions.
    ui::View actions;
    // The break is tested first, so going back to work is offered whatever the difficulty.
    // Hardcore comes next and gets two lines of text and no button; the other difficulties get
    // both ways out.
    if (onBreak) {
        actions = ui::Button(
                      ui::HStack(ui::VerticalAlignment::center, 8,
                                 {ui::View(ArchIcon{14, 2}), ui::Text(std::string("Back to work now"))}),
                      [r, model] {
                          if (model) backToWork(r, *model);
                      },
                      LookButtonStyle::ink())
                      .id("backToWork");
    } else if (rule.difficulty == Difficulty::hardcore) {
        actions = ui::VStack(ui::HorizontalAlignment::trailing, 2,
                             {sans("Hardcore. No breaks, no way out.", 15, 20, CorveWeight::bold, ui::Color::white()),
                              sans("Your weekly emergency pass is there if you truly need it.", 13, 18,
                                   CorveWeight::regular, white(0.72))})
                      .multilineTextAlignment(ui::TextAlignment::trailing);
    } else {
        std::vector<ui::View> label{ui::Text(std::string("Take a break"))};
        // The wait is added to the label just when the model gives a number of seconds; without
        // one the button reads "Take a break" alone.
        if (const auto wait = model ? model->waitSeconds(rule) : std::nullopt)
            label.push_back(ui::Text(
                {faceSpan(Countdown::textSeconds(*wait), CorveTypeface::mono, CorveWeight::medium, 13, white(0.72)),
                 faceSpan(" wait", CorveTypeface::sans, CorveWeight::regular, 13, white(0.72))}));
        // Both buttons lead to the waiting room and differ in the purpose they pass. Neither
        // changes the session itself.
        actions = ui::HStack(ui::VerticalAlignment::center, 10,
                             {ui::Button(
                                  ui::Text(std::string("End session")),
                                  [r, nav] {
                                      if (nav) openWaitingRoom(r, WaitingRoomPurpose::endSession, *nav);
                                  },
                                  GhostButtonStyle{white(0.8), 15, 40})
                                  .id("end"),
                              ui::Button(
                                  ui::HStack(ui::VerticalAlignment::center, 10, std::move(label)),
                                  [r, nav] {
                                      if (nav) openWaitingRoom(r, WaitingRoomPurpose::takeBreak, *nav);
                                  },
                                  LookButtonStyle::ink())
                                  .id("break")});
    }
    ui::View bottom = ui::HStack(ui::VerticalAlignment::bottom, 8, {ui::View(SoundPill{rule}), ui::Spacer(), actions})
                          .padding(ui::EdgeInsets{0, 32, 32, 32});

    // The fade applies to the content and not to the ground, which is visible from the first frame
    // and grows beneath it.
    ui::View content = ui::VStack(ui::HorizontalAlignment::center, 0,
                                  {ui::View(FullWindowTitleBar{titleCenter, titleTrailing}), middleColumn, bottom})
                           .opacity(shown ? 1 : 0);
    ui::View screen = ui::ZStack(ui::Alignment::center(), {ground, content});
    return ui::popupMenuLayer(revealOnAppear(screen, revealed, CorveMotion::stillhold, reduceMotion, platform))
        .id("focusRunning");
}

// MARK: - Session complete

std::string CountingFigure::text(double value) {
    // NaN and infinity become 0, because clamp would let NaN through to the integer conversion.
    // Other values are rounded, so a frame at 24.6 shows "25".
    const double rounded = std::isfinite(value) ? std::round(value) : 0;
    char buffer[32];
    // The bounds of 9e18 lie just inside the 64-bit range. The longest result is a sign and 19
    // digits, which fits the buffer with its closing null.
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::clamp(rounded, -9e18, 9e18)));
    return buffer;
}

ui::View CountingFigure::body(ui::Context&) const {
    // Under an animated change of the value every frame shows the whole number passed at that moment.
    return corveText(ui::CountingText(value, [](double shown) { return text(shown); }),
                     CorveTextSpec(CorveTypeface::sans, 128, 120, -0.03, CorveWeight::bold))
        .monospacedDigit()
        .foregroundStyle(CorveColors{}.ember());
}

// The same words as the styled spans in the body, as one plain string; a change to the wording has
// to be made in both places.
std::string SessionCompleteView::keptLinePlain(const std::optional<std::string>& goal) {
    if (!goal) return "Nothing got through.";
    return "for " + *goal + ". Nothing got through.";
}

// A streak of 0 or 1 reads as starting today; from 2 on there was a day before to compare with.
std::string SessionCompleteView::streakCaption(std::int64_t streak) {
    return streak < 2 ? "Your streak starts today" : "Streak, one more than yesterday";
}

std::string SessionCompleteView::weekCaption(const std::optional<std::string>& goal, const Settings& settings) {
    if (!goal) return "Focus this week";
    // The goal is kept in minutes and durationText takes seconds, hence the factor of 60: a goal
    // of 300 minutes is 18000 seconds and reads "5 hr". Without a stored goal length the default
    // from Settings is used.
    const std::int64_t minutes = settings.goalWeeklyMinutes.value_or(Settings::defaultGoalWeeklyMinutes);
    return "On " + goalPhrase(goal) + " this week, of " + durationText(static_cast<double>(minutes) * 60);
}

// The finished session is cleared even when there is no navigator to change the screen.
void SessionCompleteView::doneForNow(MacModel& model, Navigator* nav) {
    model.setCompleted(std::nullopt);
    if (nav) nav->setScreen(Screen::today);
}

ui::View SessionCompleteView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    Navigator* nav = ctx.env<NavigatorKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const bool reduceMotion = ctx.environment().reduceMotion;
    const auto risen = ctx.state<bool>(false);
    const auto screenFocus = ctx.state<bool>(true);
    const bool up = *risen;
    // A session given to the view wins over the one the model holds. With neither, the default one
    // below is drawn, so the body needs no separate empty case.
    const std::optional<CompletedSession> finished = session ? session : (model ? model->completed() : std::nullopt);
    const CompletedSession done = finished.value_or(CompletedSession{});
    const std::optional<std::string> goal = model ? model->goal() : std::nullopt;
    const CorveColors colors;

    // The sun is 540 across. Moving it down by half the height less its radius of 270 rests its
    // lower edge on the bottom of the window: at a height of 800 the offset is 130, the centre
    // lies at 530 and the edge at 800.
    ui::View sun = ui::GeometryReader([up](const ui::GeometryProxy& proxy) {
        const double w = proxy.size.width, h = proxy.size.height;
        return ui::View(EmberSun{up ? 1.0 : 0.0, 1.0, 0.8, true}).frame(540, 540).offset(0, h / 2 - 270).frame(w, h);
    });

    // The goal sits in a span of its own so that it alone is bold.
    std::vector<ui::Span> kept;
    if (goal) {
        kept.push_back(ui::Span::verbatim("for "));
        kept.push_back(ui::Span::verbatim(*goal).withFont(
            CorveTextSpec(CorveTypeface::sans, 20, 20, 0, CorveWeight::bold).font()));
        kept.push_back(ui::Span::verbatim(". Nothing got through."));
    } else {
        kept.push_back(ui::Span::verbatim("Nothing got through."));
    }

    const std::int64_t streak = model ? model->history().currentStreak(model->usage(), Calendar::current()) : 0;
    // Capturing the colours by reference is fine because the helper is called just within this
    // body; the button and key closures below run later and capture by value.
    auto caption = [&colors](std::string text) {
        return sans(std::move(text), 13, 18, CorveWeight::regular, colors.textMuted())
            .multilineTextAlignment(ui::TextAlignment::center)
            .fixedSize(false, true);
    };
    ui::View streakStat =
        ui::VStack(
            ui::HorizontalAlignment::center, 2,
            {ui::HStack(
                 ui::VerticalAlignment::firstTextBaseline, 6,
                 {sans(std::to_string(streak), 40, 42, CorveWeight::bold, colors.ember(), -0.02).monospacedDigit(),
                  sans(streakUnit(streak), 17, 22, CorveWeight::regular, colors.textMuted())}),
             caption(streakCaption(streak))})
            .frame(220, std::nullopt);
    // The parts stay separate so that the figure can draw numbers at 40 and units at 17. Without a
    // model the time is 0, which still gives one part, "0 min".
    std::vector<FigureText::Part> parts;
    for (const auto& part : durationParts(model ? model->focusThisWeek() : 0)) parts.push_back({part.value, part.unit});
    ui::View weekStat = ui::VStack(ui::HorizontalAlignment::center, 2,
                                   {ui::View(FigureText{parts, 40, 17, colors.text(), "", false}),
                                    caption(weekCaption(goal, model ? model->state().settings : Settings{}))})
                            .frame(220, std::nullopt);
    ui::View stats =
        ui::HStack(
            ui::VerticalAlignment::top, 40,
            {streakStat, ui::Rectangle().fill(ui::Color::rgb(16 / 255.0, 32 / 255.0, 26 / 255.0, 0.12)).frame(1, 62),
             weekStat})
            .fixedSize(false, true);

    // The button and the Return key share this copy, so both start another of the session shown
    // here, even if the model's own has been cleared by then.
    const CompletedSession again = done;
    ui::View buttons =
        ui::HStack(ui::VerticalAlignment::center, 10,
                   {ui::Button(
                        ui::Text(std::string("Done for now")),
                        [model, nav] {
                            if (model) doneForNow(*model, nav);
                        },
                        KeyButtonStyle{KeyButtonStyle::Kind::secondary, 44, 24, 15})
                        .id("done"),
                    ui::Button(
                        ui::HStack(ui::VerticalAlignment::center, 8,
                                   {ui::View(ArchIcon{14, 2}), ui::Text("Another " + minutesText(done.minutes))}),
                        [model, again] {
                            if (model) model->startAnother(again);
                        },
                        KeyButtonStyle{KeyButtonStyle::Kind::primary, 44, 22, 15})
                        .id("another")});

    // The large figure is given 0 before the reveal and the session's minutes after it. That
    // change happens inside the entrance animation, which is what makes the number count up.
    ui::View column =
        ui::VStack(
            ui::HorizontalAlignment::center, 0,
            {ui::View(FullWindowTitleBar{ui::EmptyView(), ui::EmptyView()}),
             sans("Session complete. You kept", 17, 26, CorveWeight::regular, colors.textMuted())
                 .padding(ui::Edges(ui::Edge::top), 76),
             ui::HStack(ui::VerticalAlignment::firstTextBaseline, 10,
                        {ui::View(CountingFigure{up ? static_cast<double>(done.minutes) : 0.0}).id("figure"),
                         sans("min", 56, 56, CorveWeight::regular, colors.textMuted())})
                 .padding(ui::Edges(ui::Edge::top), 4),
             corveText(ui::Text(std::move(kept)), CorveTextSpec(CorveTypeface::sans, 20, 26, 0, CorveWeight::regular))
                 .foregroundStyle(colors.text())
                 .padding(ui::Edges(ui::Edge::top), 12)
                 .id("kept"),
             stats.padding(ui::Edges(ui::Edge::top), 44), buttons.padding(ui::Edges(ui::Edge::top), 40), ui::Spacer(0)})
            .colorScheme(ui::ColorScheme::light);

    // Return does what the "Another" button does, so it starts a new session and does not dismiss
    // this screen.
    auto returnKey = [model, again](const ui::KeyEvent& k) {
        if (k.phase != ui::KeyEvent::Phase::down || !k.modifiers.none()) return ui::KeyResult::ignored;
        if (k.key != ui::Key::returnKey && k.key != ui::Key::keypadEnter) return ui::KeyResult::ignored;
        if (model) model->startAnother(again);
        return ui::KeyResult::handled;
    };
    // The focus sits on the whole stack from the start, so that Return arrives here without a
    // click first.
    ui::View screen = ui::ZStack(ui::Alignment::center(), {ui::View(CorveLight::dawn()), sun, column})
                          .onKeyPress(returnKey)
                          .focusable()
                          .focused(screenFocus.binding());
    // The sunrise motion drives the sun and the count together, since both read the same flag.
    return revealOnAppear(screen, risen, CorveMotion::sunrise, reduceMotion, platform).id("sessionComplete");
}

} // namespace corve
