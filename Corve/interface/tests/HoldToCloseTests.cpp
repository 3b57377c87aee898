// The press-and-hold key on the simulation's virtual time: reports, early release and drain,
// completion, reduce motion, the accessibility action, the closed door, key and pointer together,
// wall-clock steps and a repeated completion.
#include "Corve/interface/HoldToClose.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace corve;

namespace {

// Plays the caller of HoldToClose in a view window whose services come from a simulated world,
// then checks what the control reports back. Record is the meeting point: a test writes closed,
// keyHeld or closeOnComplete there, Caller hands the first two to the control whenever its body is
// evaluated, and the control's callbacks fill in the results. The fixture moves world time and
// draw time together and redraws after input, so a test can read the Record straight away. A
// Record must be in place before show, where Caller copies the pointer to it. The last test needs
// no window and reads pixels of HoldToCloseFace.
constexpr ui::Size kWindow{132, 132};
constexpr ui::Point kCentre{66, 66};

// Shared by pointer between the test and the Caller inside the window. The fields are plain data,
// so writing closed or keyHeld has no effect on the view until inputsChanged has body evaluated
// again.
struct Record {
    bool closed = false;
    bool keyHeld = false;
    bool closeOnComplete = false; // the caller's handler marks the door closed at once
    bool holding = false;
    std::vector<double> reports;
    int early = 0;
    int completions = 0;
};

struct Caller {
    std::shared_ptr<Record> record;
    platform::Platform* services;
    ui::View body(ui::Context& ctx) const {
        auto holding = ctx.state<bool>(false);
        auto rec = record;
        // Reads come from the view's own state, while writes go to that state and to the Record,
        // which lets a test see holding without reaching into the view.
        ui::Binding<bool> binding([holding] { return *holding; },
                                  [holding, rec](bool v) {
                                      rec->holding = v;
                                      holding.set(v);
                                  });
        return ui::View(HoldToClose{record->closed, record->keyHeld, binding,
                                    [rec](double p) { rec->reports.push_back(p); }, [rec] { ++rec->early; },
                                    [rec] {
                                        ++rec->completions;
                                        if (rec->closeOnComplete) rec->closed = true;
                                    }})
            .environment<ui::PlatformKey>(services);
    }
};

class HoldToCloseTest : public ::testing::Test {
protected:
    // Builds a fresh window on the current Record, so view state from an earlier window is gone.
    // Neither t nor the world is reset: a second show in one test carries on at the time already
    // reached.
    void show(bool reduceMotion = false) {
        ui::Environment env;
        env.reduceMotion = reduceMotion;
        window = std::make_unique<ui::ViewWindowContent>(Caller{record, &services}, env);
        draw();
        draw(); // what appearing changed
    }
    void draw() { list = window->draw(kWindow, t); }
    // World time moves first, so timers due in the interval have run and reported before the draw
    // at the new t. Both clocks must move by the same amount, or the drawn ring and the reports
    // would disagree.
    void advance(double seconds) {
        world.advance(seconds);
        t += seconds;
        draw();
    }
    void pointer(ui::PointerEvent::Kind kind) {
        ui::PointerEvent e;
        e.kind = kind;
        e.location = kCentre;
        e.time = t;
        window->pointer(e);
        draw();
    }
    // The caller's inputs changed: evaluate again.
    void inputsChanged() {
        window->host().invalidate();
        draw();
    }
    bool accessibilityAction(std::string_view label) {
        // The tree stays in a named local because find returns a pointer, which has to remain
        // valid until perform has run. A label that is not found gives false, just like an action
        // that declines.
        const ui::AccessibilityElement tree = window->accessibility();
        const ui::AccessibilityElement* e = tree.find(label);
        return e && e->perform();
    }

