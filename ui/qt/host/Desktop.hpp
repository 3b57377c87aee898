#pragma once
// What the desktop tells about itself: its screens and whether this application is the
// active one.

#include "ui/draw/Geometry.hpp"

#include "platform/Cancellation.hpp"

#include <functional>
#include <vector>

namespace ui::qt {

struct ScreenInfo {
    Rect frame;       // in screen points, top-left origin
    Rect available;   // without panels and docks
    double scale = 1; // pixels per point
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The screens, the primary one first.
std::vector<ScreenInfo> screens();

// Whether a window can choose its own place on the screen: not under Wayland, where the
// compositor places every window.
bool windowsPlaceThemselves();

bool applicationIsActive();
// Called whenever the application becomes active, until the subscription goes.
platform::Subscription onApplicationActivated(std::function<void()> callback);

} // namespace ui::qt
