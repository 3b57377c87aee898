#pragma once
// Waits until a freshly started window manager handles map requests. openbox names itself on the
// root window before its start-up ends, and a map request that comes in that gap lies unhandled
// until some later event: a probe window, mapped again each second until the window manager lists
// it, shows that it is ready. The probe is then destroyed and waited out of the client list, since
// a backend started next would otherwise see a window of this process without a class.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace platform::testing {

enum class WindowManagerReady { ready, notNamed, notListed, keptListed };

// `property32(window, name)` reads a window's 32-bit property.
template <typename Property32>
WindowManagerReady waitForWindowManager(xcb_connection_t* control, xcb_window_t root, Property32 property32,
                                        double seconds = 20) {
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    const xcb_window_t probe = xcb_generate_id(control);
    xcb_create_window(control, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(control);
    const auto listed = [&] {
        const std::vector<std::uint32_t> clients = property32(root, "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), probe) != clients.end();
    };
    double mapped = -1;
    bool managed = false;
    while (!(managed = listed()) && since() < seconds) {
        if (!property32(root, "_NET_SUPPORTING_WM_CHECK").empty() && since() - mapped > 1) {
            xcb_unmap_window(control, probe);
            xcb_map_window(control, probe);
            xcb_flush(control);
            mapped = since();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_destroy_window(control, probe);
    xcb_flush(control);
    if (!managed) return mapped < 0 ? WindowManagerReady::notNamed : WindowManagerReady::notListed;
    const auto gone = std::chrono::steady_clock::now();
    while (listed()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count() > 10)
            return WindowManagerReady::keptListed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WindowManagerReady::ready;
}

} // namespace platform::testing
