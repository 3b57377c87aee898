// Browsers on a headless sway with the accessibility bus: read through AT-SPI as under X11. Without
// keys neither browser lets its address field be set through the field's own actions, so both end
// up with no field to steer, and a blocked tab is replaced through the browser's own program; with
// keys through the virtual-keyboard protocol the address field is typed into as under X11.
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
#include "platform/linux/tests/wayland/AccessibleSway.hpp"
#include "platform/linux/tests/wayland/BrowserTree.hpp"

namespace platform::testing {
namespace {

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
        out += " " + name.toStdString() + "=" + std::to_string(number) + "(" + processLine(static_cast<pid_t>(number)) +
               ")";
    }
    QDBusConnection::disconnectFromBus(tag);
    return out.empty() ? " none" : out;
}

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

// A second local page, in the block page's place.
std::string blockedPage(AccessibleSway& desktop) {
    std::ofstream(desktop.session.dir / "pages/blocked.html")
        << "<html><head><title>Blocked page</title></head><body>Blocked</body></html>";
    return "file://" + (desktop.session.dir / "pages/blocked.html").string() + "?url=x";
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
        const auto address =
            session.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                         QDBus::Block, 5000);
        QDBusConnection::disconnectFromBus("described");
        out += "; dconf " + std::string(std::filesystem::exists(desktop.session.dir / "config/dconf/user")
                                            ? "has stored settings"
                                            : "has stored nothing");
        out += "; on the session bus:" + connectionsOn(desktop.busAddress, "described-session");
        const auto a11y = address.arguments().value(0).toString().toStdString();
        out += "; on the accessibility bus:" +
               (a11y.empty() ? std::string(" (no address)") : connectionsOn(a11y, "described-a11y"));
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

// What the reader does with keys: the field found, given the focus, the block page's address typed
// and Return pressed; the page then shows it. With another window in front nothing is sent.
TEST_P(BrowserOnSway, TypesIntoTheAddressFieldThroughTheVirtualKeyboard) {
    AccessibleSway desktop(true);
    CORVE_REQUIRE_SWAY(desktop.session);
    if (!onPath(browserName(GetParam()))) GTEST_SKIP() << browserName(GetParam()) << " is not installed";
    auto& ax = *desktop.ax;
    const pid_t pid = desktop.start(GetParam());
    ASSERT_TRUE(waitUntil([&] { return pageURL(ax, pid).find("page.html") != std::string::npos; }, 90))
        << "the page never showed; sway's tree: " << desktop.session.tree();
    AXElementRef field;
    ASSERT_TRUE(waitUntil([&] { return (field = addressField(ax, pid, true)) != nullptr; }, 30))
        << "no address field to type into";

    const std::string blocked = blockedPage(desktop);
    const auto start = std::chrono::steady_clock::now();
    ax.setAttribute(field, "AXFocused", AXValue(true));
    ASSERT_TRUE(ax.setAttribute(field, "AXValue", AXValue(blocked))) << "the address was not typed";
    ASSERT_TRUE(ax.postKeys(pid, AXKeyCommand::pressReturn));
    ASSERT_TRUE(waitUntil([&] { return pageURL(ax, pid) == blocked; }, 20)) << "the tab shows " << pageURL(ax, pid);
    std::printf("%s on sway: the typed address shown after %.2f s\n", browserName(GetParam()), secondsSince(start));

    // Another window in front: nothing is typed or pressed.
    const pid_t terminal = desktop.session.start({"foot"});
    ASSERT_TRUE(waitUntil(
        [&] {
            auto front = linux_backend::swayFocusedWindow(desktop.session.ipcSocket);
            return front && front->pid == terminal;
        },
        20))
        << desktop.session.tree();
    EXPECT_FALSE(ax.setAttribute(field, "AXValue", AXValue(std::string("file:///elsewhere"))));
    EXPECT_FALSE(ax.postKeys(pid, AXKeyCommand::pressReturn));
    EXPECT_FALSE(ax.postKeys(pid, AXKeyCommand::closeTab));
    EXPECT_EQ(pageURL(ax, pid), blocked);
}

// Without keys: the browser's own program opens the block page as a new front tab, and the blocked
// tab is closed with its close button.
TEST_P(BrowserOnSway, ReplacesTheFrontTabThroughTheBrowsersOwnProgram) {
    AccessibleSway desktop;
    CORVE_REQUIRE_SWAY(desktop.session);
    if (!onPath(browserName(GetParam()))) GTEST_SKIP() << browserName(GetParam()) << " is not installed";
    auto& ax = *desktop.ax;
    const pid_t pid = desktop.start(GetParam(), std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return pageURL(ax, pid).find("page.html") != std::string::npos; }, 90))
        << "the page never showed; sway's tree: " << desktop.session.tree();
    auto tabs = [&] {
        int count = 0;
        if (auto app = ax.application(pid, 2.0))
            findFirst(ax, app, [&](const AXElementRef& e) {
                if (text(ax, e, "AXRole") == "page tab") ++count;
                return false;
            });
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return tabs() == 1; }, 30)) << tabs() << " tabs";

    const std::string blocked = blockedPage(desktop);
    const auto start = std::chrono::steady_clock::now();
    // The tabs as the reader sees them, for a failure's message: each one's role, name and those of
    // what lies under it.
    auto tabsSeen = [&] {
        std::string out;
        std::function<void(const AXElementRef&, int)> under = [&](const AXElementRef& e, int depth) {
            auto value = ax.attribute(e, "AXChildren");
            auto* children = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
            for (const auto& child : children ? *children : std::vector<AXElementRef>{}) {
                out += " " + std::string(static_cast<std::size_t>(depth) * 2, '-') +
                       text(ax, child, "AXRole").value_or("?") + " \"" + text(ax, child, "AXTitle").value_or("") + "\"";
                if (depth < 3) under(child, depth + 1);
            }
        };
        if (auto app = ax.application(pid, 2.0))
            findFirst(ax, app, [&](const AXElementRef& e) {
                if (text(ax, e, "AXRole") != "page tab") return false;
                out += "\ntab \"" + text(ax, e, "AXTitle").value_or("") + "\":";
                under(e, 0);
                return false;
            });
        return out;
    };
    ASSERT_EQ(ax.replaceFrontTab(pid, blocked), std::optional<bool>(true)) << tabsSeen();
    const double replaced = secondsSince(start);
    EXPECT_TRUE(waitUntil([&] { return pageURL(ax, pid) == blocked; }, 10)) << "the tab shows " << pageURL(ax, pid);
    EXPECT_TRUE(waitUntil([&] { return tabs() == 1; }, 10)) << "the blocked tab stayed: " << tabs() << " tabs";
    std::printf("%s on sway without keys: the block page in front after %.2f s, the old tab gone after %.2f s\n",
                browserName(GetParam()), replaced, secondsSince(start));
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserOnSway, ::testing::Values(Browser::chromium, Browser::firefox),
                         [](const ::testing::TestParamInfo<Browser>& param) {
                             return std::string(param.param == Browser::chromium ? "Chromium" : "Firefox");
                         });

} // namespace
} // namespace platform::testing
