#include "platform/linux/AtspiRoles.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {
namespace {

TEST(AtspiRoles, TheActiveWindowsFrameByItsTitle) {
    struct Case {
        std::vector<std::string> frames;
        std::string title;
        std::optional<std::size_t> frame;
    };
    const std::vector<Case> cases{
        // Named like the window.
        {{"Mail - Chromium", "News - Chromium"}, "News - Chromium", 1},
        // Chromium over its error page names the frame with more than the window's title.
        {{"Mail - Chromium", "localhost - Network error - Chromium"}, "localhost - Chromium", 1},
        {{"localhost - Network error - Chromium"}, "localhost - Chromium", 0},
        // The exact name wins over a longer one that also fits.
        {{"a - b - Chromium", "a - Chromium"}, "a - Chromium", 1},
        // Two longer names fit: neither is taken.
        {{"a - x - Chromium", "a - y - Chromium"}, "a - Chromium", std::nullopt},
        // A lone frame is the window the process has in front.
        {{"Something else"}, "Another title", 0},
        {{"One", "Two"}, "Three", std::nullopt},
        {{}, "Anything", std::nullopt},
        // The browser's part must be kept, not only the page's.
        {{"a - Chromium", "a - b - Firefox"}, "a - Brave", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(frameOfWindowTitle(c.frames, c.title), c.frame) << c.title;
}

} // namespace
} // namespace platform::linux_backend
