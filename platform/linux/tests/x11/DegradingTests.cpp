/*
 * Checks the X11 backend without a server, both at start, when the environment offers no display
 * it can use, and later, when the server under a running backend is killed. Both tests read the
 * captured log as well as the answers, since either failure has to be reported in exactly one
 * line.
 */
#include <gtest/gtest.h>

#include "platform/linux/tests/x11/Backend.hpp"

using namespace platform;
using namespace platform::testing;

namespace {

TEST(X11Degrading, WithoutAUsableDisplayThereIsNoBackendAndOneLineSaysWhy) {
    const struct {
        const char* what;
        linux_backend::X11Environment environment;
        const char* because;
    } cases[] = {
        {"no DISPLAY", {}, "DISPLAY is not set"},
        {"Wayland display", {":0", "wayland-0", std::nullopt, {}, {}, {}}, "WAYLAND_DISPLAY"},
        {"Wayland session type", {":0", std::nullopt, "wayland", {}, {}, {}}, "XDG_SESSION_TYPE=wayland"},
        {"display refused", {":59999", std::nullopt, "x11", {}, {}, {}}, "cannot connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built from an environment, Backend leaves desktop null on failure, where its XSession
        // constructor would throw. A new one per case starts with an empty log.
        Backend backend(c.environment);
        EXPECT_FALSE(backend.desktop);
        ASSERT_EQ(backend.logger.lines.size(), 1u);
        EXPECT_NE(backend.logger.lines[0].find(c.because), std::string::npos) << backend.logger.lines[0];
    }
}

TEST(X11Degrading, ALostServerTurnsEveryAnswerIntoUnavailable) {
    XSession session;
    Backend backend(session);
    const pid_t pid = session.start({"xterm", "-class", "Orphan"});
    // The program has to be known first, or its absence after the server's end would prove
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return backend.workspace().application(pid).has_value(); }, 20.0));

    session.killServer();
    spin(0.5); // the socket closes; nothing may spin or crash
    EXPECT_FALSE(backend.workspace().isAvailable());
    EXPECT_TRUE(backend.workspace().runningApplications().empty());
    EXPECT_FALSE(backend.workspace().frontmostApplication());
    EXPECT_FALSE(backend.workspace().application(pid));
    EXPECT_FALSE(backend.workspace().hide(pid));
    EXPECT_FALSE(backend.workspace().terminate(pid));
    EXPECT_FALSE(backend.windowServer().windows(false));
    EXPECT_TRUE(backend.windowServer().screens().empty());
    EXPECT_FALSE(backend.windowServer().mouseLocation());
    EXPECT_FALSE(backend.inputIdle().secondsSinceLastInput());
    EXPECT_FALSE(backend.inputIdle().secondsSinceLastKeyDown());
    // Leaves time for a repeated report to show up: after all the queries above, the log must
    // still hold one line.
    spin(0.3);
    ASSERT_EQ(backend.logger.lines.size(), 1u);
    EXPECT_NE(backend.logger.lines[0].find("lost the connection"), std::string::npos);
}

} // namespace
