// The controls sheet in the real faces, light and dark, against its reference images (run with
// CORVE_UPDATE_GOLDEN=1 to write them afresh, then look at them).
#include "tools/design_gallery/DesignSheets.hpp"

#include "ui/tests/Golden.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DesignGallery, controlsSheetMatchesItsReferences) {
    const auto* sheet = corve::gallery::findSheet("controls");
    ASSERT_NE(sheet, nullptr);
    for (auto [scheme, suffix] : {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}})
        EXPECT_TRUE(
            ui::testing::matchesGolden(corve::gallery::renderSheet(*sheet, scheme), std::string("controls-") + suffix))
            << suffix;
}

} // namespace
