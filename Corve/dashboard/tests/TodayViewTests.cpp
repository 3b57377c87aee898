// The today screen in a window on the simulation: its two layouts, the presses that leave it, what
// a second of the clock changes, and reference pictures of both layouts in both schemes.

#include "Corve/dashboard/TodayCards.hpp"
#include "Corve/dashboard/TodayView.hpp"
#include "Corve/dashboard/tests/TodayFixture.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "ui/access/Accessibility.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

// Draws the whole today screen on a simulated world and reads back what a user would meet: its
// texts, its controls and where a press leads. openDay prepares one rich day, with or without a
// running focus session, and then builds a harness on that model. After a change to the model, the
// name or the clock, a test has to draw again before it reads texts or frames. A press is followed
// through the harness's navigator and the model's state. The picture tests reuse the same day but
// draw it through a window content of their own, so that scheme, scale and frame time can be
// chosen.
class TodayScreen : public TodayFixture {
protected:
    static constexpr ui::Size kDetail{1048, 800};

    // A day with a goal, a usual, some use and two blocks ahead; `running` adds a focus session.
    void openDay(bool running, ui::Size size = kDetail) {
        const DayKey day(at(10, 0), berlin);
        History history;
        // Three earlier days are what a usual needs. Each holds 5400 seconds in hour 8, so the
        // usual by 10:00 is 5400. Today's 2700 leave 2700 given back, which is 45 minutes and
        // selects "Time back for your thesis."
        for (int back = 3; back >= 1; --back) {
            Usage earlier(day.adding(-back, berlin));
            earlier.apps["com.slack.Slack"] = 5400;
            earlier.hourly[8] = 5400;
            earlier.focus = 3600;
            earlier.blocksKept = 1;
            history.record(earlier, berlin);
        }
        Usage today(day);
        today.apps["com.slack.Slack"] = 1800;
        today.apps["com.example.video"] = 900;
        today.domains["news.example.org"] = 600;
        // The sum of the two apps, 1800 + 900. The site's 600 seconds are not added on top.
        today.hourly[9] = 2700;
        today.focus = 1500;
        today.blocksKept = 1;
        std::vector<Rule> rules{session("Deep work", {14, 0}, {17, 0}), limit("Games", RuleKind::timeLimit),
                                limit("News", RuleKind::openLimit), session("Late night", {22, 0}, {6, 0})};
        if (running) {
            BlockTargets targets;
            targets.apps.push_back({"com.slack.Slack", AppRule::Level::block});
            targets.sites.push_back(SiteRule::wholeSite("news.example.org"));
            // Begun at 09:30 for 60 minutes, so at 10:00 exactly 30:00 is left and the end is
            // 10:30.
            rules.push_back(Rule::blockNow("Focus", 60, Difficulty::easy, targets, std::nullopt, at(9, 30)));
        }
        firstName = "Ada";
        library();
        harness.reset(); // it draws the model about to be replaced
        open(at(10, 0), rules, today, history);
        AppState state = model->state();
        state.settings.goal = "Finish my thesis";
        model->commit(state);
        // Built after the goal is committed, because tests read the texts right after openDay
        // without drawing again.
        harness = std::make_unique<WindowHarness>(world.world.platform(), *model,
                                                  ui::View(TodayView{}).environment<AppLibraryKey>(&library()), size);
    }
    // Several elements may carry the same label, so one without actions is skipped. The result
    // points into the given tree, which the caller must keep alive while using it; null means no
    // such control.
    const ui::AccessibilityElement* control(const ui::AccessibilityElement& root, std::string_view label) {
        for (const auto* element : root.all())
            if (element->label == label && !element->actions.empty()) return element;
        return nullptr;
    }

    // Members of this class are destroyed before those of its base, so the harness goes before the
    // model it draws.
    std::unique_ptr<WindowHarness> harness;
};

