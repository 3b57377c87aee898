// The insights screen and its parts on the view harness, with a model whose day files are written
// before it starts (Berlin, US English), and its reference pictures in both schemes.
#include "Corve/dashboard/InsightsDayChart.hpp"
#include "Corve/dashboard/InsightsMostUsed.hpp"
#include "Corve/dashboard/InsightsView.hpp"
#include "Corve/dashboard/MilestonesView.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "kit/foundation/Json.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/ViewHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

using Span = InsightsData::Span;

Usage dayOf(DayKey key, double apps, double focus = 0) {
    Usage u(key);
    if (apps > 0) {
        // The site's time is part of the browser's, not extra: 1000 s gives the editor 600 s and
        // the browser 400 s, of which 300 s belong to the site. The total stays at 1000 s.
        u.apps["com.example.editor"] = apps * 0.6;
        u.apps["org.mozilla.firefox"] = apps * 0.4;
        u.domains["news.example.com"] = apps * 0.3;
    }
    u.focus = focus;
    return u;
}

// The first text element containing `part`.
const ui::Element* containing(const WindowHarness& w, std::string_view part) {
    // A window without a view tree gives null, the same answer as for text that is not there.
    const ui::Element* root = w.content->host().root();
    if (!root) return nullptr;
    return root->find([part](const ui::Element& e) {
        return e.kind == ui::ViewKind::text && e.textAsSet().find(part) != std::string::npos;
    });
}

// A model on Wednesday 16 December 2026 at 18:00 in Berlin with the given past days and today.
class InsightsScreen : public ::testing::Test {
protected:
    void open(const std::vector<Usage>& past, std::optional<Usage> today, ui::View view = ui::View(InsightsView{}),
              ui::Size size = {1048, 800}) {
        // This is the Berlin calendar because the `world` member, built before any test body runs,
        // pins it.
        const Calendar calendar = Calendar::current();
        // The clock is set before the model is made, so that the model takes the 16th as today and
        // the week as 14 to 20 December.
        world.world.setWallClock(*calendar.settingTime(18, 0, 0, *calendar.date(2026, 12, 16)));
        world.world.files.createDirectories(world.folder);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the model starts and reads it.
        std::ofstream(world.folder / "history.json") << json::encodeText(History(past, calendar));
        // With no value for today there is no usage file at all, which is a different start from a
        // file holding an empty day.
        if (today) std::ofstream(world.folder / "usage.json") << json::encodeText(*today);
        // Must come after both files are written, since the past days reach the model only through
        // them.
        model = world.runningModel();
        library = std::make_unique<AppLibrary>(world.world.platform());
        // The view's environment gets a bare pointer to the library, so the library has to exist
        // before the harness and outlive it.
        harness = std::make_unique<WindowHarness>(world.world.platform(), *model,
                                                  view.environment<AppLibraryKey>(library.get()), size);
    }
    void setGoal(std::string goal) {
        // Changes a copy of the whole state and commits that, so the other settings are kept.
        // open() must have run first, because both the model and the harness are used.
        AppState state = model->state();
        state.settings.goal = std::move(goal);
        model->commit(state);
        // Draws again so that the lookups that follow see the new goal and not the previous
        // picture.
        harness->draw();
    }

    // Three weeks of history before the week of the 14th, and Monday and Tuesday of it.
    static std::vector<Usage> weeksOfUse() {
        std::vector<Usage> days;
        const Calendar calendar = Calendar::current();
        const DayKey start(2026, 11, 23);
        // 23 days from Monday 23 November end on Tuesday 15 December, the day before the today
        // that open() sets.
        for (int i = 0; i < 23; ++i) {
            const DayKey key = start.adding(i, calendar);
            // App time cycles through 3 hr to 3 hr 40 min every five days and focus through 0, 20
            // and 40 min every three, so neighbouring days differ while the data stays the same on
            // each run. For example, i = 22 gives 12000 s of use and 1200 s of focus.
            days.push_back(dayOf(key, 3 * 3600 + 600.0 * (i % 5), 1200.0 * (i % 3)));
        }
        return days;
    }

    // The declaration order matters: members are destroyed in reverse, so the harness goes before
    // the library, model and world it refers to.
    ModelWorld world;
    std::unique_ptr<MacModel> model;
    std::unique_ptr<AppLibrary> library;
    std::unique_ptr<WindowHarness> harness;
};

