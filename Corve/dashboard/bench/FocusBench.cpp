// The running focus session at 1280 by 800 points: one second's tick (the clock reaching the
// window's ticking views as the window's observation passes it on: they are evaluated again, the
// tree laid out and turned into a display list), the same screen evaluated whole (as a change of
// the model makes it), a frame of its entrance (the masked canopy drawn into pixels), a frame of the
// settled screen's moving light (laid in between the kept pixels, as the window paints it), one
// pointer event of a volume drag with the rebuild that follows, and the pixels the window keeps for
// the screen once it has come in and counted down a while.
#include "Corve/dashboard/FocusViews.hpp"
#include "Corve/dashboard/VolumeControl.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/Ticking.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/OrbLayer.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/Damage.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace corve;

constexpr ui::Size kSize{1280, 800};

struct Running {
    const corve::bench::BerlinCalendar pinned;
    platform::sim::SimWorld world;
    SoundscapePlayer player{
        {world.runLoop, world.clocks, world.defaults, world.logger}, std::make_unique<FakeAudioBackend>(), 1};
    std::unique_ptr<MacModel> model;
    Navigator nav;
    platform::Platform platform = world.platform();
    std::unique_ptr<AppLibrary> library;
    Rule rule;
    std::shared_ptr<ClockReaders> readers = std::make_shared<ClockReaders>();
    platform::Subscription clock;
    double step = 1;

    Running() {
        MacModel::Services services;
        services.player = &player;
        model = corve::bench::startedModel(world, services);
        BlockTargets targets;
        targets.apps = {AppRule{"com.example.video", AppRule::Level::block}};
        targets.sites = {SiteRule::wholeSite("youtube.com"), SiteRule::wholeSite("reddit.com")};
        rule = Rule::blockNow("Write the report", 50, Difficulty::harder, targets, std::string("rain"), model->now());
        AppState state;
        state.rules.push_back(rule);
        model->commit(state);
        library = std::make_unique<AppLibrary>(platform);
        // As the main window's observation does while views that tick are shown.
        clock = model->observe(MacModel::Property::clock, [this] { readers->tick(); });
    }
    ~Running() {
        clock = platform::Subscription();
        model.reset();
    }
    // A new second: the wall clock alone moves, back and forth so that the session runs through
    // every iteration.
    void nextSecond() {
        world.setWallClock(world.clocks.now().adding(step));
        step = -step;
        model->tick();
    }
    std::unique_ptr<ui::ViewWindowContent> content(ui::View view) {
        return std::make_unique<ui::ViewWindowContent>(
            corve::bench::inAppEnvironment(std::move(view), &platform, model.get(), &nav, library.get(), readers));
    }
};

using corve::bench::reportSteps;

// A new second (`rebuildAll`: a change of the model, which evaluates the whole window).
void runningRebuild(benchmark::State& bench, bool rebuildAll) {
    Running r;
    auto content = r.content(ui::View(FocusRunningView{r.rule}));
    double time = 0;
    for (int i = 0; i < 300; ++i) benchmark::DoNotOptimize(content->draw(kSize, time += 0.01)); // entrance done
    if (!rebuildAll && r.readers->count() != 2) {
        bench.SkipWithError("the countdown and the bar should read the clock");
        return;
    }
    std::vector<double> samples;
    // The canopy's light, paced by the uptime at the display's rate, draws no frame of its own here.
    for (auto _ : bench) {
        bench.PauseTiming();
        r.nextSecond();
        if (!content->host().needsUpdate()) {
            bench.SkipWithError("the second did not reach the screen");
            break;
        }
        bench.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        // The same frame time: what is measured is what the new second costs.
        if (rebuildAll) content->host().invalidate();
        benchmark::DoNotOptimize(content->draw(kSize, time));
        samples.push_back(corve::bench::microsecondsSince(begin));
    }
    reportSteps(bench, samples);
}

