#pragma once
// The transaction of the change being drawn, for views that time a change of their own (a text
// whose digits roll) and follow the change's animation where they have none of their own.

#include "ui/motion/Transaction.hpp"

#include <optional>

namespace ui {

// While a host draws the update that shows a change, the transaction that change was made under;
// none while it draws an animation frame between updates, and outside drawing.
std::optional<Transaction> drawnUpdateTransaction();

} // namespace ui
