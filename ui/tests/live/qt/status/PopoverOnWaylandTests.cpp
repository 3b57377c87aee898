// The popover opened from the status item under Wayland, on a private headless sway with a
// stand-in status area on a private session bus that starts after it: this binary, started again
// as a Wayland client, shows the item, which registers once the status area is there, and the
// status area's click opens the popover, which the compositor places at its own size, which takes
// keys from the compositor's keyboard, and which closes on Escape and when another window takes
// the focus.
#include "ui/qt/host/HostWindow.hpp"
#include "ui/qt/host/StatusPopover.hpp"

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"
#include "platform/linux/wayland/VirtualKeyboardKeys.hpp"

#include "TestApp.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QKeyEvent>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace ui;
using platform::testing::waitUntil;

namespace {

constexpr const char* kChildBus = "CORVE_STATUS_WAYLAND_BUS";
// A file the child makes once its item shows.
constexpr const char* kChildShown = "CORVE_STATUS_WAYLAND_SHOWN";
constexpr const char* kTestName = "StatusPopoverOnWayland.OpensFromTheItemTakesKeysAndClosesOnEscapeAndLostFocus";

struct Keys : WindowContent {
    std::string typed;
    DisplayList draw(Size size, double) override {
        DisplayList list;
        list.fill(Path::rect({0, 0, size.width, size.height}), Color::rgb(0.2, 0.5, 0.8));
        return list;
    }
    std::optional<Size> preferredSize(double width) override { return Size{width, 180}; }
    KeyResult key(const KeyEvent& k) override {
        if (k.phase == KeyEvent::Phase::down) typed += k.text;
        return KeyResult::ignored;
    }
};

// Whether a Unix socket takes connections.
bool accepts(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// Lines for the parent's log: a child's test output goes nowhere.
void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// In the child: Qt on the session's Wayland display, the item on the private bus.
int runOnWayland() {
    ui::testing::app();
    if (QGuiApplication::platformName() != "wayland") {
        say("not on wayland: " + QGuiApplication::platformName().toStdString());
        return 2;
    }
    const std::string address = std::getenv(kChildBus);
    // A keyboard on the headless seat (it has none), there before any window.
    std::string whyNot;
    auto keyboard = platform::linux_backend::VirtualKeyboardKeys::open(
        std::nullopt, [] { return std::nullopt; }, whyNot);
    if (!keyboard) {
        say("no virtual keyboard: " + whyNot);
        return 7;
    }
    platform::linux_backend::QtRunLoop loop;
    auto content = std::make_shared<Keys>();
    qt::StatusPopover status(loop, content, 320, 300, address);
    if (!status.item().usesStatusNotifier()) {
        say("the item is not one for a status area over D-Bus");
        return 3;
    }
    Path square;
    square.addRect({2, 2, 14, 14});
    status.item().setIcon(square, 18, 2, Appearance::light);
    status.item().show();
    if (const char* shownFile = std::getenv(kChildShown)) std::ofstream{shownFile};

    // The status area's click, as a panel sends it: over the bus, naming no place of ours.
    QDBusConnection panel = QDBusConnection::connectToBus(QString::fromStdString(address), "panel");
    std::string service;
    waitUntil(
        [&] {
            auto m = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                    "org.freedesktop.DBus.Properties", "Get");
            m << QString("org.kde.StatusNotifierWatcher") << QString("RegisteredStatusNotifierItems");
            const auto items = panel.call(m).arguments().value(0).value<QDBusVariant>().variant().toStringList();
            if (!items.isEmpty()) service = items.front().toStdString();
            return !service.empty();
        },
        30);
    if (service.empty()) {
        say("the item did not register with the status area within 30 s");
        return 4;
    }
    const auto click = [&] {
        auto m = QDBusMessage::createMethodCall(QString::fromStdString(service), "/StatusNotifierItem",
                                                "org.kde.StatusNotifierItem", "Activate");
        m << 0 << 0;
        panel.send(m);
    };
    const auto shown = [&] { return waitUntil([&] { return status.isOpen() && status.popover().isVisible(); }, 20); };
    const auto start = std::chrono::steady_clock::now();
    click();
    if (!shown()) {
        say("the popover did not show within 20 s");
        return 5;
    }
    say("popover shown in " + std::to_string(platform::testing::secondsSince(start)) + " s");
    // Floating at its own size, not tiled over the output.
    const Rect frame = status.popover().frame();
    if (frame.width() != 320 || frame.height() != 180) {
        say("the popover is " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
        return 6;
    }

    // It takes the focus, and a key from the compositor's keyboard reaches it.
    if (!waitUntil([&] { return status.popover().isKey(); }, 20)) {
        say(std::string("the popover did not take the focus within 20 s; ") +
            (status.isOpen() ? "it is open" : "it closed"));
        return 12;
    }
    if (!keyboard->type("q", [] { return true; }) || !waitUntil([&] { return content->typed == "q"; }, 10)) {
        say("the typed key did not reach the popover: \"" + content->typed + "\"; " +
            (status.isOpen() ? "it is open" : "it closed"));
        return 8;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(status.popover().window(), &escape);
    if (!waitUntil([&] { return !status.isOpen(); }, 10)) {
        say("Escape did not close the popover");
        return 9;
    }

    // Past the guard against the closing click reopening it; then another window takes the focus.
    QThread::msleep(400);
    click();
    if (!shown()) {
        say("the popover did not show again within 20 s");
        return 10;
    }
    if (!waitUntil([&] { return status.popover().isKey(); }, 20)) {
        say("the popover did not take the focus again within 20 s");
        return 13;
    }
    qt::HostWindow other(loop, {qt::WindowKind::main, "Other", {}, 0}, std::make_shared<Keys>());
    other.setFrame({0, 0, 200, 120});
    other.show();
    other.makeKey();
    if (!waitUntil([&] { return !status.isOpen(); }, 20)) {
        say("the popover stayed open when another window took the focus");
        return 11;
    }
    say("done");
    keyboard.reset();
    return 0;
}

TEST(StatusPopoverOnWayland, OpensFromTheItemTakesKeysAndClosesOnEscapeAndLostFocus) {
    if (std::getenv(kChildBus)) {
        const int code = runOnWayland();
        std::fflush(nullptr);
        std::_Exit(code); // Qt's Wayland connection is not taken down under the test binary's statics
    }
    ui::testing::app();
    platform::testing::SwaySession session;
    CORVE_REQUIRE_SWAY(session);
    // A private session bus with nothing to start, and the stand-in status area on it.
    const std::string address = "unix:path=" + (session.dir / "bus").string();
    std::ofstream(session.dir / "bus.conf")
        << "<busconfig><type>session</type><listen>" << address
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>";
    session.start({"dbus-daemon", "--nofork", "--config-file=" + (session.dir / "bus.conf").string()});
    ASSERT_TRUE(waitUntil([&] { return accepts(session.dir / "bus"); }, 10)) << "no session bus";
    auto env = session.clientEnvironment();
    env.push_back(std::string(kChildBus) + "=" + address);
    const auto itemShown = session.dir / "item-shown";
    env.push_back(std::string(kChildShown) + "=" + itemShown.string());
    const std::string log = (session.dir / "child.txt").string();
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = platform::testing::spawnProgram(
        {std::string(self, static_cast<size_t>(length)), std::string("--gtest_filter=") + kTestName}, env, -1, -1,
        log.c_str());
    // The status area comes after the item, as a panel started later does.
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(itemShown); }, 60)) << "the item did not show in 60 s";
    const auto ready = session.dir / "watcher-ready";
    session.start({"/usr/bin/python3", std::string(CORVE_TEST_DATA_DIR) + "/status_watcher.py", ready.string()},
                  {"DBUS_SESSION_BUS_ADDRESS=" + address});
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(ready); }, 20))
        << "the stand-in status area did not start";
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && platform::testing::secondsSince(start) < 120)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) platform::testing::endProcess(child);
    std::stringstream said;
    said << std::ifstream(log).rdbuf();
    std::printf("%s", said.str().c_str());
    ASSERT_NE(done, 0) << "the Wayland client did not finish within 120 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}

} // namespace
