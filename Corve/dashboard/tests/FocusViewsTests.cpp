// The focus screens: the start form's minutes, remembered choices, counts and names and its start on
// the simulation; the running screen's countdown, until line, actions and entrance; the completed
// session's texts, "Done for now" and Return starting another.
#include "Corve/dashboard/FocusViews.hpp"
#include "Corve/dashboard/tests/FocusWorld.hpp"
#include "kit/engine/StatusTexts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

using Length = FocusStartView::Length;

// Text drawn at one font size, in drawing order, placed in the window (layers here only translate).
struct DrawnText {
    std::string text;
    // The run's own origin plus the vertical shifts of all layers around it, so values from
    // different layers can be compared.
    double y = 0;
    // Taken from the run's colour alone; an opacity held by a surrounding layer would not show
    // here.
    double alpha = 1;
};
// Walks the list depth first and adds each layer's translation to the offset on the way down.
// Sizes are compared with a small tolerance because they are floating point. A scaled or rotated
// layer would give wrong positions, as only tx and ty are used.
void collectText(const ui::DisplayList& list, double size, ui::Point offset, std::vector<DrawnText>& out) {
    for (const auto& c : list.commands) {
        if (const auto* run = std::get_if<ui::TextRun>(&c.variant()); run && std::abs(run->fontSize - size) < 1e-6)
            out.push_back({run->text, offset.y + run->origin.y, run->color.alpha});
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            collectText(layer->content, size, {offset.x + layer->transform.tx, offset.y + layer->transform.ty}, out);
    }
}
std::vector<DrawnText> drawnText(const ui::DisplayList& list, double size) {
    std::vector<DrawnText> out;
    collectText(list, size, {}, out);
    return out;
}

// Text that is not wholly an integer gives 45, and so do surrounding spaces and a number one past
// the 64-bit range. What does parse is held between 5 and 240: "3" gives 5, "-10" gives 5, and the
// largest 64-bit value gives 240.
TEST(FocusStartForm, CustomMinutes) {
    struct Case {
        const char* text;
        std::int64_t minutes;
    };
    for (const Case c : {Case{"", 45}, Case{"abc", 45}, Case{"30.5", 45}, Case{" 30", 45}, Case{"30 ", 45},
                         Case{"9223372036854775808", 45}, Case{"9223372036854775807", 240}, Case{"3", 5},
                         Case{"-10", 5}, Case{"+30", 30}, Case{"500", 240}, Case{"+", 45}, Case{"25", 25}})
        EXPECT_EQ(FocusStartView::customMinutes(c.text), c.minutes) << '"' << c.text << '"';
}

// A remembered length that matches a preset selects it and leaves the custom field at "45". Any
// other value selects Custom and is written into the field as it stands, so 500 is not clamped at
// this point.
TEST(FocusStartForm, RememberedChoicesOnce) {
    struct Case {
        std::optional<std::int64_t> remembered;
        Length length;
        std::string custom;
    };
    for (const Case& c : {Case{std::nullopt, Length::fifty, "45"}, Case{25, Length::twentyFive, "45"},
                          Case{50, Length::fifty, "45"}, Case{90, Length::ninety, "45"}, Case{45, Length::custom, "45"},
                          Case{240, Length::custom, "240"}, Case{500, Length::custom, "500"}}) {
        Settings settings;
        settings.lastFocusMinutes = c.remembered;
        FocusStartView::Form form;
        form.applyRemembered(settings);
        EXPECT_EQ(form.length, c.length) << c.remembered.value_or(-1);
        EXPECT_EQ(form.customMinutes, c.custom);
    }
    // 500 was never stored by the form: its start clamps and remembers 240 (see the start test).
    Settings settings;
    settings.lastSoundscape = "thunder";
    settings.lastFocusDifficulty = Difficulty::hardcore;
    settings.lastBlockAdult = true;
    FocusStartView::Form form;
    form.applyRemembered(settings);
    EXPECT_EQ(form.sound, std::nullopt) << "an unknown soundscape is Silence";
    EXPECT_EQ(form.difficulty, Difficulty::hardcore);
    EXPECT_TRUE(form.blockAdult);
    form.difficulty = Difficulty::easy;
    // The settings still say hardcore, so a second application that took effect would undo the
    // choice of easy made in between.
    form.applyRemembered(settings);
    EXPECT_EQ(form.difficulty, Difficulty::easy) << "applied once per form";
}

