// Orb pacing, clock and visibility reader on the simulation: a fake renderer, virtual time.
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/OrbLayer.hpp"
#include "CorveDesign/OrbTimeline.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace corve;

namespace {

struct FakeRenderer : OrbDrawing {
    struct Frame {
        OrbKind kind;
        OrbUniforms uniforms;
        int width, height;
    };
    std::vector<Frame> frames;
    bool losePresented = false;
    bool numbered = false; // each frame filled with its number (opaque), else clear

    bool render(OrbKind kind, const OrbUniforms& u, int w, int h, platform::RunLoop& loop,
                std::function<void(ui::Image)> presented) override {
        frames.push_back({kind, u, w, h});
        const std::uint32_t fill = numbered ? 0xFF000000u + static_cast<std::uint32_t>(frames.size()) : 0;
        if (!losePresented) loop.post([presented, w, h, fill] { presented(ui::Image(ui::Bitmap(w, h, fill))); });
        return true;
    }
    bool atOnce = false; // also hands frames back at once
    std::optional<ui::Image> renderNow(OrbKind kind, const OrbUniforms& u, int w, int h) override {
        if (!atOnce) return std::nullopt;
        frames.push_back({kind, u, w, h});
        return ui::Image(ui::Bitmap(w, h, 0xFF000000u + static_cast<std::uint32_t>(frames.size())));
    }
};

struct Pacing : ::testing::Test {
    platform::sim::SimWorld world;
    FakeRenderer renderer;
    std::shared_ptr<OrbLayerView> view;

    void make(OrbKind kind = OrbKind::canopy) {
        view = std::make_shared<OrbLayerView>(
            kind, OrbLayerView::Services{&world.runLoop, [this] { return world.timeline.awakeUptime(); }, &renderer});
    }
    // A visible window of 100 × 50 points at scale 2, the light's values set, first frame presented.
    void show(bool still = false, bool active = true) {
        make();
        view->update({1, 1, 0, 0}, still, active);
        view->setWindow(true, true);
        view->setBounds({100, 50}, 2);
        world.runLoop.runPending();
    }
    // The window's frame clock for `seconds` at 30 frames a second, stepping while running.
    double frameTime = 0;
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30 + 0.5); ++i) {
            if (view->isRunning()) view->step(frameTime);
            frameTime += 1.0 / 30;
            world.advance(1.0 / 30);
        }
    }
};

TEST_F(Pacing, StillLightDrawsAtTwelveAndStaysPaused) {
    show(/*still=*/true);
    ASSERT_EQ(renderer.frames.size(), 1u);
    EXPECT_EQ(renderer.frames[0].uniforms.time, kOrbStillTime);
    // The canopy is all soft glow: a quarter of its 200 × 100 pixels per side, and the shaders
    // told so through the scale, so that the frame still spans the whole light.
    EXPECT_EQ(renderer.frames[0].width, 50);
    EXPECT_EQ(renderer.frames[0].height, 25);
    EXPECT_EQ(renderer.frames[0].uniforms.size[0], 100);
    EXPECT_EQ(renderer.frames[0].uniforms.scale, 0.5f);
    EXPECT_FALSE(view->isRunning());
    run(2);
    EXPECT_EQ(renderer.frames.size(), 1u);
    EXPECT_FALSE(view->frame().isNull());
}

