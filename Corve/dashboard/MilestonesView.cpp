/*
 * Shows how far the streak and the focus total have come, as two titled rows of badges above a
 * footnote. body takes one MilestoneFigures snapshot from the model and passes parts of it to the
 * summaries and the badges, so they agree within a render. A streak badge is told by body whether
 * it is next, while a focus badge finds out for itself through nextIndex. Both kinds build a
 * column and hand it to badgeSurface, which stretches it to its slot in the row and gives it the
 * raised or the flat look.
 */
#include "Corve/dashboard/MilestonesView.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/dashboard/InsightsStyle.hpp"
#include "Corve/dashboard/MilestoneArch.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "ui/text/Localization.hpp"
#include "ui/view/ScrollIndicators.hpp"
#include "ui/view/Views.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

namespace corve {

namespace {

constexpr double kBadgeRadius = 16;

// A double to a whole number, held inside the 64-bit range; NaN is 0.
std::int64_t saturated(double value) {
    // NaN is the one value unequal to itself. It has to be caught first, since both range checks
    // below are false for it and casting it to an integer is undefined.
    if (!(value == value)) return 0;
    // 9.2e18 lies just under the 64-bit maximum of about 9.223e18, so the cast of the limit itself
    // still fits.
    if (value >= 9.2e18) return static_cast<std::int64_t>(9.2e18);
    if (value <= -9.2e18) return static_cast<std::int64_t>(-9.2e18);
    return static_cast<std::int64_t>(value);
}

// Built once and returned by reference; the badges not yet earned share it through badgeSurface.
const Lit& flatLit() {
    static const Lit lit{
        Look{{ui::Color::rgb(0xF3 / 255.0, 0xF5 / 255.0, 0xF2 / 255.0, 1)}, std::nullopt, 1, CSSShadow::list("")},
        Look{{ui::Color::rgb(0x12 / 255.0, 0x1B / 255.0, 0x17 / 255.0, 1)}, std::nullopt, 1, CSSShadow::list("")}};
    return lit;
}

ui::View detailText(ui::View text) {
    return insightsText(std::move(text), 13, 18, CorveWeight::regular).foregroundStyle(CorveColors{}.textMuted());
}

ui::View progressBar(double progress) {
    const CorveColors colors;
    return ui::View(Bar{progress, 4, colors.textMuted(), colors.line(), "Next milestone"});
}

// A row of badges sharing its width and taking the tallest badge's height.
ui::View badgeRow(std::vector<std::pair<ui::Identity, ui::View>> badges, double spacing) {
    // The badges keep their milestone identities inside the row, so a badge is matched by its
    // milestone and not by its position.
    return ui::CustomLayout(FlexRow({}, spacing, ui::VerticalAlignment::top),
                            {ui::ForEachIdentified(std::move(badges))});
}

ui::View sectionHeader(const std::string& title, const std::string& summary) {
    const CorveColors colors;
    return ui::HStack(
        ui::VerticalAlignment::firstTextBaseline, std::nullopt,
        {insightsText(ui::Text(title), 17, 26, CorveWeight::bold).foregroundStyle(colors.text()), ui::Spacer(),
         insightsText(ui::Text(summary), 13, 18, CorveWeight::regular).foregroundStyle(colors.textMuted())});
}

// The span carries its own bold font and text colour because the footnote sets a regular, muted
// style around both paragraphs; without them the lead-in would not stand out.
ui::Span leadIn(const char* key) {
    const ui::Font bold = CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::bold).font();
    return ui::Span::localized(ui::LocalizedString{key, {}}).withFont(bold).withColor(CorveColors{}.text());
}

// The unlimited maximum width lets the two footnote paragraphs share the row, each with its text
// at the top left.
ui::View paragraph(std::vector<ui::Span> spans) {
    return ui::Text(std::move(spans))
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()});
}

} // namespace

// Today's usage is passed beside the history because the running day counts too. The streak
// figures also need the calendar to tell which days follow each other; the focus total is a plain
// sum and does not.
MilestoneFigures MilestoneFigures::of(const History& history, const Usage& today, const Calendar& calendar) {
    MilestoneFigures f;
    f.streaks = Milestones::streaks(history, today, calendar);
    f.focus = Milestones::focus(history, today);
    f.currentStreak = history.currentStreak(today, calendar);
    f.totalFocus = history.totalFocus(today);
    return f;
}

std::string MilestonesView::streakSummary(const MilestoneFigures& figures) {
    const auto next = Milestones::next(figures.streaks);
    if (!next) return "Every streak milestone, kept.";
    // Only a distance of exactly 1 drops the plural: a streak of 6 before the 7-day milestone
    // reads "Next: 7 days, 1 day from now".
    const std::int64_t d = next->threshold - figures.currentStreak;
    return "Next: " + std::to_string(next->threshold) + " days, " + std::to_string(d) + " day" + (d == 1 ? "" : "s") +
           " from now";
}