TEST(FocusStartForm, CountAndNames) {
    auto appsAt = [](AppRule::Level level, int n) {
        BlockTargets t;
        for (int i = 0; i < n; ++i) t.apps.push_back(AppRule{"com.example.app" + std::to_string(i), level});
        return t;
    };
    FocusStartView::Form form;
    EXPECT_EQ(form.targetCount(), 0);
    EXPECT_FALSE(form.canStart());
    // Without a library there is nothing to look names up in, so the identifiers themselves appear
    // in the lines below.
    EXPECT_EQ(FocusStartView::targetLine(form, nullptr), "Pick the apps and websites to keep out.");

    form.targets = appsAt(AppRule::Level::block, 5);
    EXPECT_EQ(form.targetCount(), 5);
    // The line shows up to four names, so the fifth app becomes "1 more".
    EXPECT_EQ(FocusStartView::targetLine(form, nullptr),
              "com.example.app0, com.example.app1, com.example.app2, com.example.app3 and\u00A01\u00A0more");

    // Outside allow-only, limited and links-only apps are not closed by a session. They count for
    // nothing, and a form holding just these cannot start.
    for (const auto level : {AppRule::Level::limit, AppRule::Level::linksOnly}) {
        form.targets = appsAt(level, 2);
        EXPECT_EQ(form.targetCount(), 0);
        EXPECT_FALSE(form.canStart());
    }
    form.allowOnly = true;
    form.targets = {};
    EXPECT_EQ(form.targetCount(), 0);
    EXPECT_TRUE(form.canStart()) << "allow-only with nothing allowed may start";
    // The links-only app that counted for nothing above now counts, because allow-only takes apps
    // of every level: one app and one site make 2.
    form.targets = appsAt(AppRule::Level::linksOnly, 1);
    form.targets.sites.push_back(SiteRule::wholeSite("example.org"));
    EXPECT_EQ(form.targetCount(), 2);
}

class FocusScreens : public ::testing::Test, public FocusWorld {};

// Follows one start through everything it touches: the rule in the model, the remembered settings,
// the state file, the haptic, the sound and the navigator. A second form then picks up what the
// first one left behind.
TEST_F(FocusScreens, AStartStoresRemembersSoundsAndShowsTheSession) {
    auto model = runningWith({});
    Navigator nav;
    // Set to false first, so that the check further down shows the start itself opened the
    // session.
    nav.setShowsSession(false);
    FocusStartView::Form form;
    // The spaces and the newline around the intent are trimmed before it becomes the rule's name.
    form.intent = "  Write the report\n";
    form.length = Length::custom;
    // Beyond the allowed range: the start clamps it to 240 minutes, so the rule lasts 14400
    // seconds and 240 is what the settings remember.
    form.customMinutes = "500";
    form.difficulty = Difficulty::easy;
    form.targets.apps.push_back(AppRule{"com.example.video", AppRule::Level::block});
    form.blockAdult = true;
    form.sound = Soundscape::forest;
    platform::Platform platform = world.platform();
    FocusStartView::start(form, *model, &nav, &platform);

    ASSERT_EQ(model->state().rules.size(), 1u);
    const Rule& rule = model->state().rules.front();
    EXPECT_EQ(rule.name, "Write the report");
    EXPECT_EQ(rule.difficulty, Difficulty::easy);
    EXPECT_TRUE(rule.blockAdult);
    EXPECT_EQ(rule.soundscape, "forest");
    ASSERT_TRUE(rule.endsAt && rule.startedAt);
    EXPECT_DOUBLE_EQ(rule.endsAt->secondsSinceReferenceDate - rule.startedAt->secondsSinceReferenceDate, 240 * 60);
    const Settings& s = model->state().settings;
    EXPECT_EQ(s.lastFocusMinutes, 240);
    EXPECT_EQ(s.lastSoundscape, "forest");
    EXPECT_EQ(s.lastFocusDifficulty, Difficulty::easy);
    EXPECT_EQ(s.lastTargets, form.targets);
    // Loaded through the store rather than read from the model, so a start that changed only
    // memory would fail here.
    EXPECT_TRUE(store().load().rule(rule.id)) << "written to the state file";
    EXPECT_EQ(haptics(), std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange});
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.current(), Soundscape::forest);
    EXPECT_TRUE(nav.showsSession());
    // The start empties the intent in the form it is given but leaves the targets, which the
    // comparison above relies on.
    EXPECT_EQ(form.intent, "");
    steps(2);
    EXPECT_FALSE(model->completed()) << "the noted status leaves no transition for the next step";

    // The next form opens on Custom with 240; a blank intent names the block Focus.
    FocusStartView::Form next;
    next.applyRemembered(model->state().settings);
    EXPECT_EQ(next.length, Length::custom);
    EXPECT_EQ(next.customMinutes, "240");
    next.intent = " \t ";
    FocusStartView::start(next, *model, &nav, &platform);
    // The new rule is appended, so the last one is the second form's. Its name comes from an
    // intent of whitespace only.
    EXPECT_EQ(model->state().rules.back().name, "Focus");
}

