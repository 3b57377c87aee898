#pragma once
// The binary's one Qt application: a core application for tests that only turn the event loop,
// and a GUI application on a test's own X display for tests that open windows.

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace corve::testing {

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

} // namespace corve::testing
