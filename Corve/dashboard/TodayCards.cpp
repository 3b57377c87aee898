/*
 * Turns the model's state into the today screen's cards. Each body takes the model from the
 * context and draws nothing without one. The words and figures come from static helpers: for the
 * stats row, one overload works on plain values and another fetches them from the model, so the
 * wording rules stay apart from where the numbers live. In the session card only the countdown and
 * the bar are redrawn by Ticking; the rest is fixed when the body runs. No card changes the model:
 * presses go to the Navigator.
 */
#include "Corve/dashboard/TodayCards.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Grounds.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/History.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Settings.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Layout.hpp"
#include "ui/view/PlatformEnvironment.hpp"

#include <utility>

namespace corve {

namespace {

// Holds the yesterday comparison together, so that a note wrapping onto its second line doesn't
// split it.
constexpr const char* kNoBreakSpace = "\u00A0";

// Tracking comes last here so that it can be left out, while CorveTextSpec takes it before the
// weight; keep that in mind when moving a call from one to the other.
CorveTextSpec sans(double size, double lineHeight, CorveWeight weight, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

ui::View styled(ui::View text, const CorveTextSpec& spec, ui::Style color) {
    return corveText(std::move(text), spec).foregroundStyle(std::move(color));
}

ui::Style white(double opacity = 1) { return ui::Color::rgb(1, 1, 1, opacity); }

// The goal bar's track, light value first. The most used list writes out the same two colours for
// its own bars, so a change here has to be made there too if the bars are to match.
ui::Style barTrack() { return lightDarkColor(0xF3F5F2, 0x25322C); }

// Lets a view grow to all the width it is offered, with its content at the leading edge. The
// height stays the content's own unless asked for; cards that must come out equally tall ask for
// it.
ui::View filling(ui::View view, bool height = false) {
    return view.frame(ui::FrameLimits{{},
                                      {},
                                      ui::infinity,
                                      {},
                                      {},
                                      height ? std::optional<double>(ui::infinity) : std::nullopt,
                                      ui::Alignment::leading()});
}

// Moves the strings out of the temporary list durationParts returns; FigureText wants the same
// value and unit pairs in a type of its own.
std::vector<FigureText::Part> figureParts(double seconds) {
    std::vector<FigureText::Part> parts;
    for (auto& part : durationParts(seconds)) parts.push_back({std::move(part.value), std::move(part.unit)});
    return parts;
}

// A surface on a light of its own: clear fill, a rim and the given shadows in each scheme.
Lit litOver(std::optional<ui::Style> lightRim, std::optional<ui::Style> darkRim, const char* lightShadows,
            const char* darkShadows) {
    // The fill stays clear because the cards bring their own ground, CanopyGround or DawnGround. A
    // rim of none is passed on as none, so a card can go without one in either scheme.
    return Lit{Look{{ui::Color::clear()}, std::move(lightRim), 1, CSSShadow::list(lightShadows)},
               Look{{ui::Color::clear()}, std::move(darkRim), 1, CSSShadow::list(darkShadows)}};
}

// Built on first use and kept for the rest of the run, so the shadow lists are read once and the
// returned reference stays valid. This card has no rim in either scheme.
const Lit& sessionCardLit() {
    static const Lit lit = litOver(std::nullopt, std::nullopt, "#10201A0D 0px 1px 2px, #10201A14 0px 4px 12px -4px",
                                   "#00000080 0px 1px 2px, #00000080 0px 4px 12px -4px");
    return lit;
}

// Unlike the session card's, this look has a rim in both schemes, and the dark one adds a faint
// inset line to the shadows. It too is built once.
const Lit& givenBackLit() {
    static const Lit lit =
        litOver(CorvePalette::emberSoft.light.color(), ui::Color::rgb(37 / 255.0, 50 / 255.0, 44 / 255.0, 1),
                "#10201A0D 0px 1px 2px, #10201A14 0px 4px 12px -4px",
                "#FFFFFF0A 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 4px 12px -4px");
    return lit;
}

// The environment's library wins, then the platform's shared one. The result is null when the
// context has neither, so callers have to test it before looking up names.
AppLibrary* libraryOf(ui::Context& ctx) {
    if (AppLibrary* library = ctx.env<AppLibraryKey>()) return library;
    if (platform::Platform* platform = ctx.env<ui::PlatformKey>()) return &AppLibrary::shared(*platform);
    return nullptr;
}

// Falls back to the shared navigator, so there is always one to return. Callers keep its address
// in button actions that run later, which means the navigator has to outlive the views.
Navigator& navigatorOf(ui::Context& ctx) {
    Navigator* nav = ctx.env<NavigatorKey>();
    return nav ? *nav : Navigator::shared();
}

} // namespace

// MARK: - Counting and summary

BlockTargets countedTargets(const Rule& rule) {
    // Keeps the stored order and leaves out the apps isNamedApp rejects for this rule; the
    // summary's names and its verb are both built on this reduced list.
    std::vector<AppRule> apps;
    for (const AppRule& app : rule.targets.apps)
        if (isNamedApp(app, rule)) apps.push_back(app);
    // The first three arguments are left empty on purpose: only apps and sites can then supply
    // names, whatever else the rule's targets hold.
    return BlockTargets(std::nullopt, {}, {}, std::move(apps), rule.targets.sites);
}

std::string targetSummary(const Rule& rule, int limit, const AppLibrary& library) {
    const std::vector<std::string> names = targetNames(countedTargets(rule), library);
    if (names.empty()) return "Nothing picked yet";
    // Counted over all names, not just those spelled out. With a limit of 1 and three names the
    // text still takes the plural, "are kept out" or "stay open".
    const bool one = names.size() == 1;
    const char* verb = rule.allowOnly ? (one ? "stays open" : "stay open") : (one ? "is kept out" : "are kept out");
    return joinedNames(names, limit) + " " + verb;
}

// MARK: - Goal

std::int64_t weeklyGoalMinutes(const MacModel& model) {
    return model.state().settings.goalWeeklyMinutes.value_or(Settings::defaultGoalWeeklyMinutes);
}

namespace {

// Focus is in seconds and the goal in minutes, hence the 60: 2 hr 5 min of a 600 minute goal is
// 7500 / 36000, about 0.21. Nothing is clamped here, so a week beyond its goal gives more than 1.
double goalFraction(const MacModel& model) {
    return model.focusThisWeek() / (static_cast<double>(weeklyGoalMinutes(model)) * 60);
}

ui::View goalBar(const MacModel& model) {
    return Bar{goalFraction(model), 4, CorveColors{}.primary(), barTrack(), "Weekly goal"};
}

} // namespace

// Only the first span sets a font and a colour. The second sets neither and relies on the style
// body puts around the whole text, so anyone using these runs elsewhere has to style the text as
// well.
std::vector<ui::Span> GoalProgressText::runs(const MacModel& model) {
    const double goalSeconds = static_cast<double>(weeklyGoalMinutes(model)) * 60;
    return {ui::Span::verbatim(durationText(model.focusThisWeek()))
                .withFont(sans(13, 18, CorveWeight::bold).font())
                .withColor(CorveColors{}.primary()),
            ui::Span::verbatim(" of " + durationText(goalSeconds) + " this week")};
}

ui::View GoalProgressText::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    return styled(ui::Text(runs(*model)), sans(13, 18, CorveWeight::regular), CorveColors{}.textMuted());
}

ui::View GoalCard::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    Navigator* nav = &navigatorOf(ctx);
    const CorveColors colors;
    const std::optional<std::string> goal = model->goal();

