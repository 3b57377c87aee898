/*
 * Checks the backend's window list, screens and pointer position against a real X server running
 * openbox. Each test builds its session before the backend, so the backend is destroyed while the
 * server still runs. Programs and windows are created through the session, and what the backend
 * reports is compared with fixed values or with what the session reads over its own connection.
 * The window manager acts in its own time, so changes that depend on it are polled for before they
 * are checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "platform/linux/tests/x11/Backend.hpp"

using namespace platform;
using namespace platform::testing;

namespace {

constexpr double kWait = 20.0;

// Keeps the list's order. A failed listing and a process without windows both give an empty
// vector, so callers check the size before they index.
std::vector<WindowInfo> windowsOf(WindowServer& server, pid_t pid, bool onScreenOnly = false) {
    std::vector<WindowInfo> result;
    if (auto all = server.windows(onScreenOnly))
        for (const auto& w : *all)
            if (w.ownerPID == pid) result.push_back(w);
    return result;
}

TEST(X11WindowServer, ListsWindowsFrontToBackWithTheirFrames) {
    XSession session;
    Backend backend(session);
    const pid_t term = session.start({"xterm", "-class", "Framed"});
    const auto termWindow = session.waitForWindow(term);
    const pid_t standin = session.start({standinPath()});
    const auto standinWindow = session.waitForWindow(standin);
    const pid_t frameless = session.start({standinPath(), "--frameless", "79x59"});
    ASSERT_NE(session.waitForWindow(frameless), XCB_NONE);
    ASSERT_NE(termWindow, XCB_NONE);
    ASSERT_NE(standinWindow, XCB_NONE);
    // The session can see a window over its own connection before the backend has heard of it, so
    // this waits for the backend itself.
    ASSERT_TRUE(waitUntil([&] { return backend.workspace().application(frameless).has_value(); }, kWait));

    // The terminal comes to the front: it leads the list, the first stand-in follows later.
    ASSERT_TRUE(backend.workspace().activate(term));
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow() == termWindow; }, kWait));
    const auto start = std::chrono::steady_clock::now();
    const auto all = backend.windowServer().windows(false);
    std::printf("window list of %zu in %.2f ms\n", all ? all->size() : 0, secondsSince(start) * 1000);
    ASSERT_TRUE(all);
    // Index of the process's first entry, or the size of the list when it has none.
    auto position = [&](pid_t pid) {
        return std::find_if(all->begin(), all->end(), [&](const WindowInfo& w) { return w.ownerPID == pid; }) -
               all->begin();
    };
    EXPECT_EQ(position(term), 0);
    EXPECT_LT(position(term), position(standin));

    // Framed bounds: the client area on the root grown by the frame the window manager drew.
    const auto term0 = windowsOf(backend.windowServer(), term);
    ASSERT_EQ(term0.size(), 1u);
    auto* c = session.control;
    // The window manager puts the client inside a frame window, so the position in its geometry is
    // relative to that frame. Translating its corner gives root coordinates; the geometry serves
    // for the size alone.
    auto* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, termWindow, session.root, 0, 0), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, termWindow), nullptr);
    const auto extents = session.property32(termWindow, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(origin && geometry);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], 0u); // openbox draws a title bar
    // Extents come as left, right, top, bottom. With 1, 1, 20, 5, a 200 × 150 client at (100, 100)
    // gives (99, 80) and 202 × 175. The casts come before the subtraction, which in unsigned
    // arithmetic would wrap for a result below zero.
    const Rect expected{static_cast<double>(origin->dst_x) - extents[0],
                        static_cast<double>(origin->dst_y) - extents[2],
                        static_cast<double>(geometry->width + extents[0] + extents[1]),
                        static_cast<double>(geometry->height + extents[2] + extents[3])};
    std::free(origin);
    std::free(geometry);
    EXPECT_EQ(term0[0].bounds, expected);
    EXPECT_EQ(term0[0].layer, 0);
    EXPECT_TRUE(term0[0].isOnScreen);

    // Without a frame the window keeps its size: 79 × 59 must not pass for 80 × 60.
    const auto small = windowsOf(backend.windowServer(), frameless);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].bounds.width, 79);
    EXPECT_EQ(small[0].bounds.height, 59);
}

TEST(X11WindowServer, AnIconicWindowIsOffScreen) {
    XSession session;
    Backend backend(session);
    const pid_t pid = session.start({"xterm", "-class", "Iconic"});
    ASSERT_NE(session.waitForWindow(pid), XCB_NONE);
    ASSERT_TRUE(waitUntil([&] { return backend.workspace().application(pid).has_value(); }, kWait));
    ASSERT_EQ(windowsOf(backend.windowServer(), pid, true).size(), 1u);

    ASSERT_TRUE(backend.workspace().hide(pid));
    ASSERT_TRUE(waitUntil([&] { return windowsOf(backend.windowServer(), pid, true).empty(); }, kWait));
    // An empty on-screen list alone could also mean the window is gone; the full list must still
    // hold it.
    const auto listed = windowsOf(backend.windowServer(), pid, false);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].isOnScreen);
}

TEST(X11WindowServer, ScreensAndTheWorkAreaLeftByAPanel) {
    XSession session;
    Backend backend(session);
    auto screens = backend.windowServer().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(screens[0].visibleFrame, (Rect{0, 0, 1280, 800}));

    // A panel along the top edge reserves 40 pixels; it is no window of the list.
    auto* c = session.control;
    const xcb_window_t panel = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, session.root, 0, 0, 1280, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dock = session.atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, session.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    // Left, right, top, bottom, then a start and end for each edge in that order: 40 pixels at the
    // top, from column 0 to 1279 inclusive.
    const std::uint32_t strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, session.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_map_window(c, panel);
    xcb_flush(c);
    // Each poll overwrites `screens`, so the checks below read the very snapshot that ended the
    // wait.
    ASSERT_TRUE(waitUntil(
        [&] {
            screens = backend.windowServer().screens();
            return screens.size() == 1 && screens[0].visibleFrame.y == 40;
        },
        kWait));
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(screens[0].visibleFrame, (Rect{0, 40, 1280, 760}));
    const auto windows = backend.windowServer().windows(false);
    ASSERT_TRUE(windows);
    for (const auto& w : *windows) EXPECT_NE(w.bounds, (Rect{0, 0, 1280, 40}));

    // The call returns after a round trip to the server, so the pointer has already moved and no
    // wait is needed.
    session.fakeMotion(100, 200);
    EXPECT_EQ(backend.windowServer().mouseLocation(), (Point{100, 200}));
}

} // namespace