void BM_RunningTick(benchmark::State& bench) { runningRebuild(bench, false); }
void BM_RunningRebuildAll(benchmark::State& bench) { runningRebuild(bench, true); }
BENCHMARK(BM_RunningTick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RunningRebuildAll)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_EntranceFrame(benchmark::State& bench) {
    Running r;
    ui::Bitmap bitmap(static_cast<int>(kSize.width), static_cast<int>(kSize.height));
    ui::RasterRenderer renderer;
    std::vector<double> samples;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto content = r.content(ui::View(FocusRunningView{r.rule}));
        double time = 0;
        content->draw(kSize, time += 0.01);
        bench.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        // A frame a quarter of a second in: the mask half grown, the content fading in.
        const ui::DisplayList list = content->draw(kSize, time += 0.25);
        renderer.render(list, bitmap, 1);
        samples.push_back(corve::bench::microsecondsSince(begin));
        bench.PauseTiming();
        content.reset();
        // The screen's orb frames wait on the run loop, which nothing else runs here: without
        // this each iteration's frames stay in memory.
        r.world.runLoop.runPending();
        bench.ResumeTiming();
    }
    reportSteps(bench, samples);
}
BENCHMARK(BM_EntranceFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The running screen in a shown, active window of one pixel per point, as the frames are painted
// (a scale not known would draw the light at two pixels per point).
auto shownRunningScreen(Running& r) {
    // Held as the main window holds its screens: in scroll views both ways, for when a tiling
    // window manager gives the window less than its least size. Their clips lie around the light.
    auto content = r.content(ui::ScrollView(
        ui::ScrollView(ui::View(FocusRunningView{r.rule}).frame(kSize.width, kSize.height), ui::Axis::horizontal),
        ui::Axis::vertical));
    ui::WindowEnvironment window;
    window.isActive = true;
    window.isVisible = true;
    window.displayScale = 1;
    content->environmentChanged(window);
    return content;
}

// The running screen as the window shows it, settled: the light's first frames have arrived.
// `time` is where its clock stands and `list` its last drawing.
auto settledRunningScreen(Running& r, double& time, ui::DisplayList& list) {
    auto content = shownRunningScreen(r);
    for (int i = 0; i < 300; ++i) {
        list = content->draw(kSize, time += 0.01);
        r.world.runLoop.runPending(); // the light's frames arrive
    }
    return content;
}

// The window's pixels and the repaint that keeps them, painted whole with `list` first.
struct PaintedWindow {
    explicit PaintedWindow(const ui::DisplayList& list) {
        repaint.paint(list, surface, 1, {0, 0, pixels.width(), pixels.height()});
    }
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    ui::Bitmap pixels{static_cast<int>(kSize.width), static_cast<int>(kSize.height)};
    ui::SurfaceRepaint::Surface surface{pixels.data(), pixels.width(), pixels.height(), pixels.width() * 4};
    ui::SurfaceRepaint repaint;
};

// The light's frame and one that differs from it by a step in every pixel, to lay in in turn as
// the light moves (a frame drawn again the same would be kept). Empty when the frame is no image.
std::vector<ui::DisplayList> twoLightFrames(const ui::DisplayList& live) {
    const auto* drawn = live.commands.empty() ? nullptr : std::get_if<ui::DrawImage>(&live.commands.at(0).variant());
    if (!drawn || drawn->image.isNull()) return {};
    ui::Bitmap other = *drawn->image.bitmap();
    for (int i = 0; i < other.width() * other.height(); ++i) other.data()[i] ^= 0x00010101u;
    ui::DrawImage moved = *drawn;
    moved.image = ui::Image(std::move(other));
    std::vector<ui::DisplayList> frames{live, {}};
    frames[1].add(std::move(moved));
    return frames;
}

// A new frame of the light once the screen has settled: what each of its frames costs the window
// besides drawing the light itself (the GL frame is the orb bench's), its scale-up included.
void BM_LightFrame(benchmark::State& bench) {
    Running r;
    double time = 0;
    ui::DisplayList list;
    auto content = settledRunningScreen(r, time, list);
    const ui::DisplayList* live = ui::liveContent(list);
    if (!live) {
        bench.SkipWithError("no frame of the light (no GL here)");
        return;
    }
    const std::vector<ui::DisplayList> frames = twoLightFrames(*live);
    if (frames.empty()) {
        bench.SkipWithError("the light's frame is not an image");
        return;
    }
    PaintedWindow window(list);
    auto& [pixels, surface, repaint] = window;
    std::vector<double> samples;
    size_t next = 0;
    for (auto _ : bench) {
        const auto begin = std::chrono::steady_clock::now();
        if (repaint.paintLive(frames[next++ % 2], surface).isEmpty()) {
            bench.SkipWithError("the light's frame was not laid in between kept pixels");
            break;
        }
        samples.push_back(corve::bench::microsecondsSince(begin));
    }
    reportSteps(bench, samples);
}
BENCHMARK(BM_LightFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The canopy's frames as the screen's light draws them: at the reduced size of the shown frame, for
// a moment of the light's clock.
struct LightDrawer {
    OrbRenderer* renderer = nullptr;
    ui::DrawImage shown;
    int width = 0, height = 0;

    // None when there is no GL or the light's frame is no reduced image.
    static std::optional<LightDrawer> of(const ui::DisplayList* live) {
        OrbRenderer* renderer = OrbRenderer::shared();
        if (!live || !renderer || live->commands.empty()) return std::nullopt;
        const auto* drawn = std::get_if<ui::DrawImage>(&live->commands.at(0).variant());
        if (!drawn || drawn->image.isNull() || !drawn->softScaledTo) return std::nullopt;
        return LightDrawer{renderer, *drawn, drawn->image.width(), drawn->image.height()};
    }

    std::optional<ui::DisplayList> frame(float time) const {
        OrbUniforms u;
        u.size[0] = static_cast<float>(kSize.width);
        u.size[1] = static_cast<float>(kSize.height);
        u.params[0] = 1;
        u.params[1] = 1;
        u.time = time;
        u = OrbRenderer::reducedCanopy(u, static_cast<double>(width) / shown.softScaledTo->width, width, height);
        auto pixels = renderer->drawFrame(OrbKind::canopy, u, width, height);
        if (!pixels) return std::nullopt;
        ui::DrawImage step = shown;
        step.image = ui::Image(std::move(*pixels));
        ui::DisplayList list;
        list.add(std::move(step));
        return list;
    }
};

// The light's own steps, as it runs: frames of the canopy drawn 1/15 s apart (each moves the light
// by a level or so, in places), laid in one after the other, forth and back.
void BM_LightSteps(benchmark::State& bench) {
    Running r;
    double time = 0;
    ui::DisplayList list;
    auto content = settledRunningScreen(r, time, list);
    const ui::DisplayList* live = ui::liveContent(list);
    OrbRenderer* renderer = OrbRenderer::shared();
    if (!live || !renderer) {
        bench.SkipWithError("no frame of the light (no GL here)");
        return;
    }
    const auto drawer = LightDrawer::of(live);
    if (!drawer) {
        bench.SkipWithError("the light's frame is not a reduced image");
        return;
    }
    std::vector<ui::DisplayList> frames;
    for (int i = 0; i < 30; ++i) {
        auto frame = drawer->frame(100.0f + static_cast<float>(i) / 15.0f);
        if (!frame) {
            bench.SkipWithError("no frame of the light");
            return;
        }
        frames.push_back(std::move(*frame));
    }
    PaintedWindow window(list);
    auto& [pixels, surface, repaint] = window;
    std::vector<double> samples;
    std::int64_t step = 0, paintedPixels = 0;
    for (auto _ : bench) {
        const auto n = static_cast<std::int64_t>(frames.size());
        const std::int64_t at = step % (2 * n - 2);
        ++step;
        const auto begin = std::chrono::steady_clock::now();
        const ui::PixelRect done = repaint.paintLive(frames[static_cast<size_t>(at < n ? at : 2 * n - 2 - at)], surface);
        if (done.isEmpty()) {
            bench.SkipWithError("the light's frame was not laid in between kept pixels");
            break;
        }
        samples.push_back(corve::bench::microsecondsSince(begin));
        paintedPixels += static_cast<std::int64_t>(done.width) * done.height;
    }
    bench.counters["pixels"] =
        benchmark::Counter(static_cast<double>(paintedPixels), benchmark::Counter::kAvgIterations);
    reportSteps(bench, samples);
}
BENCHMARK(BM_LightSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A second of the settled screen with the light still: the countdown's digits roll, frame after
// frame at 60 a second until they have settled, each frame painted as the window paints it (only
// what changed, over the kept light). The time is that of the whole second's frames. `oneDigit`:
// most seconds, where only the last digit rolls; else a minute turning (50:00 to 49:59), where all
// four do.
void countdownRollSecond(benchmark::State& bench, bool oneDigit) {
    Running r;
    if (oneDigit) r.world.setWallClock(r.world.clocks.now().adding(3)); // 49:57 and 49:56
    double time = 0;
    ui::DisplayList painted;
    auto content = settledRunningScreen(r, time, painted);
    if (!ui::liveContent(painted)) {
        bench.SkipWithError("no frame of the light (no GL here)");
        return;
    }
    PaintedWindow window(painted);
    auto& [pixels, surface, repaint] = window;
    constexpr int kFrames = 60; // a second at the display's rate: the roll settles well within it
    std::vector<double> samples;
    std::int64_t frames = 0, paintedPixels = 0;
    // As the window keeps them: whether `painted` is the kept drawing last handed over, and where it
    // changed since the repaint took it.
    bool paintedKept = false;
    std::optional<std::vector<ui::LayerPath>> unpainted;
    for (auto _ : bench) {
        bench.PauseTiming();
        r.nextSecond();
        bench.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            // As the window takes it: the drawing the content keeps, brought into the one painted
            // where the content says it changed.
            ui::DisplayList fresh;
            const ui::DisplayList& list = content->drawing(kSize, time += 1.0 / 60, fresh);
            std::optional<ui::Rect> changed;
            if (&list == &fresh) {
                changed = ui::changedBounds(painted, fresh);
                painted = std::move(fresh);
                paintedKept = false;
                unpainted.reset();
            } else {
                const auto sites = paintedKept ? content->keptChanges() : std::nullopt;
                changed = sites ? ui::takeChanges(painted, list, *sites) : ui::takeChanges(painted, list);
                paintedKept = true;
                if (sites && unpainted)
                    unpainted->insert(unpainted->end(), sites->begin(), sites->end());
                else
                    unpainted.reset();
            }
            if (!changed) continue;
            const ui::Rect area = changed->intersection(ui::Rect{0, 0, kSize.width, kSize.height}).integral();
            if (area.isEmpty()) continue;
            const ui::PixelRect done = repaint.paint(painted, surface, 1,
                                                     {static_cast<int>(area.minX()), static_cast<int>(area.minY()),
                                                      static_cast<int>(area.width()), static_cast<int>(area.height())},
                                                     unpainted ? &*unpainted : nullptr);
            unpainted.emplace();
            paintedPixels += static_cast<std::int64_t>(done.width) * done.height;
            ++frames;
        }
        samples.push_back(corve::bench::microsecondsSince(begin));
    }
    bench.counters["painted"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    bench.counters["pixels"] =
        benchmark::Counter(static_cast<double>(paintedPixels), benchmark::Counter::kAvgIterations);
    reportSteps(bench, samples);
}
// A second of the settled screen as the live window spends it: the model's step, the countdown's last
// digit rolling frame after frame at 60 a second, and the light's frames between them, 15 a second
// (every fourth frame), each drawn by GL as the light draws it and laid in, and every frame painted
// as the window paints it. The time is that of the whole second.
void BM_RunningSecond(benchmark::State& bench) {
    Running r;
    r.world.setWallClock(r.world.clocks.now().adding(3)); // 49:57 and 49:56
    double time = 0;
    ui::DisplayList painted;
    auto content = settledRunningScreen(r, time, painted);
    const ui::DisplayList* live = ui::liveContent(painted);
    const auto drawer = LightDrawer::of(live);
    if (!drawer) {
        bench.SkipWithError("no frame of the light (no GL here)");
        return;
    }
    PaintedWindow window(painted);
    auto& [pixels, surface, repaint] = window;
    constexpr int kFrames = 60;
    std::vector<double> samples;
    float lightTime = 100;
    // The light as last laid in: what the window's drawing shows of it when it paints (the screen's
    // own light, which nothing runs here, stays as it first came).
    ui::DisplayList shownLight = *live;
    for (auto _ : bench) {
        const auto begin = std::chrono::steady_clock::now();
        r.nextSecond();
        for (int f = 0; f < kFrames; ++f) {
            if (f % 4 == 0) {
                auto drawn = drawer->frame(lightTime += 1.0f / 15);
                if (!drawn) {
                    bench.SkipWithError("no frame of the light");
                    return;
                }
                shownLight = std::move(*drawn);
                if (repaint.paintLive(shownLight, surface).isEmpty()) {
                    bench.SkipWithError("the light's frame was not laid in between kept pixels");
                    return;
                }
            }
            ui::DisplayList fresh;
            const ui::DisplayList& list = content->drawing(kSize, time += 1.0 / 60, fresh);
            std::optional<ui::Rect> changed;
            if (&list == &fresh) {
                changed = ui::changedBounds(painted, fresh);
                painted = std::move(fresh);
            } else {
                changed = ui::takeChanges(painted, list);
            }
            if (!changed) continue;
            const ui::Rect area = changed->intersection(ui::Rect{0, 0, kSize.width, kSize.height}).integral();
            if (area.isEmpty()) continue;
            ui::DisplayList* light = ui::liveContent(painted);
            std::swap(*light, shownLight);
            repaint.paint(painted, surface, 1,
                          {static_cast<int>(area.minX()), static_cast<int>(area.minY()), static_cast<int>(area.width()),
                           static_cast<int>(area.height())});
            std::swap(*light, shownLight);
            if (!repaint.lastPaintWasLive()) {
                bench.SkipWithError("a frame over the light was not painted from the kept pixels");
                return;
            }
        }
        samples.push_back(corve::bench::microsecondsSince(begin));
    }
    reportSteps(bench, samples);
}
BENCHMARK(BM_RunningSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CountdownRollSecond(benchmark::State& bench) { countdownRollSecond(bench, false); }
void BM_CountdownRollLastDigit(benchmark::State& bench) { countdownRollSecond(bench, true); }
BENCHMARK(BM_CountdownRollSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CountdownRollLastDigit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VolumeDragEvent(benchmark::State& bench) {
    Running r;
    auto content = r.content(ui::View(FocusRunningView{r.rule}));
    double time = 0;
    for (int i = 0; i < 300; ++i) content->draw(kSize, time += 0.01);
    // The pill's slider: 120 points wide, left of the bottom row's pill at its centre line.
    const ui::AccessibilityElement tree = content->accessibility();
    const ui::AccessibilityElement* slider = tree.find("Volume");
    if (!slider) {
        bench.SkipWithError("no volume slider");
        return;
    }
    const ui::Rect frame = slider->frame;
    const double y = frame.midY();
    content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, {frame.minX() + 10, y}, {}, {}, time});
    std::vector<double> samples;
    int i = 0;
    for (auto _ : bench) {
        const double x = frame.minX() + static_cast<double>(i++ % 120);
        const auto begin = std::chrono::steady_clock::now();
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::move, {x, y}, {}, {}, time += 0.008});
        benchmark::DoNotOptimize(content->draw(kSize, time));
        samples.push_back(corve::bench::microsecondsSince(begin));
    }
    content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, {frame.minX(), y}, {}, {}, time});
    reportSteps(bench, samples);
}
BENCHMARK(BM_VolumeDragEvent)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// What the window keeps in pixels to paint the screen (what lies under and over the light, the
// light, the buffers for parts painted again), once it has come in, settled and counted down for
// some seconds, every frame painted as the window paints it: a light's step laid in between the
// kept pixels, any other change painted where it changed. The counter is in megabytes; the time
// that of the ten seconds' frames.
void BM_KeptPixelsAfterEntrance(benchmark::State& bench) {
    Running r;
    ui::Bitmap pixels(static_cast<int>(kSize.width), static_cast<int>(kSize.height));
    const ui::SurfaceRepaint::Surface surface{pixels.data(), pixels.width(), pixels.height(), pixels.width() * 4};
    std::size_t kept = 0;
    std::vector<double> samples;
    for (auto _ : bench) {
        auto content = shownRunningScreen(r);
        ui::SurfaceRepaint repaint;
        ui::DisplayList painted;
        double time = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 600; ++frame) {
            time += 1.0 / 60;
            r.world.runLoop.runPending(); // the light's frames arrive
            if (frame % 60 == 59) {
                r.world.setWallClock(r.world.clocks.now().adding(1));
                r.model->tick();
            }
            if (frame > 0)
                if (auto live = content->liveUpdate(kSize, time)) {
                    if (!live->content) continue;
                    if (!repaint.paintLive(*live->content, surface).isEmpty()) {
                        if (ui::DisplayList* shown = ui::liveContent(painted)) *shown = std::move(*live->content);
                        continue;
                    }
                }
            ui::DisplayList fresh;
            const ui::DisplayList& list = content->drawing(kSize, time, fresh);
            std::optional<ui::Rect> changed = ui::Rect{0, 0, kSize.width, kSize.height};
            if (&list == &fresh) {
                if (frame > 0) changed = ui::changedBounds(painted, fresh);
                painted = std::move(fresh);
            } else {
                const auto taken = ui::takeChanges(painted, list);
                if (frame > 0) changed = taken;
            }
            corve::bench::paintChanged(repaint, painted, surface, kSize, changed);
        }
        samples.push_back(corve::bench::microsecondsSince(begin));
        kept = repaint.keptBytes();
        bench.PauseTiming();
        content.reset();
        r.world.runLoop.runPending();
        bench.ResumeTiming();
    }
    bench.counters["keptMB"] = static_cast<double>(kept) / 1e6;
    reportSteps(bench, samples);
}
BENCHMARK(BM_KeptPixelsAfterEntrance)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
