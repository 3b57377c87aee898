#pragma once
// A window's accessibility tree, published to Qt's accessibility so that the desktop's screen
// readers (through Qt's AT-SPI bridge) read our views: names, roles, states, values and actions.
// The tree is read again from the content at most once per turn of the event loop. Announcements
// reach the reader through the same bridge (see announce).

#include "ui/access/Accessibility.hpp"

#include <functional>
#include <memory>
#include <string>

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

    // Has the screen reader say `text` for this window at once; an assertive one interrupts what it
    // is saying. Readers that listen for announcements get one (AT-SPI's Announcement event, with
    // the window as its source); the others, which predate it, are shown a notification in the
    // window, which they speak as it appears. Never both, so that no reader says it twice.
    void announce(const std::string& text, bool assertive);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace ui::qt
