/*
 * Draws the page for one block from a copy of its rule and turns the page's controls into calls on
 * the model. Body reads the model and navigator from the environment, takes the time from the
 * model, and works out once per draw whether the block is locked; the header, the vacation switch
 * and the closing note all follow that one answer. The static helpers hold the vacation and
 * next-run rules apart from the drawing, and take the time or the model as an argument. Changes go
 * out through pause and remove on the model, or setEditing on the navigator; the rule held here is
 * not edited.
 */
#include "Corve/blocks/BlockDetail.hpp"

#include "Corve/blocks/RuleStatusPill.hpp"
#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/blocks/TargetsSummary.hpp"
#include "Corve/dashboard/DifficultyNote.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "ui/view/DateField.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ScrollIndicators.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

constexpr double kTitleWidth = 136;
// How far ahead nextRunText asks the engine to look. When the engine finds no start within it, the
// schedule's own next window is used instead, so a later start can still be named by weekday.
constexpr double kNextRunWithin = 86400;
constexpr std::int64_t kVacationDays = 7;

// Weight comes before tracking here because callers set it more often, while CorveTextSpec takes
// tracking first; the two are swapped on the way through.
CorveTextSpec sans(double size, double lineHeight, CorveWeight weight = CorveWeight::regular, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

ui::View styled(ui::View text, const CorveTextSpec& spec, ui::Style color) {
    return corveText(std::move(text), spec).foregroundStyle(std::move(color));
}

// Keeps the offered width but takes the full height the text needs at that width, so long text
// runs onto more lines instead of being cut short.
ui::View wrapping(ui::View view) { return view.fixedSize(false, true); }

ui::View hairline() { return ui::Rectangle().fill(CorveColors{}.line()).frame(std::nullopt, 1); }

ui::Font monoMedium15() { return CorveTextSpec(CorveTypeface::mono, 15, 20, 0, CorveWeight::medium).font(); }

// A titled row of the sections: title column, content, and the trailing control when there is one.
ui::View section(const std::string& title, std::vector<ui::View> content, std::optional<ui::View> trailing,
                 bool ruledBelow) {
    // The title column has a fixed width, so the content of the sections starts at the same x. The
    // content then takes the remaining width, which pushes a trailing control to the right edge.
    std::vector<ui::View> row{
        styled(ui::Text(title), sans(15, 22, CorveWeight::bold), CorveColors{}.text())
            .frame(kTitleWidth, std::nullopt, ui::Alignment::topLeading()),
        ui::VStack(ui::HorizontalAlignment::leading, 8.0, std::move(content))
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()})};
    if (trailing) row.push_back(*trailing);
    ui::View view = ui::HStack(ui::VerticalAlignment::top, 24.0, std::move(row)).padding(ui::Edges::vertical(), 20);
    // The rule is laid over the bottom edge rather than stacked below, so it adds nothing to the
    // row's height. The last section goes without one.
    if (ruledBelow) view = view.overlay(hairline(), ui::Alignment::bottom());
    // The title doubles as the row's identity, so two sections on the page must not share a title.
    return view.id(title);
}

} // namespace

// A rule without a pause end counts as paused until the distant past, which is never after now.
// The comparison is strict: at the very moment of the pause end the vacation is already over.
bool BlockDetail::isOnVacation(const Rule& rule, Date now) {
    return rule.pausedUntil.value_or(Date::distantPast()) > now;
}

// Counts calendar days rather than multiples of 24 hours, so a clock change during the week does
// not shift the end. Turned on at 15:00 on Monday 14 December, it goes back to 00:00 that Monday,
// adds seven days and gives 00:00 on Monday 21 December. Returns nothing when the calendar cannot
// work out either day.
std::optional<Date> BlockDetail::vacationEnd(Date now, const Calendar& calendar) {
    const auto today = calendar.startOfDay(now);
    if (!today) return std::nullopt;
    const auto later = calendar.addingDays(kVacationDays, *today);
    if (!later) return std::nullopt;
    // Where the clocks skip midnight the day starts later; the week's last day starts at its own start.
    return calendar.startOfDay(*later);
}