TEST_F(InsightsScreen, AWeekWithoutRecordedDaysShowsTheHeaderAndTheEmptyStateOnly) {
    // An empty history and no usage file, so no day of the week has any app time.
    open({}, std::nullopt);
    EXPECT_TRUE(harness->shows("Insights"));
    EXPECT_TRUE(harness->shows("14 to December 20")) << harness->texts();
    EXPECT_TRUE(harness->shows("Your first week starts today"));
    EXPECT_FALSE(harness->shows("Given back this week"));
    EXPECT_FALSE(harness->shows("Screen time, day by day"));
}

TEST_F(InsightsScreen, AnyAppTimeTodayBringsTheLearningHeadlineCardsAndCharts) {
    // Ten minutes today and nothing before: enough to leave the empty state, but too little
    // history for a usual.
    open({}, dayOf({2026, 12, 16}, 600));
    EXPECT_FALSE(harness->shows("Your first week starts today"));
    EXPECT_TRUE(
        harness->shows("Stillwend is still learning your usual. This fills in with a sentence about your week."))
        << harness->texts();
    for (const char* text : {"Given back this week", "Focus", "Stillhold score, daily", "Screen time, day by day",
                             "Focus, day by day", "Most used this week", "\"Down from\" is your first week.",
                             "Stillwend learns your usual over your first 3 days."})
        EXPECT_TRUE(harness->shows(text)) << text << " in " << harness->texts();
    // No usual: the given-back figure is an en dash in the text colour.
    const ui::Element* dash = containing(*harness, "\u2013");
    ASSERT_NE(dash, nullptr);
    // The harness draws in the light scheme unless told otherwise, hence the light variant of the
    // colour.
    EXPECT_EQ(dash->color(), CorvePalette::text.light.color());
    // Week only: the goal text and its bar.
    EXPECT_TRUE(harness->shows("of 10\u00A0hr"));
}

TEST_F(InsightsScreen, MonthHidesTheGoalTextAndChangesTheRangeAndTheWords) {
    open(weeksOfUse(), dayOf({2026, 12, 16}, 1800));
    // The picker keeps its choice inside the screen, so the test goes to the month and back again
    // to see that the weekly goal text returns.
    harness->click("Month");
    EXPECT_TRUE(harness->shows("1 to December 31")) << harness->texts();
    EXPECT_TRUE(harness->shows("Given back this month"));
    EXPECT_TRUE(harness->shows("Most used this month"));
    EXPECT_FALSE(harness->shows("of 10\u00A0hr"));
    EXPECT_TRUE(containing(*harness, " this month") != nullptr) << "the focus header ends in month";
    harness->click("Week");
    EXPECT_TRUE(harness->shows("14 to December 20"));
    EXPECT_TRUE(harness->shows("of 10\u00A0hr"));
}

TEST_F(InsightsScreen, TheGoalTitlesTheFocusCardVerbatimAndEndsTheGivenBackNote) {
    // Usual 3 hr; Monday 14 and Tuesday 15 far below it give back more than 90 minutes.
    std::vector<Usage> past = weeksOfUse();
    past.push_back(dayOf({2026, 12, 14}, 1800, 600));
    past.push_back(dayOf({2026, 12, 15}, 1200, 300));
    // The usual averages 30 November to 13 December, about 12,043 s. Today's 600 s alone leaves
    // some 11,400 s given back, already more than two sessions of 5400 s.
    open(past, dayOf({2026, 12, 16}, 600));
    EXPECT_TRUE(harness->shows("Focus"));
    // Checked before a goal is set, when the note falls back to the words "your goal".
    EXPECT_TRUE(containing(*harness, "on your goal.") != nullptr) << harness->texts();
    setGoal("Finish my thesis");
    // The card's title uses the goal as typed, whereas the note below turns the same goal into
    // "your thesis".
    EXPECT_TRUE(harness->shows("Focus on Finish my thesis")) << harness->texts();
    EXPECT_TRUE(containing(*harness, "on your thesis.") != nullptr) << harness->texts();
    EXPECT_TRUE(containing(*harness, "was your lightest day") != nullptr);
}

