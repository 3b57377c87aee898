// Enabling and forgetting our extension in the Shell's settings keys, through GSettings on a keyfile
// in a temporary folder (no Shell needed). GSettings picks its store once per process: this is the
// only test here that uses it in-process.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/gnome/GnomeShellExtension.hpp"

namespace platform::testing {
namespace {

using linux_backend::GnomeShellExtension;

TEST(GnomeShellKeys, EnableListsOursOnceAndForgetTakesOnlyOursOutOfBothLists) {
    if (!std::filesystem::exists("/usr/share/glib-2.0/schemas/org.gnome.shell.gschema.xml"))
        GTEST_SKIP() << "GNOME Shell's settings schema is not installed (scripts/bootstrap installs gnome-shell)";
    char pattern[] = "/tmp/corve-gnome-keys-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const auto keyfile = dir / "glib-2.0/settings/keyfile";
    std::filesystem::create_directories(keyfile.parent_path());
    // The user's own extensions, and ours switched off earlier in the Extensions app.
    std::ofstream(keyfile) << "[org/gnome/shell]\nenabled-extensions=['other@example.org']\n"
                              "disabled-extensions=['corve-shell@tembrook.com', 'old@example.org']\n";
    auto keys = [&] {
        std::stringstream text;
        text << std::ifstream(keyfile).rdbuf();
        return text.str();
    };

    EXPECT_FALSE(GnomeShellExtension::readKeys().enabled);
    ASSERT_TRUE(GnomeShellExtension::enable());
    ASSERT_TRUE(GnomeShellExtension::enable());
    EXPECT_TRUE(GnomeShellExtension::readKeys().enabled);
    EXPECT_NE(keys().find("enabled-extensions=['other@example.org', 'corve-shell@tembrook.com']"), std::string::npos)
        << keys();
    EXPECT_NE(keys().find("disabled-extensions=['old@example.org']"), std::string::npos) << keys();

    ASSERT_TRUE(GnomeShellExtension::forget());
    EXPECT_FALSE(GnomeShellExtension::readKeys().enabled);
    EXPECT_NE(keys().find("enabled-extensions=['other@example.org']"), std::string::npos) << keys();
    EXPECT_EQ(keys().find("corve-shell"), std::string::npos) << keys();
    std::filesystem::remove_all(dir);
}

TEST(GnomeShellExtensionFiles, FormByReleaseAndTheProgramFolderInTheMetadata) {
    using Form = GnomeShellExtension::Form;
    EXPECT_EQ(GnomeShellExtension::formFor("43.9"), Form::legacy);
    EXPECT_EQ(GnomeShellExtension::formFor("44"), Form::legacy);
    EXPECT_EQ(GnomeShellExtension::formFor("45.rc"), Form::module);
    EXPECT_EQ(GnomeShellExtension::formFor("48.2"), Form::module);
    for (const char* refused : {"42.9", "", "GNOME", "4x"})
        EXPECT_FALSE(GnomeShellExtension::formFor(refused)) << refused;
    EXPECT_GE(GnomeShellExtension::revision(), 1);

    const auto files = GnomeShellExtension::files(Form::module, "/opt/Corve.app");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_NE(files[0].second.find("\"program-folder\": \"/opt/Corve.app\""), std::string::npos);
    EXPECT_NE(files[0].second.find("\"45\""), std::string::npos);
    EXPECT_NE(files[1].second.find("export default class"), std::string::npos);

    // A build folder is trusted whole (the app and the developer programs beside it); an
    // installed app only its own folder.
    char pattern[] = "/tmp/corve-gnome-folder-XXXXXX";
    const std::filesystem::path build = ::mkdtemp(pattern);
    std::filesystem::create_directories(build / "Corve.app/Contents/MacOS");
    std::ofstream(build / "CMakeCache.txt") << "";
    EXPECT_EQ(GnomeShellExtension::programFolderOf(build / "Corve.app/Contents/MacOS/Corve"), build);
    EXPECT_EQ(GnomeShellExtension::programFolderOf(build / "tools/platform-probe/platform-probe"), build);
    std::filesystem::remove(build / "CMakeCache.txt");
    EXPECT_EQ(GnomeShellExtension::programFolderOf(build / "Corve.app/Contents/MacOS/Corve"), build / "Corve.app");
    EXPECT_EQ(GnomeShellExtension::programFolderOf("/usr/bin/gdbus"), "/usr/bin");
    std::filesystem::remove_all(build);
}

} // namespace
} // namespace platform::testing
