// The typed line: the markup grammar, WordFlow's breaking and balancing over fixed widths, and
// the typing timeline on the simulation's virtual time.
#include "Corve/onboarding/TypedLine.hpp"
#include "Corve/onboarding/WordFlow.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace corve;
using Tone = LineWord::Tone;

namespace {

// Each expected word is its text, its tone and a flag that is true when a line feed in the copy
// forces a break after it.
struct GrammarCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the suite and
    // hold only letters, digits and underscores.
    const char* name;
    std::string copy;
    std::vector<LineWord> words;
};

class GrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarTest, wordsOfCopy) { EXPECT_EQ(TypedLine::words(GetParam().copy), GetParam().words); }

// The rows pin the edges of the grammar. Repeated line feeds give one break, and a leading one
// gives none, since no word precedes it. A tone stays open across spaces and line feeds until its
// marker comes again. A word with a marker at its end still takes that tone, and a marker standing
// alone yields a word with empty text. In "ab**cd**" the first marker is taken out and the second
// stays in the text.
INSTANTIATE_TEST_SUITE_P(
    TypedLine, GrammarTest,
    ::testing::Values(
        GrammarCase{"empty", "", {}}, GrammarCase{"spacesOnly", "   ", {}},
        GrammarCase{"runsOfSpaces", "  a   b ", {{"a", Tone::plain, false}, {"b", Tone::plain, false}}},
        GrammarCase{"tabsStayInWords", "a\tb c", {{"a\tb", Tone::plain, false}, {"c", Tone::plain, false}}},
        GrammarCase{"twoLineFeeds", "one\n\ntwo", {{"one", Tone::plain, true}, {"two", Tone::plain, false}}},
        GrammarCase{"leadingLineFeed", "\nhi there", {{"hi", Tone::plain, false}, {"there", Tone::plain, false}}},
        GrammarCase{"trailingLineFeed", "end\n", {{"end", Tone::plain, true}}},
        GrammarCase{"boldPair",
                    "so **much time** left",
                    {{"so", Tone::plain, false},
                     {"much", Tone::bold, false},
                     {"time", Tone::bold, false},
                     {"left", Tone::plain, false}}},
        GrammarCase{"emberNumber",
                    "about ^^4^^ hours",
                    {{"about", Tone::plain, false}, {"4", Tone::ember, false}, {"hours", Tone::plain, false}}},
        GrammarCase{
            "unclosedCarriesAcrossLines",
            "a **b\nc d",
            {{"a", Tone::plain, false}, {"b", Tone::bold, true}, {"c", Tone::bold, false}, {"d", Tone::bold, false}}},
        GrammarCase{"bothMarkersLaterWins", "**^^x^^**", {{"x", Tone::ember, false}}},
        GrammarCase{
            "loneMarkerLeavesToneOpen",
            "a ** b c**",
            {{"a", Tone::plain, false}, {"", Tone::bold, false}, {"b", Tone::bold, false}, {"c", Tone::bold, false}}},
        GrammarCase{"closingOnlyTakesTone", "word**", {{"word", Tone::bold, false}}},
        GrammarCase{"middleThenEndKeepsSecond", "ab**cd**", {{"abcd**", Tone::bold, false}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TypedLine, accessibilityLabelHasNoMarkersOrLineFeeds) {
    // The line feed after "hours" has to become a space, or a reader would run "hours" and "a"
    // together.
    EXPECT_EQ(TypedLine::accessibilityLabel("That's **4 hours**\na day, ^^every^^ day."),
              "That's 4 hours a day, every day.");
    // A single asterisk or caret is ordinary text; just the doubled forms are markers.
    EXPECT_EQ(TypedLine::accessibilityLabel("a*b^c"), "a*b^c");
}

TEST(TypedLine, toneDecidesFaceAndColour) {
    LineStyle style;
    style.weight = CorveWeight::regular;
    style.color = ui::Color::rgb(1, 1, 1);
    EXPECT_EQ(TypedLine::font(style, Tone::plain).name, "AtkinsonHyperlegibleNext-Regular");
    EXPECT_EQ(TypedLine::font(style, Tone::bold).name, "AtkinsonHyperlegibleNext-Bold");
    EXPECT_EQ(TypedLine::font(style, Tone::ember).name, "AtkinsonHyperlegibleNext-Bold");
    EXPECT_EQ(TypedLine::color(style, Tone::bold), style.color); // no bold colour: the plain one
    style.boldColor = ui::Color::rgb(0, 1, 0);
    EXPECT_EQ(TypedLine::color(style, Tone::bold), *style.boldColor);
    // Ember takes its colour from the palette even while boldColor is set, so the two tones stay
    // apart.
    EXPECT_EQ(TypedLine::color(style, Tone::ember), CorvePalette::ember.light.color());
}

// WordFlow over fixed widths, 10 points of space.
WordFlow flow(bool balanced = false) {
    WordFlow f;
    f.space = 10;
    f.lineHeight = 26;
    f.balanced = balanced;
    return f;
}
using Lines = WordFlow::Lines;

TEST(WordFlow, breaksWithHalfAPointOfSlack) {
    const std::vector<double> widths{40, 40, 40};
    // 40 + 10 + 40 = 90; a word overshooting by 0.5 stays, by more moves on.
    EXPECT_EQ(flow().lines(widths, {}, 89.5), (Lines{{0, 1}, {2}}));
    // Two words need 90 points, 0.6 more than 89.4 and so past the slack; no two of them can share
    // a line.
    EXPECT_EQ(flow().lines(widths, {}, 89.4), (Lines{{0}, {1}, {2}}));
    // No words give no lines at all, not one empty line.
    EXPECT_EQ(flow().lines({}, {}, 100), Lines{});
}

TEST(WordFlow, overWideWordStandsAlone) {
    // The 200-point word exceeds the limit by itself. It is neither split nor dropped, and the
    // words on either side cannot join it.
    EXPECT_EQ(flow().lines({30, 200, 30}, {}, 100), (Lines{{0}, {1}, {2}}));
    // The first argument holds indices into the widths, and a gap counts only between words: 30 +
    // 10 + 20 = 60, while a single word adds no gap.
    EXPECT_EQ(flow().lineWidth({0, 1}, {30, 20}), 60);
    EXPECT_EQ(flow().lineWidth({1}, {30, 20}), 20);
}

TEST(WordFlow, forcedBreaksNeverMakeEmptyLines) {
    // Entry i of the second list asks for a break after word i. The one after the last word opens
    // no further line. The list may also be shorter than the words, as in the other tests; absent
    // entries mean no break.
    EXPECT_EQ(flow().lines({10, 10, 10}, {true, false, true}, 1000), (Lines{{0}, {1, 2}}));
    // An infinite width breaks only at forced breaks and is never balanced.
    EXPECT_EQ(flow(true).balancedWidth({10, 10}, {true}, ui::infinity), ui::infinity);
}

TEST(WordFlow, balancingNarrowsToEvenLines) {
    const std::vector<double> widths(6, 40); // 290 points on one line
    // One line at the full width is never narrowed.
    EXPECT_EQ(flow(true).balancedWidth(widths, {}, 300), 300);
    // At 200 the words break 4 + 2; balanced they break 3 + 3 within a point of 140.
    const WordFlow f = flow(true);
    // Four words take 190 points and five take 240, so 200 gives two lines. Three words take 140,
    // the narrowest setting that still needs just two lines.
    const double w = f.balancedWidth(widths, {}, 200);
    EXPECT_GE(w, 139.5); // three words and two gaps, less the half point of slack
    EXPECT_LE(w, 140.5);
    EXPECT_EQ(f.lines(widths, {}, w), (Lines{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(flow(false).balancedWidth(widths, {}, 200), 200);
}

// The line in a window on the simulation.
struct Typed {
    int calls = 0;
    // Uptime of the latest report in seconds; -1 until there is one.
    double at = -1;
};

// Puts one line in a window over a simulated world. Tests call show() first, then edit line or
// identity and call change(), or let time pass with advance(). The typed record is kept across
// show() calls, so counts add up within a test.
class TimelineTest : public ::testing::Test {
protected:
    void show(std::string copy, TypedLine::Phase phase, bool reduceMotion = false) {
        line.copy = std::move(copy);
        line.phase = phase;
        line.style.color = ui::Color::rgb(1, 1, 1);
        // The callback shares ownership of the record, so a copy of the line held by a view can
        // still write to it.
        auto rec = typed;
        platform::sim::SimWorld* w = &world;
        line.onTyped = [rec, w] {
            ++rec->calls;
            rec->at = w->clocks.uptime();
        };
        ui::Environment env;
        env.reduceMotion = reduceMotion;
        auto* self = this;
        window = std::make_unique<ui::ViewWindowContent>(ui::View(Holder{self}).environment<ui::PlatformKey>(&services),
                                                         env);
        // Taken before the first draw, so report times are measured from the moment the line first
        // appears.
        start = world.clocks.uptime();
        draw();
    }
    // Its body reads line and identity from the fixture whenever it runs. A new identity makes the
    // line a different view, so the old one leaves the screen instead of being updated.
    struct Holder {
        TimelineTest* test;
        ui::View body(ui::Context&) const { return ui::View(test->line).id(test->identity); }
    };
    // The fixture's fields are plain data, so an edit to them reaches the screen through this
    // invalidation.
    void change() {
        window->host().invalidate();
        draw();
    }
    void draw() { list = window->draw({400, 200}, t); }
    void advance(double seconds) {
        // Small steps, as frames come, so each timer fires on its own turn.
        for (double done = 0; done < seconds - 1e-9; done += 0.005) {
            // The world moves first so that its timers fire before the frame is drawn; t keeps
            // frame time in step with the world's clock.
            world.advance(0.005);
            t += 0.005;
            draw();
        }
    }
    // Words drawn with visible opacity, read from the latest frame settled.
    int shownWords() {
        draw();
        int shown = 0;
        std::function<void(const ui::DisplayList&, double)> walk = [&](const ui::DisplayList& l, double opacity) {
            for (const ui::Command& c : l.commands) {
                // Opacity multiplies down through nested layers, so a word inside a faded layer is
                // not counted, nor is one still fading in at 0.99 or less.
                if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
                    walk(layer->content, opacity * layer->opacity);
                else if (std::holds_alternative<ui::TextRun>(c.variant()) && opacity > 0.99)
                    ++shown;
            }
        };
        walk(list, 1);
        return shown;
    }

    // Declared ahead of window because members are destroyed in reverse order: the window holds a
    // pointer to services, and the line's callback one to this world.
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    std::shared_ptr<Typed> typed = std::make_shared<Typed>();
    TypedLine line;
    int identity = 1;
    std::unique_ptr<ui::ViewWindowContent> window;
    ui::DisplayList list;
    double t = 0, start = 0;
};

struct TimingCase {
    const char* name;
    std::string copy;
    bool reduceMotion;
    double typedAfter; // seconds from the start
};

class TimelineTiming : public TimelineTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TimelineTiming, reportsOnceAfterTheLastWord) {
    const TimingCase& c = GetParam();
    show(c.copy, TypedLine::Phase::typing, c.reduceMotion);
    // Checks just before and just after the expected moment. For five words that is 0.46 s, with
    // no report yet, and 0.50 s, with exactly one.
    advance(c.typedAfter - 0.02);
    EXPECT_EQ(typed->calls, 0);
    advance(0.04);
    EXPECT_EQ(typed->calls, 1);
    // Time moves in steps of 0.005, so the tolerance allows two steps and a little rounding.
    EXPECT_NEAR(typed->at - start, c.typedAfter, 0.011);
    advance(2);
    EXPECT_EQ(typed->calls, 1);
}

// The first word starts at 0.06 s, each further one 0.045 s later, and the report follows 0.24 s
// after the last start: 0.06 + 0.18 + 0.24 = 0.48 s for five words. Without words the 0.06 s
// lead-in falls away too. Reduce motion takes 0.15 s whatever the copy.
INSTANTIATE_TEST_SUITE_P(
    TypedLine, TimelineTiming,
    ::testing::Values(TimingCase{"fiveWords", "one two three four five", false, 0.06 + 4 * 0.045 + 0.24},
                      TimingCase{"oneWord", "hello", false, 0.06 + 0.24}, TimingCase{"noWords", "", false, 0.24},
                      TimingCase{"reduceMotion", "one two three four five", true, 0.15},
                      TimingCase{"reduceMotionNoWords", "", true, 0.15}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TimelineTest, wordsAppearOneAfterAnother) {
    show("one two three four", TypedLine::Phase::typing);
    EXPECT_EQ(shownWords(), 0);
    advance(0.06 + 0.045 / 2); // the first word in and still springing, the second not yet
    EXPECT_EQ(shownWords(), 0);
    advance(0.6);
    EXPECT_EQ(shownWords(), 4);
    EXPECT_EQ(typed->calls, 1);
    show("one two three four", TypedLine::Phase::waiting); // a fresh line that waits
    advance(1);
    EXPECT_EQ(shownWords(), 0);
    // Still the one report from the first line; a waiting line adds none.
    EXPECT_EQ(typed->calls, 1);
}

TEST_F(TimelineTest, doneMidLineShowsEverythingAndNeverReports) {
    show("one two three four five six", TypedLine::Phase::typing);
    advance(0.1);
    line.phase = TypedLine::Phase::done;
    change();
    // At 0.1 s only the first word has started. Moving to done shows all six in the next frame,
    // without springs, and drops the report that was due at 0.525 s.
    EXPECT_EQ(shownWords(), 6);
    advance(2);
    EXPECT_EQ(typed->calls, 0);
}

TEST_F(TimelineTest, copyThatGrowsInDoneShowsEveryWord) {
    show("Found two apps", TypedLine::Phase::typing);
    advance(1);
    EXPECT_EQ(typed->calls, 1);
    line.phase = TypedLine::Phase::done;
    change();
    line.copy = "Found two apps and three more sites";
    change();
    // Words added after the typing ended have no start time of their own in the timeline, yet they
    // must show at once.
    EXPECT_EQ(shownWords(), 7);
}

TEST_F(TimelineTest, leavingTheScreenStopsTheTimeline) {
    show("one two three", TypedLine::Phase::typing);
    advance(0.1);
    identity = 2; // another line takes its place: the first one leaves
    // The replacement waits and so never reports; a call could come only from the first line's
    // timers, due at 0.39 s.
    line.phase = TypedLine::Phase::waiting;
    change();
    advance(2);
    EXPECT_EQ(typed->calls, 0);
}

TEST_F(TimelineTest, oneAccessibilityElementWithTheStrippedCopy) {
    show("Hi **Sam**,\nwelcome.", TypedLine::Phase::done);
    const ui::AccessibilityElement tree = window->accessibility();
    int labelled = 0;
    // Containers and unlabelled elements are passed over. What remains must be one element for the
    // whole line, not one for each drawn word.
    for (const auto* e : tree.all())
        if (!e->isContainer && !e->label.empty()) {
            ++labelled;
            EXPECT_EQ(e->label, "Hi Sam, welcome.");
        }
    EXPECT_EQ(labelled, 1);
}

} // namespace
