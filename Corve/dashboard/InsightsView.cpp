/*
 * Lays out the insights screen and draws the small score chart inside it. Each pass of body reads
 * the chosen span from view state, builds one InsightsData from the model and hands it to the
 * cards, so the figures on screen belong to the same moment and span. The picker writes the span
 * back through its binding. With no recorded day the placeholder takes the place of the headline
 * and the cards; the header stays, so the other span can still be chosen. Spark picks its days,
 * finds the best one and draws a bar for each.
 */
#include "Corve/dashboard/InsightsView.hpp"

#include "Corve/dashboard/InsightsDayChart.hpp"
#include "Corve/dashboard/InsightsMostUsed.hpp"
#include "Corve/dashboard/InsightsStyle.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Grounds.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "kit/model/Settings.hpp"
#include "ui/view/ViewThatFits.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>

namespace corve {

namespace {

// Shared by the clip shape of the given-back ground and the depth of the three upper cards; with
// different values the ground would not follow its card's corners.
constexpr double kCardRadius = 16;

// The given-back card's own surface: clear, with a soft ember rim in the light appearance.
const Lit& givenBackLit() {
    // Built on the first call and shared by later renders. The fill is clear in both appearances
    // because the card brings its own ground, which a filled surface could hide.
    static const Lit lit{Look{{ui::Color::clear()},
                              CorvePalette::emberSoft.color(),
                              1,
                              CSSShadow::list("#10201A0D 0px 1px 2px, #10201A14 0px 4px 12px -4px")},
                         Look{{ui::Color::clear()},
                              ui::Style(ui::Color::rgb(37.0 / 255, 50.0 / 255, 44.0 / 255, 1)),
                              1,
                              CSSShadow::list("#00000080 0px 1px 2px, #00000080 0px 4px 12px -4px")}};
    return lit;
}

ui::View cardTitle(ui::View title) { return insightsText(std::move(title), 13, 18, CorveWeight::medium); }

ui::View cardNote(ui::View note, CorveWeight weight) {
    // Up to two lines, at their own height: the width follows the card, while the height is not
    // squeezed by the stack around it.
    return insightsText(std::move(note), 13, 18, weight).lineLimit(2).fixedSize(false, true);
}

// Title, figure and note spread over the card's height, padded and stretched over its cell.
ui::View cardStack(ui::View title, ui::View figure, ui::View note) {
    // The two spacers share the spare height, which keeps the title at the top, the note at the
    // bottom and the figure between them.
    return ui::VStack(ui::HorizontalAlignment::leading, std::nullopt,
                      {std::move(title), ui::Spacer(0), std::move(figure), ui::Spacer(0), std::move(note)})
        .padding(ui::EdgeInsets{20, 22, 20, 22})
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::leading()});
}

ui::View headlineText(const std::vector<SentenceRun>& runs) {
    // The fonts are registered before one is asked for by its PostScript name. The bold size of 20
    // has to match the size body gives the rest of the headline.
    CorveFonts::registerFonts();
    const ui::Font bold = ui::Font::custom(postScriptName(CorveTypeface::sans, CorveWeight::bold), 20);
    std::vector<ui::Span> spans;
    for (const SentenceRun& run : runs)
        spans.push_back(run.bold ? ui::Span::verbatim(run.text).withFont(bold) : ui::Span::verbatim(run.text));
    return ui::Text(std::move(spans));
}

} // namespace

double InsightsView::weeklyGoalSeconds(const std::optional<std::int64_t>& goalWeeklyMinutes) {
    // Minutes to seconds, with the default goal when none is set: 300 minutes give 18000 s, the
    // unit focusTotal is divided by.
    return static_cast<double>(goalWeeklyMinutes.value_or(Settings::defaultGoalWeeklyMinutes)) * 60;
}

