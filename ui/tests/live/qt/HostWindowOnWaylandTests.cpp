// The window host on Qt's Wayland platform, on a private headless sway: this binary started again as
// a Wayland client shows an opaque main window and a see-through panel and paints their first
// expose, then draws a frame whose drawing hides and shows the window again.
#include "ui/qt/host/HostWindow.hpp"

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

using namespace ui;

namespace {

constexpr const char* kChildFlag = "CORVE_HOST_WAYLAND_CHILD";
constexpr const char* kTestName = "QtHostWindowOnWayland.ShowsOpaqueAndSeeThroughWindowsAndPaintsTheirFirstExpose";

struct Filled : WindowContent {
    Color background;
    std::function<void()> duringDraw;
    explicit Filled(Color c) : background(c) {}
    DisplayList draw(Size size, double) override {
        if (auto act = std::exchange(duringDraw, nullptr)) act();
        DisplayList list;
        list.fill(Path::rect({0, 0, size.width, size.height}), background);
        return list;
    }
};

// Lines for the parent's log: a child's test output goes nowhere.
void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

template <class Done>
bool spin(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool paintedWith(qt::HostWindow& window, double red) {
    const Bitmap& shown = window.lastFrame();
    return window.isVisible() && !shown.isEmpty() && std::abs(shown.colorAt(4, 4).red - red) < 0.02 &&
           std::abs(shown.colorAt(shown.width() - 4, shown.height() - 4).red - red) < 0.02;
}

// In the child: Qt on the session's Wayland display.
int runOnWayland() {
    static int argc = 1;
    static char name[] = "ui_live_qt_tests";
    static char* argv[] = {name, nullptr};
    auto* application = new QApplication(argc, argv); // left alive to the end, as the binary's own
    if (QGuiApplication::platformName() != "wayland") {
        say("not on wayland: " + QGuiApplication::platformName().toStdString());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    platform::linux_backend::QtRunLoop loop;
    auto opaque = std::make_shared<Filled>(Color::rgb(0.8, 0.2, 0.2));
    qt::HostWindow main(loop, {qt::WindowKind::main, "Wayland host", {}, 28}, opaque);
    main.setFrame({0, 0, 320, 200});
    main.show();
    // The first expose: painted straight into the backing store's image.
    if (!spin([&] { return paintedWith(main, 0.8); }, 20000)) {
        say("the main window was not shown painted within 20 s");
        return 3;
    }
    say("main window painted in " + std::to_string(platform::testing::secondsSince(start)) + " s");

    auto seeThrough = std::make_shared<Filled>(Color::rgb(0.1, 0.6, 0.3).withAlpha(0.9));
    qt::HostWindow panel(loop, {qt::WindowKind::panel, "Wayland panel", {}, 0}, seeThrough);
    panel.setFrame({0, 0, 160, 100});
    panel.setCornerRadius(12);
    panel.show();
    if (!spin([&] { return panel.isVisible() && !panel.lastFrame().isEmpty(); }, 20000)) {
        say("the see-through panel was not shown painted within 20 s");
        return 4;
    }
    panel.hide();

    // A frame whose drawing hides the window and shows it again (the onboarding giving the window
    // its frame back as it goes): the next frame shows it whole.
    opaque->background = Color::rgb(0.3, 0.2, 0.8);
    opaque->duringDraw = [&] {
        main.setDecorated(false);
        main.setDecorated(true);
    };
    main.setNeedsDisplay();
    if (!spin([&] { return !opaque->duringDraw && paintedWith(main, 0.3); }, 20000)) {
        say("the main window was not painted again after it was hidden and shown within a frame");
        return 5;
    }
    say("done");
    (void)application;
    return 0;
}

TEST(QtHostWindowOnWayland, ShowsOpaqueAndSeeThroughWindowsAndPaintsTheirFirstExpose) {
    if (std::getenv(kChildFlag)) {
        const int code = runOnWayland();
        std::fflush(nullptr);
        std::_Exit(code); // Qt's Wayland connection is not taken down under the test binary's statics
    }
    platform::testing::SwaySession session;
    CORVE_REQUIRE_SWAY(session);
    auto env = session.clientEnvironment();
    env.push_back(std::string(kChildFlag) + "=1");
    const std::string log = (session.dir / "child.txt").string();
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = platform::testing::spawnProgram(
        {std::string(self, static_cast<size_t>(length)), std::string("--gtest_filter=") + kTestName}, env, -1, -1,
        log.c_str());
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && platform::testing::secondsSince(start) < 90)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) platform::testing::endProcess(child);
    std::stringstream said;
    said << std::ifstream(log).rdbuf();
    std::printf("%s", said.str().c_str());
    ASSERT_NE(done, 0) << "the Wayland client did not finish within 90 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}

} // namespace
