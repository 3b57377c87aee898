#pragma once
// The X11 backend of one test, on the test's own X session.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/X11Desktop.hpp"
#include "platform/linux/tests/x11/XSession.hpp"

namespace platform::testing {

class CapturingLogger : public Logger {
public:
    void log(LogLevel, std::string_view category, std::string_view message) override {
        lines.push_back(std::string(category) + ": " + std::string(message));
    }
    std::vector<std::string> lines;
};

struct Backend {
    explicit Backend(const linux_backend::X11Environment& environment)
        : desktop(linux_backend::X11Desktop::open(environment, runLoop, clocks, logger)) {}
    explicit Backend(XSession& session) : Backend(session.environment()) {
        if (!desktop) throw std::runtime_error("the backend cannot reach the test's X session");
    }

    Workspace& workspace() { return desktop->workspace(); }
    WindowServer& windowServer() { return desktop->windowServer(); }
    InputIdle& inputIdle() { return desktop->inputIdle(); }

    // Returns once the server has carried out every request the backend sent so far: what it asked
    // of the window manager is then queued there ahead of what the test asks next. Events that
    // came meanwhile are handled as the backend's own round trips have them handled.
    void roundTrip() {
        auto* c = desktop->connection().xcb();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        desktop->connection().drainLater();
    }

    linux_backend::QtRunLoop runLoop;
    linux_backend::LinuxClocks clocks;
    CapturingLogger logger;
    std::unique_ptr<linux_backend::X11Desktop> desktop;
};

inline std::string standinPath() { return CORVE_STANDIN_PATH; }

} // namespace platform::testing