    // The spacer pushes the progress to the far end of the line. Without a goal there is no
    // progress to push, and the title stands alone.
    std::vector<ui::View> header{styled(ui::Text("Your goal"), sans(13, 18, CorveWeight::medium), colors.textMuted()),
                                 ui::Spacer()};
    if (goal) header.push_back(GoalProgressText{});
    std::vector<ui::View> rows{ui::HStack(ui::VerticalAlignment::firstTextBaseline, std::nullopt, std::move(header))};
    // With a goal the name and the bar follow the header; without one a single button takes the
    // place of both.
    if (goal) {
        rows.push_back(styled(ui::Text(*goal), sans(20, 26, CorveWeight::bold, -0.01), colors.text()).lineLimit(1));
        rows.push_back(goalBar(*model));
    } else {
        rows.push_back(ui::Button(
            styled(ui::Text("Name the one goal you keep putting off"), sans(15, 20, CorveWeight::bold), colors.text()),
            [nav] { nav->setScreen(Screen::settings); }, QuietButtonStyle{}));
    }
    return depth(
        ui::VStack(ui::HorizontalAlignment::leading, 8.0, std::move(rows)).padding(ui::EdgeInsets{14, 18, 16, 18}),
        Lit::card(), 16);
}

ui::View CompactGoal::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    const std::optional<std::string> goal = model->goal();
    if (!goal) return ui::EmptyView();
    const CorveColors colors;
    // The lead-in is localized, but the goal is the user's own text and goes in verbatim, so it is
    // not looked up as a phrase to translate.
    std::vector<ui::Span> line{
        ui::Span::localized(ui::LocalizedString{"Your goal: ", {}}),
        ui::Span::verbatim(*goal).withFont(sans(15, 20, CorveWeight::bold).font()).withColor(colors.text())};
    return ui::VStack(ui::HorizontalAlignment::trailing, 6.0,
                      {styled(ui::Text(std::move(line)), sans(15, 20, CorveWeight::regular), colors.textMuted()),
                       ui::HStack(ui::VerticalAlignment::center, 10.0,
                                  {goalBar(*model).frame(120, std::nullopt), GoalProgressText{}})})
        .padding(ui::Edges(ui::Edge::bottom), 4);
}

