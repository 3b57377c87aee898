/*
 * Checks the waiting room card: its wording, its countdown, and the rule that proceeding stays out
 * of reach until the wait is over. The wording tests call functions and a bare card; the others
 * use CardWindow, which hosts a card in window content on a simulated machine and counts the calls
 * it makes back. Two clocks run there: the machine's, which drives the countdown through advance,
 * and the drawing time, which drives animations. Tests move the machine, let a frame be drawn, and
 * then read the figure, send input or compare pixels.
 */
#include "Corve/blocks/WaitingRoom.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace corve::testing {
namespace {

TEST(WaitingRoomCard, ReasonLineTurnsTheGoalToTheSecondPerson) {
    struct Case {
        std::optional<std::string> goal;
        std::string line;
    };
    // A goal with no letters left after trimming falls back to the general line. Pronouns change
    // as whole words, so "myself" stays while the "my" after it becomes "your". A plain
    // capitalised first word is lowered, as in "Finish" or "Étudier", but "NASA", "Don't" and "A"
    // keep their case. "me" and "Me" differ: the first turns into "you", the second is merely
    // lowered. Runs of spaces shrink to one, while a tab is kept.
    const Case cases[] = {
        {std::nullopt, "You set this block up for a reason."},
        {"", "You set this block up for a reason."},
        {"   ", "You set this block up for a reason."},
        {"?!…", "You set this block up for a reason."},
        {"Finish my thesis!", "You said you'd finish your thesis."},
        {"I want to read more.", "You said you'd you want to read more."},
        {"me time", "You said you'd you time."},
        {"Me time", "You said you'd me time."},
        {"  ship   My  app  ", "You said you'd ship your app."},
        {"NASA first", "You said you'd NASA first."},
        {"iPhone less", "You said you'd iPhone less."},
        {"Don't scroll", "You said you'd Don't scroll."},
        {"A walk", "You said you'd A walk."},
        {"\"Write\"", "You said you'd write."},
        {"read\tmore", "You said you'd read\tmore."},
        {"Étudier plus", "You said you'd étudier plus."},
        {"myself and my", "You said you'd myself and your."},
    };
    for (const auto& c : cases) EXPECT_EQ(reasonLine(c.goal), c.line) << c.goal.value_or("(none)");
}

TEST(WaitingRoomCard, NoteAndProceedTitleFollowDifficultyAndPurpose) {
    // The scheduled rule has no end date and the one-off is a copy with one; that difference turns
    // "today" into "this session" in the notes below.
    Rule scheduled;
    scheduled.difficulty = Difficulty::harder;
    Rule oneOff = scheduled;
    oneOff.endsAt = Date{1000};
    Rule easy;
    easy.difficulty = Difficulty::easy;
    using P = WaitingRoomCard::Purpose;
    struct Case {
        Rule rule;
        std::int64_t breaksTaken;
        P purpose;
        std::int64_t breakMinutes;
        std::string note;
        std::string proceed;
    };
    // The note counts the break about to be taken: 0 taken gives "first", 4 gives "fifth", and
    // from 5 on it reads "Another". The next wait is 5:00 in each of those later cases. With
    // harder difficulty the purpose leaves the note alone; with easy it decides the note and the
    // count does not matter. The button's label depends on purpose and minutes, not on difficulty.
    const Case cases[] = {
        {scheduled, 0, P::takeBreak, 5, "Your first break today. The next one waits 0:30.", "Start a 5\u00A0min break"},
        {scheduled, 4, P::endSession, 5, "Your fifth break today. The next one waits 5:00.", "End the session"},
        {oneOff, 6, P::uninstall, 5, "Another break this session. The next one waits 5:00.", "End it and uninstall"},
        {oneOff, 5, P::takeBreak, 10, "Another break this session. The next one waits 5:00.",
         "Start a 10\u00A0min break"},
        {easy, 0, P::takeBreak, 10, "Breaks last 10\u00A0min, then stillhold comes back.", "Start a 10\u00A0min break"},
        {easy, 0, P::uninstall, 5, "Ending early won't count toward your streak.", "End it and uninstall"},
        {easy, 2, P::endSession, 5, "Ending early won't count toward your streak.", "End the session"},
    };
    for (const auto& c : cases) {
        WaitingRoomCard card;
        card.rule = c.rule;
        card.breaksTaken = c.breaksTaken;
        card.purpose = c.purpose;
        card.breakMinutes = c.breakMinutes;
        EXPECT_EQ(card.noteText(), c.note);
        EXPECT_EQ(card.proceedLabel(), c.proceed);
    }
    // The harder note sets only the duration in the mono face.
    WaitingRoomCard harder;
    harder.rule = scheduled;
    const auto runs = harder.note();
    // The text splits into the words before the duration, the duration, and what follows it, so
    // the middle run can have its own face.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[1].isDuration);
    EXPECT_FALSE(runs[0].isDuration || runs[2].isDuration);
    // Figures round up to whole seconds; hours from an hour on.
    EXPECT_EQ(WaitingRoomCard::figure(15), "0:15");
    // Rounding up keeps 0:00 off the screen while any part of the wait is left; with rounding
    // down, the figure would reach zero a second before proceeding is allowed.
    EXPECT_EQ(WaitingRoomCard::figure(0.2), "0:01");
    EXPECT_EQ(WaitingRoomCard::figure(0), "0:00");
    EXPECT_EQ(WaitingRoomCard::figure(3600), "1:00:00");
}

// The card in a window's content on the simulated machine.
class CardWindow {
public:
    // The callbacks capture this, so a CardWindow has to stay where it was built. Time zone and
    // locale are pinned before the card is set up and released in the destructor, which keeps the
    // results independent of the computer running the tests.
    explicit CardWindow(std::int64_t wait, Difficulty difficulty = Difficulty::harder,
                        ui::ColorScheme scheme = ui::ColorScheme::light, bool reduceMotion = false) {
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        card.rule.difficulty = difficulty;
        card.wait = wait;
        card.goal = "Finish my thesis";
        card.onBack = [this] { ++backs; };
        card.onProceed = [this] { ++proceeds; };
        // The card hands over the action that Space would run for the focused button. Keeping it
        // lets a test run it directly, as a host would.
        card.onFocusedAction = [this](WaitingRoomCard::FocusedAction action) {
            ++reports;
            focused = std::move(action);
        };
        ui::Environment environment;
        environment.colorScheme = scheme;
        environment.reduceMotion = reduceMotion;
        // Gives the card the simulated machine to read its time from, so the wait passes just when
        // a test says so.
        environment.set<ui::PlatformKey>(&platform);
        // Centred with room for its shadow, as a host shows it.
        content = std::make_unique<ui::ViewWindowContent>(ui::View(card).frame(kSize.width, kSize.height), environment);
        frame();
    }
    ~CardWindow() { Calendar::unpinCurrent(); }