TEST_F(FocusScreens, TheFormDrawsAndStartsWithReturn) {
    AppState state;
    // The remembered targets fill the fresh form. Without them Start would be disabled and Return
    // would do nothing, as the second half shows.
    state.settings.lastTargets.apps.push_back(AppRule{"com.example.video", AppRule::Level::block});
    state.settings.lastFocusMinutes = 25;
    auto model = running(state);
    WindowHarness h(world.platform(), *model, screen(ui::View(FocusStartView{})));
    h.nav.setShowsSession(false);
    EXPECT_TRUE(h.shows("Start 25\u00A0minutes")) << h.texts();
    EXPECT_TRUE(h.shows("Change"));
    h.key(ui::Key::returnKey);
    EXPECT_EQ(model->state().rules.size(), 1u);
    EXPECT_TRUE(h.nav.showsSession());

    // A fresh form without remembered choices: 50 minutes, nothing picked, the start disabled.
    auto empty = std::make_unique<MacModel>(world.platform(), playerServices());
    AppState blank;
    empty->commit(blank);
    WindowHarness fresh(world.platform(), *empty, screen(ui::View(FocusStartView{})));
    EXPECT_TRUE(fresh.shows("Start 50\u00A0minutes"));
    EXPECT_TRUE(fresh.shows("Choose"));
    EXPECT_TRUE(fresh.shows("Pick the apps and websites to keep out."));
    fresh.key(ui::Key::returnKey);
    EXPECT_TRUE(empty->state().rules.empty()) << "nothing to close: Return starts nothing";
}

TEST_F(FocusScreens, ReturnInTheIntentFieldStarts) {
    AppState state;
    state.settings.lastTargets.apps.push_back(AppRule{"com.example.video", AppRule::Level::block});
    auto model = running(state);
    WindowHarness h(world.platform(), *model, screen(ui::View(FocusStartView{})));
    h.nav.setShowsSession(false);
    // The placeholder is the only text to aim at. Clicking it puts the focus in the field, which
    // the typed event needs in order to arrive there.
    h.click("What will you work on?");
    h.content->key(ui::KeyEvent::typed("Draft chapter two"));
    // The texts are those of the last drawing, so the typed words need a new one before the
    // placeholder can be seen to be gone.
    h.draw();
    EXPECT_FALSE(h.shows("What will you work on?")) << "the typing reached the field: " << h.texts();
    // The key goes to the focused field first, so this covers another path than Return on the form
    // with nothing focused.
    h.key(ui::Key::returnKey);
    ASSERT_EQ(model->state().rules.size(), 1u) << "Return in the field started nothing";
    EXPECT_EQ(model->state().rules.front().name, "Draft chapter two");
    EXPECT_TRUE(h.nav.showsSession());
}

