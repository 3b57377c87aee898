// Gradient lights: the CSS linear geometry, radial ellipses, layer order, grain with and
// without its texture, and the light composited as one group; the gallery's depth sheets
// against reference images.
#include "CorveDesign/CorveLight.hpp"

#include "tools/design_gallery/DesignSheets.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace corve;

namespace {

// Checks the lights at successive stages: the gradient geometry that gradientPaint works out for a
// layer and size, the commands that drawLight records, and the pixels after a RasterRenderer has
// drawn them. The middle tests pass the grain texture in as an optional, so they can use a small
// bitmap or none at all. The last ones load the bundled texture and compare whole gallery sheets
// with reference images.
double distance(ui::Point a, ui::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(CorveLight, linearLayersFollowTheCssGeometry) {
    struct Case {
        double angle;
        ui::Point start, end;
    };
    const ui::Size size{400, 300};
    // The CSS gradient line has length |w sin a| + |h cos a|, so that its ends line up with the
    // box corners. For 165 degrees on 400 x 300 that is 103.5 + 289.8 = 393.3.
    const double l165 = 400 * std::sin(15 * std::numbers::pi / 180) + 300 * std::cos(15 * std::numbers::pi / 180);
    // Half the line as a vector from the centre, about (50.9, 190.0). The cosine is negated
    // because y grows downward while angle 0 points up. The start is then near (149.1, -40.0),
    // outside the box, which is right for slanted angles.
    const double s = std::sin(165 * std::numbers::pi / 180) * l165 / 2,
                 c = -std::cos(165 * std::numbers::pi / 180) * l165 / 2;
    const Case cases[] = {
        {180, {200, 0}, {200, 300}},
        {90, {0, 150}, {400, 150}},
        {0, {200, 300}, {200, 0}},
        {165, {200 - s, 150 - c}, {200 + s, 150 + c}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.angle);
        // One stop is enough, as only the end points are looked at.
        const ui::Paint paint = gradientPaint(CorveGradientLayer::linear(k.angle, {{CorveRGBA(0, 0, 0, 1), 0}}), size);
        const auto& g = std::get<ui::LinearGradient>(paint);
        EXPECT_NEAR(g.start.x, k.start.x, 1e-9);
        EXPECT_NEAR(g.start.y, k.start.y, 1e-9);
        EXPECT_NEAR(g.end.x, k.end.x, 1e-9);
        EXPECT_NEAR(g.end.y, k.end.y, 1e-9);
    }
    const ui::Paint canopy = gradientPaint(CorveLightSpec::canopy().layers[1], size);
    const auto& g = std::get<ui::LinearGradient>(canopy);
    // The same length as worked out above for 165 degrees on this size; the midpoint checks below
    // then fix the line to the centre.
    EXPECT_NEAR(distance(g.start, g.end), 393.3, 0.05);
    EXPECT_NEAR((g.start.x + g.end.x) / 2, 200, 1e-9);
    EXPECT_NEAR((g.start.y + g.end.y) / 2, 150, 1e-9);
}

TEST(CorveLight, radialLayersAreEllipsesAboutTheirCentre) {
    const ui::Paint paint =
        gradientPaint(CorveGradientLayer::radial({1, 1}, {0.5, 0.5}, {{CorveRGBA(0, 0, 0, 1), 0}}), {200, 100});
    const auto& g = std::get<ui::RadialGradient>(paint);
    // The radii are fractions of the size, so 1 of width 200 gives 200. The gradient is a circle
    // of that radius, which the transform moves to the centre and squashes by 100 / 200
    // vertically: (0, 200) lands at 50 + 200 * 0.5 = 150.
    EXPECT_EQ(g.endRadius, 200);
    EXPECT_EQ(g.transform.apply(ui::Point{0, 0}), (ui::Point{100, 50}));
    EXPECT_EQ(g.transform.apply(ui::Point{200, 0}), (ui::Point{300, 50}));
    EXPECT_EQ(g.transform.apply(ui::Point{0, 200}), (ui::Point{100, 150}));
    // A zero width never divides by zero.
    const ui::Paint tinyPaint =
        gradientPaint(CorveGradientLayer::radial({0, 0}, {0.5, 0.5}, {{CorveRGBA(0, 0, 0, 1), 0}}), {0, 100});
    const auto& tiny = std::get<ui::RadialGradient>(tinyPaint);
    // The radius has a floor of 0.001 instead of reaching 0, which keeps the vertical ratio taken
    // from it finite.
    EXPECT_EQ(tiny.endRadius, 0.001);
    EXPECT_TRUE(std::isfinite(tiny.transform.d));
}

TEST(CorveLight, layersAreDrawnLastToFirstWithTheGrainOnTop) {
    ui::Bitmap grain(4, 4, 0xFF808080);
    const std::optional<ui::Image> texture = ui::Image(grain);
    ui::DisplayList list;
    drawLight(list, {400, 300}, CorveLightSpec::canopy(), texture);
    ASSERT_EQ(list.size(), 1u);
    const auto& group = std::get<ui::Layer>(list.commands[0].variant());
    // The grouping confines the grain's blend to the gradients drawn inside the group; without it
    // the blend would reach whatever lies behind the light.
    EXPECT_TRUE(group.compositingGroup);
    ASSERT_EQ(group.content.size(), 3u);
    // The spec lists layers topmost first, as CSS does, so canopy's linear layers[1] is recorded
    // first and its radial layer covers it.
    EXPECT_TRUE(
        std::holds_alternative<ui::LinearGradient>(std::get<ui::FillPath>(group.content.commands[0].variant()).paint));
    EXPECT_TRUE(
        std::holds_alternative<ui::RadialGradient>(std::get<ui::FillPath>(group.content.commands[1].variant()).paint));
    const auto& grainLayer = std::get<ui::Layer>(group.content.commands[2].variant());
    // The blend mode and opacity sit on a layer of their own around the tile, so they apply to the
    // grain and leave the gradients as they are.
    EXPECT_EQ(grainLayer.blendMode, ui::BlendMode::overlay);
    EXPECT_EQ(grainLayer.opacity, 0.35);
    const auto& tile = std::get<ui::ImagePaint>(std::get<ui::FillPath>(grainLayer.content.commands[0].variant()).paint);
    EXPECT_FALSE(tile.stretchTo); // tiled at its own size
    EXPECT_EQ(CorveLightSpec::snowfield().grain, (CorveGrainSpec{CorveGrainBlend::softLight, 0.05}));
    for (const auto* spec : {&CorveLightSpec::canopy(), &CorveLightSpec::dawn(), &CorveLightSpec::nightfall()})
        EXPECT_EQ(spec->grain.blend, CorveGrainBlend::overlay);
}

TEST(CorveLight, withoutTheTextureTheGradientsStillShow) {
    ui::DisplayList list;
    drawLight(list, {200, 100}, CorveLightSpec::dawn(), std::nullopt);
    ui::Bitmap b(200, 100);
    ui::RasterRenderer().render(list, b);
    EXPECT_NEAR(b.colorAt(100, 99).alpha, 1, 0.01);
    EXPECT_GT(b.colorAt(100, 99).red, b.colorAt(100, 99).blue + 0.2); // the warm glow at the bottom
    ui::DisplayList grainOnly;
    // With no texture nothing is recorded, not even an empty layer.
    drawGrain(grainOnly, {200, 100}, CorveLightSpec::dawn().grain, std::nullopt);
    EXPECT_TRUE(grainOnly.empty());
}

TEST(CorveLight, overRedItEqualsTheLightAloneComposited) {
    // A translucent light, so what lies behind shows: the grain must blend with the light only.
    const CorveLightSpec spec{{CorveGradientLayer::radial({0.8, 0.8}, {0.5, 0.5},
                                                          {{CorveRGBA(1, 1, 1, 0.9), 0}, {CorveRGBA(1, 1, 1, 0), 1}})},
                              {CorveGrainBlend::overlay, 0.6}};
    ui::Bitmap noise(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A fixed pattern in place of random noise, so each run compares the same pixels: x 3,
            // y 2 gives (111 + 182) % 256 = 37.
            const std::uint32_t v = (x * 37 + y * 91) % 256;
            noise.setPixel(x, y, 0xFF000000u | v << 16 | v << 8 | v);
        }
    const std::optional<ui::Image> texture = ui::Image(noise);
    ui::DisplayList list;
    drawLight(list, {64, 64}, spec, texture);
    // The same list is drawn onto an empty bitmap and onto opaque red, so any difference beyond
    // plain compositing comes from the backdrop leaking into the blend.
    ui::Bitmap alone(64, 64), overRed(64, 64, 0xFFFF0000);
    ui::RasterRenderer().render(list, alone);
    ui::RasterRenderer().render(list, overRed);
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const ui::Color a = alone.colorAt(x, y), r = overRed.colorAt(x, y);
            // Source-over on opaque red: the backdrop adds 1 - alpha to red and nothing to green
            // or blue. White at alpha 0.5 should give 1, 0.5, 0.5.
            const double want[3] = {a.red * a.alpha + (1 - a.alpha), a.green * a.alpha, a.blue * a.alpha};
            const double got[3] = {r.red, r.green, r.blue};
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, static_cast<int>(std::lround(std::abs(want[k] - got[k]) * 255)));
        }
    // Three levels of 255 leave room for rounding in the two renders.
    EXPECT_LE(worst, 3);
}

