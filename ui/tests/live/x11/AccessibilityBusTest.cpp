// The window's views as a screen reader finds them on the desktop's accessibility bus: a window
// of our views runs in a child process on a private X server, session bus and accessibility
// bus; this process reads it back over AT-SPI, as Orca would.

#include "ui/qt/host/HostWindow.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/Toggle.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/x11/AccessibilityBus.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>

using namespace ui;
using platform::testing::endProcess;

namespace {

// AT-SPI state numbers.
constexpr unsigned kChecked = 4, kEnabled = 8, kExpanded = 10, kFocusable = 11, kFocused = 12, kSelected = 23,
                   kSensitive = 24;

// The content shown in the child and looked up by name in the parent, so each named element needs
// a name of its own: the search keeps only the first element of a name.
struct Screen {
    View body(Context&) const {
        AccessibilityInfo chosen;
        chosen.addTraits = AccessibilityTraits::selected;
        AccessibilityInfo volume;
        volume.label = "Volume";
        // Text here, yet the test expects the AT-SPI Value interface to give it back as the number
        // 70.
        volume.value = "70 percent";
        volume.children = AccessibilityChildren::ignore;
        return VStack({
            Button(Text(std::string("Save block")), [] {}).disabled(true), Button(Text(std::string("Cancel")), [] {}),
            Button(Text(std::string("2 to 4 hours")), [] {}).accessibility(chosen),
            Toggle(Text(std::string("Sound")), Binding<bool>::constant(true)),
            PopupMenuButton(Text(std::string("Rain")), {MenuItem{"Rain", false, [] {}}}, "Default sound", "Rain"),
            Rectangle().frame(100, 8).accessibility(volume),
            Rectangle().fill(Color::rgb(0.2, 0.4, 0.3)).frame(100, 20), // drawing only
        });
    }
};

// The child: shows the window until the parent closes `hold`.
[[noreturn]] void runWindow(int hold) {
    // QApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char name[] = "ui_x11_tests";
    static char* argv[] = {name, nullptr};
    {
        // The enclosing block destroys the window, its content, the loop and the application in
        // that order before the process exits below.
        QApplication app(argc, argv);
        platform::linux_backend::QtRunLoop loop;
        auto content = std::make_shared<ViewWindowContent>(Screen{});
        ui::qt::HostWindow window(loop, {ui::qt::WindowKind::main, "Accessible", {}, 28}, content);
        window.setFrame({50, 50, 300, 320});
        window.show();
        QElapsedTimer shown;
        shown.start();
        // Gives up waiting after 10 s and carries on; a window that never showed then surfaces as
        // the parent's failed search.
        while (!window.isVisible() && shown.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        window.renderNow();
        content->key(KeyEvent::down(Key::tab)); // past the disabled key, to "Cancel"
        window.renderNow();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Nothing is ever written to the pipe, so it becomes ready only by the hang-up, which
            // poll reports whether asked for or not. The 1 ms wait also keeps the loop from
            // spinning, while the events handled above let Qt answer the reader's calls.
            pollfd p{hold, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) break; // readable: the parent closed its end
        }
        window.hide();
    }
    // _exit flushes no stdio buffers, hence this call. It also skips the static destructors and
    // exit handlers that the fork copied from the test binary.
    std::fflush(nullptr);
    ::_exit(0);
}

// What the test started besides the buses, ended by pid however the test leaves: the window,
// which goes when its pipe closes.
struct Started {
    // Below zero means not started: each field is set as soon as its resource exists, so a failed
    // assertion at any point releases just what there is.
    pid_t window = -1;
    int hold = -1;
    // The pipe closes first, so that the child can leave its loop by itself before endProcess
    // deals with it.
    ~Started() {
        if (hold >= 0) ::close(hold);
        if (window > 0) endProcess(window, 5);
    }
};

// An accessible object's address: the bus name of the process that owns it and its path there.
// Both are needed, as the tree spans processes.
struct Node {
    QString service, path;
};

// One element as read from the bus.
struct Read {
    QString name;
    std::set<unsigned> states;
    // Empty when the element answers no CurrentValue.
    std::optional<double> value;
};

// Reads the tree with blocking calls. A failed call yields an empty result instead of a test
// failure, since elements may be missing while the window is still starting.
class Reader {
public:
    explicit Reader(QDBusConnection bus) : bus_(std::move(bus)) {}

