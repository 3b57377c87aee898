#pragma once
// The desktop's clipboard as the views see it. A window host fills it in; without one (tests)
// it holds text in memory.

#include <functional>
#include <string>

namespace ui {

struct Clipboard {
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;

    // The process's clipboard; starts as an in-memory one.
    static Clipboard& shared();
};

} // namespace ui
