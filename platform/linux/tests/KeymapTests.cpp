#include <gtest/gtest.h>

#include "platform/linux/wayland/KeymapTable.hpp"

namespace platform::testing {
namespace {

using linux_backend::KeymapNames;
using linux_backend::plasmaKeymapNames;

// KDE's layout settings name the keymap KWin's keys are read with: the layout in use with its
// variant; the defaults where the settings name none.
TEST(PlasmaKeymap, TheLayoutInUseWithItsVariantFromKdesSettings) {
    const std::string kxkbrc = "[$Version]\nupdate_info=kxkbrc.upd:remove-empty-lists\n\n"
                               "[Layout]\nDisplayNames=,\nLayoutList=us, de\nModel=pc105\n"
                               "Options=grp:alt_shift_toggle\nUse=true\nVariantList=,nodeadkeys\n"
                               "[Other]\nLayoutList=fr\n";
    EXPECT_EQ(plasmaKeymapNames(kxkbrc, 1), (KeymapNames{"", "pc105", "de", "nodeadkeys", "grp:alt_shift_toggle"}));
    EXPECT_EQ(plasmaKeymapNames(kxkbrc, 0), (KeymapNames{"", "pc105", "us", "", "grp:alt_shift_toggle"}));
    EXPECT_EQ(plasmaKeymapNames(kxkbrc, 7).layout, "us");
    EXPECT_EQ(plasmaKeymapNames("[Layout]\nModel=pc105\n", 0), KeymapNames{});
    EXPECT_EQ(plasmaKeymapNames("", 0), KeymapNames{});

    // A German keymap types 'z' and 'y' with each other's keys, and has an 'ö'.
    auto german = linux_backend::KeymapTable::build(plasmaKeymapNames(kxkbrc, 1));
    auto american = linux_backend::KeymapTable::build({"", "pc105", "us", "", ""});
    ASSERT_TRUE(german && american);
    EXPECT_EQ(german->strokesFor("z")->front().code, american->strokesFor("y")->front().code);
    EXPECT_TRUE(german->strokesFor("\u00f6"));
    EXPECT_FALSE(american->strokesFor("\u00f6"));
}

} // namespace
} // namespace platform::testing
