// A dashboard-like screen of about 200 views (stacks, 64 texts, 22 shapes) rebuilt and laid
// out after a state change, as happens every second while the window shows.
#include "ui/text/Font.hpp"
#include "ui/view/ViewHost.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

using namespace ui;

namespace {

// The initializer of the static runs on the first call only, so both benchmarks and their
// repetitions can call this without registering the fonts again.
void registerFonts() {
    static bool done = [] {
        auto& r = FontRegistry::shared();
        r.registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        r.registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        r.registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        r.setSystemFamily("DejaVu Sans");
        return true;
    }();
    (void)done;
}

const Color kText = Color::hex(0x1d2a24), kMuted = Color::hex(0x6b7a72), kPrimary = Color::hex(0x2f8a5e);

// The minutes figure moves on once per 60 ticks and differs from card to card: seconds = 125 and i
// = 3 give 125 / 60 + 3 = 5. On most ticks a card is therefore rebuilt with the same text as
// before.
View card(int i, int seconds) {
    return VStack(HorizontalAlignment::leading, 6,
                  {
                      Text("Focus today").font(Font::system(13, FontWeight::bold)).foregroundStyle(kMuted),
                      Text({Span::verbatim(std::to_string(i + 1))
                                .withFont(Font::system(40, FontWeight::bold))
                                .withColor(kPrimary),
                            Span::verbatim(" h ").withFont(Font::system(15)).withColor(kMuted),
                            Span::verbatim(std::to_string((seconds / 60 + i) % 60))
                                .withFont(Font::system(40, FontWeight::bold)),
                            Span::verbatim(" m").withFont(Font::system(15)).withColor(kMuted)})
                          .lineLimit(1)
                          .minimumScaleFactor(0.6)
                          .monospacedDigit(),
                      Text("up from yesterday").font(Font::system(12)),
                      Capsule().fill(kPrimary).frame(std::nullopt, 6),
                  })
        .padding(16)
        .background(RoundedRectangle(14).fill(Color::white()));
}

// The time at the end changes between odd and even ticks, so a tick that adds one gives all rows a
// new text to measure. For i = 11 the hour is 9 + 11 % 10 = 10, which reads 10:00 at second 1 and
// 10:30 at second 2.
View row(int i, int seconds) {
    return HStack({
        Circle().fill(i % 2 ? kPrimary : kMuted).frame(8, 8),
        VStack(HorizontalAlignment::leading, 2,
               {Text("Deep work block " + std::to_string(i)).font(Font::system(15, FontWeight::bold)),
                Text("Mail, chat and news are blocked").font(Font::system(13)).foregroundStyle(kMuted).lineLimit(1)}),
        Spacer(),
        Text(std::to_string(9 + i % 10) + ":" + (seconds % 2 ? "00" : "30"))
            .font(Font::custom("DejaVuSansMono", 13))
            .monospacedDigit(),
    });
}

struct Dashboard {
    // Shared with the benchmark, which changes the state from outside through it. The pointer must
    // not be null, as body writes through it, and the function it holds stays empty until body has
    // run.
    std::shared_ptr<std::function<void(int)>> tick;
    View body(Context& ctx) const {
        // The state starts at 0. The lambda below takes its own copy of this handle, so it can
        // still set the state after body has returned, and it is stored anew on each build.
        auto seconds = ctx.state(0);
        *tick = [seconds](int s) { seconds.set(s); };
        int s = seconds.get();
        std::vector<View> cards, rows, used;
        for (int i = 0; i < 4; ++i) cards.push_back(card(i, s));
        for (int i = 0; i < 12; ++i) rows.push_back(row(i, s));
        for (int i = 0; i < 6; ++i)
            used.push_back(HStack({Text("app.example." + std::to_string(i)), Spacer(),
                                   Text(std::to_string(12 * i) + " min").foregroundStyle(kMuted)}));
        return VStack(
                   HorizontalAlignment::leading, 24,
                   {
                       HStack({Text("Sunday, 13 December").font(Font::system(15)), Spacer(),
                               HStack(VerticalAlignment::center, 8,
                                      {Circle().fill(kPrimary).frame(8, 8),
                                       Text("Stillwend until 14:" + std::to_string(10 + s % 50))
                                           .font(Font::system(13, FontWeight::bold))})
                                   .padding(Edges::vertical(), 6)
                                   .padding(Edges::horizontal(), 12)
                                   .background(Capsule().fill(Color::hex(0xE3EFE8)))})
                           .frame(std::nullopt, 36),
                       VStack(HorizontalAlignment::leading, 8,
                              {Text("Good afternoon, Robin.")
                                   .font(Font::system(40, FontWeight::bold))
                                   .tracking(-0.8)
                                   .lineLimit(1)
                                   .minimumScaleFactor(0.7),
                               Text("Nothing is blocked right now.").font(Font::system(17)).foregroundStyle(kMuted)}),
                       HStack(VerticalAlignment::top, 16, cards),
                       HStack(VerticalAlignment::top, 48,
                              {VStack(HorizontalAlignment::leading, 10, rows),
                               VStack(HorizontalAlignment::leading, 10, used)}),
                   })
            .padding(EdgeInsets{14, 48, 40, 48})
            .foregroundStyle(kText);
    }
};

void BM_DashboardRebuildAfterStateChange(benchmark::State& state) {
    registerFonts();
    auto tick = std::make_shared<std::function<void(int)>>();
    ViewHost host(Dashboard{tick});
    host.setSize({1100, 760});
    // The first build stays outside the timing. It also has to come before the loop, because
    // calling tick while its function is empty would throw.
    host.update();
    // Counts on across iterations, so each tick sets a value different from the one before and the
    // update has a real change to work on.
    int s = 0;
    for (auto _ : state) {
        (*tick)(++s);
        host.update();
        benchmark::DoNotOptimize(host.root());
    }
    size_t views = 0, texts = 0, shapes = 0;
    // The predicate returns false for each element, so the search never stops at a match and
    // serves as a walk over the whole tree. The comparisons add 0 or 1. It runs after the timed
    // loop and does not count towards the result.
    host.root()->find([&](const Element& e) {
        ++views;
        texts += e.kind == ViewKind::text;
        shapes += e.kind == ViewKind::shape;
        return false;
    });
    state.counters["elements"] = static_cast<double>(views);
    state.counters["texts"] = static_cast<double>(texts);
    state.counters["shapes"] = static_cast<double>(shapes);
}
// Each repetition runs the function again with a host and state of its own; only the aggregates
// over the five, such as mean and median, are printed.
BENCHMARK(BM_DashboardRebuildAfterStateChange)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The tree is built and laid out once and no state changes afterwards, so the loop times only the
// making of the display list, apart from the rebuild measured above.
void BM_DashboardDisplayList(benchmark::State& state) {
    registerFonts();
    auto tick = std::make_shared<std::function<void(int)>>();
    ViewHost host(Dashboard{tick});
    host.setSize({1100, 760});
    host.update();
    for (auto _ : state) {
        auto list = host.displayList();
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_DashboardDisplayList)->Unit(benchmark::kMicrosecond);

} // namespace
