// The app program natively on Wayland (Qt's default platform there), on a private headless sway:
// a fresh home opens the onboarding, a set-up home the main window, each found in sway's tree and
// each taking keys through the virtual-keyboard protocol.

#include "Corve/app/tests/wayland/AppOnWayland.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using corve::waylandtest::AppOnWayland;
using corve::waylandtest::AppWindow;

void collect(const nlohmann::json& node, int pid, bool floating, std::vector<AppWindow>& out) {
    if (node.value("pid", 0) == pid && node.value("visible", false)) {
        const auto& geometry = node.value("window_rect", nlohmann::json::object());
        out.push_back(AppWindow{node.value("name", ""), geometry.value("width", 0), geometry.value("height", 0),
                                node.value("focused", false), floating});
    }
    for (const auto& child : node.value("nodes", nlohmann::json::array())) collect(child, pid, floating, out);
    for (const auto& child : node.value("floating_nodes", nlohmann::json::array())) collect(child, pid, true, out);
}

// sway, with a keyboard through the virtual-keyboard protocol.
struct SwayDesktop {
    platform::testing::SwaySession sway;
    corve::waylandtest::Desktop desktop;

    SwayDesktop() {
        if (sway.unavailable) return;
        // The headless seat has no keyboard: a virtual one stays for the test, so that the app's
        // toolkit holds a keyboard before the keys come.
        sway.start({"wtype", "-s", "600000", "-k", "Shift_L"});
        desktop.name = "sway";
        desktop.tiles = true;
        desktop.windowsOf = [this](pid_t pid) {
            std::vector<AppWindow> out;
            collect(nlohmann::json::parse(sway.tree(), nullptr, false), pid, false, out);
            return out;
        };
        desktop.pressControl = [this](char key) {
            const pid_t pid = sway.start({"wtype", "-M", "ctrl", std::string(1, key), "-m", "ctrl"});
            return corve::x11test::exitStatus(pid, 10) == 0;
        };
    }
};

bool swayTools() { return platform::testing::onPath("wtype") && platform::testing::onPath("dbus-daemon"); }

TEST(AppOnSway, AFreshHomeShowsTheOnboardingAndASetUpHomeTheMainWindowBothTakingKeys) {
    SwayDesktop sway;
    CORVE_REQUIRE_SWAY(sway.sway);
    if (!swayTools()) GTEST_SKIP() << "wtype and dbus-daemon are needed (scripts/bootstrap)";
    AppOnWayland app(sway.sway.dir, sway.sway.clientEnvironment());
    ASSERT_FALSE(app.unavailable) << *app.unavailable;
    corve::waylandtest::onboardingThenMainWindow(app, sway.desktop);
}

} // namespace