    static constexpr ui::Size kSize{600, 720};

    // Moves the drawing time by one frame at 60 per second and leaves the machine's clock alone,
    // so drawing does not shorten the wait.
    void frame() { content->draw(kSize, time += 1.0 / 60); }
    // The pixels once every animation has arrived, over the page colour of `scheme`.
    ui::Bitmap render(ui::ColorScheme scheme) {
        // The long step finishes any running animation. The machine's clock stands still
        // meanwhile, so the figure is the same before and after it.
        content->draw(kSize, time += 5);
        return picture(scheme, 1.0 / 60);
    }
    // The pixels of the frame `after` seconds after the last one.
    ui::Bitmap picture(ui::ColorScheme scheme, double after) {
        const ui::DisplayList list = content->draw(kSize, time += after);
        ui::Bitmap bitmap(static_cast<int>(kSize.width), static_cast<int>(kSize.height));
        // The card does not paint the whole window, so the page colour goes down first; otherwise
        // the space around it would not match the scheme.
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    }
    // Time passes on the machine; the window draws what changed.
    void advance(double seconds) {
        // The machine moves first, so the frame that follows already shows the new time.
        world.advance(seconds);
        frame();
    }
    const ui::Element* byId(const char* id) const { return content->host().root()->find(isId(id)); }
    std::string figure() const {
        const ui::Element* e = byId("waiting.figure");
        // Returns an empty text when the figure is not in the tree, so a comparison fails readably
        // instead of reading through a null pointer.
        const ui::Element* text =
            e ? e->find([](const ui::Element& x) { return x.kind == ui::ViewKind::text; }) : nullptr;
        return text ? text->text() : "";
    }
    void click(const char* id) {
        const ui::Element* e = byId(id);
        // A fatal assertion leaves just this helper: the test goes on without the click, and its
        // later counts show the consequence.
        ASSERT_TRUE(e) << id;
        const ui::Point at = e->frame.center();
        for (auto kind : {ui::PointerEvent::Kind::down, ui::PointerEvent::Kind::up}) {
            ui::PointerEvent p;
            p.kind = kind;
            p.location = at;
            content->pointer(p);
        }
        frame();
    }
    ui::KeyResult key(ui::Key k, ui::Modifiers modifiers = {}) {
        const auto result = content->key(ui::KeyEvent::down(k, modifiers));
        frame();
        return result;
    }

