// Runs against a real X server: a window with a button is opened on a private Xvfb, the
// button is clicked through the XTest extension, the action is seen, and the screen is
// captured to check that the window's drawing reached the server; a window's whole frames and
// small changes reach the screen; a window that others cover wholly stops drawing until uncovered.

#include "ui/qt/host/HostWindow.hpp"
#include "ui/qt/host/StatusPopover.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/x11/WindowManagerReady.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

// Qt's xcb platform opens a D-Bus connection of its own (accessibility, the desktop theme);
// libdbus keeps an allocation of that to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using namespace ui;

namespace {

std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// A private X server on a display number it picks itself; stopped when this goes.
class Xvfb {
public:
    bool start(const std::string& program) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write end goes to the server as fd 3 (not close-on-exec there).
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {program.c_str(), "-displayfd", "3",   "-screen", "0",
                              "640x480x24",    "-nolisten",  "tcp", nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            ::close(fds[0]);
            return false;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0) {
            char buf[16];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        ::close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    const std::string& display() const { return display_; }
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            ::usleep(20000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A window of views: a grey push button that turns green once its action has run.
struct ButtonScreen {
    std::shared_ptr<int> actions;
    View body(Context& ctx) const {
        auto done = ctx.state<bool>(false);
        auto count = actions;
        ButtonStyle style = [done](const ButtonConfiguration& c) {
            const Color face = *done         ? Color::rgb(0, 0.8, 0)
                               : c.isPressed ? Color::rgb(0.3, 0.3, 0.3)
                                             : Color::rgb(0.6, 0.6, 0.6);
            return RoundedRectangle(10).fill(face).frame(120, 50);
        };
        View button = Button(
            EmptyView(),
            [done, count] {
                ++*count;
                done.set(true);
            },
            style);
        return ZStack(Alignment::topLeading(), {Rectangle().fill(Color::white()), button.padding(40)});
    }
};

template <class Done>
bool spinUntil(Done done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool xtestClick(const std::string& display, int x, int y) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // round trip: all sent
    xcb_disconnect(c);
    return true;
}

// A key pressed and let go through XTest: it goes wherever the server sends keys now.
bool xtestKey(const std::string& display, std::uint8_t keycode) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (!c || xcb_connection_has_error(c)) return false;
    xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

// This process's own windows on the private server, whatever the suite's default is.
std::unique_ptr<QApplication> applicationOn(const Xvfb& server) {
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "ui_x11_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// A private X server, and this process's application on it.
class X11EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string program = findProgram("Xvfb");
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(program)) << "Xvfb did not start";
        app = applicationOn(server);
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    void TearDown() override { app.reset(); } // close the connection before the server goes

    Xvfb server;
    std::unique_ptr<QApplication> app;
};

TEST_F(X11EndToEnd, ClickAButtonThroughXTestAndCaptureTheScreen) {
    {
        platform::linux_backend::QtRunLoop loop;
        auto actions = std::make_shared<int>(0);
        auto content = std::make_shared<ViewWindowContent>(ButtonScreen{actions});
        ui::qt::HostWindow window(loop, {ui::qt::WindowKind::main, "Button", {}, 28}, content);
        window.setFrame({100, 100, 240, 160});
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        window.renderNow();
        QCoreApplication::processEvents();

        // The centre of the button on screen.
        const int x = 100 + 100, y = 100 + 65;
        ASSERT_TRUE(xtestClick(server.display(), x, y));
        ASSERT_TRUE(spinUntil([&] { return *actions > 0; })) << "the click did not reach the button";
        EXPECT_EQ(*actions, 1);
        ASSERT_TRUE(spinUntil([&] { return window.lastFrame().colorAt(100, 65).green > 0.7; }));
        spinUntil([] { return false; }, 200); // let the server take the flush

        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        ASSERT_FALSE(shot.isNull());
        const auto path = std::filesystem::path(::testing::TempDir()) / "ui_x11_button.png";
        EXPECT_TRUE(shot.save(QString::fromStdString(path.string())));
        const QColor onButton = shot.pixelColor(x, y);
        EXPECT_GT(onButton.greenF(), 0.7) << "screenshot at " << path;
        EXPECT_LT(onButton.redF(), 0.2);
        const QColor outside = shot.pixelColor(100 + 10, 100 + 150);
        EXPECT_GT(outside.redF(), 0.9); // the window's white background
        window.hide();
    }
    app.reset(); // close the connection before the server goes
}

// Whole frames on a window, and small changes between them: each reaches the screen, and what a
// small change leaves alone stays as the last whole frame drew it.
TEST_F(X11EndToEnd, WholeFramesAndSmallChangesReachTheScreen) {
    struct Squares : WindowContent {
        Color background, square;
        DisplayList draw(Size size, double) override {
            DisplayList list;
            list.fill(Path::rect({0, 0, size.width, size.height}), background);
            list.fill(Path::rect({20, 20, 60, 40}), square);
            return list;
        }
    };
    const Color red = Color::rgb(1, 0, 0), green = Color::rgb(0, 1, 0), blue = Color::rgb(0, 0, 1),
                yellow = Color::rgb(1, 1, 0);
    struct Step {
        Color background, square;
        int width = 480, height = 320;
    };
    // Whole, a square alone, whole again three times in a row, a square alone again; smaller (in
    // the same memory), larger (new memory), whole again at that size, then larger again, twice.
    const Step steps[] = {{blue, red},
                          {blue, green},
                          {yellow, red},
                          {red, blue},
                          {green, red},
                          {green, blue},
                          {blue, red, 440, 300},
                          {red, blue, 560, 360},
                          {yellow, green, 560, 360},
                          {yellow, green, 600, 440},
                          {blue, green, 600, 440}};
    {
        platform::linux_backend::QtRunLoop loop;
        auto content = std::make_shared<Squares>();
        content->background = steps[0].background;
        content->square = steps[0].square;
        ui::qt::HostWindow window(loop, {ui::qt::WindowKind::main, "Squares", {}, 28}, content);
        const int left = 40, top = 40;
        window.setFrame({left, top, 480, 320});
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        auto near = [](const QColor& shown, const Color& drawn) {
            return std::abs(shown.redF() - drawn.red) < 0.02 && std::abs(shown.greenF() - drawn.green) < 0.02 &&
                   std::abs(shown.blueF() - drawn.blue) < 0.02;
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            content->background = steps[i].background;
            content->square = steps[i].square;
            window.setFrame({left, top, static_cast<double>(steps[i].width), static_cast<double>(steps[i].height)});
            window.setNeedsDisplay();
            // The square's first and last pixels, the background beside them, far off and in the
            // window's last pixel.
            struct Probe {
                int x, y;
                bool inSquare;
            };
            const Probe probes[] = {
                {20, 20, true},  {79, 59, true},  {20, 19, false},   {19, 20, false},
                {80, 59, false}, {79, 60, false}, {300, 200, false}, {steps[i].width - 1, steps[i].height - 1, false}};
            std::string wrong;
            const bool shown = spinUntil([&] {
                const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                wrong.clear();
                for (const Probe& p : probes) {
                    const QColor c = shot.pixelColor(left + p.x, top + p.y);
                    if (!near(c, p.inSquare ? steps[i].square : steps[i].background))
                        wrong += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") " + c.name().toStdString();
                }
                return wrong.empty();
            });
            EXPECT_TRUE(shown) << "step " << i << ":" << wrong;
        }
        window.hide();
    }
    app.reset();
}

// The frames go through a connection of the window's own to the server that $DISPLAY names. Named
// another server than the application's, on which a window of the same number and place is shown
// (the first client of each server numbers alike), they go through the application's connection
// instead: they reach the application's window, not that one.
TEST_F(X11EndToEnd, FramesReachTheApplicationsWindowWhateverDisplayNames) {
    Xvfb other;
    ASSERT_TRUE(other.start(findProgram("Xvfb"))) << "a second Xvfb did not start";

    struct Fill : WindowContent {
        DisplayList draw(Size size, double) override {
            DisplayList list;
            list.fill(Path::rect({0, 0, size.width, size.height}), Color::rgb(0, 0, 1));
            return list;
        }
    };
    const QByteArray display = qgetenv("DISPLAY");
    xcb_connection_t* twin = nullptr;
    {
        platform::linux_backend::QtRunLoop loop;
        ui::qt::HostWindow window(loop, {ui::qt::WindowKind::main, "Fill", {}, 28}, std::make_shared<Fill>());
        window.setFrame({40, 40, 200, 120});
        // Made, not yet shown: its number is known, and its frames start once it is shown.
        xcb_window_t id = XCB_NONE;
        for (QWindow* made : QGuiApplication::allWindows())
            if (made->title() == "Fill") id = static_cast<xcb_window_t>(made->winId());
        ASSERT_NE(id, XCB_NONE);
        twin = xcb_connect(other.display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(twin));
        xcb_window_t made = xcb_generate_id(twin);
        for (int i = 0; i < 4096 && made != id; ++i) made = xcb_generate_id(twin);
        ASSERT_EQ(made, id) << "the second server numbers its first client's windows otherwise";
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(twin)).data;
        const std::uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(twin, XCB_COPY_FROM_PARENT, made, screen->root, 40, 40, 200, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(twin, made);
        std::free(xcb_get_input_focus_reply(twin, xcb_get_input_focus(twin), nullptr)); // made and shown

        qputenv("DISPLAY", QByteArray::fromStdString(other.display()));
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        window.setNeedsDisplay();
        QColor shown;
        EXPECT_TRUE(spinUntil([&] {
            shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(40 + 100, 40 + 60);
            return shown.blueF() > 0.98 && shown.redF() < 0.02 && shown.greenF() < 0.02;
        })) << "the window's middle shows "
            << shown.name().toStdString();
        window.hide();
    }
    qputenv("DISPLAY", display);
    xcb_disconnect(twin);
    app.reset();
}

// A window manager on the private server (openbox, which frames each window in one of its own),
// with a home of its own for what it writes: stopped, and its home removed, when this goes.
class WindowManager {
public:
    bool start() {
        const std::string program = findProgram("openbox");
        if (program.empty()) return false;
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "corve-openbox-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return false;
        home_ = pattern;
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string_view variable(*e);
            if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_CACHE_HOME=") &&
                !variable.starts_with("XDG_CONFIG_HOME=") && !variable.starts_with("XDG_DATA_HOME="))
                variables.emplace_back(variable);
        }
        for (const char* name : {"HOME=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME="})
            variables.push_back(name + home_.string());
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {program.c_str(), "--sm-disable", nullptr};
        const int rc =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        // It names itself on the root before it handles map requests: a probe window of ours
        // shows when it does.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto property32 = [c](xcb_window_t window, const char* name) {
            std::vector<std::uint32_t> values;
            auto* atom = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
            if (!atom) return values;
            auto* reply =
                xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_ANY, 0, 1024), nullptr);
            std::free(atom);
            if (reply && reply->format == 32) {
                const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
                values.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
            return values;
        };
        const bool ready = platform::testing::waitForWindowManager(c, root, property32) ==
                           platform::testing::WindowManagerReady::ready;
        xcb_disconnect(c);
        return ready;
    }
    ~WindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }

private:
    pid_t pid_ = -1;
    std::filesystem::path home_;
};

// A window of another program on top of everything (the window manager leaves it alone), in a
// colour our window never shows.
class Cover {
public:
    explicit Cover(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
    ~Cover() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }
    void show(int x, int y, int width, int height) {
        if (id_ == XCB_NONE) {
            id_ = xcb_generate_id(c_);
            xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
            const std::uint32_t values[] = {0xFF00FF, 1};
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        }
        const std::uint32_t geometry[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                          static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                          XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c_, id_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                             geometry);
        xcb_map_window(c_, id_);
        sync();
    }
    void hide() {
        xcb_unmap_window(c_, id_);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t* c_;
    xcb_window_t id_ = XCB_NONE;
};

// Without a compositing manager a window under others stays exposed to Qt. Wholly covered by
// another program's window, an animating window stops drawing, lets its pixels go and pauses its
// clock; partly covered it goes on drawing; uncovered it is painted again at once.
TEST_F(X11EndToEnd, AWindowCoveredWhollyDrawsNothingUntilUncovered) {
    WindowManager manager;
    if (findProgram("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(manager.start()) << "openbox did not take the screen";

    // Blue, with a square that moves on every frame in its corner; counts its drawings.
    struct Moving : WindowContent {
        int drawings = 0;
        DisplayList draw(Size size, double time) override {
            ++drawings;
            DisplayList list;
            list.fill(Path::rect({0, 0, size.width, size.height}), Color::rgb(0, 0, 1));
            list.fill(Path::rect({std::fmod(time * 60, 20), 0, 10, 10}), Color::rgb(1, 1, 0));
            return list;
        }
        bool isAnimating(double) const override { return true; }
    };
    Cover cover(server.display());
    ASSERT_TRUE(cover.ok());
    {
        platform::linux_backend::QtRunLoop loop;
        auto content = std::make_shared<Moving>();
        ui::qt::HostWindow window(loop, {ui::qt::WindowKind::main, "Moving", {}, 28}, content);
        // Another animating window, below the cover's reach: while it draws its frames, the
        // covered one's would come too.
        auto witnessContent = std::make_shared<Moving>();
        ui::qt::HostWindow witness(loop, {ui::qt::WindowKind::main, "Witness", {}, 28}, witnessContent);
        witness.setFrame({40, 360, 160, 80});
        witness.show();
        ASSERT_TRUE(spinUntil([&] { return witness.isVisible(); }));
        window.setFrame({40, 60, 240, 160});
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        auto drawsOn = [](const Moving& moving, int more) {
            const int from = moving.drawings;
            return spinUntil([&] { return moving.drawings >= from + more; });
        };
        ASSERT_TRUE(drawsOn(*content, 10)) << "the window does not animate to begin with";

        // Over its top half only: it goes on drawing.
        const Rect at = window.frame();
        cover.show(0, 0, 640, static_cast<int>(at.midY()));
        EXPECT_TRUE(drawsOn(*content, 10)) << "a window partly covered stopped drawing";
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.frameClock().isPaused());

        // Over all of it, with room for the window manager's frame, short of the witness.
        const int coverHeight = static_cast<int>(at.maxY()) + 30;
        ASSERT_LT(coverHeight, static_cast<int>(witness.frame().minY()) - 30);
        cover.show(0, 0, 640, coverHeight);
        ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); })) << "a window wholly covered counts as seen";
        EXPECT_TRUE(window.frameClock().isPaused());
        EXPECT_EQ(window.keptPixelBytes(), 0u);
        const int covered = content->drawings;
        ASSERT_TRUE(drawsOn(*witnessContent, 20)) << "the window left uncovered stopped drawing";
        EXPECT_TRUE(witness.isVisible());
        EXPECT_EQ(content->drawings, covered) << "a window wholly covered went on drawing";

        // Uncovered: seen again, and painted whole where the cover's colour was.
        cover.hide();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); })) << "an uncovered window stays hidden";
        EXPECT_FALSE(window.frameClock().isPaused());
        const int x = static_cast<int>(at.midX()), y = static_cast<int>(at.midY());
        QColor shown;
        EXPECT_TRUE(spinUntil([&] {
            shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(x, y);
            return shown.blueF() > 0.98 && shown.redF() < 0.02 && shown.greenF() < 0.02;
        })) << "the uncovered window's middle shows "
            << shown.name().toStdString();
        EXPECT_TRUE(drawsOn(*content, 10)) << "an uncovered window does not animate again";
        window.hide();
        witness.hide();
    }
    app.reset();
}