std::string MilestonesView::focusSummary(const MilestoneFigures& figures, const Calendar& calendar) {
    // Cut down, not rounded, so an hour shows only once it is complete: 35,990 seconds are 9.997
    // hours and read as 9. hoursToGo rounds the other way, so the 10-hour badge then says 1 hr to
    // go.
    const std::string hours = std::to_string(saturated(std::trunc(figures.totalFocus / 3600)));
    const auto next = Milestones::next(figures.focus);
    if (!next) return unitText(hours, "hr") + " so far.";
    return unitText(hours, "hr") +
           " so far. Next: " + unitText(groupedNumber(next->threshold, calendar.localeId()), "hr");
}

ui::View MilestonesView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    // Without a model in the environment there are no figures to show, and the code below
    // dereferences it.
    if (!model) return ui::EmptyView();
    const CorveColors colors;
    const Calendar calendar = Calendar::current();
    // Computed once per evaluation and used for both rows and both summaries.
    const MilestoneFigures figures = MilestoneFigures::of(model->history(), model->usage(), calendar);
    const auto nextStreak = Milestones::next(figures.streaks);

    ui::View header =
        ui::VStack(
            ui::HorizontalAlignment::leading, 8.0,
            {insightsText(ui::Text("Milestones"), 40, 42, CorveWeight::bold, -0.02).foregroundStyle(colors.text()),
             insightsText(ui::Text("Each one marks time you kept. The sun rises a little higher every time."), 17, 26,
                          CorveWeight::regular)
                 .foregroundStyle(colors.textMuted())})
            .padding(ui::Edges(ui::Edge::top), 42);

    // The position in the list is passed along as the index that selects the badge's sun, so the
    // order of figures.streaks must match that of streakSuns.
    std::vector<std::pair<ui::Identity, ui::View>> streakBadges;
    for (std::size_t i = 0; i < figures.streaks.size(); ++i) {
        const Milestone& m = figures.streaks[i];
        // The check of nextStreak comes first because it is empty once all streak milestones are
        // earned; then no badge is marked as next.
        streakBadges.emplace_back(ui::Identity(m.id()),
                                  ui::View(StreakBadge{m, static_cast<int>(i), figures.currentStreak,
                                                       nextStreak && nextStreak->id() == m.id()}));
    }
    // These badges get the total in seconds instead of a next flag; they derive both the progress
    // bar's place and the hours left from it.
    std::vector<std::pair<ui::Identity, ui::View>> focusBadges;
    for (std::size_t i = 0; i < figures.focus.size(); ++i) {
        const Milestone& m = figures.focus[i];
        focusBadges.emplace_back(ui::Identity(m.id()),
                                 ui::View(FocusBadge{m, static_cast<int>(i), figures.totalFocus}));
    }

    // The text style wraps the whole row, so it reaches both paragraphs at once.
    ui::View footnote =
        insightsText(
            ui::HStack(ui::VerticalAlignment::top, 32.0,
                       {paragraph({leadIn("A streak day:"),
                                   ui::Span::localized(ui::LocalizedString{
                                       " no block ended early,\nand you focused 25 min or kept a block.\n"
                                       "Vacation Mode days neither add to it nor break it.",
                                       {}})}),
                        paragraph({leadIn("Focus hours"),
                                   ui::Span::localized(ui::LocalizedString{
                                       " count the time inside sessions you finished. Breaks don't count.", {}})})}),
            13, 18, CorveWeight::regular)
            .foregroundStyle(colors.textMuted())
            .padding(ui::Edges(ui::Edge::top), 4);

    ui::View content =
        ui::VStack(
            ui::HorizontalAlignment::leading, 32.0,
            {header,
             ui::VStack(ui::HorizontalAlignment::leading, 12.0,
                        {sectionHeader("Streaks", streakSummary(figures)), badgeRow(std::move(streakBadges), 16)}),
             ui::VStack(
                 ui::HorizontalAlignment::leading, 12.0,
                 {sectionHeader("Focus hours", focusSummary(figures, calendar)), badgeRow(std::move(focusBadges), 12)}),
             footnote})
            .padding(ui::EdgeInsets{14, 48, 40, 48});
    return ui::ScrollView(content, ui::Axis::vertical, ui::ScrollIndicators::hidden);
}

