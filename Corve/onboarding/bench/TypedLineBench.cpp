// A frame of a 20-word conversation line mid-typing: the line laid out (words measured, broken and
// balanced) and painted, as each frame of the typing animation does.
#include "Corve/onboarding/TypedLine.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <benchmark/benchmark.h>

using namespace corve;

namespace {

constexpr ui::Size kRow{520, 140};

void BM_TypedLineFrameMidTyping(benchmark::State& state) {
    CorveFonts::registerFonts();
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    LineStyle style;
    style.color = ui::Color::rgb(0.95, 0.96, 0.95);
    const std::string copy =
        "Most people lose **about four hours** a day to their phone and the feed, and most of "
        "them never ^^notice^^ it happen.";
    ui::ViewWindowContent content(
        ui::View(TypedLine{copy, style, TypedLine::Phase::typing, {}}).environment<ui::PlatformKey>(&services));
    double t = 0;
    content.draw(kRow, t);
    world.advance(0.06 + 9 * 0.045); // ten words in, the tenth still springing
    content.draw(kRow, t += 0.2);
    ui::Bitmap bitmap(static_cast<int>(kRow.width), static_cast<int>(kRow.height));
    ui::RasterRenderer renderer;
    for (auto _ : state) {
        content.host().invalidate(); // laid out anew, as a word's reveal does
        const ui::DisplayList list = content.draw(kRow, t += 0.016);
        bitmap.fill(ui::Color::black());
        renderer.render(list, bitmap, 1);
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_TypedLineFrameMidTyping)->Unit(benchmark::kMillisecond);

} // namespace