TEST_F(TodayScreen, ScrollsToItsQuickStartInAShortWindowWithTextLaidOutAsInATallOne) {
    openDay(false, {848, 560});
    auto lowestTile = [&] {
        double lowest = 0;
        // The search callback returns false throughout, so find visits the whole tree and the
        // lambda can keep the greatest bottom edge. The unit "min" is a text of its own on the
        // tiles.
        harness->content->host().root()->find([&](const ui::Element& e) {
            if (e.kind == ui::ViewKind::text && e.textAsSet() == "min") lowest = std::max(lowest, e.frame.maxY());
            return false;
        });
        return lowest;
    };
    // Taken before the second openDay, which replaces the harness these elements belong to.
    const double greetingHeight = harness->find("Good morning, Ada.")->frame.height();
    const double nowHeight = harness->find("Nothing is blocked right now. Deep work starts at 14:00.")->frame.height();
    ASSERT_GT(lowestTile(), 560) << "the quick start is below the window";
    // 5000 is far more than the page can move, so this also tests that scrolling is clamped. The
    // frames read below are those of the draw that follows.
    EXPECT_TRUE(harness->content->scroll(ui::ScrollEvent{{400, 300}, {0, 5000}, true, {}}));
    harness->draw();
    EXPECT_LT(lowestTile(), 560);
    EXPECT_GT(lowestTile(), 56) << "the page stops at its end";

    // The page is as wide as the window: its texts are laid out as at a height where it all fits.
    openDay(false, {848, 1400});
    EXPECT_EQ(harness->find("Good morning, Ada.")->frame.height(), greetingHeight);
    EXPECT_EQ(harness->find("Nothing is blocked right now. Deep work starts at 14:00.")->frame.height(), nowHeight);
}

// Of the two sessions ahead, 14:00 and 22:00, the now-line names the earlier and ignores the two
// limits. Each press below leaves the screen, so today is set again before the next one.
TEST_F(TodayScreen, WithoutASessionTheGreetingNowLineGoalAndQuickStart) {
    openDay(false);
    for (const char* text : {"Good morning, Ada.", "Start a session", "Your goal", "Finish my thesis", "Quick start",
                             "Coming up today", "Most used today", "Stillhold score", "Screen time today"})
        EXPECT_TRUE(harness->shows(text)) << text << " in " << harness->texts();
    EXPECT_TRUE(harness->shows("Nothing is blocked right now. Deep work starts at 14:00.")) << harness->texts();
    EXPECT_TRUE(harness->shows("Time back for your thesis.")) << harness->texts();
    EXPECT_FALSE(harness->shows("Take a break"));
    const ui::Element* greeting = harness->find("Good morning, Ada.");
    const ui::Element* now = harness->find("Nothing is blocked right now. Deep work starts at 14:00.");
    ASSERT_TRUE(greeting && now);
    // One point of slack lets the two frames touch or overlap slightly by rounding.
    EXPECT_LT(greeting->frame.maxY(), now->frame.minY() + 1);

    harness->click("Start a session");
    EXPECT_EQ(harness->nav.screen(), Screen::focus);
    harness->nav.setScreen(Screen::today);
    harness->click("All blocks");
    EXPECT_EQ(harness->nav.screen(), Screen::blocks);
    harness->nav.setScreen(Screen::today);
    // A row is found by one label that joins the rule's name and its kind.
    harness->click("Games · Time Limit, 30\u00A0min a day");
    EXPECT_EQ(harness->nav.screen(), Screen::blocks) << "a tap on a row";
    harness->nav.setScreen(Screen::today);
    harness->click("Insights");
    EXPECT_EQ(harness->nav.screen(), Screen::insights);
}

TEST_F(TodayScreen, TheTwentyFiveMinuteTileStartsASessionAndTheCardTakesOver) {
    openDay(false);
    AppState state = model->state();
    // Without remembered targets a quick start tile would just navigate and start nothing.
    state.settings.lastTargets.apps.push_back({"com.slack.Slack", AppRule::Level::block});
    model->commit(state);
    harness->draw();
    // Kept in a variable because control returns pointers into it, and the press below goes
    // through one of them.
    const ui::AccessibilityElement tree = harness->content->accessibility();
    std::string labels;
    for (const auto* element : tree.all()) labels += "[" + element->label + "] ";
    for (const char* label : {"25\u00A0min", "50\u00A0min", "90\u00A0min"})
        ASSERT_NE(control(tree, label), nullptr) << label << labels;
    ASSERT_TRUE(control(tree, "25\u00A0min")->perform());
    harness->draw();
    EXPECT_EQ(harness->nav.screen(), Screen::focus);
    ASSERT_TRUE(model->currentSession());
    EXPECT_EQ(model->currentSession()->endsAt, at(10, 0).adding(25 * 60));

    // Back on today: the session card, its pill, no quick start.
    harness->nav.setScreen(Screen::today);
    harness->draw();
    EXPECT_TRUE(harness->shows("Stillwend until 10:25")) << harness->texts();
    // The clock still stands at 10:00, so the full 25 minutes are left and the end is 10:25.
    EXPECT_TRUE(harness->shows("25:00")) << harness->texts();
    EXPECT_FALSE(harness->shows("Quick start"));
    EXPECT_FALSE(harness->shows("Start a session"));
}

