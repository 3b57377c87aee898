#pragma once
// What the desktop asks of every app's drawing, as plain values: reduce motion, and the text
// size factor (the settings portal's text-scaling-factor, else 1). ui/qt's AppearanceMonitor
// keeps it current from the portal; tests set it. Readable from any thread.

namespace ui {

struct DesktopSettings {
    bool reduceMotion = false;
    double textScale = 1;
    friend bool operator==(const DesktopSettings&, const DesktopSettings&) = default;

    static DesktopSettings current();
    static void setCurrent(const DesktopSettings& settings);
};

} // namespace ui
