/*
 * Gives each thread its own current Transaction, handed out by reference.
 */
#include "ui/motion/Transaction.hpp"

namespace ui::detail {

Transaction& transactionSlot() {
    thread_local Transaction current;
    return current;
}

} // namespace ui::detail
