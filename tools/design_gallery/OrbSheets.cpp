/*
 * Builds the pages of orb lights and grounds, and writes frames of the lights drawn by the shared
 * GPU renderer and by the C++ reference. Both drawings of a light get the same uniforms, so their
 * files can be compared. Without a renderer the GPU steps are skipped, while the reference frames
 * and the still card are written all the same. The first file that can't be written ends the run.
 */
#include "tools/design_gallery/OrbSheets.hpp"

#include "Corve/interface/Grounds.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/OrbLayer.hpp"
#include "CorveDesign/tools/OrbReference.hpp"

#include "ui/draw/ShaderService.hpp"
#include "ui/draw/SoftScale.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace corve::gallery {

// There is no gap between the lights, so with the 16-point margin from the sheet table the sun
// starts at (16, 416).
ui::View orbSheet() {
    return ui::VStack(
        ui::HorizontalAlignment::leading, 0.0,
        {ui::View(CanopyLight{1, 1, false}).frame(640, 400), ui::View(EmberSun{0.8, 1, 1, true}).frame(640, 400)});
}

// With no gaps and a margin of 16, the canopy starts at y = 616 and the title row at y = 1216. The
// title row's height is left open, so it takes its own.
ui::View groundsSheet() {
    return ui::VStack(
        ui::HorizontalAlignment::leading, 0.0,
        {ui::View(DawnGround{}).frame(1000, 600), ui::View(CanopyGround{false, false, 1}).frame(1000, 600),
         ui::View(FullWindowTitleBar{ui::Text(std::string("Today")), ui::Text(std::string("Settings"))})
             .frame(1000, std::nullopt)});
}

namespace {

// Size and parameters repeat the numbers orbSheet gives its lights, with the sun's flag as 1;
// change them in both places. Parameters not set here keep the defaults of OrbUniforms.
OrbUniforms sheetUniforms(OrbKind kind) {
    OrbUniforms u;
    u.size[0] = 640;
    u.size[1] = 400;
    u.scale = 1;
    u.time = kOrbStillTime;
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

// The path goes to standard output after a successful write and errors go to standard error, so
// the output lists just the files that were written.
bool save(const ui::Bitmap& bitmap, const std::filesystem::path& file) {
    if (!bitmap.savePng(file.string())) {
        std::fprintf(stderr, "design_gallery: cannot write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

} // namespace

bool writeOrbFrames(const std::filesystem::path& dir) {
    // May be null, so each GPU step below tests it first.
    OrbRenderer* renderer = OrbRenderer::shared();
    std::printf("gpu: %s\n", renderer ? renderer->service().rendererName().c_str() : "none");
    for (auto [kind, name] : {std::pair{OrbKind::canopy, "canopy"}, std::pair{OrbKind::ember, "ember"}}) {
        const OrbUniforms u = sheetUniforms(kind);
        if (renderer) {
            // A frame the renderer doesn't deliver is passed over; a failure to save one ends the
            // function.
            auto frame = renderer->drawFrame(kind, u, 640, 400);
            if (frame && !save(*frame, dir / (std::string("orb-") + name + "-gpu.png"))) return false;
        }
        if (!save(orbReferenceFrame(kind, u, 640, 400), dir / (std::string("orb-") + name + "-cpu.png"))) return false;
    }
    // The canopy as windows show it: drawn at its reduced size and softly scaled up.
    if (renderer) {
        // The share shrinks both sides, rounded to whole pixels: a share of 0.5 would give 320 ×
        // 200. The uniforms are reduced with the same share and size so that they match the
        // smaller frame, which is then scaled back to 640 × 400 like the others.
        const double share = OrbRenderer::resolution(OrbKind::canopy, 640, 400);
        const int w = static_cast<int>(std::lround(640 * share)), h = static_cast<int>(std::lround(400 * share));
        auto frame = renderer->drawFrame(OrbKind::canopy,
                                         OrbRenderer::reducedCanopy(sheetUniforms(OrbKind::canopy), share, w, h), w, h);
        if (frame && !save(ui::softScaledUp(*frame, 640, 400), dir / "orb-canopy-reduced.png")) return false;
    }
    // A session card on the live canopy before its first frame, or without GL: the light's own
    // still gradient under the white text.
    CorveFonts::registerFonts();
    // The unbounded maximum width and height stretch the text's frame over the whole card, which
    // holds the text at the top left.
    const ui::View card =
        ui::ZStack(
            {ui::View(CanopyGround{true, true, 1}),
             ui::VStack(ui::HorizontalAlignment::leading, 8.0,
                        {corveText(ui::Text(std::string("Deep work")),
                                   CorveTextSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::bold)),
                         corveText(ui::Text(std::string("42:17")), CorveTextSpec::mono(44, CorveWeight::medium))})
                 .foregroundStyle(ui::Style(ui::Color::white()))
                 .padding(24)
                 .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()})})
            .frame(640, 200);
    return save(ui::ViewHarness(card, {640, 200}).render(1, ui::Color::white()), dir / "orb-canopy-still.png");
}

} // namespace corve::gallery
