#include "ui/input/KeyMonitors.hpp"

#include <algorithm>

namespace ui {

KeyMonitors& KeyMonitors::shared() {
    static KeyMonitors monitors;
    return monitors;
}

KeyMonitors::Token KeyMonitors::add(Monitor monitor) {
    const std::uint64_t id = next_++;
    monitors_.push_back({id, std::make_shared<Monitor>(std::move(monitor))});
    return Token(static_cast<void*>(nullptr),
                 [this, id](void*) { std::erase_if(monitors_, [id](const Entry& e) { return e.id == id; }); });
}

bool KeyMonitors::dispatch(const KeyEvent& event, const KeyContext& context) {
    // A monitor may add or remove monitors while it runs: ask a copy.
    const std::vector<Entry> current = monitors_;
    for (const Entry& e : current)
        if (*e.monitor && (*e.monitor)(event, context)) return true;
    return false;
}

} // namespace ui
