#pragma once
// Browsers on a private headless sway: a session bus, dconf and the accessibility bus beside the
// sway session, the desktop's accessibility switch turned on before any browser starts. Every
// process is ended by its pid, its descendants by theirs.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/browser/BrowserSession.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"
#include "platform/linux/wayland/CompositorFocus.hpp"
#include "platform/linux/wayland/VirtualKeyboardKeys.hpp"

namespace platform::testing {

// The session bus, dconf and the accessibility bus beside the sway session, the switch turned on;
// with `keys`, keys through the virtual-keyboard protocol, as the app sends them under sway.
struct AccessibleSway {
    explicit AccessibleSway(bool keys = false) {
        if (session.unavailable) return;
        env = session.clientEnvironment();
        // The bus launcher and the browsers need the system's schemas and data.
        std::erase_if(env, [](const std::string& e) { return e.starts_with("XDG_DATA_DIRS="); });
        std::filesystem::create_directories(session.dir / "cache");
        env.push_back("XDG_CACHE_HOME=" + (session.dir / "cache").string());
        env.push_back("LANG=C.UTF-8");
        const auto socket = session.dir / "runtime/bus";
        busAddress = "unix:path=" + socket.string();
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
        std::ofstream(session.dir / "bus.conf") << "<busconfig><type>session</type><listen>" << busAddress
                                                << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        services.push_back(
            spawnProgram({"dbus-daemon", "--nofork", "--config-file=" + (session.dir / "bus.conf").string()}, env));
        if (!waitUntil([&] { return canConnect(socket); }, 10)) throw std::runtime_error("no session bus");
        services.push_back(spawnProgram({"/usr/libexec/dconf-service"}, env));
        services.push_back(spawnProgram({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env));
        linux_backend::AtspiAccessibility::Buses buses;
        buses.session = busAddress;
        if (keys) {
            // Our keyboard stays on the seat, so the browsers see one.
            std::string whyNot;
            auto made = linux_backend::VirtualKeyboardKeys::open(
                (session.dir / "server" / session.waylandName).string(),
                [socket = session.ipcSocket] { return linux_backend::swayFocusedWindow(socket); }, whyNot);
            if (!made) throw std::runtime_error("no virtual keyboard: " + whyNot);
            ax = linux_backend::AtspiAccessibility::openWithKeys(std::move(made), buses, logger);
        } else {
            // The headless seat has no keyboard; browsers mark a window active only on a seat with one.
            if (onPath("wtype")) services.push_back(spawnProgram({"wtype", "-s", "600000", "-k", "Shift_L"}, env));
            ax = linux_backend::AtspiAccessibility::openWithoutKeys(buses, logger);
        }
        if (!waitUntil([&] { return ax->isTrusted(true); }, 15))
            throw std::runtime_error("the accessibility switch did not turn on");
        std::filesystem::create_directories(session.dir / "pages");
        std::ofstream(session.dir / "pages/page.html")
            << "<html><head><title>Loopback page</title></head><body><h1>Loopback</h1></body></html>";
    }
    ~AccessibleSway() {
        ax.reset();
        for (auto it = browsers.rbegin(); it != browsers.rend(); ++it) endTree(*it);
        for (auto it = services.rbegin(); it != services.rend(); ++it) endTree(*it);
    }

    // Starts the browser on the page (by default the local file page.html). A Firefox left to answer
    // its own program's later calls (`remote`) takes addresses from them as new tabs.
    pid_t start(Browser browser, std::optional<std::string> address = std::nullopt, bool remote = false) {
        const auto profile = session.dir / (std::string("profile-") + browserName(browser));
        std::filesystem::create_directories(profile);
        const std::string page = address ? *address : "file://" + (session.dir / "pages/page.html").string();
        std::vector<std::string> argv;
        auto extra = env;
        if (browser == Browser::chromium) {
            argv = {"chromium",
                    "--ozone-platform=wayland",
                    "--force-renderer-accessibility",
                    "--user-data-dir=" + profile.string(),
                    "--password-store=basic",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--no-first-run",
                    "--no-default-browser-check",
                    page};
            if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
        } else {
            std::ofstream(profile / "user.js")
                << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"app.update.auto\", false);\n";
            argv = {"firefox-esr", "--profile", profile.string(), page};
            if (!remote) argv.insert(argv.begin() + 1, "--no-remote");
            extra.push_back("MOZ_ENABLE_WAYLAND=1");
            // Firefox adds these to its environment on its main thread while GLib's worker threads
            // (D-Bus, the task pool) already read it; a reader can then meet the variables' array
            // freed under it as it grows (a crash in getenv from gettext, at the browser's start).
            // Present from the start, with the values Firefox itself gives them, they are replaced
            // in place. Its Wayland proxy, which sets the display twice more then, stays off.
            for (const char* variable :
                 {"MOZ_DISABLE_WAYLAND_PROXY=1", "SELECTABLE_PROFILE_RESET_PATH=", "SELECTABLE_PROFILE_RESET_STORE_ID=",
                  "MOZ_APP_SILENT_START=", "__GL_ALLOW_FXAA_USAGE=0", "XRE_PROFILE_PATH=", "XRE_PROFILE_LOCAL_PATH=",
                  "XRE_START_OFFLINE=", "XUL_APP_FILE=", "XRE_BINARY_PATH=", "XRE_RESTARTED_BY_PROFILE_MANAGER="})
                extra.push_back(variable);
        }
        const pid_t pid = spawnProgram(argv, extra, -1, -1, (session.dir / "browser.log").c_str());
        browsers.push_back(pid);
        return pid;
    }

    SwaySession session;
    std::vector<std::string> env;
    std::string busAddress;
    NullLogger logger;
    std::unique_ptr<linux_backend::AtspiAccessibility> ax;
    std::vector<pid_t> services;
    std::vector<pid_t> browsers;
};

} // namespace platform::testing