// Two buttons side by side on white; each counts its presses.
struct TwoButtons {
    std::shared_ptr<std::vector<int>> presses;
    View body(Context&) const {
        auto counts = presses;
        std::vector<View> buttons;
        for (std::size_t i = 0; i < 2; ++i)
            buttons.push_back(Button(
                Text(i == 0 ? "One" : "Two"), [counts, i] { ++(*counts)[i]; },
                [](const ButtonConfiguration&) {
                    return RoundedRectangle(8).fill(Color::rgb(0.6, 0.6, 0.6)).frame(80, 40);
                }));
        return ZStack(Alignment::center(),
                      {Rectangle().fill(Color::white()), HStack(VerticalAlignment::center, 20.0, std::move(buttons))});
    }
};

// Under openbox (and with trayer's tray on the screen when it is installed), the popover takes the
// keyboard from the window that has it: keys sent through XTest to wherever the server sends them
// reach the popover (Tab moves to its first button, Space presses it, Escape closes it), and a
// click on another window closes it.
TEST_F(X11EndToEnd, APopoverTakesTheKeyboardAndClosesOnAClickElsewhere) {
    WindowManager manager;
    if (findProgram("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(manager.start()) << "openbox did not take the screen";
    // Ended by its pid when the test ends, however it ends.
    struct Child {
        pid_t pid = -1;
        ~Child() {
            if (pid <= 0) return;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } tray;
    if (const std::string trayer = findProgram("trayer"); !trayer.empty()) {
        const char* argv[] = {trayer.c_str(), "--edge",  "top", "--align",  "right", "--widthtype",
                              "pixel",        "--width", "60",  "--height", "24",    nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&tray.pid, trayer.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    {
        platform::linux_backend::QtRunLoop loop;
        auto otherPresses = std::make_shared<std::vector<int>>(2, 0);
        ui::qt::HostWindow other(loop, {ui::qt::WindowKind::main, "Other", {}, 28},
                                 std::make_shared<ViewWindowContent>(TwoButtons{otherPresses}));
        other.setFrame({40, 200, 300, 160});
        other.show();
        other.makeKey();
        ASSERT_TRUE(spinUntil([&] { return other.isVisible() && other.isKey(); })) << "the other window has no focus";

        auto presses = std::make_shared<std::vector<int>>(2, 0);
        ui::qt::StatusPopover status(loop, std::make_shared<ViewWindowContent>(TwoButtons{presses}), 240, 100);
        const Rect anchor(560, 0, 24, 24);
        auto open = [&] {
            return spinUntil([&] {
                if (!status.isOpen()) status.toggle(anchor);
                return status.isOpen() && status.popover().isVisible();
            });
        };
        ASSERT_TRUE(open());
        const std::uint8_t kTab = 23, kSpace = 65, kEscape = 9;
        // The grab is taken once the popover is on screen: keys sent before may still go elsewhere.
        EXPECT_TRUE(spinUntil([&] {
            xtestKey(server.display(), kTab);
            xtestKey(server.display(), kSpace);
            return spinUntil([&] { return (*presses)[0] > 0; }, 200);
        })) << "Tab and Space did not reach the popover";
        EXPECT_EQ((*otherPresses)[0] + (*otherPresses)[1], 0) << "the keys reached the window under it";
        ASSERT_TRUE(xtestKey(server.display(), kEscape));
        EXPECT_TRUE(spinUntil([&] { return !status.isOpen(); })) << "Escape did not close it";

        ASSERT_TRUE(open());
        const Rect at = status.popover().frame();
        // A click on one of its own buttons is its own.
        ASSERT_TRUE(spinUntil([&] {
            const int before = (*presses)[1];
            xtestClick(server.display(), static_cast<int>(at.midX()) + 50, static_cast<int>(at.midY()));
            return spinUntil([&] { return (*presses)[1] > before; }, 300);
        })) << "a click inside did not reach its button";
        EXPECT_TRUE(status.isOpen());
        // A click on the other window's background, away from its buttons.
        ASSERT_TRUE(xtestClick(server.display(), 40 + 10, 200 + 10));
        EXPECT_TRUE(spinUntil([&] { return !status.isOpen(); })) << "a click elsewhere left it open";
        EXPECT_EQ((*otherPresses)[0] + (*otherPresses)[1], 0);
        other.hide();
    }
    app.reset();
}

// Without a compositing manager (openbox alone) a panel and a popover are opaque: what their content
// leaves clear shows the ground they were given on the screen, never black, and their card shows.
TEST_F(X11EndToEnd, WithoutACompositorTranslucentWindowsAreOpaqueOnTheirGround) {
    WindowManager manager;
    if (findProgram("openbox").empty()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(manager.start()) << "openbox did not take the screen";
    // A green card in the middle of a clear window.
    struct Card : WindowContent {
        DisplayList draw(Size size, double) override {
            DisplayList list;
            list.fill(Path::roundedRect({40, 40, size.width - 80, size.height - 80}, 12), Color::rgb(0, 0.6, 0.2));
            return list;
        }
    };
    const Color ground = Color::rgb(0.9, 0.8, 0.2);
    {
        platform::linux_backend::QtRunLoop loop;
        for (const ui::qt::WindowKind kind : {ui::qt::WindowKind::panel, ui::qt::WindowKind::popover}) {
            ui::qt::HostWindow window(loop, {kind, "Card", {}, 28}, std::make_shared<Card>());
            EXPECT_FALSE(window.isTranslucent());
            window.setGround(ground, ground);
            window.setCornerRadius(16);
            window.setFrame({100, 80, 300, 200});
            window.show();
            ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
            QColor card, clear;
            EXPECT_TRUE(spinUntil([&] {
                const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                card = shot.pixelColor(100 + 150, 80 + 100);
                clear = shot.pixelColor(100 + 20, 80 + 100);
                return card.greenF() > 0.55 && card.redF() < 0.05 && std::abs(clear.redF() - 0.9) < 0.02 &&
                       std::abs(clear.greenF() - 0.8) < 0.02 && std::abs(clear.blueF() - 0.2) < 0.02;
            })) << "kind "
                << static_cast<int>(kind) << ": the card shows " << card.name().toStdString() << ", around it "
                << clear.name().toStdString();
            window.hide();
        }
    }
    app.reset();
}

} // namespace