// MARK: - Session card

std::string SessionCard::difficultyWord(Difficulty difficulty) {
    switch (difficulty) {
    case Difficulty::easy: return "Easy";
    case Difficulty::harder: return "Harder";
    case Difficulty::hardcore: return "Hardcore";
    }
    // Reached only by a value outside the three cases. The switch has no default, so a compiler
    // can warn when a difficulty is added without a word for it.
    return "Harder";
}

// For a one-off session from 14:00 to 15:00 seen at 14:30 this gives the full hour, and the bar
// stands at half. A window starting at the present moment would hold the bar at zero throughout.
// Once the end is reached, the end no longer lies after now and the engine is asked instead, as it
// is for repeating rules.
std::optional<DateInterval> SessionCard::window(const MacModel& model, const Rule& rule) {
    // A one-off session's window runs from its start (the engine's runs from now on).
    if (rule.startedAt && rule.endsAt && *rule.endsAt > model.now()) return DateInterval{*rule.startedAt, *rule.endsAt};
    return model.engine().activeWindow(rule, model.now());
}

// The window is looked up at the model's now but measured at the given moment, which Ticking moves
// on. Ten minutes into a 25 minute window gives 600 / 1500 = 0.4. A moment before the start gives
// a negative share, one after the end more than 1.
double SessionCard::progress(const MacModel& model, const Rule& rule, Date at) {
    const auto window = SessionCard::window(model, rule);
    // Written as a negated comparison so that a duration that is not a number also ends here,
    // before the division.
    if (!window || !(window->duration() > 0)) return 0;
    return at.timeIntervalSince(window->start) / window->duration();
}

// A session that is paused, or has any other status than blocking, has no break to offer, so the
// column goes away and the countdown gets its width.
bool SessionCard::showsBreak(const MacModel& model, const Rule& rule) {
    return rule.difficulty != Difficulty::hardcore && model.status(rule).kind == RuleStatus::Kind::blocking;
}

void SessionCard::takeBreak(Navigator& nav, const Rule& rule) {
    nav.setWaiting(Navigator::Waiting{rule, WaitingRoomPurpose::takeBreak});
}

