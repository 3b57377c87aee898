// The block screen end to end on a private Xvfb with openbox: the model, the enforcer and the real
// panel over the X11 workspace, with two stand-ins; the other services are simulated.
#include "Corve/enforcement/BlockHostWindow.hpp"
#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/enforcement/tests/x11/QtApplicationScope.hpp"
#include "Corve/shell/MacModel.hpp"
#include "DesktopServices.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/MemoryUserDefaults.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/tests/x11/Backend.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

using platform::testing::secondsSince;
using platform::testing::waitUntil;

struct Geometry {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// A window's frame on the root, as drawn (the frame the window manager gave it).
Geometry geometryOf(const platform::testing::XSession& session, xcb_window_t window) {
    Geometry g;
    auto* geometry = xcb_get_geometry_reply(session.control, xcb_get_geometry(session.control, window), nullptr);
    auto* moved = xcb_translate_coordinates_reply(
        session.control, xcb_translate_coordinates(session.control, window, session.root, 0, 0), nullptr);
    if (geometry && moved) g = {moved->dst_x, moved->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(moved);
    return g;
}

bool isViewable(const platform::testing::XSession& session, xcb_window_t window) {
    auto* reply =
        xcb_get_window_attributes_reply(session.control, xcb_get_window_attributes(session.control, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

std::string titleOf(const platform::testing::XSession& session, xcb_window_t window) {
    auto* reply = xcb_get_property_reply(session.control,
                                         xcb_get_property(session.control, 0, window, session.atom("_NET_WM_NAME"),
                                                          session.atom("UTF8_STRING"), 0, 1024),
                                         nullptr);
    std::string title;
    if (reply && reply->format == 8)
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return title;
}

// The median brightness (0…255) of a rectangle of the screen: the background's, whatever the texts and
// keys on it.
double brightness(const platform::testing::XSession& session, const Geometry& g) {
    auto* image = xcb_get_image_reply(
        session.control,
        xcb_get_image(session.control, XCB_IMAGE_FORMAT_Z_PIXMAP, session.root, static_cast<std::int16_t>(g.x),
                      static_cast<std::int16_t>(g.y), static_cast<std::uint16_t>(std::max(g.width, 1)),
                      static_cast<std::uint16_t>(std::max(g.height, 1)), 0xFFFFFFFF),
        nullptr);
    if (!image) return 255;
    const auto* pixels = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    std::vector<double> values;
    for (int i = 0; i + 3 < length; i += 4) values.push_back((pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3.0);
    std::free(image);
    if (values.empty()) return 255;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Openbox animates (un)iconifying by moving the frame across the screen: the guard, which measures
// the blocked window the moment it is activated, would catch it in flight. The session's window
// manager is told to leave the frame where it is; everything else stays as the desktop's default.
void stopIconifyAnimation(platform::testing::XSession& session) {
    std::string rc =
        "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>"
        "<animateIconify>no</animateIconify></theme></openbox_config>\n";
    if (std::ifstream system("/etc/xdg/openbox/rc.xml"); system) {
        std::stringstream text;
        text << system.rdbuf();
        const std::string found = text.str();
        const auto at = found.find("<animateIconify>yes</animateIconify>");
        if (at != std::string::npos)
            rc = found.substr(0, at) + "<animateIconify>no</animateIconify>" +
                 found.substr(at + std::string("<animateIconify>yes</animateIconify>").size());
    }
    std::filesystem::create_directories(session.dir / "config/openbox");
    std::ofstream(session.dir / "config/openbox/rc.xml") << rc;
    const pid_t reconfigure = session.start({"openbox", "--reconfigure"});
    waitUntil([&] { return platform::testing::hasExited(reconfigure); }, 10);
    platform::testing::spin(0.5);
}

TEST(BlockScreenOnX11, ActivatingABlockedAppShowsTheScreenOverItAndEscapeHandsBack) {
    if (!onPath("Xvfb") || !onPath("openbox")) GTEST_SKIP() << "Xvfb and openbox are needed (scripts/bootstrap)";
    const std::string standin = CORVE_ENFORCER_STANDIN;
    Calendar::pinCurrent("Europe/Berlin", "en_US");

    platform::testing::XSession session;
    stopIconifyAnimation(session);
    ScopedEnv data("XDG_DATA_HOME", (session.dir / "data").string());
    ScopedEnv config("XDG_CONFIG_HOME", (session.dir / "config").string());
    GuiApplicationScope gui(session.display);
    platform::testing::Backend backend(session);
    SimulatedServices sim(backend.runLoop);
    platform::testing::CapturingLogger logger;
    DesktopPlatform parts(sim, {backend.runLoop, backend.clocks, backend.workspace(), backend.windowServer(),
                                backend.inputIdle(), logger});
    const platform::Platform& platform = parts.platform;
    auto& files = parts.files;
    const std::filesystem::path folder = files.applicationSupportFolder() / "Corve";

    // The second stand-in is a copy under its own name, so that it is an app of its own.
    const auto standinB = session.dir / "corve-standin-b";
    std::filesystem::copy_file(standin, standinB);
    const pid_t other = session.start({standinB.string()});
    const xcb_window_t otherWindow = session.waitForWindow(other);
    ASSERT_NE(otherWindow, XCB_NONE);
    const pid_t blocked = session.start({standin});
    const xcb_window_t blockedWindow = session.waitForWindow(blocked);
    ASSERT_NE(blockedWindow, XCB_NONE);
    platform::testing::spin(1.0);
    const Geometry blockedFrame = geometryOf(session, blockedWindow);
    backend.workspace().activate(other);
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow() == otherWindow; }, 10));
    // Old enough not to count as just launched when the block starts.
    platform::testing::spin(3.0);

    files.createDirectories(folder);
    BlockTargets targets;
    targets.apps.push_back(AppRule{"corve-standin", AppRule::Level::block});
    AppState state;
    state.rules.push_back(
        Rule::blockNow("Stand-ins", 60, Difficulty::harder, targets, std::nullopt, backend.clocks.now()));
    Store(folder / "state.json").save(state);

    BlockHostDesktop desktop(backend.runLoop);
    BlockPanel panel(platform, desktop);
    Enforcer::Links links;
    links.print = [](std::string_view) {};
    links.resources = std::nullopt;
    MacModel::Services services;
    services.makeEnforcer = Enforcer::factory(platform, links);
    services.installCrashRecorder = [](const std::filesystem::path&) { return corve::CrashLedger{}; };
    services.blockPanel = &panel;
    services.stateFolder = folder;
    sim.defaults.setBool(MacModel::kOnboardedKey, true);
    auto model = std::make_unique<MacModel>(platform, services);
    model->markStarted();
    model->evaluate();
    ASSERT_TRUE(model->enforcer());

    // The sweep hides the running blocked stand-in; the user brings it forward.
    constexpr std::uint32_t kIconic = 3;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto wmState = session.property32(blockedWindow, "WM_STATE");
            return !wmState.empty() && wmState[0] == kIconic;
        },
        10));
    panel.dismiss();
    platform::testing::spin(0.5);
    const auto activateAt = std::chrono::steady_clock::now();
    backend.workspace().activate(blocked);
    xcb_window_t screen = XCB_NONE;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto window : session.windowsOf(::getpid()))
                if (isViewable(session, window) && titleOf(session, window).starts_with("Stillwend: ")) screen = window;
            return screen != XCB_NONE;
        },
        10))
        << "no block screen was mapped";
    const double shown = secondsSince(activateAt);
    ASSERT_TRUE(panel.notice());
    EXPECT_EQ(titleOf(session, screen), "Stillwend: " + panel.notice()->thing.asApp()->name + " is blocked");
    EXPECT_EQ(session.property32(screen, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});

    // At least the minimum size, over the stand-in's frame, dark once faded in.
    platform::testing::spin(1.0);
    const Geometry frame = geometryOf(session, screen);
    EXPECT_GE(frame.width, 360);
    EXPECT_GE(frame.height, 320);
    EXPECT_LE(frame.x, blockedFrame.x);
    EXPECT_LE(frame.y, blockedFrame.y);
    EXPECT_GE(frame.x + frame.width, blockedFrame.x + blockedFrame.width);
    EXPECT_GE(frame.y + frame.height, blockedFrame.y + blockedFrame.height);
    EXPECT_LT(brightness(session, frame), 60) << "the block screen should be dark";

    // No key was pressed for 2 s: the screen takes the keyboard.
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow() == screen; }, 10)) << "the block screen is not active";

    // Escape leaves it and hands activation back to the other stand-in.
    constexpr std::uint8_t kEscape = 9;
    const auto escapeAt = std::chrono::steady_clock::now();
    session.fakeKey(kEscape);
    ASSERT_TRUE(waitUntil([&] { return !isViewable(session, screen); }, 10)) << "the block screen stayed";
    const double gone = secondsSince(escapeAt);
    EXPECT_LT(gone, 1.0 * 4) << "sanitizers and a small machine get a margin; the target is 1 s";
    EXPECT_FALSE(panel.notice());
    EXPECT_TRUE(waitUntil([&] { return session.activeWindow() == otherWindow; }, 10))
        << "the stand-in in front before is not active again";

    // Brought forward again, covered again; the user goes to the other stand-in instead of leaving
    // the screen: the screen is for the blocked app and goes too.
    backend.workspace().activate(blocked);
    ASSERT_TRUE(waitUntil([&] { return panel.notice() && isViewable(session, screen); }, 10))
        << "no block screen the second time";
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow() == screen; }, 10)) << "the block screen is not active";
    const auto leaveAt = std::chrono::steady_clock::now();
    backend.workspace().activate(other);
    ASSERT_TRUE(waitUntil([&] { return !panel.notice() && !isViewable(session, screen); }, 10))
        << "the block screen stayed over the other stand-in";
    const double left = secondsSince(leaveAt);
    EXPECT_LT(left, 1.0 * 4) << "sanitizers and a small machine get a margin; the target is a second";
    EXPECT_EQ(session.activeWindow(), otherWindow);

    // The block ends: the hidden stand-in is shown again, behind the app the user is in.
    const auto releaseAt = std::chrono::steady_clock::now();
    model->commit(AppState{});
    ASSERT_TRUE(waitUntil([&] { return isViewable(session, blockedWindow); }, 10))
        << "the blocked stand-in stayed hidden";
    const double released = secondsSince(releaseAt);
    platform::testing::spin(1.5);
    EXPECT_EQ(session.activeWindow(), otherWindow) << "the released stand-in took the front";

    std::printf(
        "BlockScreenOnX11: shown in %.2f s, gone %.2f s after Escape, %.2f s after going to another app, "
        "shown again %.2f s after the block ended\n",
        shown, gone, left, released);
    model.reset();
    Calendar::unpinCurrent();
}

} // namespace
} // namespace corve::testing