TEST_F(InsightsScreen, ANarrowScoreCardDropsTheTrendLineAndANarrowChartHeaderWraps) {
    open(weeksOfUse(), dayOf({2026, 12, 16}, 600));
    ASSERT_NE(harness->content->host().root(), nullptr);
    // Looks the tree up on each call instead of keeping a pointer to it, and finds the line by its
    // explicit identity because it has no text to search for.
    auto sparkShown = [&] {
        return harness->content->host().root()->find(
                   [](const ui::Element& e) { return e.explicitId == ui::Identity("spark"); }) != nullptr;
    };
    // Compares the top of the legend with the bottom of the title, with one point of tolerance.
    // Both texts must be on the screen, since the results of find() are used without a check.
    auto legendBelowTitle = [&] {
        return harness->find("Used")->frame.minY() > harness->find("Screen time, day by day")->frame.maxY() - 1;
    };
    EXPECT_TRUE(sparkShown());
    EXPECT_FALSE(legendBelowTitle());
    EXPECT_TRUE(harness->shows("avg"));

    // A second window on the same model, so the width is the only thing that differs from the
    // checks above.
    WindowHarness narrow(world.world.platform(), *model,
                         ui::View(InsightsView{}).environment<AppLibraryKey>(library.get()), {700, 800});
    EXPECT_FALSE(narrow.content->host().root()->find(
                     [](const ui::Element& e) { return e.explicitId == ui::Identity("spark"); }) != nullptr);
    EXPECT_TRUE(narrow.shows("avg")) << "the score line stays whole";
    EXPECT_GT(narrow.find("Used")->frame.minY(), narrow.find("Screen time, day by day")->frame.maxY() - 1)
        << "the legend moves under the title";
}

// Minutes become seconds, so 90 gives 5400. The last two checks rely on floating-point division,
// where 3600 / 0 is infinite and 0 / 0 is not a number; Bar::share has to turn both into a full
// bar.
TEST(InsightsFocusCard, WeeklyGoalSecondsAndAGoalOfZeroFillsTheBar) {
    EXPECT_EQ(InsightsView::weeklyGoalSeconds(std::nullopt), 36000) << "unset counts as 600 minutes";
    EXPECT_EQ(InsightsView::weeklyGoalSeconds(90), 5400);
    EXPECT_EQ(InsightsView::weeklyGoalSeconds(0), 0);
    // The card's fraction over a goal of 0 is unbounded (or not a number without focus): a full bar.
    EXPECT_EQ(Bar::share(3600 / InsightsView::weeklyGoalSeconds(0)), 1);
    EXPECT_EQ(Bar::share(0 / InsightsView::weeklyGoalSeconds(0)), 1);
}

// The day chart's scale and segments, on plain data.
InsightsData chartWeek(std::vector<double> totals, std::optional<double> usual, std::int64_t todayDay = 13) {
    // There is one day per total, starting on 7 December, so the length of `totals` also decides
    // whether the chart counts as a week or a month.
    InsightsData data;
    for (std::size_t i = 0; i < totals.size(); ++i)
        data.days.push_back(dayOf(DayKey(2026, 12, 7 + static_cast<std::int64_t>(i)), totals[i]));
    data.today = DayKey(2026, 12, todayDay);
    data.usual = usual;
    return data;
}

TEST(InsightsDayChart, ScaleAndGivenBack) {
    // The peak is the largest of one hour, the longest day and the usual. The hour keeps short
    // days from filling the chart, and counting the usual keeps its line inside the chart.
    const struct {
        const char* name;
        InsightsData data;
        double peak;
        bool dense;
    } cases[] = {
        {"all under an hour, no usual", chartWeek({600, 1200}, std::nullopt), 3600, false},
        {"a two-hour day", chartWeek({7200, 100}, 1800.0), 7200, false},
        {"the usual above every day", chartWeek({1000}, 9000.0), 9000, false},
        {"nothing at all", InsightsData{}, 3600, false},
        {"a month", chartWeek(std::vector<double>(31, 60), std::nullopt), 3600, true},
    };
    for (const auto& c : cases) {
        const DayChart::Scale s = DayChart::scale(c.data);
        EXPECT_EQ(s.peak, c.peak) << c.name;
        // The top lies above the peak so that the tallest bar takes 92% of the height: a peak of
        // 3600 s gives a top of about 3913 s.
        EXPECT_DOUBLE_EQ(s.top, c.peak / 0.92) << c.name;
        EXPECT_EQ(s.dense, c.dense) << c.name;
        EXPECT_EQ(s.spacing, c.dense ? 3 : 8) << c.name;
        // A week has fixed columns of 32, while a month sets no width of its own.
        EXPECT_EQ(s.columnWidth, c.dense ? std::nullopt : std::optional<double>(32)) << c.name;
        // None of these cases has any focus, so this is the lower bound of 1 that stands in for a
        // peak of zero.
        EXPECT_EQ(s.peakFocus, 1) << c.name;
    }
    // Given back: only recorded days up to today, never negative.
    const InsightsData data = chartWeek({1000, 0, 4000, 500}, 3000.0, 9);
    // Today is the 9th, index 2, and the usual is 3000 s, so the 7th gives back 3000 − 1000 = 2000
    // s. Index 3 is the 10th, which gives nothing although its 500 s is below the usual.
    EXPECT_EQ(DayChart::givenBack(data, data.days[0]), 2000);
    EXPECT_EQ(DayChart::givenBack(data, data.days[1]), 0) << "no use, no segment";
    EXPECT_EQ(DayChart::givenBack(data, data.days[2]), 0) << "above the usual";
    EXPECT_EQ(DayChart::givenBack(data, data.days[3]), 0) << "after today";
    // Without a usual there is nothing to measure against, whatever the day holds.
    EXPECT_EQ(DayChart::givenBack(chartWeek({1000}, std::nullopt), data.days[0]), 0);
}

