// Opening the sign-in sheet (overlay and card resolved, laid out and first painted at 980 x 680),
// and one frame of the spinner while the Apple sign-in runs.
#include <benchmark/benchmark.h>

#include "Corve/account/SignInSheet.hpp"
#include "Corve/account/tests/AccountFakes.hpp"

#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

// Holds what the sheet needs in order of dependence: the fakes use the world's run loop, the store
// uses the fakes, the presenter uses the store. `content` hands on pointers to `platform` and the
// presenter, so the returned content must not outlive this object.
struct SheetBench {
    SheetBench() {
        world.files.createDirectories(folder);
        store = std::make_unique<AccountStore>(AccountStore::Environment{
            world.runLoop, world.clocks, world.files, world.haptics,
            APIClient(http, world.runLoop, "https://api.test", "Corve/1 macOS"),
            AccountCacheFile::inFolder(world.files, folder), auth, Store(folder / "state.json"),
            [] { return Calendar("UTC", "en_US"); }, [] {}, nullptr});
        presenter = std::make_unique<SignInPresenter>(auth, *store);
    }
    std::unique_ptr<ui::ViewWindowContent> content() {
        ui::Environment environment;
        environment.set<ui::PlatformKey>(&platform);
        return std::make_unique<ui::ViewWindowContent>(ui::View(SignInOverlay{presenter.get(), {}}), environment);
    }

    platform::sim::SimWorld world;
    platform::Platform platform = world.platform();
    FakeHttp http{world.runLoop};
    FakeAuth auth{world.runLoop};
    std::filesystem::path folder = world.files.root() / "Corve";
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<SignInPresenter> presenter;
};

constexpr ui::Size kWindow{980, 680};

void OpenSheet(benchmark::State& state) {
    SheetBench b;
    ui::Bitmap bitmap(980, 680);
    ui::RasterRenderer renderer;
    for (auto _ : state) {
        // Closes the sheet the last iteration left open. With new content as well, each iteration
        // starts from a closed overlay at time 0.
        b.presenter->dismiss();
        auto content = b.content();
        // The closed overlay is drawn first, so the sheet opens as a change in a view already on
        // screen; this draw is timed too.
        content->draw(kWindow, 0);
        b.presenter->present(SignInMode::returning);
        content->draw(kWindow, 0.001);
        // Painted as it shows once open (the first frames fade it in from nothing).
        const ui::DisplayList list = content->draw(kWindow, 5);
        renderer.render(list, bitmap, 1);
        benchmark::DoNotOptimize(bitmap.data());
    }
}
BENCHMARK(OpenSheet)->Unit(benchmark::kMillisecond);

void SpinnerFrame(benchmark::State& state) {
    SheetBench b;
    auto content = b.content();
    b.presenter->present(SignInMode::returning);
    double t = 0;
    content->draw(kWindow, t);
    // `FakeAuth` ends a sign-in only through `finishSignIn`, which is not called here, so the
    // sign-in stays pending for the whole run.
    b.presenter->signIn(SignInProvider::apple, [](bool) {});
    for (int i = 0; i < 120; ++i) content->draw(kWindow, t += 1.0 / 60); // settled, spinning
    ui::Bitmap bitmap(980, 680);
    ui::RasterRenderer renderer;
    // One frame is painted ahead of the loop, so first-use work in the renderer and bitmap is not
    // timed.
    renderer.render(content->draw(kWindow, t += 1.0 / 60), bitmap, 1);
    for (auto _ : state) {
        // Time moves on by 1/60 in each iteration, so each frame is a later one of the animation,
        // not a repeat.
        const ui::DisplayList list = content->draw(kWindow, t += 1.0 / 60);
        renderer.render(list, bitmap, 1);
        benchmark::DoNotOptimize(bitmap.data());
    }
}
BENCHMARK(SpinnerFrame)->Unit(benchmark::kMillisecond);

} // namespace
