// Which window has the focus, as the compositors tell it to the keys' focus check.
#include <gtest/gtest.h>

#include "platform/linux/tests/QtWait.hpp"
#include "platform/linux/tests/wayland/SwaySession.hpp"
#include "platform/linux/wayland/CompositorFocus.hpp"

namespace platform::testing {
namespace {

using linux_backend::parseHyprlandActiveWindow;

// The cases cover answers that must give no window at all instead of a window with an odd pid.
// 4294967296 is 2^32, which would wrap to 0 if it were narrowed to 32 bits unchecked. A missing
// title is tolerated and reads as empty.
TEST(CompositorFocus, HyprlandsActiveWindowAnswer) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<std::int32_t> pid;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"a window", R"({"address":"0x5","pid":4242,"title":"Loopback page - Chromium","class":"chromium"})", 4242,
         "Loopback page - Chromium"},
        {"no window has the focus", "{}", std::nullopt, ""},
        {"a pid that is no process", R"({"pid":-1,"title":"x"})", std::nullopt, ""},
        {"a pid out of range", R"({"pid":4294967296,"title":"x"})", std::nullopt, ""},
        {"a pid as text", R"({"pid":"12","title":"x"})", std::nullopt, ""},
        {"no title", R"({"pid":12})", 12, ""},
        {"not JSON", "ok", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto front = parseHyprlandActiveWindow(c.json);
        // The answer is reduced to an optional pid, so a refusal and a wrong pid fail the same
        // check.
        EXPECT_EQ(front ? std::optional<std::int32_t>(front->pid) : std::nullopt, c.pid);
        if (front) {
            EXPECT_EQ(front->title, c.title);
        }
    }
}

// With no window open, sway's focus rests on the workspace, which must not be taken for a window.
TEST(CompositorFocus, SwayTellsTheFocusedWindowsProcess) {
    SwaySession session;
    CORVE_REQUIRE_SWAY(session);
    EXPECT_FALSE(linux_backend::swayFocusedWindow(session.ipcSocket)) << "an empty workspace has the focus";
    const pid_t terminal = session.start({"foot"});
    // The window appears some time after the process starts, so the question is repeated.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto front = linux_backend::swayFocusedWindow(session.ipcSocket);
            return front && front->pid == terminal;
        },
        20))
        << session.tree();
    // A socket that does not exist gives no window and no exception.
    EXPECT_FALSE(linux_backend::swayFocusedWindow((session.dir / "no-socket").string()));
}

} // namespace
} // namespace platform::testing