TEST_F(TodayScreen, WithASessionTheCardCountsDownAndTakeABreakOnlyAsksForTheWaitingRoom) {
    openDay(true);
    for (const char* text : {"Good morning, Ada.", "Stillwend until 10:30", "Focus", "30:00", "Take a break",
                             "Next break waits 0:03", "Your goal: Finish my thesis", "09:30\u201310:30"})
        EXPECT_TRUE(harness->shows(text)) << text << " in " << harness->texts();
    EXPECT_TRUE(harness->shows("Easy · Slack and news.example.org are kept out")) << harness->texts();
    EXPECT_FALSE(harness->shows("Quick start"));
    EXPECT_FALSE(harness->shows("Start a session"));
    EXPECT_FALSE(harness->shows("Nothing is blocked right now. Deep work starts at 14:00."));

    // A copy from before the press; comparing it afterwards shows that the press changed the
    // navigation and nothing in the model's state.
    const AppState before = model->state();
    harness->click("Take a break");
    ASSERT_TRUE(harness->nav.waiting());
    EXPECT_EQ(harness->nav.waiting()->purpose, WaitingRoomPurpose::takeBreak);
    EXPECT_EQ(harness->nav.waiting()->rule.id, model->currentSession()->id);
    EXPECT_EQ(model->state(), before) << "the waiting room takes the break, not the card";

    // During the break the countdown runs to its end and the column is gone.
    model->takeBreak(*model->currentSession());
    harness->draw();
    const Date breakEnd = *model->status(*model->currentSession()).changesAt();
    EXPECT_TRUE(harness->shows("Stillwend until " + hhmm(breakEnd))) << harness->texts();
    EXPECT_FALSE(harness->shows("Take a break"));
}

// From an hour up the countdown gains an hours field: 90 minutes read 1:30:00, where half an hour
// reads 30:00. This test opens its own model, and since no harness exists yet there is none to
// reset first.
TEST_F(TodayScreen, HardcoreShowsNoBreakColumnAndALongCountdownShowsHours) {
    open(at(10, 0), {Rule::blockNow("Deep", 90, Difficulty::hardcore, {}, std::nullopt, at(10, 0))});
    harness = std::make_unique<WindowHarness>(world.world.platform(), *model,
                                              ui::View(TodayView{}).environment<AppLibraryKey>(&library()), kDetail);
    EXPECT_TRUE(harness->shows("1:30:00")) << harness->texts();
    EXPECT_TRUE(harness->shows("Hardcore · Nothing picked yet")) << harness->texts();
    EXPECT_FALSE(harness->shows("Take a break"));
    EXPECT_FALSE(harness->shows("Next break waits 0:03"));
}

// The name and goal contain format placeholders, which would be replaced or garbled if user text
// were ever passed through as a format string.
TEST_F(TodayScreen, NamesAndGoalsAreShownAsTypedAndALongGreetingStaysOnOneLine) {
    openDay(false);
    firstName = "Maximiliana-Konstantina-Wilhelmina-Friederike";
    AppState state = model->state();
    state.settings.goal = "Ship 100% of %lld {name}";
    // Rule 0 is Deep work, the first one openDay stores.
    state.rules[0].name = "Deep work %@ %lld";
    model->commit(state);
    harness->draw();
    EXPECT_TRUE(harness->shows("Ship 100% of %lld {name}")) << harness->texts();
    EXPECT_TRUE(harness->shows("Deep work %@ %lld · Session, Harder")) << harness->texts();
    const ui::Element* greeting = harness->find("Good morning, Maximiliana-Konstantina-Wilhelmina-Friederike.");
    ASSERT_NE(greeting, nullptr) << harness->texts();
    EXPECT_LT(greeting->frame.height(), 60) << "one line of the 42-point greeting";
}