// The line under the number depends on the order of the tests: earned wins, then the next
// milestone with a streak under way, then the last badge's own sentence, then the plain
// requirement.
ui::View StreakBadge::body(ui::Context&) const {
    const CorveColors colors;
    const bool earned = milestone.isEarned();
    std::vector<ui::View> text{
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, 5.0,
                   {insightsText(ui::Text(ui::L("%lld", milestone.threshold)), 28, 32, CorveWeight::bold, -0.02)
                        .foregroundStyle(earned ? colors.ember() : colors.text()),
                    detailText(ui::Text("days"))})};
    if (earned) {
        // earnedOn is dereferenced without a check of its own, so isEarned() may be true only
        // while it holds a day.
        text.push_back(detailText(ui::Text("Kept on " + earnedDateText(*milestone.earnedOn, Calendar::current()))));
    } else if (isNext && current > 0) {
        // A streak of 5 before the 7-day milestone gives "5 of 7. Keep going." At a streak of 0
        // the next badge skips the bar and falls through to the texts below.
        text.push_back(progressBar(milestone.progress));
        text.push_back(detailText(ui::Text(ui::L("%lld of %lld. Keep going.", current, milestone.threshold))));
    } else if (index == 3) {
        // Index 3 is the 100-day milestone. It shows this sentence only until it becomes the next
        // one with a streak running.
        text.push_back(detailText(ui::Text("The sun clears the arch")));
    } else {
        text.push_back(detailText(ui::Text(ui::L("%lld kept days in a row", milestone.threshold))));
    }
    // An index past the list falls back to the first sun. A negative one does too, as the cast
    // turns it into a huge unsigned number.
    const std::size_t sun = static_cast<std::size_t>(index) < streakSuns().size() ? static_cast<std::size_t>(index) : 0;
    ui::View column = ui::VStack(ui::HorizontalAlignment::leading, 20.0,
                                 {ui::View(MilestoneArch{earned, streakSuns()[sun], 80}),
                                  ui::VStack(ui::HorizontalAlignment::leading, earned ? 2.0 : 6.0, std::move(text))});
    return badgeSurface(column.padding(24), earned);
}

// A total of exactly 36,000 seconds is 10 hours and not below the 10-hour threshold, so the result
// is 2, the 50-hour milestone. The 0 returned past the last threshold looks the same as the first
// milestone, so ask only for a badge that is still locked, as body does.
int FocusBadge::nextIndex(double total) {
    for (std::size_t i = 0; i < Milestones::focusHours.size(); ++i)
        if (static_cast<double>(Milestones::focusHours[i]) * 3600 > total) return static_cast<int>(i);
    return 0;
}

std::int64_t FocusBadge::hoursToGo(std::int64_t threshold, double total) {
    // A started hour counts as a whole one: with 34,200 seconds, or 9.5 hours, the 10-hour
    // milestone is 0.5 away and gives 1. Past the threshold the difference turns negative and the
    // line below lifts it to 0.
    const double left = std::ceil(static_cast<double>(threshold) - total / 3600);
    return std::max<std::int64_t>(0, saturated(left));
}

ui::View FocusBadge::body(ui::Context&) const {
    const CorveColors colors;
    const Calendar calendar = Calendar::current();
    const bool earned = milestone.isEarned();
    std::vector<ui::View> column{
        ui::View(MilestoneArch{
            earned,
            focusSuns()[static_cast<std::size_t>(index) < focusSuns().size() ? static_cast<std::size_t>(index) : 0],
            52}),
        ui::HStack(ui::VerticalAlignment::firstTextBaseline, 4.0,
                   {insightsText(ui::Text(groupedNumber(milestone.threshold, calendar.localeId())), 20, 26,
                                 CorveWeight::bold, -0.01)
                        .foregroundStyle(earned ? colors.ember() : colors.text()),
                    detailText(ui::Text("hr"))})};
    if (earned) {
        column.push_back(detailText(ui::Text(earnedDateText(*milestone.earnedOn, calendar))));
    } else {
        // The bar and the hours left go into a stack of their own, to sit 6 points apart while the
        // outer column keeps 12.
        std::vector<ui::View> locked;
        if (index == nextIndex(total)) locked.push_back(progressBar(milestone.progress));
        locked.push_back(detailText(ui::Text(
            unitText(groupedNumber(hoursToGo(milestone.threshold, total), calendar.localeId()), "hr") + " to go")));
        column.push_back(ui::VStack(ui::HorizontalAlignment::leading, 6.0, std::move(locked)));
    }
    return badgeSurface(ui::VStack(ui::HorizontalAlignment::leading, 12.0, std::move(column)).padding(16), earned);
}

// The frame grows in both directions before the surface is applied, so the surface covers the full
// slot and the badges of a row end at the same height despite different texts. Applied the other
// way round, it would only hug the content.
ui::View badgeSurface(ui::View content, bool earned) {
    return depth(
        content.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()}),
        earned ? Lit::card() : flatLit(), kBadgeRadius);
}

std::string groupedNumber(std::int64_t value, const std::string& localeId) {
    // One formatter per locale, made on first use (main loop only).
    static std::map<std::string, std::unique_ptr<icu::NumberFormat>> formats;
    auto it = formats.find(localeId);
    if (it == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format(
            icu::NumberFormat::createInstance(icu::Locale(localeId.c_str()), status));
        // A failed formatter is stored as null on purpose of the lookup above: the locale is not
        // tried again on each call, and the number comes out as plain digits.
        if (U_FAILURE(status)) format.reset();
        it = formats.emplace(localeId, std::move(format)).first;
    }
    if (!it->second) return std::to_string(value);
    icu::UnicodeString text;
    it->second->format(static_cast<int64_t>(value), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// One calendar both turns the day into a date and formats it; two with different time zones could
// print a neighbouring day.
std::string earnedDateText(const DayKey& day, const Calendar& calendar) {
    return calendar.formatted(day.date(calendar), "MMMMd");
}

} // namespace corve
