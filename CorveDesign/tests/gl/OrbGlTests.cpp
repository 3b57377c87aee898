// The orb renderer on a real GL driver (Mesa's llvmpipe where there is no GPU). A binary of its
// own, run without leak checks: the driver keeps allocations for the life of the process.
#include "CorveDesign/OrbLayer.hpp"
#include "CorveDesign/tools/OrbReference.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/draw/ShaderService.hpp"
#include "ui/draw/SoftScale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

using namespace corve;

namespace {

ui::ShaderService& service() {
    ui::ShaderService* s = ui::ShaderService::shared();
    if (!s) {
        ADD_FAILURE() << "no EGL/GLES 3 driver";
        std::abort();
    }
    return *s;
}

// Bundle sources, counting the loads of each name; `broken` names give a shader that fails.
struct CountingSource {
    std::map<std::string, int> loads;
    std::string broken;
    std::optional<std::string> operator()(const std::string& name) {
        ++loads[name];
        if (name == broken) return std::string("#version 300 es\nvoid main() { nope }\n");
        return OrbRenderer::bundleSource(name);
    }
};

OrbUniforms uniforms(OrbKind kind, float w, float h) {
    OrbUniforms u;
    u.size[0] = w;
    u.size[1] = h;
    u.scale = 1;
    u.time = 12;
    if (kind == OrbKind::canopy) {
        u.params[0] = 1;
        u.params[1] = 1;
    } else {
        u.params[0] = 0.8f;
        u.params[1] = 1;
        u.params[2] = 1;
        u.params[3] = 1;
    }
    return u;
}

TEST(OrbGl, ProgramsAreBuiltOnceAndSharedByBothKinds) {
    CountingSource source;
    OrbRenderer renderer(service(), std::ref(source));
    auto first = renderer.pipeline("canopyLightFragment");
    ASSERT_TRUE(first);
    EXPECT_EQ(renderer.pipeline("canopyLightFragment"), first);
    ASSERT_TRUE(renderer.drawFrame(OrbKind::canopy, uniforms(OrbKind::canopy, 16, 16), 16, 16));
    ASSERT_TRUE(renderer.drawFrame(OrbKind::ember, uniforms(OrbKind::ember, 16, 16), 16, 16));
    EXPECT_EQ(renderer.pipelineCount(), 2u);
    EXPECT_EQ(source.loads["canopyLightFragment"], 1);
    EXPECT_EQ(source.loads["emberSunFragment"], 1);
}

TEST(OrbGl, BrokenShaderIsNeverCachedAndTriedAgain) {
    CountingSource source;
    source.broken = "emberSunFragment";
    OrbRenderer renderer(service(), std::ref(source));
    platform::sim::SimWorld world;
    int presented = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(renderer.render(OrbKind::ember, uniforms(OrbKind::ember, 8, 8), 8, 8, world.runLoop,
                                     [&](ui::Image) { ++presented; }));
    world.runLoop.runPending();
    EXPECT_EQ(presented, 0);
    EXPECT_EQ(source.loads["emberSunFragment"], 3);
    EXPECT_EQ(renderer.pipelineCount(), 0u);
    source.broken.clear(); // mended: the next frame builds it
    EXPECT_TRUE(renderer.render(OrbKind::ember, uniforms(OrbKind::ember, 8, 8), 8, 8, world.runLoop,
                                [&](ui::Image) { ++presented; }));
    EXPECT_EQ(presented, 0); // never inline
    world.runLoop.runPending();
    EXPECT_EQ(presented, 1);
}

TEST(OrbGl, AShaderThatDoesNotBuildGivesTheDriversLog) {
    const auto vertex = OrbRenderer::bundleSource("orbVertex");
    ASSERT_TRUE(vertex);
    const std::string broken =
        "#version 300 es\nprecision highp float;\nout vec4 colour;\n"
        "void main() { colour = undeclared; }\n";
    std::string error;
    EXPECT_FALSE(service().build(*vertex, broken, &error));
    EXPECT_NE(error.find("undeclared"), std::string::npos) << error;
    // And the next program builds and draws as ever.
    CountingSource source;
    OrbRenderer renderer(service(), std::ref(source));
    EXPECT_TRUE(renderer.drawFrame(OrbKind::canopy, uniforms(OrbKind::canopy, 8, 8), 8, 8));
}

TEST(OrbGl, UniformBlockOffsetsAsTheDriverReportsThem) {
    CountingSource source;
    OrbRenderer renderer(service(), std::ref(source));
    for (const char* name : {"canopyLightFragment", "emberSunFragment"}) {
        auto program = renderer.pipeline(name);
        ASSERT_TRUE(program) << name;
        EXPECT_EQ(service().uniformOffsets(*program, {"size", "scale", "time", "params"}),
                  (std::vector<int>{0, 8, 12, 16, 32}))
            << name;
    }
}

// Per channel: the largest difference and the mean one.
std::pair<int, double> difference(const ui::Bitmap& a, const ui::Bitmap& b) {
    int worst = 0;
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(static_cast<int>((a.pixel(x, y) >> shift) & 0xff) -
                                       static_cast<int>((b.pixel(x, y) >> shift) & 0xff));
                worst = std::max(worst, d);
                total += d;
            }
    return {worst, static_cast<double>(total) / (a.width() * a.height() * 4.0)};
}

