// Browsers on a headless sway with the accessibility bus: read through AT-SPI as under X11, steered
// only through their address field's own actions. Neither browser lets its field be set that way,
// so both must end up with no field to steer: the reader then treats them as unsupported.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/linux/AtspiAccessibility.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/browser/BrowserSession.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

namespace platform::testing {
namespace {

std::optional<std::string> text(Accessibility& ax, const AXElementRef& e, const char* name) {
    auto value = ax.attribute(e, name);
    if (auto* s = value ? std::get_if<std::string>(&*value) : nullptr) return *s;
    return std::nullopt;
}

AXElementRef findFirst(Accessibility& ax, const AXElementRef& e,
                       const std::function<bool(const AXElementRef&)>& matches, int depth = 0) {
    if (matches(e)) return e;
    if (depth > 40) return nullptr;
    auto value = ax.attribute(e, "AXChildren");
    auto* children = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
    for (const auto& child : children ? *children : std::vector<AXElementRef>{})
        if (auto hit = findFirst(ax, child, matches, depth + 1)) return hit;
    return nullptr;
}

bool isAddressTitle(const std::string& title) {
    return title == "Address and search bar" || title.find("enter address") != std::string::npos;
}

// The address field as the reader would find it (a text field or combo box), or as it shows
// without being one.
AXElementRef addressField(Accessibility& ax, pid_t pid, bool steerable) {
    auto app = ax.application(pid, 2.0);
    if (!app) return nullptr;
    return findFirst(ax, app, [&](const AXElementRef& e) {
        auto role = text(ax, e, "AXRole").value_or("");
        const bool field = role == "AXTextField" || role == "AXComboBox";
        const bool plain = role == "entry" || role == "combo box";
        if (steerable ? !field : !plain) return false;
        return isAddressTitle(text(ax, e, "AXTitle").value_or(""));
    });
}

// One line of /proc about a process: its state letter and its command's name.
std::string processLine(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size()) return "gone";
    return text.substr(open + 1, close - open - 1) + " " + text[close + 2];
}

// Who holds a connection on a bus: each name with its process, for a failure's message.
std::string connectionsOn(const std::string& address, const char* tag) {
    auto bus = QDBusConnection::connectToBus(QString::fromStdString(address), tag);
    std::string out;
    auto names = bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "ListNames"),
                          QDBus::Block, 5000);
    for (const auto& name : names.arguments().value(0).toStringList()) {
        auto pid = bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "GetConnectionUnixProcessID")
                                << name,
                            QDBus::Block, 5000);
        const auto number = pid.arguments().value(0).toUInt();
        out += " " + name.toStdString() + "=" + std::to_string(number) + "(" +
               processLine(static_cast<pid_t>(number)) + ")";
    }
    QDBusConnection::disconnectFromBus(tag);
    return out.empty() ? " none" : out;
}