std::string BlockDetail::vacationText(const Rule& rule, Date now, const Calendar& calendar) {
    // Has to come first: past this line the pause end is known to be set, and the two lines below
    // dereference it without asking again.
    if (!isOnVacation(rule, now)) return "Off";
    if (*rule.pausedUntil == Date::distantFuture()) return "On";
    return "On until " + calendar.formatted(*rule.pausedUntil, "EEEEdMMMM");
}

std::string BlockDetail::nextRunText(const MacModel& model, const Rule& rule, const Calendar& calendar) {
    const Date now = model.now();
    std::optional<Date> start;
    // The engine's answer comes first and the bare schedule is only a fallback, so a start the
    // engine reports wins over the schedule's next window. A rule with neither leaves start empty,
    // and the text is then empty too.
    if (const auto next = model.engine().nextStart(rule, now, kNextRunWithin)) {
        start = next->start;
    } else if (rule.schedule) {
        if (const auto window = rule.schedule->nextWindow(now, calendar)) start = window->start;
    }
    if (!start) return "";
    // The model's day, not the system clock's: they differ after the clock was set.
    if (calendar.isSameDay(*start, now)) return " \u00B7 next today";
    // Tomorrow is now moved on by one calendar day, not by 24 hours, and compared by day. At 23:30
    // on a Thursday, a start at 00:15 on Friday is therefore "tomorrow", though it is 45 minutes
    // away. Starts on later days are named by weekday alone.
    if (const auto tomorrow = calendar.addingDays(1, now); tomorrow && calendar.isSameDay(*start, *tomorrow))
        return " \u00B7 next tomorrow";
    return " \u00B7 next on " + calendar.formatted(*start, "EEEE");
}

void BlockDetail::toggleVacation(MacModel& model, const Rule& rule, bool on) {
    if (!on) {
        model.pause(rule, std::nullopt);
        return;
    }
    // When no end can be worked out the model is not called, so the rule keeps the pause it had
    // instead of getting an open-ended one.
    if (const auto end = vacationEnd(model.now(), Calendar::current())) model.pause(rule, *end);
}

// Cuts the picked time down to the start of its day, so the block comes back at the beginning of
// that day. Picking the current day gives an end that is not after now, which isOnVacation reads
// as no vacation.
void BlockDetail::setVacation(MacModel& model, const Rule& rule, Date until) {
    if (const auto start = Calendar::current().startOfDay(until)) model.pause(rule, *start);
}