// The countdown drops fractions, so 59.9 s left reads "0:59", and hours appear only when needed.
// An end already past and a status without an end both read "0:00". The until line names two
// targets and counts the rest, so three names give "1 more".
TEST(FocusRunning, CountdownAndUntilLines) {
    const Date t{1000};
    struct Count {
        RuleStatus status;
        const char* text;
    };
    for (const Count c :
         {Count{RuleStatus::blocking(t.adding(59.9)), "0:59"}, Count{RuleStatus::blocking(t.adding(25 * 60)), "25:00"},
          Count{RuleStatus::blocking(t.adding(90 * 60)), "1:30:00"}, Count{RuleStatus::blocking(t.adding(-5)), "0:00"},
          Count{RuleStatus::watching(), "0:00"}})
        EXPECT_EQ(FocusRunningView::countdownText(c.status, t), c.text);

    Rule rule;
    rule.kind = RuleKind::session;
    struct Line {
        bool allowOnly;
        std::vector<std::string> names;
        const char* text;
    };
    // One name takes "stays", several take "stay", and so does the empty list with its "Nothing
    // picked yet".
    for (const Line& l :
         {Line{false, {"Safari"}, "Safari stays closed until\u00A0"},
          Line{false, {"Safari", "Mail", "Slack"}, "Safari, Mail and\u00A01\u00A0more stay closed until\u00A0"},
          Line{true, {"Safari"}, "Only Safari stays open until\u00A0"},
          Line{false, {}, "Nothing picked yet stay closed until\u00A0"}}) {
        rule.allowOnly = l.allowOnly;
        EXPECT_EQ(FocusRunningView::untilText(rule, false, l.names), l.text);
    }
    // On a break the names play no part; the sentence is the same whatever is passed.
    EXPECT_EQ(FocusRunningView::untilText(rule, true, {"Safari"}),
              "Everything is open. Stillhold comes back on its own.");

    // Links-only and limit apps of a session are never named; allow-only names every app.
    rule.allowOnly = false;
    rule.targets.apps = {AppRule{"a", AppRule::Level::block}, AppRule{"b", AppRule::Level::limit},
                         AppRule{"c", AppRule::Level::linksOnly}};
    // Without a library the name is the identifier, so the blocked app appears as "a".
    EXPECT_EQ(namedTargets(rule, nullptr), (std::vector<std::string>{"a"}));
    rule.allowOnly = true;
    EXPECT_EQ(namedTargets(rule, nullptr).size(), 3u);
}

// Goes through the running screen in order: blocking, asking for a break, on a break, back to
// work, and leaving the screen. Each part starts from the state the one before it left.
TEST_F(FocusScreens, RunningScreenActionsByStatusAndDifficulty) {
    Rule harder = easySession(wall(), "Focus");
    harder.difficulty = Difficulty::harder;
    harder.soundscape = "rain";
    auto model = runningWith({harder});
    WindowHarness h(world.platform(), *model, screen(ui::View(FocusRunningView{harder})));
    // Lets the entrance finish before the texts and buttons are looked for.
    h.advance(2);
    EXPECT_FALSE(h.shows("Focus")) << "no name line for exactly Focus";
    EXPECT_TRUE(h.shows("1:00:00")) << h.texts();
    EXPECT_TRUE(h.shows("End session"));
    EXPECT_TRUE(h.shows("0:15 wait"));
    EXPECT_EQ(haptics(), std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange});

    // The click only files a request with the navigator. The break must not begin until the wait
    // is over, which is why breakUntil is checked to be empty.
    h.click("Take a break");
    ASSERT_TRUE(h.nav.waiting());
    EXPECT_EQ(h.nav.waiting()->purpose, WaitingRoomPurpose::takeBreak);
    EXPECT_FALSE(model->state().state(harder.id).breakUntil) << "nothing is taken here";
    h.click("End session");
    // The second request replaces the one still pending; they do not queue up.
    EXPECT_EQ(h.nav.waiting()->purpose, WaitingRoomPurpose::endSession);

    // On a break: only the way back, which ends the break and brings the sound back.
    h.nav.setWaiting(std::nullopt);
    // Taken directly on the model, past the waiting room, to bring the screen into its break
    // state. The sound stops with it.
    model->takeBreak(harder);
    h.draw();
    EXPECT_TRUE(h.shows("On a break"));
    EXPECT_TRUE(h.shows("Back to work now"));
    EXPECT_FALSE(h.shows("End session"));
    EXPECT_FALSE(player.isPlaying());
    h.click("Back to work now");
    // Ending the break returns the same rule to blocking, and the player resumes without a new
    // start.
    EXPECT_EQ(model->status(harder).kind, RuleStatus::Kind::blocking);
    EXPECT_TRUE(player.isPlaying());

    h.click("Back to Stillwend");
    EXPECT_FALSE(h.nav.showsSession());
    EXPECT_EQ(h.nav.screen(), Screen::today);
    EXPECT_EQ(model->status(harder).kind, RuleStatus::Kind::blocking) << "the session keeps running";
}

// The name line appears here because the session is not called exactly "Focus". Both buttons must
// be missing, not just disabled, as a hardcore session offers no way to use them.
TEST_F(FocusScreens, HardcoreShowsItsLinesAndNoButtons) {
    Rule hard = hardcoreSession(wall(), "Thesis");
    auto model = runningWith({hard});
    WindowHarness h(world.platform(), *model, screen(ui::View(FocusRunningView{hard})));
    EXPECT_TRUE(h.shows("Thesis"));
    EXPECT_TRUE(h.shows("Hardcore. No breaks, no way out."));
    EXPECT_FALSE(h.shows("Take a break"));
    EXPECT_FALSE(h.shows("End session"));
}