TEST(CorveLight, theTextureLoadsOnceFromTheBundle) {
    const auto& first = corveGrainTexture();
    ASSERT_TRUE(first); // the bundle sits beside the tests
    // Equal addresses show that both calls return the same stored object, not two equal textures.
    EXPECT_EQ(&first, &corveGrainTexture());
    EXPECT_GT(first->width(), 0);
}

TEST(DepthSheets, lightsAndSurfacesMatchTheirReferences) {
    for (const char* name : {"lights", "surfaces"}) {
        const auto* sheet = corve::gallery::findSheet(name);
        ASSERT_NE(sheet, nullptr) << name;
        for (auto [scheme, suffix] :
             {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
            const ui::Bitmap image = corve::gallery::renderSheet(*sheet, scheme);
            EXPECT_TRUE(ui::testing::matchesGolden(image, std::string(name) + "-" + suffix, 8, 0.01))
                << name << " " << suffix;
        }
    }
    // The lookup is dereferenced directly, which holds because a missing sheet would already have
    // ended the test in the loop above.
    const ui::Bitmap lights = corve::gallery::renderSheet(*corve::gallery::findSheet("lights"), ui::ColorScheme::light);
    EXPECT_EQ(lights.width(), 1632);
    EXPECT_EQ(lights.height(), 332);
}

} // namespace
