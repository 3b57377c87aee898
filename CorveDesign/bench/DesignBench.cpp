// Text styles as screens use them: a text style applied in a view's body after first use, a screen of
// about 200 styled texts evaluated, the Today screen's texts set anew, and registering the bundle's six faces.
#include "CorveDesign/CorveTypography.hpp"

#include "ui/text/TextLayout.hpp"
#include "ui/view/ViewHost.hpp"
#include "ui/view/Views.hpp"

#include <benchmark/benchmark.h>

using namespace corve;

namespace {

void BM_ApplyTextSpec(benchmark::State& state) {
    CorveFonts::registerFonts();
    const ui::View content = ui::Text(std::string("Focus session"));
    const CorveTextSpec& s = spec(CorveTextRole::body);
    benchmark::DoNotOptimize(applyTextSpec(content, s, 1)); // first use fills the metrics cache
    for (auto _ : state) benchmark::DoNotOptimize(applyTextSpec(content, s, 1));
}
BENCHMARK(BM_ApplyTextSpec);

void BM_NaturalLineHeightCached(benchmark::State& state) {
    CorveFonts::registerFonts();
    detail::naturalLineHeight(CorveTypeface::sans, CorveWeight::bold, 28);
    for (auto _ : state)
        benchmark::DoNotOptimize(detail::naturalLineHeight(CorveTypeface::sans, CorveWeight::bold, 28));
}
BENCHMARK(BM_NaturalLineHeightCached);

// A screen of 200 texts in the nine roles, rebuilt and laid out as after a state change.
void BM_ScreenOf200Texts(benchmark::State& state) {
    CorveFonts::registerFonts();
    std::vector<ui::View> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(
            corveText(ui::Text("Row " + std::to_string(i)), allCorveTextRoles[static_cast<std::size_t>(i) % 9]));
    ui::ViewHost host(ui::ScrollView(ui::VStack(std::move(rows))));
    host.setSize({800, 600});
    host.update();
    for (auto _ : state) {
        host.invalidate();
        host.update();
    }
}
BENCHMARK(BM_ScreenOf200Texts)->Unit(benchmark::kMicrosecond);

// The texts of the Today screen in their roles, laid out from nothing (the cache of set runs
// emptied first) as after a change of locale; with 1, the same screen with its names in other scripts.
// With 1 in the second argument the cache stays: the screen laid out again, as a rebuild does.
void BM_TodayTextsLaidOut(benchmark::State& state) {
    CorveFonts::registerFonts();
    const bool mixed = state.range(0) == 1;
    const std::vector<std::pair<std::string, CorveTextRole>> texts{
        {"Good afternoon, Maya", CorveTextRole::display},
        {mixed ? "Глубокая работа · 深度工作" : "Deep work", CorveTextRole::headline},
        {"Next block", CorveTextRole::caption},
        {mixed ? "עבודה עמוקה starts at 14:00" : "Writing starts at 14:00", CorveTextRole::body},
        {"Take a break", CorveTextRole::body},
        {"End session", CorveTextRole::body},
        {"42:17", CorveTextRole::displayLarge},
        {"Weekly goal", CorveTextRole::caption},
        {"12 of 20 hours", CorveTextRole::title},
        {"Score", CorveTextRole::caption},
        {"84", CorveTextRole::displaySmall},
        {"Screen time", CorveTextRole::caption},
        {"3 h 12 min", CorveTextRole::title},
        {"Time given back", CorveTextRole::caption},
        {"1 h 40 min", CorveTextRole::title},
        {"Coming up", CorveTextRole::headline},
        {mixed ? "Ελληνικά μαθήματα · 18:30" : "Evening reading · 18:30", CorveTextRole::body},
        {mixed ? "العمل العميق · 20:00" : "No screens after dinner · 20:00", CorveTextRole::body},
        {"Quick start", CorveTextRole::headline},
        {"25 min", CorveTextRole::lead},
        {"50 min", CorveTextRole::lead},
        {"90 min", CorveTextRole::lead},
        {"Most used", CorveTextRole::headline},
        {mixed ? "ユーチューブ" : "youtube.com", CorveTextRole::body},
        {mixed ? "गहन कार्य" : "reddit.com", CorveTextRole::body},
        {"Slack", CorveTextRole::body},
        {"1 h 05 min", CorveTextRole::footnote},
        {"48 min", CorveTextRole::footnote},
        {"22 min", CorveTextRole::footnote},
    };
    std::vector<std::vector<ui::TextAttributes>> runs;
    for (const auto& [text, role] : texts) {
        const CorveTextSpec& s = spec(role);
        ui::TextAttributes a;
        a.text = text;
        a.face = s.font().resolve();
        a.size = s.size;
        a.tracking = s.trackingPoints();
        runs.push_back({a});
    }
    ui::TextOptions options;
    options.lineLimit = 1;
    const bool cached = state.range(1) == 1;
    for (auto _ : state) {
        if (!cached) ui::clearTextCache();
        for (const auto& r : runs) benchmark::DoNotOptimize(ui::layoutText(r, 320.0, std::nullopt, options));
    }
}
BENCHMARK(BM_TodayTextsLaidOut)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_RegisterSixFaces(benchmark::State& state) {
    const auto files = CorveFonts::fontURLs();
    if (files.empty()) {
        state.SkipWithError("no design bundle beside the benchmark");
        return;
    }
    for (auto _ : state) {
        ui::FontRegistry fresh;
        for (const auto& f : files) benchmark::DoNotOptimize(fresh.registerFile(f.string()));
    }
}
BENCHMARK(BM_RegisterSixFaces)->Unit(benchmark::kMillisecond);

} // namespace