TEST_F(FocusScreens, EntrancesFinishWithAndWithoutReduceMotion) {
    Rule session = easySession(wall());
    auto model = runningWith({session});
    // Both passes share one model but build their own screen, so the haptic count at the end can
    // tell a haptic per screen from one per session.
    for (const bool reduce : {false, true}) {
        WindowHarness h(
            world.platform(), *model,
            ui::View(FocusRunningView{session}).environment([reduce](ui::Environment& e) { e.reduceMotion = reduce; }));
        // Looked up before any time passes: the name has to be in the view from the first frame,
        // even while it is still coming in.
        const ui::Element* name = h.find("Reading");
        ASSERT_NE(name, nullptr);
        // With reduce motion 0.2 s has to be enough for the button to show; the full entrance gets
        // 3 s.
        h.advance(reduce ? 0.2 : 3);
        EXPECT_TRUE(h.shows("Take a break"));
    }
    EXPECT_EQ(haptics().size(), 2u) << "one level-change haptic per instance";
}

// Compares three drawings of the countdown: at rest, just after the second changed, and at rest
// again. Font size 200 picks it out from the other texts on the screen.
TEST_F(FocusScreens, TheCountdownsChangedDigitsRollAtEachNewSecond) {
    Rule session = easySession(wall());
    auto model = runningWith({session});
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        WindowHarness h(world.platform(), *model,
                        screen(ui::View(FocusRunningView{session})).environment([reduce](ui::Environment& e) {
                            e.reduceMotion = reduce;
                        }));
        h.advance(3);
        const std::vector<DrawnText> settled = drawnText(h.list, 200);
        // At rest there is a single run. While digits change, they are drawn as runs of their own,
        // which is what the next check looks at.
        ASSERT_EQ(settled.size(), 1u) << "at rest the countdown is drawn whole";
        const double baseline = settled[0].y;

        // Moves the model on by one second and draws without letting the animation run out, so
        // that the digits are caught midway.
        steps(1);
        h.draw();
        const std::vector<DrawnText> rolling = drawnText(h.list, 200);
        bool fading = false, moving = false;
        // Partial alpha shows the crossing of old and new digits, and a run away from the resting
        // baseline shows the roll. One such run is enough for either.
        for (const DrawnText& d : rolling) {
            fading = fading || (d.alpha > 0 && d.alpha < 1);
            moving = moving || std::abs(d.y - baseline) > 1e-6;
        }
        EXPECT_TRUE(fading) << "the changed digits cross over";
        // An equality rather than two checks: it demands movement in the full case and forbids it
        // under reduce motion.
        EXPECT_EQ(moving, !reduce) << "they roll, except under reduce motion";

        h.advance(2);
        const std::vector<DrawnText> next = drawnText(h.list, 200);
        ASSERT_EQ(next.size(), 1u);
        // The expected text is worked out from the model's status and clock, so the screen must
        // agree with the model and not merely differ from before.
        EXPECT_EQ(next[0].text, FocusRunningView::countdownText(model->status(session), model->clock()));
        EXPECT_NE(next[0].text, settled[0].text);
        EXPECT_EQ(next[0].alpha, 1);
    }
}

// Samples the large figure while it counts from 0 towards 50, then once more after the end. The
// samples may repeat but must not go down.
TEST_F(FocusScreens, TheFigureCountsUpThroughTheSunrise) {
    auto model = runningWith({});
    model->setCompleted(CompletedSession{easySession(wall().adding(-3600), "Write"), 50});
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        WindowHarness h(world.platform(), *model,
                        screen(ui::View(SessionCompleteView{})).environment([reduce](ui::Environment& e) {
                            e.reduceMotion = reduce;
                        }));
        // The figure as drawn: one whole number, never a fraction.
        auto figure = [&h] {
            const std::vector<DrawnText> runs = drawnText(h.list, 128);
            std::string text;
            for (const auto& r : runs) text += r.text;
            const int value = std::stoi(text);
            EXPECT_EQ(text, std::to_string(value));
            return value;
        };
        std::vector<int> seen{figure()};
        // Five steps cover 0.075 s with reduce motion, half of its 0.15 s, and 0.5 s without. Both
        // samplings thus stop before the figure arrives.
        const double step = reduce ? 0.015 : 0.1;
        for (int i = 0; i < 5; ++i) {
            h.advance(step);
            seen.push_back(figure());
        }
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GT(seen.back(), 0);
        EXPECT_LT(seen.back(), 50) << "still on its way after " << 5 * step << " s";
        if (!reduce) {
            // The set removes repeats, so two different values strictly between 0 and 50 are
            // needed. A figure that jumped through a single stop would fail.
            const std::set<int> between(seen.begin(), seen.end());
            EXPECT_GE(std::count_if(between.begin(), between.end(), [](int v) { return v > 0 && v < 50; }), 2);
        }
        // Brings the total to 0.175 s with reduce motion and 1.5 s without, past the end in both
        // cases.
        h.advance(reduce ? 0.1 : 1.0);
        EXPECT_EQ(figure(), 50) << (reduce ? "the reduced motion ends within 0.15 s" : "the sunrise ends");
    }
}