ui::View SessionCard::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    Navigator* nav = &navigatorOf(ctx);
    AppLibrary* library = libraryOf(ctx);
    const Date now = model->now();
    // A status without a time of change falls back to now, which leaves the countdown no time to
    // run.
    const Date until = model->status(rule).changesAt().value_or(now);
    const auto window = SessionCard::window(*model, rule);

    // The title line: name, then the difficulty and what is kept out (or open).
    const std::string summary =
        difficultyWord(rule.difficulty) + " · " + (library ? targetSummary(rule, kNameLimit, *library) : std::string());
    ui::View title =
        ui::HStack(ui::VerticalAlignment::center, 10.0,
                   {styled(ui::Text(rule.name), sans(15, 20, CorveWeight::bold), white()),
                    styled(ui::Text(summary), sans(13, 18, CorveWeight::regular), white(0.72)).lineLimit(1)});

    // Only these two follow the seconds; each new second rolls the digits that changed.
    const ui::Animation roll = CorveMotion(CorveMotion::quick).animation(ctx.environment().reduceMotion, false);
    // The end time and the animation are captured by value because Ticking calls this after body
    // has returned. Digits of equal width keep the large text from shifting sideways as they
    // change.
    ui::View countdown = Ticking{[until, roll](Date t) {
        return styled(ui::View(ui::NumericText{Countdown::textUntil(until, t), true, roll}),
                      CorveTextSpec(CorveTypeface::mono, 80, 76, -0.02, CorveWeight::medium), white())
            .monospacedDigit();
    }};
    // The actions and the bar outlive this call, so they hold their own copy of the rule. The
    // model and the navigator are held as plain pointers and have to outlive the view.
    const Rule shown = rule;
    MacModel* m = model;
    // The window is worked out again on each tick rather than taken from the one above, so the bar
    // follows the engine when the active window changes between two runs of body.
    ui::View bar = Ticking{[m, shown](Date t) {
        return ui::View(Bar{progress(*m, shown, t), 4, white(), white(0.18), "Session"});
    }};
    std::vector<ui::View> windowLine{bar};
    if (window) {
        // Only the tracking of this spec is used; the size and the line height are set out below
        // to match the 13 on 18 text around it.
        const CorveTextSpec mono = CorveTextSpec::mono(13, CorveWeight::medium);
        windowLine.push_back(styled(ui::Text(hhmm(window->start) + "\u2013" + hhmm(window->end)),
                                    CorveTextSpec(CorveTypeface::mono, 13, 18, mono.tracking, CorveWeight::medium),
                                    white(0.72))
                                 .monospacedDigit());
    }
    // The two zero-length spacers share the spare height, which keeps the countdown between the
    // title at the top and the bar at the bottom. Filling the width leaves the break column its
    // fixed size at the far side.
    ui::View left = filling(ui::VStack(ui::HorizontalAlignment::leading, std::nullopt,
                                       {title, ui::Spacer(0), countdown, ui::Spacer(0),
                                        ui::HStack(ui::VerticalAlignment::center, 12.0, std::move(windowLine))}));

    std::vector<ui::View> columns{left};
    if (showsBreak(*model, rule)) {
        const LookButtonStyle& ink = LookButtonStyle::ink();
        std::vector<ui::View> breakColumn{
            ui::Spacer(0),
            ui::Button(
                ui::Text("Take a break")
                    .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::center()}),
                [nav, shown] { takeBreak(*nav, shown); }, LookButtonStyle{ink.look, ink.pressed, white(), 36, 0, 15})};
        // Tests whether a wait exists, not whether it is above zero: a wait of 0 seconds still
        // gets its line, while no wait leaves the button alone in the column.
        if (const auto wait = model->waitSeconds(rule)) {
            std::vector<ui::Span> runs{
                ui::Span::localized(ui::LocalizedString{"Next break waits ", {}}),
                ui::Span::verbatim(Countdown::textSeconds(*wait)).withFont(corveMonoFont(13, CorveWeight::medium))};
            breakColumn.push_back(styled(ui::Text(std::move(runs)), sans(13, 18, CorveWeight::regular), white(0.72)));
        }
        columns.push_back(ui::VStack(ui::HorizontalAlignment::center, 8.0, std::move(breakColumn))
                              .frame(kBreakColumnWidth, std::nullopt));
    }

    // The order matters: the size is fixed first, then the ground fills that size, then the
    // corners are cut. The shadows are added after the clip, since a clip around them would cut
    // them off.
    ui::View card = ui::HStack(ui::VerticalAlignment::center, 24.0, std::move(columns))
                        .padding(ui::EdgeInsets{24, 28, 24, 28})
                        .frame(std::nullopt, kHeight)
                        .background(CanopyGround{true, true, 1})
                        .clipShape(ui::Shape::roundedRectangle(16));
    return depth(card, sessionCardLit(), 16);
}

