// The insights figures of a month over 120 days of history, and the insights (month) and
// milestones screens at 1048 by 800 points: evaluated again after the model republishes, laid out
// and turned into a display list.
#include "Corve/dashboard/InsightsData.hpp"
#include "Corve/dashboard/InsightsView.hpp"
#include "Corve/dashboard/MilestonesView.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/bench/ScreenBench.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/input/Input.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corve;

// 120 days before Wednesday 16 December 2026, each with a few apps, sites and some focus.
std::vector<Usage> historyDays(const Calendar& calendar) {
    std::vector<Usage> days;
    const DayKey today(2026, 12, 16);
    // Oldest day first: 120 back is 18 August and 1 back is 15 December, so the current day is
    // left out and has to come from elsewhere.
    for (int back = 120; back >= 1; --back) {
        Usage u(today.adding(-back, calendar));
        u.apps["com.example.editor"] = 5000 + 37.0 * back;
        u.apps["org.mozilla.firefox"] = 3000 + 11.0 * back;
        u.apps["org.telegram.desktop"] = 900;
        u.domains["news.example.com"] = 1200;
        u.domains["video.example.org"] = 700;
        // Cycles through 0, 600, 1200, 1800 and 2400, so every fifth day, such as 120 or 115 back,
        // has no focus at all.
        u.focus = 600.0 * (back % 5);
        u.blocksKept = back % 3 == 0 ? 1 : 0;
        days.push_back(u);
    }
    return days;
}

// The history and the current day's usage are built once ahead of the loop, so the timing holds
// nothing but the derivation of the figures.
void BM_InsightsDataMonth(benchmark::State& bench) {
    const Calendar berlin("Europe/Berlin", "en_US");
    const History history(historyDays(berlin), berlin);
    Usage today(DayKey(2026, 12, 16));
    today.apps["com.example.editor"] = 3600;
    const Date now = *berlin.settingTime(18, 0, 0, *berlin.date(2026, 12, 16));
    for (auto _ : bench)
        benchmark::DoNotOptimize(InsightsData::make(now, today, history, InsightsData::Span::month, berlin));
}
BENCHMARK(BM_InsightsDataMonth)->Unit(benchmark::kMicrosecond);

// A running model on the simulation with the history written before it starts.
struct Screen {
    // The order matters: the clock stands at 18:00 on the day after the last history day, and the
    // file is in place, before the model starts.
    explicit Screen(ui::View view) {
        const Calendar berlin("Europe/Berlin", "en_US");
        world.setWallClock(*berlin.settingTime(18, 0, 0, *berlin.date(2026, 12, 16)));
        const auto folder = world.files.applicationSupportFolder() / "Corve";
        world.files.createDirectories(folder);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the model is started on the next line.
        std::ofstream(folder / "history.json") << json::encodeText(History(historyDays(berlin), berlin));
        model = corve::bench::startedModel(world);
        library = std::make_unique<AppLibrary>(world.platform());
        content = std::make_unique<ui::ViewWindowContent>(
            corve::bench::inAppEnvironment(std::move(view), &platform, model.get(), &nav, library.get()));
        // Builds the element tree once, so that a click has frames to aim at and the first build
        // stays out of the timing.
        benchmark::DoNotOptimize(content->draw(size, time += 0.01));
    }
    ~Screen() {
        // The content was given a raw pointer to the model, so it goes first; the library,
        // navigator and world outlive both.
        content.reset();
        model.reset();
    }
    // Clicks the centre of the first text element reading `label`.
    bool click(const std::string& label) {
        const ui::Element* root = content->host().root();
        const ui::Element* e = root ? root->find([&](const ui::Element& x) {
            return x.kind == ui::ViewKind::text && x.textAsSet() == label;
        })
                                    : nullptr;
        // Nothing is sent when there is no tree or no such text, and the caller has to check the
        // result.
        if (!e) return false;
        const ui::Point at{e->frame.midX(), e->frame.midY()};
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
        // The click is handled outside any timed loop, and these frames, 0.03 s in all, draw its
        // outcome before measuring starts.
        for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(content->draw(size, time += 0.01));
        return true;
    }
    // Each iteration moves the wall clock on a minute and refreshes the model with the timer
    // paused; the samples cover the invalidation and the draw alone. The clock is not wound back,
    // so 360 iterations go from 18:00 to midnight.
    void run(benchmark::State& bench) {
        std::vector<double> steps;
        for (auto _ : bench) {
            bench.PauseTiming();
            world.setWallClock(world.clocks.now().adding(60));
            model->refresh();
            bench.ResumeTiming();
            const auto begin = std::chrono::steady_clock::now();
            // Asks for the whole window to be evaluated, so the cost does not depend on how much
            // the refresh changed.
            content->host().invalidate();
            benchmark::DoNotOptimize(content->draw(size, time += 0.01));
            steps.push_back(corve::bench::microsecondsSince(begin));
        }
        corve::bench::reportSteps(bench, steps);
    }

    // Members are built in this order and destroyed in reverse: the calendar comes before the
    // world, and the platform is made from the world above it.
    const corve::bench::BerlinCalendar pinned;
    platform::sim::SimWorld world;
    platform::Platform platform = world.platform();
    std::unique_ptr<MacModel> model;
    std::unique_ptr<AppLibrary> library;
    Navigator nav;
    std::unique_ptr<ui::ViewWindowContent> content;
    ui::Size size{1048, 800};
    // The content's frame time in seconds, which advances 0.01 a draw, apart from the world's wall
    // clock.
    double time = 0;
};

void BM_InsightsScreenMonth(benchmark::State& bench) {
    Screen screen{ui::View(InsightsView{})};
    // Without the option the benchmark ends in an error rather than reporting times for a
    // different span.
    if (!screen.click("Month")) {
        bench.SkipWithError("no Month option");
        return;
    }
    screen.run(bench);
}
BENCHMARK(BM_InsightsScreenMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MilestonesScreen(benchmark::State& bench) {
    Screen screen{ui::View(MilestonesView{})};
    screen.run(bench);
}
BENCHMARK(BM_MilestonesScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
