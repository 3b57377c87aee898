// platform-probe: asks the Linux backends what they see and prints it as JSON.
//
//   platform-probe [--repeat N] COMMAND [ARGS]
//
// One JSON object on standard output (streaming commands: one per line), notes on standard
// error, exit status 0 whenever the command ran (also when the service is unavailable), 2 for
// a command line it does not understand. --repeat N runs the query N more times and adds the
// median in microseconds ("medianMicros").
//
//   session                      {"backend": "x11"|"gnome"|"kwin"|"sway"|"hyprland"|"none", "reason"}
//   running                      {"available", "apps": [app…]}
//   frontmost                    {"available", "app": app or null}
//   windows                      {"available", "windows": [{pid, layer, x, y, width, height, onScreen}]}
//   screens                      {"available", "screens": [{x, y, width, height, visible: {x, y, width, height}}]}
//   idle                         {"available", "input": seconds or null, "keyDown": seconds or null}
//   hide|unhide|activate|terminate PID   {"available", "requested": bool}
//   watch SECONDS                one line per workspace event: {"event", "app"}
//   trusted, tab-url, navigate   see AccessibilityCommands.hpp
//   notify, events, power, agent, keychain   see DBusCommands.hpp
//   apps, app, open              see CatalogueCommands.hpp
//
// An app is {pid, bundleID, name, hidden, active, policy}.
#include <QCoreApplication>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "AccessibilityCommands.hpp"
#include "DBusCommands.hpp"
#include "CatalogueCommands.hpp"
#include "platform/linux/LinuxPlatform.hpp"

using nlohmann::json;
using platform::ActivationPolicy;
using platform::RunningApp;