TEST_F(TodayScreen, ASecondOfTheClockChangesOnlyTheCountdownAndTheBar) {
    openDay(true);
    // Within a minute: on the minute itself the coming-up chip rightly counts one minute less.
    world.world.advance(30);
    harness->draw();
    // Collects the texts in tree order, so that two drawings can be compared position by position.
    auto texts = [this] {
        std::vector<std::string> all;
        harness->content->host().root()->find([&all](const ui::Element& e) {
            if (e.kind == ui::ViewKind::text) all.push_back(e.textAsSet());
            return false;
        });
        return all;
    };
    const auto before = texts();
    const Rule running = *model->currentSession();
    // The bar has no text that could appear in the comparison, so its progress is read by itself.
    const double barBefore = SessionCard::progress(*model, running, model->clock());
    world.world.advance(1);
    harness->draw();
    const auto after = texts();
    // The loop indexes both lists with one counter, so their lengths must agree. A text that
    // appeared or vanished ends the test here.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::pair<std::string, std::string>> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed.emplace_back(before[i], after[i]);
    // At 10:00:30 the session ending at 10:30 has 29:30 left, and one second later 29:29.
    EXPECT_EQ(changed, (std::vector<std::pair<std::string, std::string>>{{"29:30", "29:29"}}));
    EXPECT_GT(SessionCard::progress(*model, running, model->clock()), barBefore);
}

} // namespace
} // namespace corve::testing

namespace corve::testing {
namespace {

// Renders the screen into a bitmap for comparison with stored pictures. It uses the model from
// openDay but not the harness, whose scheme and scale are not chosen here.
class TodayGolden : public TodayScreen {
protected:
    // With `roll`, a second passes after the screen has settled and the picture is the frame `roll`
    // seconds after the first one that shows it.
    ui::Bitmap picture(ui::ColorScheme scheme, double scale = 1, std::optional<double> roll = std::nullopt) {
        // The environment holds the addresses of this platform and of the navigator, so both are
        // declared before the content and outlive it.
        platform::Platform platform = world.world.platform();
        Navigator nav;
        AppLibrary* names = &library();
        MacModel* m = model.get();
        auto content =
            std::make_shared<ui::ViewWindowContent>(ui::View(TodayView{}).environment([&](ui::Environment& e) {
                e.set<ui::PlatformKey>(&platform);
                e.set<ModelKey>(m);
                e.set<NavigatorKey>(&nav);
                e.set<AppLibraryKey>(names);
                e.colorScheme = scheme;
                e.displayScale = scale;
            }));
        ui::DisplayList list;
        // Draws three frames, at 0.01, 0.02 and 0.03, and invalidates before each, so that the
        // last list shows the settled screen.
        for (int i = 0; i < 3; ++i) {
            content->host().invalidate();
            list = content->draw(kDetail, 0.01 * (i + 1));
        }
        if (roll) {
            // The world's clock and the frame time are separate: the first moves the countdown,
            // the second drives the animation. The draw at 1 shows the new second for the first
            // time and its list is dropped; the draw at 1 + roll is the one that is kept.
            world.world.advance(1);
            content->host().invalidate();
            content->draw(kDetail, 1);
            list = content->draw(kDetail, 1 + *roll);
        }
        // Rounded up, so a fractional size still fits the whole page. At scale 1.5 the 1048 by 800
        // page becomes 1572 by 1200 pixels.
        ui::Bitmap bitmap(static_cast<int>(std::ceil(kDetail.width * scale)),
                          static_cast<int>(std::ceil(kDetail.height * scale)));
        // The background is painted first, in the scheme's own colour, and the list is rendered
        // over it.
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        ui::RasterRenderer().render(list, bitmap, scale);
        return bitmap;
    }
};

// Light and dark are taken from the same opened day, so the two pictures of a layout differ in
// scheme alone.
TEST_F(TodayGolden, BothLayoutsInBothSchemes) {
    openDay(false);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light), "today-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::dark), "today-dark"));
    openDay(true);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light), "today-session-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::dark), "today-session-dark"));
}

// The session card halfway through a second: the countdown's last digit rolling down, the others still.
TEST_F(TodayGolden, TheCountdownRollsItsChangedDigit) {
    openDay(true);
    // Brings the countdown to 29:30. picture then lets one more second pass, so the last digit
    // goes from 0 to 9, caught 0.06 after the frame that first shows 29:29.
    world.world.advance(30);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light, 1, 0.06), "today-session-rolling-light"));
}

// On a screen of scale 1.5 the same screen, sharp: nothing blurred, nothing cut.
TEST_F(TodayGolden, AtScaleOneAndAHalf) {
    openDay(false);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(ui::ColorScheme::light, 1.5), "today-scale-1.5-light"));
}

} // namespace
} // namespace corve::testing
