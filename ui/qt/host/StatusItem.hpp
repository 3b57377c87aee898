#pragma once
// The app's item in the desktop's status area (the system tray): an icon drawn from a vector
// path, a tooltip, a label beside the icon where the status area shows one, and the place on
// screen to anchor a popover to when it is clicked. Where a status area takes items over D-Bus
// the item is ours over that protocol, and always under Wayland; elsewhere it is Qt's tray icon
// (the X11 tray).

#include "ui/draw/Path.hpp"
#include "ui/view/WindowHosting.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui::qt {

class StatusItem {
public:
    // The item on the session bus at `busAddress`, or on the session's own bus.
    explicit StatusItem(const std::string& busAddress = {});
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Whether the desktop has a status area to show the item in.
    static bool isAvailable();
    // Whether this item goes to a status area over D-Bus (and can show a label).
    bool usesStatusNotifier() const;

    // The icon: `path` in a square box of `box` units, stroked `strokeWidth` units wide with
    // round caps, drawn in the colour that reads on the status area of `appearance`.
    void setIcon(const Path& path, double box, double strokeWidth, Appearance appearance);
    void setToolTip(const std::string& text);
    // The text beside the icon, on status areas that show one (empty: none).
    void setLabel(const std::string& text);
    void show();
    void hide();
    // Called on a click with the item's place on screen (points), or a small square under the
    // pointer where the desktop does not tell.
    void setOnActivate(std::function<void(const Rect& anchor)> callback);

    // The menu a secondary click opens: its items in order, each a title, what it does and whether
    // it can be chosen now.
    struct MenuItem {
        std::string title;
        std::function<void()> action;
        bool enabled = true;
    };
    void setMenu(std::vector<MenuItem> items);
    void setMenuItemEnabled(std::size_t index, bool enabled);
    // The titles of the menu's items, in order, and whether each can be chosen (for tests).
    std::vector<std::string> menuTitles() const;
    std::vector<bool> menuEnabled() const;

    // The icon image at `pixels` square, for tests and for desktops that take images.
    static Bitmap drawIcon(const Path& path, double box, double strokeWidth, const Color& color, int pixels);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui::qt
