#pragma once
// What the desktop asks of every app's drawing, as plain values: reduce motion, the text size
// factor (the settings portal's text-scaling-factor, else 1) and the colour that marks keyboard
// focus (the portal's accent-color, else the toolkit palette's highlight). ui/qt's
// AppearanceMonitor keeps it current from the portal; tests set it. Readable from any thread.

#include "ui/draw/Paint.hpp"

namespace ui {

struct DesktopSettings {
    // Stands in until the desktop has been asked (and in tests): a calm mid blue.
    static Color defaultFocusColor() { return Color::hex(0x308CC6); }

    bool reduceMotion = false;
    double textScale = 1;
    Color focusColor = defaultFocusColor();
    // The window manager puts a window's close button at the leading (left) edge of its title bar
    // (the desktop's button layout); else at the trailing edge, where most desktops have it.
    bool closeOnLeading = false;
    friend bool operator==(const DesktopSettings&, const DesktopSettings&) = default;

    static DesktopSettings current();
    static void setCurrent(const DesktopSettings& settings);
};

} // namespace ui