// The session bus, dconf and the accessibility bus beside the sway session, the switch turned on.
struct AccessibleSway {
    AccessibleSway() {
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
        // The headless seat has no keyboard; browsers mark a window active only on a seat with one.
        if (onPath("wtype")) services.push_back(spawnProgram({"wtype", "-s", "600000", "-k", "Shift_L"}, env));
        linux_backend::AtspiAccessibility::Buses buses;
        buses.session = busAddress;
        ax = linux_backend::AtspiAccessibility::openWithoutKeys(buses, logger);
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

    pid_t start(Browser browser) {
        const auto profile = session.dir / (std::string("profile-") + browserName(browser));
        std::filesystem::create_directories(profile);
        const std::string page = "file://" + (session.dir / "pages/page.html").string();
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
            argv = {"firefox-esr", "--no-remote", "--profile", profile.string(), page};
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

// What a crash reporter's notes say of the crash: its kind and address, the reason the browser
// gave, and the crashed thread's frames as module+offset (symbolised afterwards with the
// module's debug symbols); the start of the notes when they cannot be read so.
std::string crashSummary(const std::string& notes) {
    try {
        const auto extra = nlohmann::json::parse(notes);
        std::string out;
        if (extra.contains("MozCrashReason")) out += "reason: " + extra["MozCrashReason"].get<std::string>() + "; ";
        const auto stacks = nlohmann::json::parse(extra.at("StackTraces").get<std::string>());
        out += stacks.value("crash_type", "?") + " at " + stacks.value("crash_address", "?");
        const auto& modules = stacks.at("modules");
        const auto thread = stacks.value("crash_thread", 0);
        const auto& frames = stacks.at("threads").at(thread).at("frames");
        out += ", thread " + std::to_string(thread) + " of " + std::to_string(stacks.at("threads").size()) + ":";
        int shown = 0;
        for (const auto& frame : frames) {
            if (++shown > 40) break;
            const auto ip = std::stoull(frame.value("ip", "0x0"), nullptr, 16);
            out += "\n  ";
            if (!frame.contains("module_index")) {
                out += frame.value("ip", "?");
                continue;
            }
            const auto& module = modules.at(frame["module_index"].get<std::size_t>());
            const auto base = std::stoull(module.value("base_address", "0x0"), nullptr, 16);
            char offset[32];
            std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(ip - base));
            out += module.value("filename", "?") + offset;
        }
        return out;
    } catch (const std::exception&) {
        return notes.substr(0, 3000);
    }
}

class BrowserOnSway : public ::testing::TestWithParam<Browser> {};

TEST_P(BrowserOnSway, ReadsThePageAndLeavesAFieldItCannotSetUnsteerable) {
    AccessibleSway desktop;
    CORVE_REQUIRE_SWAY(desktop.session);
    if (!onPath(browserName(GetParam()))) GTEST_SKIP() << browserName(GetParam()) << " is not installed";
    auto& ax = *desktop.ax;
    const pid_t pid = desktop.start(GetParam());

    // What the reader and sway see of the browser, for a failure's message.
    auto described = [&] {
        std::string out;
        int ended = 0;
        if (::waitpid(pid, &ended, WNOHANG) != pid)
            out = "the browser runs";
        else if (WIFSIGNALED(ended))
            out = "the browser was ended by signal " + std::to_string(WTERMSIG(ended));
        else
            out = "the browser exited with " + std::to_string(WEXITSTATUS(ended));
        if (auto app = ax.application(pid, 2.0)) {
            int areas = 0;
            findFirst(ax, app, [&](const AXElementRef& e) {
                if (text(ax, e, "AXRole") == "AXWebArea") {
                    out += "; a web area titled \"" + text(ax, e, "AXTitle").value_or("") + "\"";
                    ++areas;
                }
                return false;
            });
            if (areas == 0) out += "; its application on the bus has no web area";
        } else {
            out += "; no application of it on the accessibility bus";
        }
        auto session = QDBusConnection::connectToBus(QString::fromStdString(desktop.busAddress), "described");
        const auto status = session.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get")
                << QString("org.a11y.Status") << QString("IsEnabled"),
            QDBus::Block, 5000);
        out += "; the switch: " + status.arguments().value(0).value<QDBusVariant>().variant().toString().toStdString();
        const auto address = session.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
            QDBus::Block, 5000);
        QDBusConnection::disconnectFromBus("described");
        out += "; dconf " + std::string(std::filesystem::exists(desktop.session.dir / "config/dconf/user")
                                            ? "has stored settings"
                                            : "has stored nothing");
        out += "; on the session bus:" + connectionsOn(desktop.busAddress, "described-session");
        const auto a11y = address.arguments().value(0).toString().toStdString();
        out += "; on the accessibility bus:" + (a11y.empty() ? std::string(" (no address)")
                                                              : connectionsOn(a11y, "described-a11y"));
        // A crash leaves the crash reporter's notes (what crashed and why) in the profile or home.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(desktop.session.dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".extra") continue;
            std::ifstream note(it->path());
            std::string text((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
            out += "\ncrash notes " + it->path().filename().string() + ": " + crashSummary(text);
        }
        std::ifstream log(desktop.session.dir / "browser.log");
        std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (said.size() > 4000) said = "..." + said.substr(said.size() - 4000);
        return out + "; sway's tree: " + desktop.session.tree() + "\nthe browser's error output:\n" + said;
    };

    // Reading works as under X11: the page and its address.
    AXElementRef page;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto app = ax.application(pid, 2.0);
            page = app ? findFirst(ax, app,
                                   [&](const AXElementRef& e) {
                                       return text(ax, e, "AXRole") == "AXWebArea" &&
                                              text(ax, e, "AXTitle") == "Loopback page";
                                   })
                       : nullptr;
            return page != nullptr;
        },
        90))
        << "the browser's page never showed on the accessibility bus: " << described();
    // The fields the reader sees, by role and title, and how long the walk took: a walk cut short
    // by a slow answer finds fewer.
    auto fieldsSeen = [&] {
        const auto begun = std::chrono::steady_clock::now();
        auto app = ax.application(pid, 2.0);
        std::string out = app ? "" : " (no application)";
        if (app)
            findFirst(ax, app, [&](const AXElementRef& e) {
                const auto role = text(ax, e, "AXRole").value_or("?");
                if (role == "entry" || role == "combo box" || role == "AXTextField" || role == "AXComboBox")
                    out += " " + role + " \"" + text(ax, e, "AXTitle").value_or("") + "\"";
                return false;
            });
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
        return "fields:" + (out.empty() ? std::string(" none") : out) + " (walked in " + std::to_string(took.count()) +
               " s); " + described();
    };
    auto url = ax.attribute(page, "AXURL");
    ASSERT_TRUE(url && std::holds_alternative<AXURL>(*url)) << "the page has no address; " << described();
    EXPECT_NE(std::get<AXURL>(*url).absoluteString.find("page.html"), std::string::npos)
        << std::get<AXURL>(*url).absoluteString;

    // Steering: a field that offers no way to set it is no field; one that refuses its text is
    // no field afterwards. Either way the browser ends up with nothing to steer.
    auto offered = addressField(ax, pid, true);
    std::printf("%s: address field offered for steering: %s\n", browserName(GetParam()), offered ? "yes" : "no");
    if (auto field = offered) {
        const std::string blocked = "file://" + (desktop.session.dir / "pages/blocked.html").string();
        EXPECT_FALSE(ax.setAttribute(field, "AXValue", AXValue(blocked))) << "the field took a text";
        EXPECT_FALSE(ax.postKeys(pid, AXKeyCommand::pressReturn)) << "keys were sent without a way to send them";
    }
    EXPECT_FALSE(addressField(ax, pid, true)) << "a field that cannot be steered still reads as one; " << fieldsSeen();
    EXPECT_TRUE(addressField(ax, pid, false)) << "the address field is gone from the tree; " << fieldsSeen();
    EXPECT_FALSE(ax.postKeys(pid, AXKeyCommand::closeTab)) << "keys were sent without a way to send them";
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserOnSway, ::testing::Values(Browser::chromium, Browser::firefox),
                         [](const ::testing::TestParamInfo<Browser>& param) {
                             return std::string(param.param == Browser::chromium ? "Chromium" : "Firefox");
                         });

} // namespace
} // namespace platform::testing
