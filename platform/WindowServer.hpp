#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Global display coordinates: origin at the top-left corner of the primary screen, y down.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct WindowInfo {
    std::int32_t ownerPID = 0;
    int layer = 0; // 0 for ordinary windows
    Rect bounds;
    bool isOnScreen = true;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

struct ScreenInfo {
    Rect frame;
    Rect visibleFrame; // without panels and docks
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// Windows, screens and the pointer. Main thread only.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Windows front to back, without desktop elements; none when the list cannot be read.
    virtual std::optional<std::vector<WindowInfo>> windows(bool onScreenOnly) const = 0;
    // Screens, the primary one first; empty when there is none or they cannot be read.
    virtual std::vector<ScreenInfo> screens() const = 0;
    virtual std::optional<Point> mouseLocation() const = 0;
};

} // namespace platform