TEST_F(Pacing, RunningLightDrawsFifteenFramesASecondOfItsWindowsFramesWithOneInFlight) {
    show();
    EXPECT_TRUE(view->isRunning());
    const size_t before = renderer.frames.size();
    run(2);
    EXPECT_EQ(renderer.frames.size() - before, 30u);

    // The times of the window's frames pace it, whatever the clock does meanwhile: frames stepped
    // without a moment passing draw on each fifteenth of a second of theirs, and say when next.
    const size_t stepped = renderer.frames.size();
    const double start = 100;
    EXPECT_NEAR(view->step(start), start + kOrbFrameInterval, 1e-9);
    world.runLoop.runPending();
    EXPECT_NEAR(view->step(start + 0.04), start + kOrbFrameInterval, 1e-9);
    world.runLoop.runPending();
    EXPECT_EQ(renderer.frames.size(), stepped + 1);
    view->step(start + 0.08);
    world.runLoop.runPending();
    EXPECT_EQ(renderer.frames.size(), stepped + 2);

    // A step that falls due before the last frame was presented is refused, and kept.
    view->step(start + 0.16);
    view->step(start + 0.24);
    EXPECT_TRUE(view->pendingFrame());
}

// A step of the window's frame clock shows the light's frame on that same frame where the renderer
// hands it back at once: it arrives within the step, and nothing is left for a later turn. Steps
// taken while the window draws, and renderers that cannot, still hand it over on a later turn.
TEST_F(Pacing, AStepShownOnItsOwnFrameTakesTheLightsFrameAtOnce) {
    struct Case {
        const char* name;
        bool atOnce, showsNow, arrivesInStep;
    };
    const Case cases[] = {
        {"shown now, renderer can", true, true, true},
        {"shown now, renderer cannot", false, true, false},
        {"while drawing", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer = FakeRenderer{};
        renderer.atOnce = c.atOnce;
        show();
        int arrived = 0;
        view->onFrame = [&] { ++arrived; };
        const size_t drawn = renderer.frames.size();
        const double start = 100;
        EXPECT_NEAR(view->step(start, c.showsNow), start + kOrbFrameInterval, 1e-9);
        EXPECT_EQ(renderer.frames.size(), drawn + 1);
        EXPECT_EQ(arrived, c.arrivesInStep ? 1 : 0);
        world.runLoop.runPending();
        EXPECT_EQ(arrived, 1) << "one frame, once";
        EXPECT_FALSE(view->pendingFrame());
        // Nothing in flight is left behind: the next step draws when due.
        view->step(start + kOrbFrameInterval, c.showsNow);
        world.runLoop.runPending();
        EXPECT_EQ(renderer.frames.size(), drawn + 2);
        EXPECT_EQ(arrived, 2);
    }
}

// A frame drawn at a quarter of the light's pixels per side is handed on as it is, with the pixels
// it is shown at (the window scales it up as it lays it on, and no picture of the full size is
// kept); the sun's, drawn at all of them, as it is.
TEST_F(Pacing, FramesGoToTheWindowAsDrawnWithThePixelsToShowThemAt) {
    renderer.numbered = true;
    show();
    const ui::Rect rect{0, 0, 100, 50};
    for (int i = 0; i < 3; ++i) {
        view->step(frameTime);
        frameTime += kOrbFrameInterval;
        world.runLoop.runPending();
        const ui::DrawImage drawn = view->drawing(rect);
        EXPECT_EQ(drawn.image, view->frame());
        EXPECT_EQ(drawn.rect, rect);
        ASSERT_EQ(drawn.image.width(), 50);
        EXPECT_EQ(drawn.image.height(), 25);
        EXPECT_EQ(drawn.image.bitmap()->pixel(49, 24), 0xFF000000u + renderer.frames.size()); // the newest
        EXPECT_EQ(drawn.softScaledTo, (ui::PixelSize{200, 100}));
    }
    // Resized: the next frame is drawn for the new pixels and shown at them.
    view->setBounds({60, 40}, 2);
    world.runLoop.runPending();
    EXPECT_EQ(view->frame().width(), 30);
    EXPECT_EQ(view->drawing(rect).softScaledTo, (ui::PixelSize{120, 80}));

    make(OrbKind::ember);
    view->update({0.8f, 1, 1, 1}, false, true);
    view->setWindow(true, true);
    view->setBounds({100, 50}, 2);
    world.runLoop.runPending();
    EXPECT_EQ(view->frame().width(), 200);
    EXPECT_FALSE(view->drawing(rect).softScaledTo.has_value());
}

TEST_F(Pacing, AnimatedParametersRedrawEachStepWhilePaused) {
    show();
    view->update({1, 1, 0, 0}, false, /*appActive=*/false); // inactive: paused
    EXPECT_FALSE(view->isRunning());
    const size_t before = renderer.frames.size();
    for (int i = 1; i <= 10; ++i) {
        view->update({static_cast<float>(i) / 10, 1, 1, 0}, false, false);
        world.advance(1.0 / 60);
    }
    EXPECT_EQ(renderer.frames.size() - before, 10u);
    EXPECT_FLOAT_EQ(renderer.frames.back().uniforms.params[0], 1.0f);
    view->update({1, 1, 1, 0}, false, true); // active again
    EXPECT_TRUE(view->isRunning());
}

TEST_F(Pacing, HiddenPausesAndShowingResumesAtTheSameTimeWithTheRefusedFrame) {
    show();
    run(1);
    view->setWindow(true, false);
    EXPECT_FALSE(view->isRunning());
    const size_t hiddenAt = renderer.frames.size();
    const float lastTime = renderer.frames.back().uniforms.time;
    view->update({0.5, 1, 0, 0}, false, true); // refused while hidden
    EXPECT_TRUE(view->pendingFrame());
    world.advance(3600);
    EXPECT_EQ(renderer.frames.size(), hiddenAt);
    view->setWindow(true, true);
    ASSERT_EQ(renderer.frames.size(), hiddenAt + 1);
    EXPECT_NEAR(renderer.frames.back().uniforms.time, lastTime, 0.1);
    EXPECT_FLOAT_EQ(renderer.frames.back().uniforms.params[0], 0.5f);
}

TEST_F(Pacing, PixelSizeDecidesWhetherAResizeDraws) {
    show(true);
    struct Case {
        ui::Size points;
        double scale;
        bool draws;
    };
    const Case cases[] = {
        {{100.2, 50.2}, 2, false}, // 200.4 × 100.4 rounds to the same pixels
        {{100, 50}, 1, true},      // a new scale
        {{100.5, 50}, 1, true},    // halves away from zero: 101
        {{0, 50}, 1, false},       // zero width never draws
        {{100, 0}, 3, false},
    };
    for (const auto& c : cases) {
        const size_t before = renderer.frames.size();
        view->setBounds(c.points, c.scale);
        world.runLoop.runPending();
        EXPECT_EQ(renderer.frames.size() - before, c.draws ? 1u : 0u) << c.points.width << "x" << c.points.height;
    }
    EXPECT_EQ(renderer.frames.back().width, 25); // a quarter of 101, rounded
}

// The canopy's frame has some 32 pixels along the light's shorter side, from a quarter of its pixels
// per side (a card) to an eighth (a window), and is told its own pixels, which span the whole light
// also where the light's do not divide evenly.
TEST_F(Pacing, TheCanopysFrameHasThePixelsItsGlowNeedsAndSpansTheWholeLight) {
    struct Case {
        ui::Size points;
        double scale;
        int width, height;
        float share;
    };
    const Case cases[] = {
        {{100, 50}, 2, 50, 25, 0.25f},       // 200 × 100: a quarter
        {{200, 150}, 1, 43, 32, 32.f / 150}, // 32 along the shorter side
        {{1280, 800}, 1, 160, 100, 0.125f},  // a window: an eighth
        {{643, 401}, 1, 80, 50, 0.125f},     // an eighth that does not divide evenly
    };
    for (const Case& c : cases) {
        make();
        view->update({1, 1, 0, 0}, true, true);
        view->setWindow(true, true);
        view->setBounds(c.points, c.scale);
        world.runLoop.runPending();
        ASSERT_FALSE(renderer.frames.empty());
        const auto& frame = renderer.frames.back();
        EXPECT_EQ(frame.width, c.width) << c.points.width;
        EXPECT_EQ(frame.height, c.height) << c.points.width;
        EXPECT_FLOAT_EQ(frame.uniforms.scale, static_cast<float>(c.scale) * c.share) << c.points.width;
        EXPECT_EQ(frame.uniforms.size[0], static_cast<float>(c.points.width));
        EXPECT_EQ(frame.uniforms.params[2], static_cast<float>(c.width));
        EXPECT_EQ(frame.uniforms.params[3], static_cast<float>(c.height));
        EXPECT_EQ(
            view->drawing({0, 0, c.points.width, c.points.height}).softScaledTo,
            (ui::PixelSize{static_cast<int>(c.points.width * c.scale), static_cast<int>(c.points.height * c.scale)}));
    }
}

TEST_F(Pacing, TheSunWithItsSharpRimIsDrawnAtEveryPixel) {
    make(OrbKind::ember);
    view->update({0.8f, 1, 1, 1}, false, true);
    view->setWindow(true, true);
    view->setBounds({100, 50}, 2);
    ASSERT_EQ(renderer.frames.size(), 1u);
    EXPECT_EQ(renderer.frames[0].width, 200);
    EXPECT_EQ(renderer.frames[0].height, 100);
    EXPECT_EQ(renderer.frames[0].uniforms.scale, 2.0f);
}

TEST_F(Pacing, FirstFrameAtEachSizeIsDrawnWhileHidden) {
    make();
    view->update({1, 1, 0, 0}, true, true);
    view->setWindow(true, false);
    view->setBounds({10, 10}, 1);
    world.runLoop.runPending();
    view->setBounds({10, 10}, 2);
    world.runLoop.runPending();
    EXPECT_EQ(renderer.frames.size(), 2u);
    view->update({2, 1, 0, 0}, true, true);
    EXPECT_EQ(renderer.frames.size(), 2u);
}

TEST_F(Pacing, ZeroSizeNeverDraws) {
    make();
    view->update({1, 1, 0, 0}, false, true);
    view->setWindow(true, true);
    view->setBounds({0, 0}, 2);
    run(1);
    EXPECT_TRUE(renderer.frames.empty());
}

TEST_F(Pacing, LostPresentationUnblocksAfterOneSecond) {
    show();
    renderer.losePresented = true;
    view->step(frameTime); // never presented
    frameTime += kOrbFrameInterval;
    const size_t sent = renderer.frames.size();
    run(0.9);
    EXPECT_EQ(renderer.frames.size(), sent);
    run(0.2);
    EXPECT_EQ(renderer.frames.size(), sent + 1);
}

TEST_F(Pacing, NoRendererLeavesTheLightClearAndNeverBlocks) {
    view = std::make_shared<OrbLayerView>(OrbKind::ember, OrbLayerView::Services{&world.runLoop, {}, nullptr});
    view->update({1, 1, 1, 1}, false, true);
    view->setWindow(true, true);
    view->setBounds({10, 10}, 1);
    view->step(0);
    EXPECT_FALSE(view->pendingFrame());
    EXPECT_TRUE(view->frame().isNull());
}

// What the light puts in its window's drawing: its frame, or, before the first one and without
// GL, the canopy's own gradient, so that white text on it stays readable.
const ui::DrawImage* frameIn(const ui::DisplayList& list) {
    for (const auto& c : list.commands) {
        if (const auto* image = std::get_if<ui::DrawImage>(&c.variant())) return image;
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            if (const auto* inner = frameIn(layer->content)) return inner;
    }
    return nullptr;
}

bool holds(const ui::DisplayList& list, const ui::Command& wanted) {
    for (const auto& c : list.commands) {
        if (c == wanted) return true;
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            if (holds(layer->content, wanted)) return true;
    }
    return false;
}

TEST(OrbFallbackTest, WithoutAFrameTheCanopyShowsItsOwnGradientAndTheSunNothing) {
    platform::sim::SimWorld world;
    auto services = world.platform(); // the simulation has no GL renderer
    ui::WindowEnvironment env;
    env.isVisible = true;
    env.isActive = true;
    for (OrbKind kind : {OrbKind::canopy, OrbKind::ember}) {
        const ui::View light =
            kind == OrbKind::canopy ? ui::View(CanopyLight{1, 1, false}) : ui::View(EmberSun{0.8, 1, 1, true});
        ui::ViewWindowContent content(light.environment<ui::PlatformKey>(&services));
        content.environmentChanged(env);
        const ui::DisplayList list = content.draw({200, 120}, 0);
        EXPECT_EQ(frameIn(list), nullptr);
        if (kind == OrbKind::ember) {
            EXPECT_TRUE(ui::drawnBounds(list).isEmpty());
            continue;
        }
        ui::DisplayList expected;
        drawLight(expected, {200, 120}, CorveLightSpec::canopy(), std::nullopt);
        ASSERT_EQ(expected.size(), 1u);
        EXPECT_TRUE(holds(list, expected.commands.front()));
    }
}

TEST(OrbClockTest, PausesKeepTheFirstMomentAndResumeWhereStopped) {
    OrbClock clock(100);
    clock.setPaused(true, 110);
    clock.setPaused(true, 500); // the second pause keeps the first
    EXPECT_EQ(clock.elapsed(3700), 10);
    clock.setPaused(false, 3710);
    EXPECT_EQ(clock.elapsed(3710), 10);
    EXPECT_EQ(clock.elapsed(3715), 15);
    clock.setPaused(false, 3800); // running: nothing changes
    EXPECT_EQ(clock.elapsed(3800), 100);
}

TEST(OrbClockTest, WallClockStepDoesNotMoveALight) {
    platform::sim::SimWorld world;
    FakeRenderer renderer;
    auto view = std::make_shared<OrbLayerView>(
        OrbKind::canopy,
        OrbLayerView::Services{&world.runLoop, [&] { return world.timeline.awakeUptime(); }, &renderer});
    view->update({1, 1, 0, 0}, false, true);
    view->setWindow(true, true);
    view->setBounds({10, 10}, 1);
    world.advance(1);
    world.setWallClock(corve::Date{-1e6});
    view->step(0);
    EXPECT_NEAR(renderer.frames.back().uniforms.time, 1, 0.01);
}

// The reader inside a window content: visibility from the window's environment.
struct ReaderHolder {
    const bool* present;
    std::function<void(bool)> onChange;
    ui::View body(ui::Context&) const { return *present ? ui::View(WindowOcclusionReader{onChange}) : ui::EmptyView(); }
};

TEST(WindowOcclusionReaderTest, ReportsFirstValueThenChangesOnlyOnALaterTurn) {
    platform::sim::SimWorld world;
    auto services = world.platform();
    std::vector<bool> reports;
    bool present = true;
    auto content =
        std::make_unique<ui::ViewWindowContent>(ui::View(ReaderHolder{&present, [&](bool v) { reports.push_back(v); }})
                                                    .environment<ui::PlatformKey>(&services));
    ui::WindowEnvironment env;
    env.isVisible = true;
    content->environmentChanged(env);
    content->draw({100, 100}, 0);
    EXPECT_TRUE(reports.empty()); // never inside the call
    world.runLoop.runPending();
    EXPECT_EQ(reports, std::vector<bool>{true});

    const bool steps[] = {false, false, true, true}; // minimise, again, restore, again
    for (bool visible : steps) {
        env.isVisible = visible;
        content->environmentChanged(env);
        content->draw({100, 100}, 0);
        world.runLoop.runPending();
    }
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));

    present = false; // the reader leaves the window: false once, then nothing
    content->host().invalidate();
    content->draw({100, 100}, 0);
    world.runLoop.runPending();
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true, false}));
    env.isVisible = false;
    content->environmentChanged(env);
    content->draw({100, 100}, 0);
    world.advance(10);
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);
}

} // namespace
