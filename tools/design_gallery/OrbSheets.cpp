#include "tools/design_gallery/OrbSheets.hpp"

#include "Corve/interface/Grounds.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/OrbLayer.hpp"
#include "CorveDesign/tools/OrbReference.hpp"

#include "ui/draw/ShaderService.hpp"
#include "ui/view/Views.hpp"

#include <cstdio>
#include <string>

namespace corve::gallery {

ui::View orbSheet() {
    return ui::VStack(
        ui::HorizontalAlignment::leading, 0.0,
        {ui::View(CanopyLight{1, 1, false}).frame(640, 400), ui::View(EmberSun{0.8, 1, 1, true}).frame(640, 400)});
}

ui::View groundsSheet() {
    return ui::VStack(
        ui::HorizontalAlignment::leading, 0.0,
        {ui::View(DawnGround{}).frame(1000, 600), ui::View(CanopyGround{false, false, 1}).frame(1000, 600),
         ui::View(FullWindowTitleBar{ui::Text(std::string("Today")), ui::Text(std::string("Settings"))})
             .frame(1000, std::nullopt)});
}

namespace {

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
    OrbRenderer* renderer = OrbRenderer::shared();
    std::printf("gpu: %s\n", renderer ? renderer->service().rendererName().c_str() : "none");
    for (auto [kind, name] : {std::pair{OrbKind::canopy, "canopy"}, std::pair{OrbKind::ember, "ember"}}) {
        const OrbUniforms u = sheetUniforms(kind);
        if (renderer) {
            auto frame = renderer->drawFrame(kind, u, 640, 400);
            if (frame && !save(*frame, dir / (std::string("orb-") + name + "-gpu.png"))) return false;
        }
        if (!save(orbReferenceFrame(kind, u, 640, 400), dir / (std::string("orb-") + name + "-cpu.png"))) return false;
    }
    return true;
}

} // namespace corve::gallery
