#pragma once
// The binary's one Qt application: a core application for tests that only turn the event loop,
// and a GUI application on a test's own X display for tests that open windows.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corve::testing {

// The title of this program's visible window whose title starts with `prefix`, if there is one.
inline std::optional<std::string> visibleWindowTitle(const std::string& prefix) {
    for (auto* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->title().startsWith(QString::fromStdString(prefix)))
            return window->title().toStdString();
    return std::nullopt;
}

// Escape pressed and released in that window as the toolkit hands keys on, for desktops that give
// a test no keyboard of its own; false when there is no such window.
inline bool pressEscapeIn(const std::string& prefix) {
    for (auto* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || !window->title().startsWith(QString::fromStdString(prefix))) continue;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
        return true;
    }
    return false;
}

// Every library loaded now stays mapped until the process ends. A GUI application's end unloads
// the GL driver its platform plugin loaded; the driver's globals go with it, so the leak check at
// exit would take the blocks they still point to for leaks of the test (which of them depends on
// the machine's processor).
inline void keepLoadedLibrariesMapped() {
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The application the binary made at start; a scope swaps it while it lives.
std::unique_ptr<QCoreApplication>& qtApplication();
std::unique_ptr<QCoreApplication> makeCoreApplication();

// A GUI application on `display` (xcb) for the scope's duration; the core application after.
class GuiApplicationScope {
public:
    explicit GuiApplicationScope(const std::string& display) {
        saveEnv("DISPLAY", display_);
        saveEnv("QT_QPA_PLATFORM", platform_);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        qtApplication().reset();
        static int argc = 1;
        static char name[] = "enforcement_x11_tests";
        static char* argv[] = {name, nullptr};
        qtApplication() = std::make_unique<QGuiApplication>(argc, argv);
    }
    ~GuiApplicationScope() {
        keepLoadedLibrariesMapped();
        qtApplication().reset();
        restoreEnv("DISPLAY", display_);
        restoreEnv("QT_QPA_PLATFORM", platform_);
        qtApplication() = makeCoreApplication();
    }
    GuiApplicationScope(const GuiApplicationScope&) = delete;
    GuiApplicationScope& operator=(const GuiApplicationScope&) = delete;

private:
    static void saveEnv(const char* name, std::optional<std::string>& into) {
        if (const char* value = std::getenv(name)) into = value;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> display_;
    std::optional<std::string> platform_;
};

// A GUI application on the Wayland display `display` of the runtime folder `runtime` for the scope's
// duration (no X display); the core application after.
class WaylandApplicationScope {
public:
    WaylandApplicationScope(const std::string& display, const std::filesystem::path& runtime) {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ::unsetenv("DISPLAY");
        ::setenv("WAYLAND_DISPLAY", display.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        qtApplication().reset();
        static int argc = 1;
        static char name[] = "enforcement_wayland_tests";
        static char* argv[] = {name, nullptr};
        qtApplication() = std::make_unique<QGuiApplication>(argc, argv);
    }
    ~WaylandApplicationScope() {
        keepLoadedLibrariesMapped();
        qtApplication().reset();
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        qtApplication() = makeCoreApplication();
    }
    WaylandApplicationScope(const WaylandApplicationScope&) = delete;
    WaylandApplicationScope& operator=(const WaylandApplicationScope&) = delete;

private:
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

} // namespace corve::testing