namespace {

json appJSON(const RunningApp& app) {
    const char* policy = app.activationPolicy == ActivationPolicy::regular     ? "regular"
                         : app.activationPolicy == ActivationPolicy::accessory ? "accessory"
                                                                               : "prohibited";
    return json{{"pid", app.pid},         {"bundleID", app.bundleID ? json(*app.bundleID) : json(nullptr)},
                {"name", app.name},       {"hidden", app.isHidden},
                {"active", app.isActive}, {"policy", policy}};
}

json rectJSON(const platform::Rect& r) {
    return json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

json optionalSeconds(std::optional<double> seconds) { return seconds ? json(*seconds) : json(nullptr); }

int usage() {
    std::fprintf(stderr,
                 "usage: platform-probe [--repeat N] session|running|frontmost|windows|screens|idle|"
                 "hide PID|unhide PID|activate PID|terminate PID|watch SECONDS|"
                 "trusted [--prompt]|tab-url PID [--repeat N]|navigate PID EXPECTED NEW|"
                 "notify TITLE BODY|events SECONDS|power PID|agent status|register|unregister --guard PATH|"
                 "keychain read|add|update|remove SERVICE|"
                 "apps [--repeat N]|app ID|open URL ID\n");
    return 2;
}

std::optional<long> number(const std::string& text) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used != text.size() || value < 0) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    long repeat = 0;
    if (args.size() >= 2 && args[0] == "--repeat") {
        auto n = number(args[1]);
        if (!n) return usage();
        repeat = std::min(*n, 100000L);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    const std::string command = args[0];

    QCoreApplication app(argc, argv);
    platform::linux_backend::LinuxPlatform backends;
    auto services = backends.platform();
    auto& workspace = services.workspace;

    // Commands kept in files of their own.
    if (auto status = runAccessibilityCommand(args, repeat, services)) return *status == 2 ? usage() : *status;
    if (auto status = runDBusCommand(args, services)) return *status == 2 ? usage() : *status;
    if (auto status = runCatalogueCommand(args, repeat, services)) return *status == 2 ? usage() : *status;

    std::function<json()> query;
    if (command == "session" && args.size() == 1) {
        query = [&] {
            return json{{"backend", std::string(platform::linux_backend::sessionKindName(backends.sessionKind()))},
                        {"reason", backends.sessionReason()}};
        };
    } else if (command == "running" && args.size() == 1) {
        query = [&] {
            json apps = json::array();
            for (const auto& a : workspace.runningApplications()) apps.push_back(appJSON(a));
            return json{{"available", workspace.isAvailable()}, {"apps", apps}};
        };
    } else if (command == "frontmost" && args.size() == 1) {
        query = [&] {
            auto front = workspace.frontmostApplication();
            return json{{"available", workspace.isAvailable()}, {"app", front ? appJSON(*front) : json(nullptr)}};
        };
    } else if (command == "windows" && args.size() == 1) {
        query = [&] {
            auto windows = services.windowServer.windows(false);
            json list = json::array();
            for (const auto& w : windows.value_or(std::vector<platform::WindowInfo>{}))
                list.push_back(json{{"pid", w.ownerPID},
                                    {"layer", w.layer},
                                    {"x", w.bounds.x},
                                    {"y", w.bounds.y},
                                    {"width", w.bounds.width},
                                    {"height", w.bounds.height},
                                    {"onScreen", w.isOnScreen}});
            return json{{"available", windows.has_value()}, {"windows", list}};
        };
    } else if (command == "screens" && args.size() == 1) {
        query = [&] {
            json list = json::array();
            auto screens = services.windowServer.screens();
            for (const auto& s : screens) {
                auto entry = rectJSON(s.frame);
                entry["visible"] = rectJSON(s.visibleFrame);
                list.push_back(entry);
            }
            return json{{"available", !screens.empty()}, {"screens", list}};
        };
    } else if (command == "idle" && args.size() == 1) {
        query = [&] {
            auto input = services.inputIdle.secondsSinceLastInput();
            auto keyDown = services.inputIdle.secondsSinceLastKeyDown();
            return json{{"available", input.has_value()},
                        {"input", optionalSeconds(input)},
                        {"keyDown", optionalSeconds(keyDown)}};
        };
    } else if ((command == "hide" || command == "unhide" || command == "activate" || command == "terminate") &&
               args.size() == 2) {
        auto pid = number(args[1]);
        if (!pid || *pid > 0x7fffffffL) return usage();
        const auto target = static_cast<std::int32_t>(*pid);
        query = [&, target] {
            bool requested = false;
            if (command == "hide")
                requested = workspace.hide(target);
            else if (command == "unhide")
                requested = workspace.unhide(target);
            else if (command == "activate")
                requested = workspace.activate(target);
            else
                requested = workspace.terminate(target);
            return json{{"available", workspace.isAvailable()}, {"requested", requested}};
        };
        repeat = 0; // requests are not timed
    } else if (command == "watch" && args.size() == 2) {
        auto seconds = number(args[1]);
        if (!seconds) return usage();
        if (!workspace.isAvailable()) {
            std::cout << json{{"available", false}}.dump() << std::endl;
            return 0;
        }
        auto subscription = workspace.observe([](platform::WorkspaceEvent event, const RunningApp& a) {
            const char* name = event == platform::WorkspaceEvent::launched    ? "launched"
                               : event == platform::WorkspaceEvent::activated ? "activated"
                                                                              : "terminated";
            std::cout << json{{"event", name}, {"app", appJSON(a)}}.dump() << std::endl;
        });
        std::fprintf(stderr, "platform-probe: watching for %ld s\n", *seconds);
        QTimer::singleShot(std::chrono::seconds(*seconds), &app, [&app] { app.quit(); });
        app.exec();
        return 0;
    } else {
        return usage();
    }

    auto result = query();
    if (repeat > 0) {
        std::vector<double> micros;
        micros.reserve(static_cast<std::size_t>(repeat));
        for (long i = 0; i < repeat; ++i) {
            const auto start = std::chrono::steady_clock::now();
            (void)query();
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(micros.begin(), micros.begin() + static_cast<std::ptrdiff_t>(micros.size() / 2), micros.end());
        result["medianMicros"] = micros[micros.size() / 2];
    }
    std::cout << result.dump() << std::endl;
    // Let requests leave before the connection closes; a terminate waits out the grace after
    // which a compositor backend follows the close with SIGTERM.
    QCoreApplication::processEvents();
    if (command == "terminate" && result.value("requested", false)) {
        QTimer::singleShot(std::chrono::milliseconds(1500), &app, [&app] { app.quit(); });
        app.exec();
    }
    return 0;
}
