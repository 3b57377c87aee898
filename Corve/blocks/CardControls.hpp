#pragma once
// The few controls the waiting room and the block screen draw: raised keys, a ghost text button,
// a progress bar, the keyboard focus ring and the card's raised surface.

#include "ui/view/View.hpp"

#include <functional>
#include <string>

namespace corve {

enum class CardKeyKind { primary, secondary, snow, night };

// A key button of a kind with its height, side padding and font size.
ui::View cardKeyButton(std::string title, CardKeyKind kind, double height, double padding, double fontSize,
                       std::function<void()> action);
// A text-only button.
ui::View cardGhostButton(std::string title, ui::Style color, double fontSize, double height,
                         std::function<void()> action);
// Track across the whole width, fill from the leading edge over the fraction (clamped 0…1).
ui::View cardBar(double fraction, double height, ui::Style fill, ui::Style track);
// The keyboard focus ring around a button (radius 13, 3 pt inside its edge, 4 pt outside the
// button), drawn only while `visible`; it takes no clicks.
ui::View cardFocusRing(bool visible);
// The waiting room's raised card behind `content`, in the colour scheme of the subtree.
ui::View cardSurface(ui::View content, double radius);

} // namespace corve