    QDBusMessage call(const Node& n, const char* interface, const char* method, const QVariantList& args = {}) {
        auto m = QDBusMessage::createMethodCall(n.service, n.path, interface, method);
        m.setArguments(args);
        // Waits at most 5 s; an error or timeout comes back as a message of another type than
        // ReplyMessage, which the callers check.
        return bus_.call(m, QDBus::Block, 5000);
    }
    QVariant property(const Node& n, const char* interface, const char* name) {
        const auto reply = call(n, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        // Get wraps its result in a D-Bus variant, so it is unwrapped once here; on failure the
        // caller gets an invalid QVariant.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    std::vector<Node> children(const Node& n) {
        std::vector<Node> out;
        const auto reply = call(n, "org.a11y.atspi.Accessible", "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
        // The reply is an array of (bus name, object path) structures, which Qt leaves as a raw
        // QDBusArgument to be read strictly in order.
        const auto arg = reply.arguments().first().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            out.push_back({service, path.path()});
        }
        arg.endArray();
        return out;
    }
    Read read(const Node& n) {
        Read r;
        r.name = property(n, "org.a11y.atspi.Accessible", "Name").toString();
        const auto reply = call(n, "org.a11y.atspi.Accessible", "GetState");
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto arg = reply.arguments().first().value<QDBusArgument>();
            std::vector<unsigned> words;
            arg.beginArray();
            while (!arg.atEnd()) {
                unsigned w = 0;
                arg >> w;
                words.push_back(w);
            }
            arg.endArray();
            // The states are a bit set in 32-bit words: bit b of word i is state i * 32 + b. Bit
            // 12 of word 0 is thus kFocused, and bit 1 of word 1 would be state 33.
            for (std::size_t i = 0; i < words.size(); ++i)
                for (unsigned b = 0; b < 32; ++b)
                    if (words[i] & (1u << b)) r.states.insert(static_cast<unsigned>(i) * 32 + b);
        }
        const QVariant v = property(n, "org.a11y.atspi.Value", "CurrentValue");
        if (v.isValid()) r.value = v.toDouble();
        return r;
    }
    // Every element below `n`, by name.
    void walk(const Node& n, std::map<QString, Read>& out, int depth = 0) {
        // Bounds the recursion, should the tree be very deep or lead back to itself.
        if (depth > 12) return;
        for (const Node& c : children(n)) {
            Read r = read(c);
            // The first element of a name wins. Nameless ones are not recorded, but the walk still
            // goes below them.
            if (!r.name.isEmpty() && !out.count(r.name)) out[r.name] = r;
            walk(c, out, depth + 1);
        }
    }

private:
    QDBusConnection bus_;
};

TEST(AccessibilityBus, AScreenReaderReadsNamesStatesAndValues) {
    platform::testing::XSession x(false);
    platform::testing::AccessibilityBus bus(x);
    const auto& env = bus.environment;
    // Declared after the X session and the buses, so it is destroyed before them and the window
    // ends while they still exist.
    Started started;

    // The window's process: Qt's accessibility on at once, as when the desktop's switch is on.
    for (const auto& e : env) {
        // Splits at the first '=' only, as a value may hold more: "A=unix:path=/b" gives "A" and
        // "unix:path=/b".
        const auto eq = e.find('=');
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    int hold[2];
    // Close-on-exec keeps the write end out of programs started later; a copy held there would
    // keep the child from seeing the pipe close.
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    // Forked before this process makes its own application object and bus connection, whose
    // threads would not exist in the child.
    const pid_t window = ::fork();
    if (window == 0) {
        ::close(hold[1]);
        // Never returns, so the child runs none of the assertions below.
        runWindow(hold[0]);
    }
    ::close(hold[0]);
    // Handed over before the check on fork, so the pipe is closed even if that fails.
    started.hold = hold[1];
    ASSERT_GT(window, 0);
    started.window = window;

    std::map<QString, Read> found;
    {
        static int argc = 1;
        static char name[] = "ui_x11_tests";
        static char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const QString address = QString::fromStdString(bus.address());
        ASSERT_FALSE(address.isEmpty()) << "the accessibility bus did not start";
        auto a11y = QDBusConnection::connectToBus(address, "a11y");
        bus.noteRegistry(a11y);
        Reader reader(a11y);
        const Node root{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
        QElapsedTimer t;
        t.start();
        // The window reaches the bus some time after its process starts, so the whole tree is read
        // afresh until the first button appears. Clearing drops what an incomplete walk found. The
        // 20 s are checked between walks, so a slow walk can run past them.
        while (!found.count("Save block") && t.elapsed() < 20000) {
            found.clear();
            reader.walk(root, found);
            if (!found.count("Save block")) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::printf("found the window's elements after %.1f s\n", static_cast<double>(t.elapsed()) / 1000);
        QDBusConnection::disconnectFromBus("a11y");
    }

    // Presence is asserted before the states are read: operator[] would insert an empty element
    // for a missing name, and every EXPECT_FALSE on it would pass.
    ASSERT_TRUE(found.count("Save block")) << "the window's tree never reached the accessibility bus";
    const auto& save = found["Save block"];
    EXPECT_FALSE(save.states.count(kEnabled));
    EXPECT_FALSE(save.states.count(kSensitive));
    EXPECT_FALSE(save.states.count(kFocusable));
    ASSERT_TRUE(found.count("Cancel"));
    EXPECT_TRUE(found["Cancel"].states.count(kEnabled));
    EXPECT_TRUE(found["Cancel"].states.count(kSensitive));
    EXPECT_TRUE(found["Cancel"].states.count(kFocused));
    EXPECT_FALSE(save.states.count(kFocused));
    ASSERT_TRUE(found.count("2 to 4 hours"));
    EXPECT_TRUE(found["2 to 4 hours"].states.count(kSelected));
    EXPECT_FALSE(found["Cancel"].states.count(kSelected));
    ASSERT_TRUE(found.count("Sound"));
    EXPECT_TRUE(found["Sound"].states.count(kChecked));
    // The menu button goes by its label, not by the "Rain" it displays; nothing has opened its
    // menu, so it must not be expanded.
    ASSERT_TRUE(found.count("Default sound"));
    EXPECT_FALSE(found["Default sound"].states.count(kExpanded));
    ASSERT_TRUE(found.count("Volume"));
    // Comparing optionals makes a missing value fail too, not just a wrong number.
    EXPECT_EQ(found["Volume"].value, std::optional<double>(70));
}

} // namespace
