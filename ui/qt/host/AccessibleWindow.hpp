#pragma once
// A window's accessibility tree, published to Qt's accessibility so that the desktop's screen
// readers (through Qt's AT-SPI bridge) read our views: names, roles, states, values and actions.
// The tree is read again from the content at most once per turn of the event loop.

#include "ui/access/Accessibility.hpp"

#include <functional>
#include <memory>

class QWindow;

namespace ui::qt {

class AccessibleWindow {
public:
    // `read` gives the window's current tree; it is asked on the window's thread only.
    AccessibleWindow(QWindow* window, std::function<AccessibilityElement()> read);
    ~AccessibleWindow();
    AccessibleWindow(const AccessibleWindow&) = delete;
    AccessibleWindow& operator=(const AccessibleWindow&) = delete;

    // After each drawing: while a screen reader listens, tells it where the keyboard went and what
    // changed on the control that has it (its name, value or states).
    void drawn();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace ui::qt
