#include "ui/qt/host/Application.hpp"

#include <QApplication>
#include <QThreadPool>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace ui::qt {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool xDisplayAnswers(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return ok;
}

bool waylandSocketExists(const std::string& display) {
    if (display.empty()) return false;
    std::filesystem::path socket(display);
    if (socket.is_relative()) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        socket = std::filesystem::path(runtime) / socket;
    }
    std::error_code ignored;
    return std::filesystem::is_socket(socket, ignored);
}

} // namespace

std::optional<std::string> displayProblem() {
    const std::string platform = environment("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal") return std::nullopt;
    const std::string display = environment("DISPLAY");
    if (!display.empty() && xDisplayAnswers(display)) return std::nullopt;
    if (waylandSocketExists(environment("WAYLAND_DISPLAY"))) return std::nullopt;
    if (!display.empty()) return "the X display " + display + " does not answer";
    return std::string("neither DISPLAY nor WAYLAND_DISPLAY names a display");
}

struct Application::Impl {
    Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

Application::Application(int& argc, char** argv, const std::string& name, const std::string& desktopId) {
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setDesktopFileName(QString::fromStdString(desktopId));
    impl_ = std::make_unique<Impl>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's painter hands a fill of more than a few dozen rows to the shared pool in bands, one
    // worker each, and waits for them: on every frame of a moving light that woke each core's
    // worker for fills that take it microseconds. The large blends are our own row kernels; one
    // worker is enough for the rest, and wakes once.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

Application::~Application() = default;

int Application::run() { return QApplication::exec(); }

void Application::quit(int code) { QApplication::exit(code); }

} // namespace ui::qt
