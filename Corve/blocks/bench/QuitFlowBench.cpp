// The quit flow on the simulation: a request with nothing holding, up to its terminate-now answer
// (the model's save included, and the save alone to subtract), and the waiting-room panel's first
// paint at 520 × 560.
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace corve;

struct Launched {
    Launched() {
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        AppDelegate::Services services;
        services.model.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
        services.registerFonts = [] { return true; };
        services.loadAppLibrary = [] {};
        delegate = std::make_unique<AppDelegate>(world.platform(), std::move(services));
        delegate->didFinishLaunching({});
    }
    // Declared before the delegate, which is built on this world's platform: members are destroyed
    // in reverse order, so the world goes last.
    platform::sim::SimWorld world;
    std::unique_ptr<AppDelegate> delegate;
};

void BM_QuitRequestNothingHolding(benchmark::State& bench) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        // The inner block ends the app's life before the calendar is unpinned, so its teardown
        // still runs under the pinned one. One launched app answers all the passes, and the launch
        // itself is not timed.
        Launched app;
        for (auto _ : bench) benchmark::DoNotOptimize(app.delegate->shouldTerminate());
    }
    Calendar::unpinCurrent();
}
BENCHMARK(BM_QuitRequestNothingHolding)->Unit(benchmark::kMicrosecond);

// The part of the request above that is the model's save of usage and history.
void BM_QuitRequestSaveAlone(benchmark::State& bench) {
    // The pin and the launch match those of the request benchmark, so that the two figures can be
    // subtracted.
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    {
        Launched app;
        for (auto _ : bench) app.delegate->model().save();
    }
    Calendar::unpinCurrent();
}
BENCHMARK(BM_QuitRequestSaveAlone)->Unit(benchmark::kMicrosecond);

void BM_QuitWaitingRoomFirstPaint(benchmark::State& bench) {
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    // The font service in Launched only reports success and registers nothing, while this
    // benchmark draws text, so the fonts are registered here.
    CorveFonts::registerFonts();
    {
        Launched app;
        WaitingRoomCard card;
        card.rule = Rule::blockNow("Deep work", 60, Difficulty::harder, {}, std::nullopt, app.world.clocks.now());
        card.wait = 300;
        card.breaksTaken = 2;
        // Makes the card's reason line read "You said you'd finish my thesis."
        card.goal = "finish my thesis";
        card.purpose = WaitingRoomCard::Purpose::endSession;
        card.onBack = [] {};
        card.onProceed = [] {};
        const ui::Size size{QuitFlow::kPanelWidth, QuitFlow::kPanelHeight};
        // The bitmap's size is written out in numbers and has to follow the panel constants used
        // for the layout size above.
        ui::Bitmap pixels(520, 560);
        ui::RasterRenderer renderer;
        for (auto _ : bench) {
            // New content for each pass, drawn at time 0, makes each one a first paint. The
            // renderer and the bitmap are kept, so their setup is not counted.
            ui::ViewWindowContent content(app.delegate->quitFlow().waitingRoomContent(card));
            renderer.render(content.draw(size, 0), pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    Calendar::unpinCurrent();
}
BENCHMARK(BM_QuitWaitingRoomFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