TEST(InsightsDayChart, ThePeakReachesNinetyTwoPercentAndTheFutureShowsADash) {
    ModelWorld world; // pins Berlin and US English
    // The 7th has two hours, the 8th one hour, the 9th is today without use and the 10th to 13th
    // are still to come, so each kind of column label appears.
    InsightsData data = chartWeek({7200, 3600, 0, 0, 0, 0, 0}, std::nullopt, 9);
    // Adds a focus bar to the picture. It is a shape as well, so the search for the tallest shape
    // below covers it too.
    data.days[1].focus = 1800;
    ui::ViewHarness h(ui::View(DayChart{data}), {700, 520});
    double tallest = 0;
    for (const ui::Element* e : h.all(ui::ViewKind::shape)) tallest = std::max(tallest, e->frame.height());
    // The bars have 160 points of height and the two-hour day is the peak, so it must come out at
    // 147.2.
    EXPECT_NEAR(tallest, 160 * 0.92, 0.01);
    EXPECT_NE(h.find("Mon"), nullptr);
    EXPECT_NE(h.find("2\u00A0hr"), nullptr) << "a past day's figure";
    EXPECT_NE(h.find("0\u00A0min"), nullptr) << "today without use";
    EXPECT_NE(h.find("\u2013"), nullptr) << "days to come";
    // The data has no usual, so the label of its line must be absent.
    EXPECT_EQ(h.find("Your usual, 1\u00A0hr"), nullptr);
}

// The spark line.
InsightsData sparkData(std::int64_t days, std::int64_t todayDay, std::vector<Usage> recorded) {
    // The days run from 1 December without gaps, so index i is always day i + 1. A recorded day
    // replaces the empty one of the same date.
    InsightsData data;
    for (std::int64_t d = 1; d <= days; ++d) {
        Usage u(DayKey(2026, 12, d));
        for (const Usage& r : recorded)
            if (r.day == u.day) u = r;
        data.days.push_back(u);
    }
    data.today = DayKey(2026, 12, todayDay);
    return data;
}

TEST(InsightsSpark, BarsPerSpanAndTheBestStandsOutOnlyWithAValue) {
    EXPECT_EQ(Spark{sparkData(7, 3, {})}.shown().size(), 7u) << "a week: all seven, future days too";
    EXPECT_EQ(Spark{sparkData(31, 3, {})}.shown().size(), 3u) << "a month on the 3rd";
    // On the 20th a month shows the last seven days up to today, 14 to 20 December. Earlier in the
    // month there are simply fewer bars, as on the 3rd above.
    const auto late = Spark{sparkData(31, 20, {})}.shown();
    ASSERT_EQ(late.size(), 7u);
    EXPECT_EQ(late.front().day, DayKey(2026, 12, 14));

    // A recorded day scoring 100 is best; a future empty day scores 60 but draws a 2-pt stub.
    Usage good = dayOf({2026, 12, 2}, 600, 7200);
    const Spark withBest{sparkData(7, 3, {good})};
    EXPECT_EQ(withBest.best(), DayKey(2026, 12, 2));
    // Full marks: 60 for a day without distraction plus 40 for the two hours of focus.
    EXPECT_EQ(withBest.value(withBest.data.days[1]), 100);
    // Index 5 is the 6th, still to come. Its value is 0 although an empty day scores 60, because
    // value() is what sets the height of the bar.
    EXPECT_EQ(withBest.value(withBest.data.days[5]), 0);
    EXPECT_DOUBLE_EQ(Spark::barHeight(100), 42);
    EXPECT_DOUBLE_EQ(Spark::barHeight(0), 2);

    // Kept as written: a recorded day scoring 30 loses to an empty day (60), so nothing stands out.
    Usage poor = dayOf({2026, 12, 1}, 600);
    poor.distracting = 7200;
    const Spark noneStandsOut{sparkData(7, 3, {poor})};
    // The empty days tie at 60 and the 2nd is the first of them. It has no value to draw, so no
    // bar is marked even though best() names a day.
    EXPECT_EQ(noneStandsOut.best(), DayKey(2026, 12, 2));
    EXPECT_EQ(noneStandsOut.value(noneStandsOut.data.days[1]), 0);
}