TEST(OrbGl, TheCanopyDrawnAtItsReducedSizeAndScaledUpMatchesTheFullReference) {
    CountingSource source;
    OrbRenderer renderer(service(), std::ref(source));
    // A small light, and one of a window's size (at fewer pixels per side), whose pixels do not
    // divide evenly by its share.
    for (auto [width, height] : {std::pair{160, 100}, std::pair{644, 402}}) {
        const double share = OrbRenderer::resolution(OrbKind::canopy, width, height);
        ASSERT_LT(share, 1);
        for (float time : {0.0f, 12.0f, 40.0f}) {
            OrbUniforms u = uniforms(OrbKind::canopy, static_cast<float>(width), static_cast<float>(height));
            u.time = time;
            const ui::Bitmap full = orbReferenceFrame(OrbKind::canopy, u, width, height);
            // Its pixels rounded as the light rounds them.
            const int w = static_cast<int>(std::lround(width * share)),
                      h = static_cast<int>(std::lround(height * share));
            auto small = renderer.drawFrame(OrbKind::canopy, OrbRenderer::reducedCanopy(u, share, w, h), w, h);
            ASSERT_TRUE(small);
            // Scaled up as the light hands it to its window.
            const ui::Bitmap shown = ui::softScaledUp(*small, width, height);
            const auto [worst, mean] = difference(shown, full);
            EXPECT_LE(worst, 4) << width << "x" << height << " at " << time;
            EXPECT_LT(mean, 0.5) << width << "x" << height << " at " << time;
        }
    }
}

TEST(OrbGl, FramesMatchTheCpuReference) {
    CountingSource source;
    OrbRenderer renderer(service(), std::ref(source));
    for (OrbKind kind : {OrbKind::canopy, OrbKind::ember}) {
        const auto u = uniforms(kind, 160, 100);
        auto gpu = renderer.drawFrame(kind, u, 160, 100);
        ASSERT_TRUE(gpu);
        const ui::Bitmap cpu = orbReferenceFrame(kind, u, 160, 100);
        int worst = 0;
        long total = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    const int a = static_cast<int>((gpu->pixel(x, y) >> shift) & 0xff);
                    const int b = static_cast<int>((cpu.pixel(x, y) >> shift) & 0xff);
                    worst = std::max(worst, std::abs(a - b));
                    total += std::abs(a - b);
                }
        EXPECT_LE(worst, 4) << static_cast<int>(kind);
        EXPECT_LT(static_cast<double>(total) / (160.0 * 100 * 4), 0.5) << static_cast<int>(kind);
    }
    // Alpha matters: the ember sun is clear in the corners, opaque at its core.
    auto ember = renderer.drawFrame(OrbKind::ember, uniforms(OrbKind::ember, 160, 100), 160, 100);
    EXPECT_EQ(ember->pixel(0, 0) >> 24, 0u);
}

// The screens place the sun by its frame: risen (0.7 and above) its disc is centred on the frame;
// at rise 0 it lies under the frame's bottom edge; the horizon is that edge, nothing above it is cut.
TEST(OrbGl, TheRisenSunIsCentredOnItsFrame) {
    CountingSource source;
    OrbRenderer renderer(service(), std::ref(source));
    const auto alphaAt = [](const ui::Bitmap& b, int x, int y) { return static_cast<int>(b.pixel(x, y) >> 24); };
    for (const float rise : {0.7f, 0.85f, 1.0f}) {
        auto u = uniforms(OrbKind::ember, 200, 200);
        u.params[0] = rise;
        auto frame = renderer.drawFrame(OrbKind::ember, u, 200, 200);
        ASSERT_TRUE(frame);
        // The disc's edge, up and down the middle column, lies as far above the centre as below it.
        int top = 0, bottom = 199;
        while (top < 199 && alphaAt(*frame, 100, top) < 250) ++top;
        while (bottom > 0 && alphaAt(*frame, 100, bottom) < 250) --bottom;
        EXPECT_NEAR((top + bottom) / 2.0, 99.5, 1.5) << "rise " << rise;
        // Above the bottom edge the horizon takes nothing away: the glow runs down to it.
        EXPECT_GT(alphaAt(*frame, 100, 196), 0) << "rise " << rise;
    }
    auto u = uniforms(OrbKind::ember, 200, 200);
    u.params[0] = 0;
    auto down = renderer.drawFrame(OrbKind::ember, u, 200, 200);
    ASSERT_TRUE(down);
    for (int y = 0; y < 200; ++y) EXPECT_LT(alphaAt(*down, 100, y), 250) << "a disc shows at row " << y;
}

} // namespace
