// The gallery's sheets in the real faces, light and dark, against reference images (run with
// CORVE_UPDATE_GOLDEN=1 to write them afresh, then look at them).
#include "tools/design_gallery/DesignSheets.hpp"

#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DesignGallery, sheetsMatchTheirReferences) {
    for (const char* name : {"type", "palette", "icons", "mark", "figures", "hold", "showcase"}) {
        const auto* sheet = corve::gallery::findSheet(name);
        ASSERT_NE(sheet, nullptr) << name;
        for (auto [scheme, suffix] :
             {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
            const ui::Bitmap image = corve::gallery::renderSheet(*sheet, scheme);
            EXPECT_GE(image.width(), 700) << name;
            EXPECT_TRUE(ui::testing::matchesGolden(image, std::string(name) + "-" + suffix)) << name << " " << suffix;
        }
    }
    EXPECT_EQ(corve::gallery::findSheet("palettes"), nullptr);
}

} // namespace