// The most-used card's list and notes.
Rule openLimit(std::vector<std::string> apps, std::vector<std::string> sites, std::int64_t opens, bool enabled = true,
               bool allowOnly = false) {
    // Every app and every whole site given becomes a target of the same rule. `opens` is the
    // number that the row's note repeats.
    BlockTargets targets;
    for (auto& app : apps) targets.apps.push_back({app, AppRule::Level::block});
    for (auto& site : sites) targets.sites.push_back(SiteRule::wholeSite(site));
    return Rule::make(UUID::random(), "Opens", RuleKind::openLimit, Difficulty::harder, enabled, targets, allowOnly,
                      false, std::nullopt, std::nullopt, 30, opens, 5, std::nullopt, std::nullopt);
}

TEST(InsightsMostUsed, RowNotes) {
    InsightsData data;
    Usage span(DayKey(2026, 12, 14));
    span.apps["com.example.chat"] = 3000;
    data.days = {span};
    // Seven first days are needed before a "Down from" note can appear. The editor's minute makes
    // each of them a recorded day, while the chat and game times sit on the first day alone.
    for (int d = 1; d <= 7; ++d) {
        Usage first(DayKey(2026, 11, d));
        first.apps["com.example.editor"] = 60;
        if (d == 1) {
            // Against the 3000 s passed in below this is 61 s more, just over the minute required,
            // and it shows as 51 min. The game's 3060 s is exactly 60 s more and gets no note.
            first.apps["com.example.chat"] = 3061;
            first.apps["com.example.game"] = 3060;
        }
        data.first.push_back(first);
    }
    AppState state;
    // A matching open limit takes the place of the comparison with the first week. In the last
    // case the rule for example.org also covers its subdomain, and the first of two matching rules
    // decides.
    const struct {
        const char* name;
        std::vector<Rule> rules;
        std::string item;
        double seconds;
        std::optional<std::string> note;
    } cases[] = {
        {"first week more than a minute longer", {}, "com.example.chat", 3000, "Down from 51\u00A0min"},
        {"exactly a minute longer", {}, "com.example.game", 3000, std::nullopt},
        {"not in the first week", {}, "com.example.mail", 3000, std::nullopt},
        {"a disabled open limit still notes",
         {openLimit({"com.example.chat"}, {}, 4, false)},
         "com.example.chat",
         3000,
         "4 opens a day"},
        {"an allow-only rule never matches",
         {openLimit({"com.example.chat"}, {}, 4, true, true)},
         "com.example.chat",
         3000,
         "Down from 51\u00A0min"},
        {"the first rule in stored order",
         {openLimit({}, {"example.org"}, 2), openLimit({}, {"example.org"}, 9)},
         "news.example.org",
         100,
         "2 opens a day"},
    };
    for (const auto& c : cases) {
        state.rules = c.rules;
        EXPECT_EQ(MostUsedWeek::rowNote(c.item, c.seconds, data, state), c.note) << c.name;
    }
    // Takes away an editor-only day, so the chat time of the first week is unchanged and only the
    // number of days falls short.
    data.first.pop_back();
    // The state still holds the rules of the last case. Clearing them leaves the comparison with
    // the first week as the only possible source of a note.
    state.rules.clear();
    EXPECT_EQ(MostUsedWeek::rowNote("com.example.chat", 3000, data, state), std::nullopt) << "six first days";
}