ui::View InsightsView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    auto span = ctx.state<InsightsData::Span>(InsightsData::Span::week);
    // Everything below reads the model, so without one the screen stays empty.
    if (!model) return ui::EmptyView();
    const CorveColors colors;
    const InsightsData::Span current = *span;
    const InsightsData data(*model, current);
    const std::optional<std::string> goal = model->goal();
    const std::string word(spanWord(current));

    // Header.
    Segmented<InsightsData::Span> picker{
        span.binding(), {InsightsData::Span::week, InsightsData::Span::month}, 34, 13, [](const InsightsData::Span& s) {
            return std::string(rawValue(s));
        }};
    ui::View header =
        ui::HStack(
            ui::VerticalAlignment::center, std::nullopt,
            {ui::HStack(
                 ui::VerticalAlignment::firstTextBaseline, 14.0,
                 {insightsText(ui::Text("Insights"), 28, 32, CorveWeight::bold, -0.01).foregroundStyle(colors.text()),
                  insightsText(ui::Text(data.rangeText()), 15, 20, CorveWeight::regular)
                      .foregroundStyle(colors.textMuted())}),
             ui::Spacer(), ui::View(picker).frame(200, std::nullopt)})
            .frame(std::nullopt, 36);

    std::vector<ui::View> column{header};
    // Past this test at least one day up to today has app time, so the cards below have something
    // to show.
    if (data.recordedDays().empty()) {
        column.push_back(ui::View(InsightsEmpty{}).frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity}));
    } else {
        // The headline wraps rather than being cut.
        column.push_back(insightsText(headlineText(data.headline(current, goal)), 20, 28, CorveWeight::regular)
                             .foregroundStyle(colors.text())
                             .fixedSize(false, true)
                             .frame(ui::FrameLimits{{}, {}, 780, {}, {}, {}, ui::Alignment::leading()}));

        // Given back.
        FigureText given{{}, 56, 24, colors.text(), "", false};
        // Without a usual there is nothing to compare with, so the figure is a dash in the text
        // colour. With one, the duration is shown in ember, even when it is zero.
        if (data.usual) {
            given.parts = figureParts(durationParts(data.givenBack()));
            given.tint = colors.ember();
        } else {
            given.parts = {{"\u2013", ""}};
        }
        // The ground is clipped before depth adds the rim and shadow; clipping afterwards would
        // cut off the shadow, which lies outside the card.
        ui::View givenCard = depth(
            cardStack(cardTitle(ui::Text("Given back this " + word)).foregroundStyle(colors.text()), ui::View(given),
                      cardNote(ui::Text(data.givenBackNote(goalPhrase(goal))), CorveWeight::medium)
                          .foregroundStyle(colors.text()))
                .background(ui::View(DawnGround{}))
                .clipShape(ui::Shape::roundedRectangle(kCardRadius)),
            givenBackLit(), kCardRadius);

        // Focus: the goal verbatim in bold; the weekly goal and its bar for weeks only.
        ui::View focusTitle = ui::Text("Focus");
        if (goal) {
            const ui::Font bold = CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::bold).font();
            focusTitle = ui::Text(
                {ui::Span::verbatim("Focus on "), ui::Span::verbatim(*goal).withFont(bold).withColor(colors.text())});
        }
        const double goalSeconds = weeklyGoalSeconds(model->state().settings.goalWeeklyMinutes);
        std::vector<ui::View> figureLine{
            ui::View(FigureText{figureParts(durationParts(data.focusTotal())), 40, 17, colors.primary(), "", false})};
        // The goal is a weekly one, so a month shows its focus total alone, without the "of" text
        // or the bar below.
        if (current == InsightsData::Span::week)
            figureLine.push_back(insightsText(ui::Text("of " + durationText(goalSeconds)), 15, 20, CorveWeight::regular)
                                     .foregroundStyle(colors.textMuted()));
        std::vector<ui::View> focusFigure{
            ui::HStack(ui::VerticalAlignment::firstTextBaseline, 6.0, std::move(figureLine))};
        // The share of the goal reached: 10800 s of focus against a goal of 18000 s gives 0.6.
        if (current == InsightsData::Span::week)
            focusFigure.push_back(ui::View(Bar{data.focusTotal() / goalSeconds, 6, colors.primary(),
                                               lightDarkColor(0xF3F5F2, 0x25322C), "Weekly goal"}));
        ui::View focusCard = depth(
            cardStack(
                cardTitle(focusTitle).foregroundStyle(colors.textMuted()),
                ui::VStack(ui::HorizontalAlignment::leading, 10.0, std::move(focusFigure)),
                cardNote(ui::Text(data.focusNote(current)), CorveWeight::regular).foregroundStyle(colors.textMuted())),
            Lit::card(), kCardRadius);

        // Score: the trend line only when it fits beside the score line.
        const std::int64_t average = data.averageScore().value_or(0);
        // Held at its natural size, so that ViewThatFits drops the trend bars when space is short
        // instead of squeezing the number.
        ui::View scoreLine =
            ui::HStack(
                ui::VerticalAlignment::firstTextBaseline, 6.0,
                {insightsText(ui::Text(std::to_string(average)), 40, 42, CorveWeight::bold, -0.02)
                     .monospacedDigit()
                     .foregroundStyle(colors.text()),
                 insightsText(ui::Text("avg"), 17, 22, CorveWeight::regular).foregroundStyle(colors.textMuted())})
                .fixedSize();
        ui::View scoreFigure = ui::ViewThatFits(
            {ui::HStack(ui::VerticalAlignment::bottom, std::nullopt, {scoreLine, ui::Spacer(), ui::View(Spark{data})}),
             scoreLine});
        ui::View scoreCard = depth(
            cardStack(cardTitle(ui::Text("Stillhold score, daily")).foregroundStyle(colors.textMuted()), scoreFigure,
                      cardNote(ui::Text(data.scoreNote()), CorveWeight::regular).foregroundStyle(colors.textMuted())),
            Lit::card(), kCardRadius);

        // The fixed height gives the three cards one common height, and gives the spacers in
        // cardStack room to spread their content.
        column.push_back(
            ui::CustomLayout(FlexRow({1.25, 1, 1}, 16, ui::VerticalAlignment::top), {givenCard, focusCard, scoreCard})
                .frame(std::nullopt, 168));
        // This row takes the height left under the fixed ones, which is why the day chart's bars
        // can shrink in a low window.
        column.push_back(
            ui::CustomLayout(FlexRow({1.6, 1}, 16, ui::VerticalAlignment::top),
                             {ui::View(DayChart{data}), ui::View(MostUsedWeek{data})})
                .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()}));
    }
    return ui::VStack(ui::HorizontalAlignment::leading, 22.0, std::move(column))
        .padding(ui::EdgeInsets{14, 48, 36, 48})
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()});
}