    // Declaration order matters: services is made from world, and Caller keeps a raw pointer to
    // services. Members are destroyed in reverse, so the window goes before both.
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::unique_ptr<ui::ViewWindowContent> window;
    ui::DisplayList list;
    double t = 0;
};

TEST_F(HoldToCloseTest, earlyReleaseReportsRisingThenZeroAndDrains) {
    show();
    pointer(ui::PointerEvent::Kind::down);
    EXPECT_TRUE(record->holding);
    for (int i = 0; i < 12; ++i) advance(0.05);
    pointer(ui::PointerEvent::Kind::up);

    // A reference, not a copy, so the size check at the end of the test sees reports that arrived
    // later.
    const std::vector<double>& r = record->reports;
    ASSERT_EQ(r.size(), 14u); // at once, 12 steps, then the 0
    EXPECT_EQ(r.front(), 0);
    // The bound leaves out the last entry, the 0 sent on release, which would break the even rise.
    // Twelve steps of 0.05 s make 0.6 s, half of the 1.2 s hold, hence the 0.5 before it.
    for (std::size_t i = 1; i + 1 < r.size(); ++i) EXPECT_NEAR(r[i] - r[i - 1], 0.05 / 1.2, 1e-9) << i;
    EXPECT_NEAR(r[r.size() - 2], 0.5, 1e-9);
    EXPECT_EQ(r.back(), 0);
    EXPECT_EQ(record->early, 1);
    EXPECT_EQ(record->completions, 0);
    EXPECT_FALSE(record->holding);
    // The ring drains over 0.29 s.
    EXPECT_TRUE(window->isAnimating(t + 0.28));
    EXPECT_FALSE(window->isAnimating(t + 0.3));
    advance(2); // no report after the release
    EXPECT_EQ(r.size(), 14u);
}

TEST_F(HoldToCloseTest, fullHoldEndsWithExactlyOneAndOneCompletion) {
    show();
    pointer(ui::PointerEvent::Kind::down);
    // 30 steps last 1.5 s, past the 1.2 s hold. The six steps after completion must add no report.
    for (int i = 0; i < 30; ++i) advance(0.05);
    EXPECT_EQ(record->reports.back(), 1.0);
    EXPECT_EQ(record->reports.size(), 25u); // 0 … 1 in 24 steps of 0.05 s
    EXPECT_EQ(record->completions, 1);
    EXPECT_FALSE(record->holding);
    const std::size_t reports = record->reports.size();
    pointer(ui::PointerEvent::Kind::up);
    EXPECT_EQ(record->reports.size(), reports);
    EXPECT_EQ(record->early, 0);
    EXPECT_EQ(record->completions, 1);
}

TEST_F(HoldToCloseTest, wallClockStepsMidHoldChangeNothing) {
    for (double step : {3600.0, -3600.0}) {
        SCOPED_TRACE(step);
        record = std::make_shared<Record>();
        show();
        pointer(ui::PointerEvent::Kind::down);
        // 6 steps before the clock change and 17 after it make 23, or 1.15 s held: progress about
        // 0.958 and not yet complete. The 24th step reaches 1.2 s. Progress taken from the wall
        // clock would jump by an hour here.
        for (int i = 0; i < 6; ++i) advance(0.05);
        world.setWallClock(services.clocks.now().adding(step));
        for (int i = 0; i < 17; ++i) advance(0.05);
        EXPECT_EQ(record->completions, 0);
        EXPECT_NEAR(record->reports.back(), 23 * 0.05 / 1.2, 1e-9);
        advance(0.05);
        EXPECT_EQ(record->completions, 1);
        EXPECT_EQ(record->reports.back(), 1.0);
        pointer(ui::PointerEvent::Kind::up);
    }
}

TEST_F(HoldToCloseTest, reduceMotionCompletesAtOnceWithoutRing) {
    show(true);
    pointer(ui::PointerEvent::Kind::down);
    EXPECT_EQ(record->completions, 1);
    EXPECT_TRUE(record->reports.empty());
    EXPECT_FALSE(record->holding);
    // No ring: nothing is stroked round the 126-point circle.
    std::function<bool(const ui::DisplayList&)> hasRing = [&](const ui::DisplayList& l) {
        // Layers nest, so the search descends into their content; that recursion is why hasRing is
        // a std::function and not a plain lambda.
        for (const ui::Command& c : l.commands) {
            if (const auto* s = std::get_if<ui::StrokePath>(&c.variant());
                s && std::abs(s->path.bounds().width() - 126) < 1)
                return true;
            if (const auto* layer = std::get_if<ui::Layer>(&c.variant()); layer && hasRing(layer->content)) return true;
        }
        return false;
    };
    EXPECT_FALSE(hasRing(list));
    record->reports.clear();
    // The same search has to find the ring with motion allowed, otherwise its failure to find one
    // above would prove nothing.
    show(false);
    EXPECT_TRUE(hasRing(list));
}

TEST_F(HoldToCloseTest, accessibilityActionCompletesWithoutAHold) {
    show();
    EXPECT_TRUE(accessibilityAction("Press and hold to close the door"));
    draw();
    EXPECT_EQ(record->completions, 1);
    EXPECT_TRUE(record->reports.empty());
    EXPECT_FALSE(record->holding);
}

TEST_F(HoldToCloseTest, closedAtFirstShowIgnoresEveryPress) {
    record->closed = true;
    show();
    advance(0);
    EXPECT_TRUE(window->isAnimating(t + 1.1)); // the flare grows in over 1.2 s
    EXPECT_FALSE(window->isAnimating(t + 1.25));
    pointer(ui::PointerEvent::Kind::down);
    record->keyHeld = true;
    inputsChanged();
    advance(2);
    EXPECT_FALSE(accessibilityAction("Press and hold to close the door"));
    // Once closed, the element goes by another label. Its action still reports success, yet the
    // counts below show that it completes nothing.
    EXPECT_TRUE(accessibilityAction("Door closed"));
    draw();
    pointer(ui::PointerEvent::Kind::up);
    EXPECT_EQ(record->completions, 0);
    EXPECT_EQ(record->early, 0);
    EXPECT_TRUE(record->reports.empty());
    EXPECT_FALSE(record->holding);
}

TEST_F(HoldToCloseTest, keyAndPointerTogetherRunOneHold) {
    show();
    record->keyHeld = true;
    inputsChanged();
    EXPECT_TRUE(record->holding);
    advance(0.2);
    pointer(ui::PointerEvent::Kind::down); // no restart
    pointer(ui::PointerEvent::Kind::move);
    advance(0.2);
    EXPECT_NEAR(record->reports.back(), 0.4 / 1.2, 1e-9);
    // One report at the start and one per 0.05 s over 0.4 s: 1 + 8 = 9. A restart by the pointer
    // would have added another 0 and left progress at 0.2 / 1.2.
    EXPECT_EQ(record->reports.size(), 9u);
    record->keyHeld = false; // the first to let go ends it
    inputsChanged();
    EXPECT_EQ(record->early, 1);
    pointer(ui::PointerEvent::Kind::up);
    EXPECT_EQ(record->early, 1);
    EXPECT_EQ(record->completions, 0);
}

TEST_F(HoldToCloseTest, aMoveAfterCompletionCompletesAgainUnlessClosed) {
    for (bool closeOnComplete : {false, true}) {
        SCOPED_TRACE(closeOnComplete);
        record = std::make_shared<Record>();
        record->closeOnComplete = closeOnComplete;
        show();
        pointer(ui::PointerEvent::Kind::down);
        advance(1.25);
        ASSERT_EQ(record->completions, 1);
        inputsChanged();
        pointer(ui::PointerEvent::Kind::move); // still down
        // No time passes between the move and this check, so the second completion comes from the
        // move itself and not from another 1.2 s hold.
        EXPECT_EQ(record->completions, closeOnComplete ? 1 : 2);
        pointer(ui::PointerEvent::Kind::up);
    }
}

TEST(HoldToCloseFace, closedHidesTheTrackAndTheArcFillsTheRing) {
    // A point on the ring at nine o'clock: the arc starts at twelve and runs clockwise.
    const int x = 3, y = 66;
    // The 126-point ring centred in 132 points has its left edge at (132 - 126) / 2 = 3. A quarter
    // arc from twelve ends at three o'clock, so at progress 0.25 this pixel shows the track
    // without the arc.
    auto ringPixel = [&](double progress, bool closed) {
        const ui::Bitmap image =
            ui::ViewHarness(ui::View(HoldToCloseFace{progress, false, closed, false, false}), {132, 132}).render();
        return image.colorAt(x, y);
    };
    const ui::Color openTrack = ringPixel(0.25, false), closedTrack = ringPixel(0.25, true),
                    closedFull = ringPixel(1, true);
    // The faint track shows while open and is gone once closed (the key's soft shadow reaches
    // the ring either way).
    EXPECT_GT(closedTrack.red - openTrack.red, 0.03) << openTrack.red << " " << closedTrack.red;
    EXPECT_LT(closedFull.green, 0.5) << closedFull.green; // the ink arc all the way round
    EXPECT_LT(closedFull.red, openTrack.red);
}

} // namespace