TEST(SessionComplete, Texts) {
    EXPECT_EQ(SessionCompleteView::keptLinePlain(std::nullopt), "Nothing got through.");
    EXPECT_EQ(SessionCompleteView::keptLinePlain("Finish my thesis"), "for Finish my thesis. Nothing got through.");
    struct Streak {
        std::int64_t days;
        const char* unit;
        const char* caption;
    };
    // Zero and one share the caption of a streak that starts today, but only one takes the
    // singular "day".
    for (const Streak s : {Streak{0, "days", "Your streak starts today"}, Streak{1, "day", "Your streak starts today"},
                           Streak{2, "days", "Streak, one more than yesterday"}}) {
        EXPECT_EQ(SessionCompleteView::streakUnit(s.days), s.unit);
        EXPECT_EQ(SessionCompleteView::streakCaption(s.days), s.caption);
    }
    Settings settings;
    EXPECT_EQ(SessionCompleteView::weekCaption(std::nullopt, settings), "Focus this week");
    // The goal goes in as its phrase, "your thesis", and untouched settings stand for a weekly
    // goal of 10 hours. Setting 90 minutes below gives "1 hr 30 min".
    EXPECT_EQ(SessionCompleteView::weekCaption("Finish my thesis", settings),
              "On your thesis this week, of 10\u00A0hr");
    settings.goalWeeklyMinutes = 90;
    EXPECT_EQ(SessionCompleteView::weekCaption("Finish my thesis", settings),
              "On your thesis this week, of 1\u00A0hr 30\u00A0min");
    // Halves round away from zero on both sides, so 0.5 gives "1" and -0.5 gives "-1". NaN reads
    // "0", so the figure shows a number even then.
    for (const auto& [value, text] : {std::pair{0.5, "1"}, std::pair{-0.5, "-1"}, std::pair{24.49, "24"},
                                      std::pair{1.0, "1"}, std::pair{std::nan(""), "0"}})
        EXPECT_EQ(CountingFigure::text(value), text);
}

TEST_F(FocusScreens, DoneForNowAndReturnStartsAnother) {
    // The finished session exists only as the completed one; the model starts without rules. The
    // single rule found after Return is therefore the new one.
    Rule done = easySession(wall().adding(-3600), "Write");
    done.soundscape = "ocean";
    auto model = runningWith({});
    // One minute makes the button read "Another 1 min" and gives the figure the smallest count it
    // can reach.
    model->setCompleted(CompletedSession{done, 1});
    WindowHarness h(world.platform(), *model, screen(ui::View(SessionCompleteView{})));
    h.advance(2);
    EXPECT_TRUE(h.shows("Another 1\u00A0min")) << h.texts();
    EXPECT_TRUE(h.shows("1")) << "the figure counted up to the minutes";
    h.key(ui::Key::returnKey);
    EXPECT_FALSE(model->completed());
    ASSERT_EQ(model->state().rules.size(), 1u);
    EXPECT_EQ(model->state().rules.front().name, "Write");
    // The new session takes over the soundscape along with the name, so the player starts again.
    EXPECT_TRUE(player.isPlaying());

    model->setCompleted(CompletedSession{done, 25});
    // Moves away from today first, so that the later check shows the button changed the screen.
    h.nav.setScreen(Screen::focus);
    h.draw();
    h.click("Done for now");
    EXPECT_FALSE(model->completed());
    EXPECT_EQ(h.nav.screen(), Screen::today);
    // Still the one rule from Return above: "Done for now" clears the completed session without
    // starting or removing anything.
    EXPECT_EQ(model->state().rules.size(), 1u);
}

} // namespace
} // namespace corve::testing
