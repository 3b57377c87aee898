/*
 * Supplies one process-wide clipboard whose reader and writer share a string kept alive by both
 * lambdas.
 */
#include "ui/input/Clipboard.hpp"

#include <memory>

namespace ui {

Clipboard& Clipboard::shared() {
    static Clipboard clipboard = [] {
        auto held = std::make_shared<std::string>();
        return Clipboard{[held] { return *held; }, [held](const std::string& s) { *held = s; }};
    }();
    return clipboard;
}

} // namespace ui
