/*
 * Builds the display list of a filled shape marked as a drawing group and checks that it is one
 * non-empty layer flagged as cacheable, while an empty view in such a group adds no command at
 * all.
 */
#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

TEST(DrawingGroup, TheContentIsOneLayerARendererMayKeep) {
    ViewHarness h(RoundedRectangle(10).fill(Color::hex(0x1E5B43)).frame(80, 30).drawingGroup(), {100, 50});
    const DisplayList list = h.displayList();
    ASSERT_EQ(list.commands.size(), 1u);
    const auto* layer = std::get_if<Layer>(&list.commands[0].variant());
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->cachesContent);
    EXPECT_FALSE(layer->content.empty());
    // Nothing drawn: no layer.
    ViewHarness empty(EmptyView().drawingGroup(), {100, 50});
    EXPECT_TRUE(empty.displayList().empty());
}

} // namespace
