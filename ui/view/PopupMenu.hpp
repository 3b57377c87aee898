#pragma once
// A pop-up menu anchored to the control that opens it: a card of items under the control, the
// current choice with a check mark, dividers between groups. Up and Down move the highlight, Return
// (or Space) chooses, Escape or a click outside closes it. While open it holds the window's input.
//
// A menu is drawn by the nearest `popupMenuLayer` above it, over everything inside that layer, so
// rows after the control do not cover it; without a layer it is drawn over the control's own
// neighbourhood.

#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct MenuItem {
    std::string title;
    bool checked = false;
    std::function<void()> action;
    bool isDivider = false;

    static MenuItem divider() {
        MenuItem item;
        item.isDivider = true;
        return item;
    }
};

// The index the highlight moves to from `from` (none: nothing highlighted yet) by `step` (+1 down,
// -1 up), skipping dividers and stopping at the ends; none when the menu has no item to choose.
std::optional<std::size_t> nextMenuHighlight(const std::vector<MenuItem>& items, std::optional<std::size_t> from,
                                             int step);

// A button drawn as `label` that opens `items` under itself. `accessibilityLabel` names the
// control; its value is the checked item's title.
// `accessibilityValue` is read when no item is checked (a menu whose label shows the current choice).
View PopupMenuButton(View label, std::vector<MenuItem> items, std::string accessibilityLabel = {},
                     std::string accessibilityValue = {});

// Draws the menus opened inside `content` above it.
View popupMenuLayer(View content);

} // namespace ui