TEST(InsightsMostUsed, ListTakesTheTopSevenBySecondsThenNameWithBrowserTimeHandedToSites) {
    InsightsData data;
    Usage day(DayKey(2026, 12, 14));
    for (const char* app : {"a.one", "b.two", "c.three", "d.four", "e.five", "f.six"}) day.apps[app] = 600;
    // Loses the 400 s of the site below and ends at 600 s, level with the six apps, so the names
    // decide the order and it comes last.
    day.apps["org.mozilla.firefox"] = 1000;
    day.apps["com.example.tiny"] = 59;
    day.domains["news.example.com"] = 400;
    data.days = {day};
    const auto list = MostUsedWeek::list(data);
    // Nine entries compete for seven places. The site with 400 s and the tiny app with 59 s are
    // the two left out.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0], (Usage::Entry{"a.one", 600})) << "equal seconds by name";
    EXPECT_EQ(list[6], (Usage::Entry{"org.mozilla.firefox", 600})) << "the browser gives its site time away";
    // The site did not make the list, yet it is still recognised, because the question is answered
    // from the data and not from the list.
    EXPECT_TRUE(MostUsedWeek::isSite("news.example.com", data));
    EXPECT_FALSE(MostUsedWeek::isSite("a.one", data));
}

// Reference pictures, drawn as the main window draws the screen beside its sidebar.
class DashboardGolden : public InsightsScreen {
protected:
    ui::Bitmap picture(ui::View view, ui::ColorScheme scheme, const char* press = nullptr,
                       ui::Size size = {1048, 800}) {
        // Each picture gets a window of its own on the model that open() made, so the scheme, the
        // size and a pressed segment do not carry over to the next picture.
        WindowHarness w(world.world.platform(), *model,
                        view.environment<AppLibraryKey>(library.get()).environment([scheme](ui::Environment& e) {
                            e.colorScheme = scheme;
                        }),
                        size);
        if (press) {
            w.click(press);
            w.advance(1); // the picker's segment has slid
            w.advance(1);
        }
        ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
        // The background is painted first because the screen is drawn here without the window that
        // normally lies behind it.
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        // At scale 1 a point is a pixel, which matches the bitmap made from the size in points.
        ui::RasterRenderer().render(w.list, bitmap, 1);
        lowestEdge = 0;
        if (const ui::Element* root = w.content->host().root())
            root->find([this](const ui::Element& e) {
                lowestEdge = std::max(lowestEdge, e.frame.maxY());
                // Never reporting a match makes the search visit every element, so the lowest edge
                // is taken over the whole tree.
                return false;
            });
        return bitmap;
    }
    // The dark picture is drawn last, so `lowestEdge` belongs to it afterwards.
    void expectPictures(ui::View view, const std::string& name, const char* press = nullptr,
                        ui::Size size = {1048, 800}) {
        EXPECT_TRUE(ui::testing::matchesGolden(picture(view, ui::ColorScheme::light, press, size), name + "-light"));
        EXPECT_TRUE(ui::testing::matchesGolden(picture(view, ui::ColorScheme::dark, press, size), name + "-dark"));
    }
    double lowestEdge = 0; // of every view drawn, in the last picture
    static std::vector<Usage> pictured() {
        std::vector<Usage> past = weeksOfUse();
        // Of these two days Monday has both the less app time and the more focus, which together
        // with a goal is what the three-sentence headline asks for.
        past.push_back(dayOf({2026, 12, 14}, 1800, 3000));
        past.push_back(dayOf({2026, 12, 15}, 9000, 600));
        return past;
    }
};

TEST_F(DashboardGolden, InsightsWeekAndMonthAndMilestones) {
    open(pictured(), dayOf({2026, 12, 16}, 3600, 1500));
    setGoal("Finish my thesis");
    expectPictures(InsightsView{}, "insights-week");
    // Starts from a fresh screen, which opens on the week, so the month has to be pressed for each
    // picture.
    expectPictures(InsightsView{}, "insights-month", "Month");
    expectPictures(MilestonesView{}, "milestones");
}

// In the least window (1080 x 720, 848 pt beside the sidebar, the headline on two lines) the
// screen-time bars give up height and nothing, the focus bars included, reaches past the window.
TEST_F(DashboardGolden, InsightsInTheLeastWindow) {
    open(pictured(), dayOf({2026, 12, 16}, 3600, 1500));
    setGoal("Finish my thesis");
    expectPictures(InsightsView{}, "insights-week-1080x720", nullptr, {848, 720});
    // Half a point of slack allows for rounding at the window's lower edge of 720.
    EXPECT_LE(lowestEdge, 720.5);
}

TEST_F(DashboardGolden, InsightsEmpty) {
    // No goal is set either, so this is the screen as it looks before anything has been recorded.
    open({}, std::nullopt);
    expectPictures(InsightsView{}, "insights-empty");
}

} // namespace
} // namespace corve::testing