// MARK: - Spark

std::vector<Usage> Spark::shown() const {
    // Fewer than eight days means a week, shown whole with its coming days, so the chart keeps its
    // seven places.
    if (data.days.size() < 8) return data.days;
    std::vector<Usage> upToToday;
    for (const Usage& day : data.days)
        if (day.day <= data.today) upToToday.push_back(day);
    // A month shows its latest seven days up to today: on the 20th that is the 14th to the 20th,
    // on the 3rd just three bars. The size test is needed because end() - 7 would point before the
    // start of a shorter list.
    if (upToToday.size() > 7) upToToday.erase(upToToday.begin(), upToToday.end() - 7);
    return upToToday;
}

std::optional<DayKey> Spark::best() const {
    std::optional<DayKey> best;
    std::int64_t bestScore = 0;
    for (const Usage& day : shown()) {
        const std::int64_t score = CorveScore::score(day);
        // The first day is taken whatever its score; after that only a higher score replaces it,
        // so the earliest of equal days wins. Scores of 70, 81 and 81 give the second day. The
        // result is none only when no days are shown.
        if (!best || score > bestScore) {
            best = day.day;
            bestScore = score;
        }
    }
    return best;
}

std::int64_t Spark::value(const Usage& day) const {
    // Days without app time and days after today count as 0 here, whatever CorveScore would return
    // for an empty day.
    return day.total() > 0 && day.day <= data.today ? CorveScore::score(day) : 0;
}

// A score of 100 fills kHeight and 50 half of it. The floor of 2 pt keeps a stub visible for a
// score of 0, so the day still has its place in the row.
double Spark::barHeight(std::int64_t value) { return std::max(static_cast<double>(value) * kHeight / 100, 2.0); }

ui::View Spark::bar(const Usage& day, const std::optional<DayKey>& bestDay) const {
    const CorveColors colors;
    const std::int64_t v = value(day);
    // The test for at least 1 keeps a stub from being highlighted when the best day has no score
    // to show. An empty bestDay equals no day, so nothing stands out then.
    const bool standsOut = bestDay == day.day && v >= 1;
    return ui::RoundedRectangle(3).fill(standsOut ? colors.textMuted() : colors.line()).frame(10, barHeight(v));
}

ui::View Spark::body(ui::Context&) const {
    // Found once for the whole row and passed to each bar, since best goes through all shown days.
    const std::optional<DayKey> bestDay = best();
    std::vector<std::pair<ui::Identity, ui::View>> bars;
    for (const Usage& day : shown()) bars.emplace_back(dayIdentity(day.day), bar(day, bestDay));
    // The fixed height with bottom alignment keeps the bars on one baseline, and the chart equally
    // high even when all its scores are low.
    return ui::HStack(ui::VerticalAlignment::bottom, 5.0, {ui::ForEachIdentified(std::move(bars))})
        .frame(std::nullopt, kHeight, ui::Alignment::bottom())
        .id("spark");
}

} // namespace corve