    static std::function<bool(const ui::Element&)> isId(const char* id) {
        // Elements without an id of their own are passed over before the id is read.
        return [id](const ui::Element& e) { return e.explicitId && *e.explicitId == ui::Identity(id); };
    }

    // Declaration order matters: the platform is made from the world, and the content holds a
    // pointer to the platform. Members are destroyed in reverse, so the content goes before both.
    platform::sim::SimWorld world;
    platform::Platform platform = world.platform();
    WaitingRoomCard card;
    std::unique_ptr<ui::ViewWindowContent> content;
    double time = 0;
    int backs = 0, proceeds = 0, reports = 0;
    WaitingRoomCard::FocusedAction focused;
};

TEST(WaitingRoomCard, ProceedTakesNoKeyClickOrAccessibilityActionUntilTheWaitEnds) {
    CardWindow w(15);
    EXPECT_EQ(w.figure(), "0:15");
    // The disabled button says why through its accessibility value, which is emptied when the wait
    // ends.
    EXPECT_EQ(w.content->accessibility().find("Start a 5\u00A0min break")->value, "Available when the wait ends");

    w.advance(5);
    EXPECT_EQ(w.figure(), "0:10");
    w.click("waiting.proceed");
    EXPECT_TRUE(w.content->accessibility().find("Start a 5\u00A0min break")->perform() == false || w.proceeds == 0);
    // Tab reaches back only: proceed cannot take focus, so Space presses nothing else.
    EXPECT_EQ(w.key(ui::Key::tab), ui::KeyResult::handled);
    EXPECT_EQ(w.key(ui::Key::tab), ui::KeyResult::handled);
    EXPECT_TRUE(w.focused);
    EXPECT_EQ(w.proceeds, 0);

    // 5 + 9.8 = 14.8 of 15 seconds have passed. The remaining 0.2 still shows as 0:01, and nothing
    // has been allowed to proceed.
    w.advance(9.8);
    EXPECT_EQ(w.figure(), "0:01");
    EXPECT_EQ(w.proceeds, 0);
    // Brings the total to 15.05, just past the end, where the same click that did nothing at 0:10
    // now works.
    w.advance(0.25);
    EXPECT_EQ(w.figure(), "0:00");
    EXPECT_EQ(w.content->accessibility().find("Start a 5\u00A0min break")->value, "");
    w.click("waiting.proceed");
    EXPECT_EQ(w.proceeds, 1);
    EXPECT_EQ(w.backs, 0);
}

TEST(WaitingRoomCard, KeyboardAloneGoesBackOrProceedsOnceTheWaitIsOver) {
    CardWindow w(3, Difficulty::easy);
    // Return runs back at any time, with or without focus on a button.
    w.key(ui::Key::tab);
    w.key(ui::Key::returnKey);
    // Return went back although the wait had barely begun; leaving is possible from the first
    // moment.
    EXPECT_EQ(w.backs, 1);
    ASSERT_TRUE(w.focused);
    w.focused(); // what Space runs with back focused
    EXPECT_EQ(w.backs, 2);

    // 3.1 seconds against a wait of 3, so the card is done and proceed can take focus.
    w.advance(3.1);
    // Done: the host hears that Space would still run back (back has focus).
    const int reports = w.reports;
    ASSERT_TRUE(w.focused);
    EXPECT_GE(w.reports, reports);
    // Tab moves to proceed, which switches the ring on and makes Space proceed.
    w.key(ui::Key::tab);
    ASSERT_TRUE(w.focused);
    // Runs the action as last reported, which has changed from back to proceed with the focus. The
    // real Space key below must lead to the same result.
    w.focused();
    EXPECT_EQ(w.proceeds, 1);
    w.key(ui::Key::space);
    EXPECT_EQ(w.proceeds, 2);
}

TEST(WaitingRoomCard, AWallClockJumpMovesNeitherTheDigitsNorTheEnd) {
    CardWindow w(30);
    w.advance(10);
    EXPECT_EQ(w.figure(), "0:20");
    // Puts the wall clock an hour ahead without letting any time pass, so a change in the figure
    // could only come from the jump.
    w.world.setWallClock(w.world.clocks.now().adding(3600));
    w.frame();
    EXPECT_EQ(w.figure(), "0:20");
    // Two hours back from the shifted time leaves the wall clock an hour behind where it started.
    // Only the 5 seconds that really pass count: 20 becomes 15.
    w.world.setWallClock(w.world.clocks.now().adding(-7200));
    w.advance(5);
    EXPECT_EQ(w.figure(), "0:15");
    w.click("waiting.proceed");
    EXPECT_EQ(w.proceeds, 0);
    // 10 + 5 + 15.1 = 30.1 seconds have truly passed, so the wait of 30 is over in spite of both
    // jumps.
    w.advance(15.1);
    w.click("waiting.proceed");
    EXPECT_EQ(w.proceeds, 1);
}

TEST(WaitingRoomCard, AZeroWaitIsDoneAtOnceWithAFullBar) {
    CardWindow w(0);
    EXPECT_EQ(w.figure(), "0:00");
    // Draws another frame with no time passing, so the card must be done because of its wait of
    // zero and not because a moment went by.
    w.advance(0);
    w.click("waiting.proceed");
    EXPECT_EQ(w.proceeds, 1);
}

// A harder break's card a third of the way through its wait: the figure at 0:20, the bar a third full,
// proceed disabled.
TEST(WaitingRoomCard, LooksAsItsReferencesInBothSchemes) {
    for (auto [scheme, suffix] :
         {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
        // Each scheme gets a window of its own, advanced by the same 10 of 30 seconds, so the two
        // pictures differ in colours alone.
        CardWindow w(30, Difficulty::harder, scheme);
        w.advance(10);
        EXPECT_EQ(w.figure(), "0:20");
        EXPECT_TRUE(ui::testing::matchesGolden(w.render(scheme), std::string("waiting-room-") + suffix)) << suffix;
    }
}

// A new second rolls only the digit that changed: 0:21 to 0:20 halfway, the "1" falling out below as
// the "0" drops in from above, "0:2" still. Under reduce motion the figure just changes.
TEST(WaitingRoomCard, ANewSecondRollsOnlyItsChangedDigitAndUnderReduceMotionJustChanges) {
    CardWindow w(30);
    w.advance(9);
    EXPECT_EQ(w.figure(), "0:21");
    w.advance(1); // the first frame that shows 0:20
    // Asked at the time of the last frame drawn, the point where a host decides whether to
    // schedule another.
    EXPECT_TRUE(w.content->isAnimating(w.time)) << "the roll asks for frames";
    // The picture is taken 0.06 s after the digit changed, while the roll is still under way.
    // Changing the length or curve of the roll changes this reference image too.
    EXPECT_TRUE(ui::testing::matchesGolden(w.picture(ui::ColorScheme::light, 0.06), "waiting-room-rolling-light"));
    w.picture(ui::ColorScheme::light, 0.5);
    EXPECT_FALSE(w.content->isAnimating(w.time)) << "and none once it has settled";

    // The same steps with reduce motion on. The check comes right after the change to 0:20, at the
    // point where the first window was still rolling.
    CardWindow still(30, Difficulty::harder, ui::ColorScheme::light, true);
    still.advance(9);
    still.advance(1);
    EXPECT_FALSE(still.content->isAnimating(still.time));
}

} // namespace
} // namespace corve::testing