// MARK: - Stats row

std::string StatsRow::scoreNote(std::int64_t kept, std::int64_t broken, bool sessionRunning, std::int64_t score,
                                std::optional<std::int64_t> yesterday) {
    // The order of the tests decides the wording. Ended blocks come first, so three kept and one
    // broken reads "One block ended early." and the kept ones go unmentioned. With nothing kept,
    // the running session has to be tested before the plain zero, or its sentence could never
    // appear. The last branch serves three kept blocks and up.
    std::string note;
    if (broken >= 2)
        note = std::to_string(broken) + " blocks ended early.";
    else if (broken == 1)
        note = "One block ended early.";
    else if (kept == 2)
        note = "Kept both blocks so far.";
    else if (kept == 1)
        note = "Kept your block so far.";
    else if (kept == 0 && sessionRunning)
        note = "One block so far, and you're keeping it.";
    else if (kept == 0)
        note = "No blocks have ended yet today.";
    else
        note = "Kept all " + std::to_string(kept) + " blocks so far.";

    // The comparison is left out when yesterday has no score, and also while the day's first block
    // is still running, with nothing kept or broken yet. Once one block has ended, a running
    // session no longer holds it back.
    if (!yesterday || (kept + broken <= 0 && sessionRunning)) return note;
    // A score of 82 after 75 gives d = 7 and "Up 7 on yesterday."; 70 after 75 gives -5, printed
    // as "Down 5" with the sign dropped because the word carries it. The space before the
    // comparison is an ordinary one, so the line can break there and not inside.
    const std::int64_t d = score - *yesterday;
    const std::string nb = kNoBreakSpace;
    if (d == 0) return note + " Same" + nb + "as" + nb + "yesterday.";
    if (d > 0) return note + " Up" + nb + std::to_string(d) + nb + "on" + nb + "yesterday.";
    return note + " Down" + nb + std::to_string(-d) + nb + "on" + nb + "yesterday.";
}

std::string StatsRow::scoreNote(const MacModel& model) {
    const Usage& today = model.usage();
    return scoreNote(today.blocksKept, today.blocksBroken, model.currentSession().has_value(), CorveScore::score(today),
                     model.yesterdayScore());
}

// None means the usual isn't known yet, which is different from a usual of zero: that one still
// gets the second sentence.
std::string StatsRow::screenTimeNote(std::optional<double> usual) {
    if (!usual) return "Stillwend learns your usual over your first 3 days.";
    return "Your usual by now is " + durationText(*usual) + ".";
}

std::string StatsRow::screenTimeNote(const MacModel& model) {
    return screenTimeNote(model.history().usualScreenTime(model.now(), Calendar::current()));
}

std::string StatsRow::givenBackNote(std::optional<double> givenBack, const std::string& goalPhrase) {
    if (!givenBack) return "Stillwend compares today with your usual once it knows you.";
    const double g = *givenBack;
    // The limits are seconds, tested from the largest down: 3000 is 50 minutes and 30 is half a
    // minute. A gain of 1200 misses the first and gets "Time back for"; 3600 would pass both, so
    // swapping the two lines would hide the first sentence for good.
    if (g >= 3000) return "Enough for a real session on " + goalPhrase + ".";
    if (g >= 30) return "Time back for " + goalPhrase + ".";
    if (g < -30) return "A heavier day than usual. Tomorrow is new.";
    // Within half a minute either way, or not a number.
    return "About your usual so far.";
}

std::string StatsRow::givenBackNote(const MacModel& model) {
    return givenBackNote(model.givenBackToday(), goalPhrase(model.goal()));
}

