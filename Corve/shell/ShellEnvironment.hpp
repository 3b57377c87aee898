#pragma once
// Typed environment entries of the application's views: the one model, the navigator, the update
// controller, and whether the window is on screen.

namespace corve {

class MacModel;
class Navigator;
class Updater;

struct ModelKey {
    using Value = MacModel*;
    static Value defaultValue() { return nullptr; }
};

struct NavigatorKey {
    using Value = Navigator*;
    static Value defaultValue() { return nullptr; }
};

struct UpdaterKey {
    using Value = Updater*;
    static Value defaultValue() { return nullptr; }
};

// Whether the window that shows the view is visible: views that follow the seconds stop reading
// the clock while it is not.
struct WindowVisibleKey {
    using Value = bool;
    static Value defaultValue() { return true; }
};

// Whether the desktop has a status area that shows the app's tray item. Without one (sway without a
// bar's tray, a bare window manager) the main window is the way in, and the copy says so.
struct StatusAreaKey {
    using Value = bool;
    static Value defaultValue() { return true; }
};

} // namespace corve