ui::View BlockDetail::body(ui::Context& ctx) const {
    MacModel* modelPointer = ctx.env<ModelKey>();
    Navigator* nav = ctx.env<NavigatorKey>();
    // Without a model there is no time, status or lock to draw from, so the pane stays empty. A
    // missing navigator is tolerated: the page is drawn and Edit does nothing.
    if (!modelPointer) return ui::EmptyView();
    MacModel& model = *modelPointer;
    auto confirmDelete = ctx.state<bool>(false);
    const CorveColors colors;
    const Calendar calendar = Calendar::current();
    const Date now = model.now();
    const bool locked = model.engine().isLocked(rule, model.liveState(), now);
    const RuleStatus status = model.status(rule);
    // The button and binding closures below run after body has returned. They capture this copy,
    // so what they act on does not depend on this view value still existing.
    const Rule shown = rule;

    // Header: name and status, then Delete and Edit.
    ui::View statusRow;
    // While the block is running, the pill is replaced by a fixed label and the time it opens
    // again, taken from the same status value. Otherwise RuleStatusPill works out its own wording
    // from the rule.
    if (status.isBlocking()) {
        statusRow = ui::HStack(
            ui::VerticalAlignment::center, 10.0,
            {ui::View(RuleStatusPillLabel{{ui::Span::verbatim("Stillwend now")}}).fixedSize(),
             // Wraps only in a window too narrow for it, where Delete and Edit keep their place.
             wrapping(styled(
                 ui::Text({ui::Span::verbatim("Everything below opens again at "),
                           ui::Span::verbatim(hhmm(status.until)).withFont(monoMedium15()).withColor(colors.text())}),
                 sans(15, 20), colors.textMuted()))});
    } else {
        statusRow = ui::View(RuleStatusPill{rule});
    }
    auto askDelete = confirmDelete.binding();
    // Only opens the confirmation; the removal itself is in the alert at the end of body. The lock
    // is tested in the action as well as by the disabled row around both buttons.
    ui::View deleteButton = ui::Button(
        ui::Text("Delete"),
        [askDelete, locked] {
            if (!locked) askDelete.set(true);
        },
        GhostButtonStyle{colors.danger(), 15, 36});
    // The ghost style has no look of its own for a disabled button.
    deleteButton = deleteButton.opacity(locked ? 0.4 : 1.0);
    ui::View editButton = ui::Button(
        ui::Text("Edit"),
        [nav, shown, locked] {
            if (nav && !locked) nav->setEditing(shown);
        },
        KeyButtonStyle{KeyButtonStyle::Kind::secondary, 36, 18, 15});
    ui::View header = ui::HStack(
        ui::VerticalAlignment::top, 24.0,
        {ui::VStack(
             ui::HorizontalAlignment::leading, 10.0,
             {wrapping(styled(ui::Text(rule.name), sans(40, 42, CorveWeight::bold, -0.02), colors.text())), statusRow})
             .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()}),
         ui::HStack(ui::VerticalAlignment::center, 8.0, {deleteButton, editButton})
             .fixedSize()
             .padding(ui::Edges(ui::Edge::top), 4)
             .disabled(locked)});

    // Sections.
    std::vector<ui::View> sections;
    // Three cases: a session with a schedule gets its weekdays and times, any other kind gets its
    // allowance, and a session without a schedule gets neither section.
    if (rule.kind == RuleKind::session && rule.schedule) {
        const Schedule& schedule = *rule.schedule;
        std::vector<ui::View> marks;
        const auto symbols = calendar.shortWeekdaySymbols();
        for (const auto& [weekday, veryShort] : Weekdays::ordered()) {
            const bool on = schedule.days.count(weekday) > 0;
            // The symbols are indexed from 0 and weekdays from 1, so weekday 1 reads symbols[0].
            // The bounds check below falls back to the very short name if the calendar returns
            // fewer symbols than expected.
            const auto index = static_cast<std::size_t>(weekday - 1);
            const std::string name = index < symbols.size() ? symbols[index] : veryShort;
            ui::AccessibilityInfo read;
            read.label = name;
            read.value = on ? "On" : "Off";
            if (on) read.addTraits = ui::AccessibilityTraits::selected;
            // The label and value already say the name and On or Off, so the text inside is hidden
            // from screen readers and the day is not read twice.
            read.children = ui::AccessibilityChildren::ignore;
            marks.push_back(
                styled(ui::Text(name), sans(13, 18, on ? CorveWeight::bold : CorveWeight::regular),
                       on ? colors.text() : colors.textMuted())
                    .fixedSize()
                    // Narrower keys in a narrow window rather than keys past its edge, but never
                    // narrower than the name they hold with a little room at its sides.
                    .padding(ui::Edges::horizontal(), 4)
                    .frame(ui::FrameLimits{{}, {}, 40, 28, {}, 28, ui::Alignment::center()})
                    .background(ui::RoundedRectangle(6).fill(on ? colors.surface() : ui::Style(ui::Color::clear())))
                    .accessibility(std::move(read))
                    .id(weekday));
        }
        // The next-run text brings its own leading space and dot, so when it is empty the times
        // stand alone with no separator left hanging.
        ui::View times = wrapping(styled(
            ui::Text({ui::Span::verbatim(RuleWhen::times(schedule)).withFont(monoMedium15()).withColor(colors.text()),
                      ui::Span::verbatim(nextRunText(model, rule, calendar))}),
            sans(15, 22), colors.textMuted()));
        sections.push_back(section(
            "Schedule", {ui::HStack(ui::VerticalAlignment::center, 4.0, std::move(marks)), times}, std::nullopt, true));
    } else if (rule.kind != RuleKind::session) {
        sections.push_back(
            section("Allowance",
                    {styled(ui::View(RuleWhen{rule}), sans(15, 22), colors.text()),
                     wrapping(styled(ui::Text(Weekdays::describe(rule.activeDays()) + ". Resets at midnight."),
                                     sans(13, 18), colors.textMuted()))},
                    std::nullopt, true));
    }
    const std::string summary = targetsSummary(rule.targets, rule.allowOnly, rule.blockAdult) + " Allow Only is " +
                                (rule.allowOnly ? "on" : "off") + ".\n" + std::string(words::kWorksInBrowsers);
    sections.push_back(section("Apps and sites",
                               {ui::View(TargetLevelList{rule.targets}),
                                wrapping(styled(ui::Text(summary), sans(13, 18), colors.textMuted()))},
                               std::nullopt, true));
    sections.push_back(section("Difficulty",
                               {styled(ui::Text(std::string(title(rule.difficulty))), sans(15, 22), colors.text()),
                                ui::View(DifficultyNote{rule.difficulty})},
                               std::nullopt, true));

    const bool onVacation = isOnVacation(rule, now);
    std::vector<ui::View> vacation{
        styled(ui::Text(vacationText(rule, now, calendar)), sans(15, 22), colors.text()).id("vacation.state"),
        wrapping(styled(ui::Text("Pause this block while you're away. It comes back on the day you pick."),
                        sans(13, 18), colors.textMuted()))};
    if (onVacation) {
        // Built only while a vacation is on, so the pause end is set and the fallback date merely
        // satisfies the type. The getter reads the rule as it was at this draw; a picked day goes
        // to the model through setVacation.
        ui::Binding<Date> backOn([shown] { return shown.pausedUntil.value_or(Date::distantPast()); },
                                 [modelPointer, shown](Date day) { setVacation(*modelPointer, shown, day); });
        vacation.push_back(ui::DateField(backOn, now, calendar, "Back on").fixedSize().id("vacation.backOn"));
    }
    // The getter compares the captured pause end with the model's time at the moment it is read,
    // so the switch turns off once that end has passed, even if the rule itself has not changed.
    ui::Binding<bool> vacationOn([modelPointer, shown] { return isOnVacation(shown, modelPointer->now()); },
                                 [modelPointer, shown, locked](bool on) {
                                     // A locked block takes no change, by any way of flipping the switch.
                                     if (!locked) toggleVacation(*modelPointer, shown, on);
                                 });
    ui::AccessibilityInfo switchInfo;
    switchInfo.label = "Vacation Mode";
    switchInfo.children = ui::AccessibilityChildren::combine;
    ui::View vacationSwitch = ui::View(CorveSwitch{vacationOn, CorveSwitch::Kind::ink})
                                  .accessibility(switchInfo)
                                  .disabled(locked)
                                  .id("vacation");
    sections.push_back(section("Vacation Mode", std::move(vacation), vacationSwitch, false));

    // The line above the first section is drawn here and the lines between sections by the
    // sections themselves, so the list has a rule at its top and none at its bottom.
    std::vector<ui::View> rows{header, ui::VStack(ui::HorizontalAlignment::leading, 0.0, std::move(sections))
                                           .overlay(hairline(), ui::Alignment::top())};
    if (locked)
        rows.push_back(
            wrapping(styled(ui::Text("This block is Hardcore and running, so it can't be changed until it ends."),
                            sans(13, 18), colors.textMuted())));
    ui::View page = ui::VStack(ui::HorizontalAlignment::leading, 28.0, std::move(rows))
                        .padding(ui::EdgeInsets{62, 40, 32, 40})
                        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()});
    // The page scrolls inside a frame that fills the pane in both directions, and a page shorter
    // than the pane stays at its top.
    ui::View scroll = ui::ScrollView(page, ui::Axis::vertical, ui::ScrollIndicators::hidden)
                          .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::top()});

    const std::string name = rule.name;
    // The alert shows while confirmDelete is true, the same state the Delete button sets. Removal
    // hands the model the captured rule, and Cancel carries no action of its own.
    return ui::alert(scroll, confirmDelete.binding(), "Delete " + name + "?",
                     "Its schedule and picks go away. This can't be undone.",
                     {ui::AlertButton{"Delete block", ui::AlertButton::Role::destructive,
                                      [modelPointer, shown] { modelPointer->remove(shown); }},
                      ui::AlertButton{"Cancel", ui::AlertButton::Role::cancel, {}}});
}

} // namespace corve
