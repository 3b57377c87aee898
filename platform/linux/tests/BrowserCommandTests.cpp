// The keyless route's command: a running browser's own program, profile and environment, from /proc.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/linux/BrowserCommand.hpp"

namespace platform::linux_backend {
namespace {

TEST(BrowserCommand, KeepsTheOptionsThatPickTheProfileAndDropsWhatWouldStartAnotherInstance) {
    using Args = std::vector<std::string>;
    const std::string url = "file:///home/u/BlockPage/corve-blocked.html?url=x";
    struct Case {
        const char* name;
        std::string program;
        Args commandLine;
        std::string url;
        std::optional<Args> expected;
    };
    const std::vector<Case> cases = {
        {"Chromium",
         "/usr/lib/chromium/chromium",
         {"/usr/lib/chromium/chromium", "--user-data-dir=/p", "--ozone-platform=wayland", "https://a.example/"},
         url,
         Args{"/usr/lib/chromium/chromium", "--user-data-dir=/p", "--ozone-platform=wayland", url}},
        {"Chromium after it rewrote its title",
         "/usr/lib/chromium/chromium",
         {"/usr/lib/chromium/chromium --no-sandbox --user-data-dir=/p  --ozone-platform=wayland https://a.example/   "},
         url,
         Args{"/usr/lib/chromium/chromium", "--no-sandbox", "--user-data-dir=/p", "--ozone-platform=wayland", url}},
        {"Firefox with a profile folder and no remote",
         "/usr/lib/firefox-esr/firefox-esr",
         {"firefox-esr", "--no-remote", "--profile", "/p/x", "file:///page.html"},
         url,
         Args{"/usr/lib/firefox-esr/firefox-esr", "--profile", "/p/x", url}},
        {"Firefox with a named profile",
         "/f",
         {"firefox", "-P", "work", "-new-instance"},
         url,
         Args{"/f", "-P", "work", url}},
        {"a child process's options", "/c", {"c", "--type=renderer", "--lang=en"}, url, Args{"/c", "--lang=en", url}},
        {"an address that reads as an option", "/c", {"c"}, "--gpu-launcher=/bin/sh", std::nullopt},
        {"a program that is no absolute path", "chromium", {"chromium"}, url, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browserArguments(c.program, c.commandLine, c.url), c.expected);
    }
}

TEST(BrowserCommand, ReadsARunningProcessOfThisUser) {
    const auto command = browserCommand(static_cast<std::int32_t>(::getpid()), "https://a.example/");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->arguments.front(), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(command->arguments.back(), "https://a.example/");
    EXPECT_FALSE(command->environment.empty());
    EXPECT_FALSE(browserCommand(0, "https://a.example/"));

    // An environment that cannot be read (only the NULs Chromium left) is this process's own.
    const auto own = commandEnvironment({"", "", ""});
    ASSERT_TRUE(std::getenv("PATH"));
    EXPECT_NE(std::find(own.begin(), own.end(), std::string("PATH=") + std::getenv("PATH")), own.end());
    EXPECT_EQ(commandEnvironment({"A=1"}), std::vector<std::string>{"A=1"});
}

} // namespace
} // namespace platform::linux_backend
