#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/DesktopAppCatalogue.hpp"

using namespace platform;
using namespace platform::linux_backend;

namespace {

using Args = std::vector<std::string>;

struct Lines : Logger {
    void log(LogLevel, std::string_view, std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

class DesktopCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corve-catalogue-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        const std::filesystem::path fixtures = std::filesystem::path(CORVE_TEST_DATA_DIR) / "fixtures/desktop";
        std::filesystem::create_directories(root / "system/applications");
        for (const char* name : {"firefox-esr.desktop", "chromium.desktop"})
            std::filesystem::copy_file(fixtures / name, root / "system/applications" / name);
        DesktopEntryOptions options;
        options.dataFolders = {root / "home", root / "system"};
        options.recheckInterval = 0;
        index = std::make_shared<DesktopEntryIndex>(options);
        catalogue = std::make_unique<DesktopAppCatalogue>(index, logger, std::vector{root / "pixmaps"}, std::string());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::filesystem::path& relative, const std::string& text) {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path root;
    Lines logger;
    std::shared_ptr<DesktopEntryIndex> index;
    std::unique_ptr<DesktopAppCatalogue> catalogue;
};

TEST_F(DesktopCatalogue, DebiansBrowsersUnderTheirCatalogueNamesWithTheirTraits) {
    write("home/applications/org.example.Chat.desktop",
          "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat\nCategories=Network;Chat;\n"
          "MimeType=x-scheme-handler/https;x-scheme-handler/chat;\n");
    write("home/applications/org.example.Code.desktop",
          "[Desktop Entry]\nType=Application\nName=Code\nExec=code\nCategories=Development;IDE;\n");
    const auto apps = catalogue->installedApplications();
    ASSERT_EQ(apps.size(), 4u);
    EXPECT_EQ(apps[0], (CatalogueApp{"org.example.Chat", "Chat", "public.app-category.social-networking",
                                     root / "home/applications/org.example.Chat.desktop"}));
    EXPECT_EQ(apps[1].categoryType, "public.app-category.developer-tools");
    EXPECT_EQ(apps[2], (CatalogueApp{"org.chromium.Chromium", "Chromium Web Browser", std::nullopt,
                                     root / "system/applications/chromium.desktop"}));
    EXPECT_EQ(apps[3].bundleID, "org.mozilla.firefox");
    EXPECT_EQ(apps[3].name, "Firefox ESR");
    EXPECT_FALSE(catalogue->lastUsedDate(apps[3]));

    EXPECT_EQ(catalogue->webHandlers(),
              (std::set<std::string>{"org.chromium.Chromium", "org.example.Chat", "org.mozilla.firefox"}));
    const auto firefox = catalogue->traits("org.mozilla.firefox");
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->urlSchemes, (std::set<std::string>{"http", "https"}));
    for (const char* type : {"public.html", "public.xhtml", "text/html", "application/xhtml+xml", "image/png"})
        EXPECT_TRUE(firefox->documentTypes.contains(type)) << type;
    EXPECT_FALSE(firefox->category);
    const auto chromium = catalogue->traits("org.chromium.Chromium");
    ASSERT_TRUE(chromium);
    EXPECT_TRUE(chromium->documentTypes.contains("public.html"));
    EXPECT_TRUE(chromium->documentTypes.contains("application/xhtml_xml")) << "taken as written";
    EXPECT_FALSE(chromium->documentTypes.contains("public.xhtml"));
    EXPECT_EQ(catalogue->traits("org.example.Chat")->category, "public.app-category.social-networking");
    EXPECT_EQ(catalogue->location("org.mozilla.firefox"), root / "system/applications/firefox-esr.desktop");
    EXPECT_FALSE(catalogue->location("org.example.absent"));
    EXPECT_FALSE(catalogue->traits("org.example.absent"));
}

TEST_F(DesktopCatalogue, DisplayNamesOfListedAndHiddenEntries) {
    write("home/applications/org.example.Hidden.desktop",
          "[Desktop Entry]\nType=Application\nName=Hidden Helper\nExec=helper\nNoDisplay=true\n");
    write("home/applications/org.example.app.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    const struct {
        const char* id;
        std::optional<std::string> name;
    } cases[] = {
        {"org.mozilla.firefox", "Firefox ESR"},
        {"org.example.Hidden", "Hidden Helper"}, // installed, not listed
        {"org.example.app", "Notes"},
        {"org.example.absent", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalogue->displayName(c.id), c.name) << c.id;
}

TEST_F(DesktopCatalogue, IconsFromThePathTheThemeOrThePixmaps) {
    auto icon = [&](const std::string& relative) {
        write(relative, "image");
        return root / relative;
    };
    auto entry = [&](const std::string& id, const std::string& iconValue) {
        write("home/applications/" + id + ".desktop",
              "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + id + "\nIcon=" + iconValue + "\n");
    };
    icon("home/icons/hicolor/48x48/apps/sized.png");
    const auto the64 = icon("system/icons/hicolor/64x64/apps/sized.png");
    icon("system/icons/hicolor/128x128/apps/sized.png");
    icon("system/icons/hicolor/scalable/apps/sized.svg");
    entry("sized", "sized");
    icon("system/icons/hicolor/32x32/apps/small.png");
    icon("system/icons/hicolor/48x48/apps/small.png");
    const auto smallSVG = icon("system/icons/hicolor/scalable/apps/small.svg");
    entry("small", "small");
    icon("system/icons/hicolor/32x32/apps/tiny.png");
    const auto tiny48 = icon("home/icons/hicolor/48x48/apps/tiny.png");
    entry("tiny", "tiny");
    const auto absolute = icon("elsewhere/logo.png");
    entry("absolute", absolute.string());
    entry("gone", (root / "elsewhere/none.png").string());
    entry("escape", "../../elsewhere/logo");
    entry("late", "late");

    EXPECT_EQ(catalogue->iconFile("sized"), the64);
    EXPECT_EQ(catalogue->iconFile("small"), smallSVG);
    EXPECT_EQ(catalogue->iconFile("tiny"), tiny48);
    EXPECT_EQ(catalogue->iconFile("absolute"), absolute);
    EXPECT_FALSE(catalogue->iconFile("gone"));
    EXPECT_FALSE(catalogue->iconFile("escape"));
    EXPECT_FALSE(catalogue->iconFile("org.example.absent"));
    EXPECT_FALSE(catalogue->iconFile("late"));
    const auto pixmap = icon("pixmaps/late.xpm");
    EXPECT_EQ(catalogue->iconFile("late"), pixmap) << "a miss is not remembered";
    const auto themed = icon("system/icons/hicolor/256x256/apps/late.png");
    EXPECT_EQ(catalogue->iconFile("late"), pixmap) << "a find is";
    (void)themed;
}

// The user's theme first, then the themes it inherits (a loop among them ends), then hicolor; the
// folders' sizes and kinds come from each theme's index.theme.
TEST_F(DesktopCatalogue, IconsFromTheUsersThemeWhatItInheritsThenHicolor) {
    write("system/icons/Papyrus/index.theme",
          "[Icon Theme]\nName=Papyrus\nInherits=Base\n"
          "Directories=32x32/apps,64x64/apps,scalable/apps,64x64@2/apps\n"
          "[32x32/apps]\nSize=32\nType=Fixed\n"
          "[64x64/apps]\nSize=64\nType=Fixed\n"
          "[64x64@2/apps]\nSize=64\nScale=2\nType=Fixed\n"
          "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    write("home/icons/Base/index.theme",
          "[Icon Theme]\nInherits=Papyrus\nDirectories=apps/48\n"
          "[apps/48]\nSize=48\nType=Threshold\nThreshold=20\n");
    auto icon = [&](const std::string& relative) {
        write(relative, "image");
        return root / relative;
    };
    const struct {
        const char* name;
        std::vector<std::string> files; // the first is the one expected
    } cases[] = {
        {"mail", {"system/icons/Papyrus/64x64/apps/mail.svg", "system/icons/hicolor/64x64/apps/mail.png"}},
        {"photos", {"system/icons/Papyrus/scalable/apps/photos.svg", "system/icons/Papyrus/32x32/apps/photos.png"}},
        {"editor", {"home/icons/Base/apps/48/editor.png", "system/icons/hicolor/64x64/apps/editor.png"}},
        {"chat", {"system/icons/hicolor/48x48/apps/chat.png"}},
        {"legacy", {"pixmaps/legacy.xpm"}},
    };
    DesktopAppCatalogue themed(index, logger, {root / "pixmaps"}, std::string("Papyrus"));
    for (const auto& c : cases) {
        for (const auto& file : c.files) icon(file);
        write(std::string("home/applications/") + c.name + ".desktop",
              std::string("[Desktop Entry]\nType=Application\nName=") + c.name + "\nExec=x\nIcon=" + c.name + "\n");
    }
    for (const auto& c : cases) EXPECT_EQ(themed.iconFile(c.name), root / c.files.front()) << c.name;
    EXPECT_EQ(catalogue->iconFile("mail"), root / "system/icons/hicolor/64x64/apps/mail.png") << "no user theme";
}

TEST(IconThemeName, FromGtkSettingsElseKdeGlobals) {
    char pattern[] = "/tmp/corve-icon-theme-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path config = pattern;
    EXPECT_EQ(IconThemeLookup::userThemeName(config), "");
    std::filesystem::create_directories(config / "gtk-3.0");
    std::ofstream(config / "kdeglobals") << "[General]\nName=x\n[Icons]\nTheme=breeze-dark\n";
    EXPECT_EQ(IconThemeLookup::userThemeName(config), "breeze-dark");
    std::ofstream(config / "gtk-3.0/settings.ini")
        << "[Settings]\ngtk-theme-name=Adwaita\ngtk-icon-theme-name = Papirus\n";
    EXPECT_EQ(IconThemeLookup::userThemeName(config), "Papirus");
    std::filesystem::remove_all(config);
}

// MARK: - Opening an address

// Children of this process that have ended but were not reaped.
int zombieChildren() {
    int count = 0;
    const auto self = std::to_string(::getpid());
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(process.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self && state == "Z") ++count;
    }
    return count;
}

template <class Predicate>
bool waitFor(Predicate predicate, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(DesktopCatalogue, OpensTheAddressAsExactlyOneArgumentWithoutAShell) {
    // The program writes its arguments, each ended by a NUL, then renames the file into place.
    write("bin/argv-writer",
          "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\0' \"$@\" > \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
    ::chmod((root / "bin/argv-writer").c_str(), 0755);
    const auto out = root / "argv";
    write("home/applications/org.example.Writer.desktop",
          "[Desktop Entry]\nType=Application\nName=Writer\nIcon=writer\nExec=\"" + (root / "bin/argv-writer").string() +
              "\" \"" + out.string() + "\" --first %u --name=%c\n");
    write("home/applications/org.example.Term.desktop",
          "[Desktop Entry]\nType=Application\nName=Term\nTerminal=true\nExec=" + (root / "bin/argv-writer").string() +
              " %u\n");
    write("home/applications/org.example.Shell.desktop",
          "[Desktop Entry]\nType=Application\nName=Shell\nExec=sh -c 'open %u'\n");
    write("home/applications/org.example.Nowhere.desktop",
          "[Desktop Entry]\nType=Application\nName=Nowhere\nExec=/nonexistent/program %u\n");

    const auto marker = root / "made-by-the-address";
    const std::string address =
        "https://example.org/?a=1;b='2'&c=$(touch " + marker.string() + ")`touch " + marker.string() + "` x";
    ASSERT_TRUE(catalogue->openURL(address, "org.example.Writer"));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(out); }, 10.0)) << "the program did not run";
    std::ifstream file(out, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Args args;
    for (std::size_t start = 0, end; (end = written.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(written.substr(start, end - start));
    EXPECT_EQ(args, (Args{"--first", address, "--name=Writer"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(waitFor([] { return zombieChildren() == 0; }, 10.0)) << "the child was not reaped";

    EXPECT_FALSE(catalogue->openURL("-h", "org.example.Writer"));
    EXPECT_FALSE(catalogue->openURL("--new-window=https://example.org", "org.example.Writer"));
    EXPECT_FALSE(catalogue->openURL("example.org/path", "org.example.Writer"));
    EXPECT_FALSE(catalogue->openURL(std::string("https://a\0b", 11), "org.example.Writer"));
    EXPECT_FALSE(catalogue->openURL("https://example.org", "org.example.Term"));
    EXPECT_FALSE(catalogue->openURL("https://example.org", "org.example.Shell"));
    EXPECT_FALSE(catalogue->openURL("https://example.org", "org.example.Nowhere"));
    EXPECT_FALSE(catalogue->openURL("https://example.org", "org.example.absent"));
    EXPECT_EQ(logger.lines.size(), 7u) << "one line for each refusal of an installed entry or a bad address";
}

} // namespace
