#pragma once
// Application-wide key monitors: they see every key event of every window of the process before
// the window's content does, and may swallow it. Main thread only. A monitor lives as long as the
// token `add` returns.

#include "ui/input/Input.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// What the window that received a key says about it.
struct KeyContext {
    bool textFieldEditing = false; // a text field of that window has keyboard focus
};

class KeyMonitors {
public:
    using Monitor = std::function<bool(const KeyEvent&, const KeyContext&)>;
    using Token = std::shared_ptr<void>;

    static KeyMonitors& shared();

    // Removed when the last copy of the token goes.
    [[nodiscard]] Token add(Monitor monitor);
    // Asks the monitors in the order they were added; true as soon as one swallows the event.
    bool dispatch(const KeyEvent& event, const KeyContext& context);
    std::size_t count() const { return monitors_.size(); }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Monitor> monitor;
    };
    std::vector<Entry> monitors_;
    std::uint64_t next_ = 0;
};

} // namespace ui
