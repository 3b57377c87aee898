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

TEST(GnomeShellExtensionFiles, FormByReleaseAndTheProgramsInTheMetadata) {
    using Form = GnomeShellExtension::Form;
    EXPECT_EQ(GnomeShellExtension::formFor("43.9"), Form::legacy);
    EXPECT_EQ(GnomeShellExtension::formFor("44"), Form::legacy);
    EXPECT_EQ(GnomeShellExtension::formFor("45.rc"), Form::module);
    EXPECT_EQ(GnomeShellExtension::formFor("48.2"), Form::module);
    for (const char* refused : {"42.9", "", "GNOME", "4x"})
        EXPECT_FALSE(GnomeShellExtension::formFor(refused)) << refused;
    EXPECT_GE(GnomeShellExtension::revision(), 1);

    const auto files = GnomeShellExtension::files(Form::module, {"/opt/Corve.app/Contents/MacOS/Corve"});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_NE(files[0].second.find("\"programs\": [\n    \"/opt/Corve.app/Contents/MacOS/Corve\"\n  ]"),
              std::string::npos)
        << files[0].second;
    EXPECT_NE(files[0].second.find("\"45\""), std::string::npos);
    EXPECT_NE(files[1].second.find("export default class"), std::string::npos);

    // The app and the watchdog beside it, by their real paths, whether a build folder or an
    // installed app holds them; a developer program installing it adds only itself.
    char pattern[] = "/tmp/corve-gnome-folder-XXXXXX";
    const std::filesystem::path build = ::mkdtemp(pattern);
    const auto macOS = build / "Corve.app/Contents/MacOS";
    std::filesystem::create_directories(macOS);
    std::filesystem::create_directory_symlink(macOS, build / "linked");
    using Programs = std::vector<std::filesystem::path>;
    EXPECT_EQ(GnomeShellExtension::programsFor(macOS / "Corve"), (Programs{macOS / "Corve", macOS / "CorveGuard"}));
    EXPECT_EQ(GnomeShellExtension::programsFor(build / "linked/CorveGuard"),
              (Programs{macOS / "Corve", macOS / "CorveGuard"}));
    EXPECT_EQ(GnomeShellExtension::programsFor(build / "tools/platform-probe"),
              (Programs{build / "tools/Corve", build / "tools/CorveGuard", build / "tools/platform-probe"}));
    std::filesystem::remove_all(build);
}

} // namespace
} // namespace platform::testing
