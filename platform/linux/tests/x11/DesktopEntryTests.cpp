/*
 * Tests the desktop entry index without a display: how a program's name is taken from an Exec
 * line, and which entry answers a lookup by id, window class or program. The second test writes
 * its own folders of entries and builds indexes over them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/DesktopEntries.hpp"

using platform::linux_backend::DesktopEntryIndex;

namespace {

TEST(DesktopEntries, TheProgramOfAnExecLine) {
    // Folder, quotes and arguments go, but a space inside quotes stays. A leading env is passed
    // over with its assignments and options: -u takes FOO with it, so the third case leaves
    // firefox, and env alone leaves an empty name.
    const struct {
        const char* exec;
        const char* program;
    } cases[] = {
        {"/usr/bin/chromium %U", "chromium"},
        {"\"/opt/My App/bin/my app\" --new-window %u", "my app"},
        {"env GDK_BACKEND=x11 -u FOO /usr/lib/firefox/firefox %u", "firefox"},
        {"code", "code"},
        {"env", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopEntryIndex::programOf(c.exec), c.program) << c.exec;
}

TEST(DesktopEntries, EarlierFoldersWinAndHiddenOrNonApplicationEntriesAreLeftOut) {
    const auto root = std::filesystem::temp_directory_path() / ("corve-entries-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "home/vendor");
    std::filesystem::create_directories(root / "system");
    auto write = [&](const std::filesystem::path& path, const std::string& text) {
        std::ofstream(root / path) << text;
    };
    write("home/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=editor\n");
    write("system/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=System\nExec=editor\n");
    write("home/vendor/tool.desktop",
          "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\nStartupWMClass=ToolWin\n"
          "[Desktop Action New]\nName=Other\nExec=other\n");
    write("home/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\n");
    write("system/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\nHidden=true\n");
    write("system/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");

    // The order of the folders decides: home stands first, so Mine is found and not System.
    DesktopEntryIndex index({root / "home", root / "system"});
    ASSERT_TRUE(index.byID("org.example.Editor"));
    EXPECT_EQ(index.byID("org.example.Editor")->name, "Mine");
    ASSERT_TRUE(index.byWindowClass("toolwin"));
    // The subfolder becomes part of the id, and the class matches although the entry spells it
    // ToolWin.
    EXPECT_EQ(index.byWindowClass("toolwin")->id, "vendor-tool");
    EXPECT_EQ(index.byProgram("tool")->name, "Tool"); // the action's Exec does not count
    EXPECT_FALSE(index.byProgram("other"));
    EXPECT_TRUE(index.byID("gone")); // the earlier folder's entry stands
    EXPECT_FALSE(index.byID("link"));

    // With home left out, only the entry marked Hidden=true remains for this id, so nothing is
    // found.
    DesktopEntryIndex systemOnly({root / "system"});
    EXPECT_FALSE(systemOnly.byID("gone"));
    std::filesystem::remove_all(root);
}

} // namespace