StatsRow::GivenBackFigure StatsRow::givenBackFigure(std::optional<double> givenBack, std::int64_t daysUntilUsual) {
    GivenBackFigure figure;
    if (!givenBack) {
        // "days to go" stays plural, one day too.
        figure.parts = {{std::to_string(daysUntilUsual), "days to go"}};
        // Tells body to pass the figure to FigureText as one that does not change, unlike a
        // duration, which keeps the default of true.
        figure.changing = false;
        return figure;
    }
    for (auto& part : durationParts(*givenBack)) figure.parts.emplace_back(std::move(part.value), std::move(part.unit));
    const double g = *givenBack;
    // Uses the same half minute limits as givenBackNote, so colour, sign and sentence agree. At
    // 1200 the figure is ember with no sign, at -1200 it is plain with a minus, at 20 it is plain
    // with neither. Change the limits in both places together.
    figure.ember = g >= 30;
    if (g < -30) figure.prefix = "\u2212";
    return figure;
}

ui::View StatsRow::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    const CorveColors colors;
    const Usage& today = model->usage();

    // The frame shared by the three cards. The spacers hold the title at the top and the sentence
    // at the bottom whatever the figure's height. The sentence may take two lines and keeps the
    // height it needs, so the layout does not squeeze it. The strong flag affects only the
    // sentence's weight.
    auto card = [](const char* title, ui::Style tone, bool strong, ui::View figure, const std::string& sentence) {
        ui::View stack = ui::VStack(
            ui::HorizontalAlignment::leading, std::nullopt,
            {styled(ui::Text(ui::LocalizedString{title, {}}), sans(13, 18, CorveWeight::medium), tone), ui::Spacer(0),
             std::move(figure), ui::Spacer(0),
             styled(ui::Text(sentence), sans(13, 18, strong ? CorveWeight::medium : CorveWeight::regular), tone)
                 .lineLimit(2)
                 .fixedSize(false, true)});
        // Filling the height as well makes the cards equally tall, although their sentences may
        // differ in length.
        return filling(stack.padding(ui::EdgeInsets{20, 22, 20, 22}), true);
    };

    // The score; a new score rolls its changed digits in, counting up.
    const ui::Animation roll = CorveMotion(CorveMotion::quick).animation(ctx.environment().reduceMotion, false);
    ui::View score =
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, 6.0,
                   {styled(ui::View(ui::NumericText{std::to_string(CorveScore::score(today)), false, roll}),
                           sans(56, 56, CorveWeight::bold, -0.02), colors.text())
                        .monospacedDigit(),
                    styled(ui::Text("of 100"), sans(24, 28, CorveWeight::regular), colors.textMuted())});
    ui::View scoreCard =
        depth(card("Stillhold score", colors.textMuted(), false, score, scoreNote(*model)), Lit::card(), 16);

    // Screen time.
    ui::View screen = FigureText{figureParts(today.total()), 56, 24, colors.text(), "", true};
    ui::View screenCard =
        depth(card("Screen time today", colors.textMuted(), false, screen, screenTimeNote(*model)), Lit::card(), 16);

    // Given back.
    const std::optional<double> given = model->givenBackToday();
    const GivenBackFigure figure = givenBackFigure(given, model->history().daysUntilUsual(today.day));
    std::vector<FigureText::Part> parts;
    for (const auto& [value, unit] : figure.parts) parts.push_back({value, unit});
    ui::View back = FigureText{std::move(parts), 56, 24, figure.ember ? colors.ember() : colors.text(), figure.prefix,
                               figure.changing};
    // The ground is clipped to the same radius of 16 that depth is given, and the clip comes
    // before the shadows so that they stay whole.
    ui::View givenCard = depth(card("Given back, compared with your usual", colors.text(), true, back,
                                    givenBackNote(given, goalPhrase(model->goal())))
                                   .background(DawnGround{})
                                   .clipShape(ui::Shape::roundedRectangle(16)),
                               givenBackLit(), 16);

    // The weights give the last card, which has the longest title, a slightly larger share of the
    // width than the other two.
    return ui::CustomLayout(FlexRow({1, 1, 1.15}, 16, ui::VerticalAlignment::top), {scoreCard, screenCard, givenCard})
        .frame(std::nullopt, kHeight);
}

} // namespace corve
