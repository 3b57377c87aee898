/*
 * Runs the steps of the Linux removal on real files in a temporary home and checks what is left on
 * disk. Each step also leaves lines beginning "removed", "edited", "trashed" or "skipped", and a
 * refused path is expected in the log as well. begin() comes before the removals where a test
 * checks the order of a whole run, since it notes what is there at the start. Home owns the
 * folder, the log and the reports, and the object made by traces() writes into them, so Home has
 * to outlive it.
 */
#include "Corve/settings/UninstallerLinux.hpp"

#include "platform/sim/SimServices.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

namespace fs = std::filesystem;
using Paths = LinuxUninstallTraces::Paths;

// A temporary home with the usual XDG folders, and the traces the removal reports.
class Home {
public:
    Home() {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char pattern[] = "/tmp/corve-uninstall-XXXXXX";
        root = ::mkdtemp(pattern);
        // The home lies one level below the root, so a test can put files outside the home that
        // the destructor still clears away.
        home = root / "home";
        fs::create_directories(home);
        // With no XDG values given, the folders are ~/.local/share and ~/.config inside the
        // temporary home, whatever the environment of the test run says.
        paths = LinuxUninstallTraces::resolve(home.string(), std::nullopt, std::nullopt, std::nullopt);
    }
    // The form with an error code does not throw on a failed removal, which would end the program
    // if it left a destructor. Links inside are removed without being followed.
    ~Home() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Makes the parent folders first; a stream opened in a missing folder would fail without a
    // word.
    static void write(const fs::path& file, const std::string& text = "x") {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A missing file reads as an empty text, so a comparison with the expected content fails
    // rather than throwing.
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Looks at the path itself and not through a link, so a link whose target is gone still counts
    // as there.
    static bool there(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

    // Each call makes a new object, but reports and the log collect in Home, so the lines of
    // several runs add up until a test clears them.
    LinuxUninstallTraces traces() {
        return LinuxUninstallTraces(
            paths, logger, [this](std::string_view line) { reports.emplace_back(line); }, [this] { ++forgotten; });
    }
    // Looks for the words "skipped" and the path anywhere in a log message, so the reason that
    // follows does not matter.
    bool logged(const fs::path& path) const {
        return std::any_of(logger.entries.begin(), logger.entries.end(), [&](const auto& e) {
            return e.message.find("skipped " + path.string()) != std::string::npos;
        });
    }
    fs::path stateFolder() const { return paths.dataHome / "Corve"; }

    fs::path root;
    fs::path home;
    Paths paths;
    platform::sim::SimLogger logger;
    std::vector<std::string> reports;
    int forgotten = 0; // times the Shell extension was taken out of the desktop's lists
};

// "YYYY-MM-DDThh:mm:ss"
bool isDeletionDate(const std::string& text) {
    // `d` stands for a digit and every other character for itself, which makes 19 characters in
    // all.
    const std::string form = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != form.size()) return false;
    // The cast matters because isdigit is undefined for negative values, which a plain char may
    // hold.
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != form[i]) return false;
    return true;
}

TEST(UninstallerLinux, OnlyAbsoluteXdgFoldersCount) {
    struct Row {
        const char* name;
        std::optional<std::string> data, config;
        fs::path expectedData, expectedConfig;
    };
    // An empty or relative value counts as unset and falls back to the folder under the home.
    const std::vector<Row> rows{
        {"unset", std::nullopt, std::nullopt, "/h/.local/share", "/h/.config"},
        {"empty", "", "", "/h/.local/share", "/h/.config"},
        {"relative", "share", "./config", "/h/.local/share", "/h/.config"},
        {"absolute, untidy", "/x/./data/", "/y//config/", "/x/data", "/y/config"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Given with a slash at the end and expected without it: paths compare part by part, so
        // "/h/" and "/h" differ and the result must have been tidied. "/x/./data/" becomes
        // "/x/data" in the same way.
        const Paths p = LinuxUninstallTraces::resolve("/h/", row.data, row.config, std::nullopt);
        EXPECT_EQ(p.home, "/h");
        EXPECT_EQ(p.dataHome, row.expectedData);
        EXPECT_EQ(p.configHome, row.expectedConfig);
        EXPECT_EQ(p.unitFile, row.expectedConfig / "systemd/user/com.tembrook.corve.mac.guard.service");
        EXPECT_EQ(p.guardAutostart, row.expectedConfig / "autostart/com.tembrook.corve.mac.guard.desktop");
        EXPECT_EQ(p.loginItem, row.expectedConfig / "autostart/com.tembrook.corve.mac.desktop");
        EXPECT_EQ(p.defaultsFile, row.expectedConfig / "Corve/defaults.json");
        EXPECT_EQ(p.linkHandler, row.expectedData / "applications/com.tembrook.corve.mac.desktop");
    }
    // No absolute home: nowhere is trusted, so nothing is removed.
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("h"), std::optional<std::string>("/")}) {
        // Absolute XDG folders do not make up for a missing home. "/" is absolute too, but counts
        // as no home.
        const Paths p = LinuxUninstallTraces::resolve(home, "/x/data", "/x/config", std::nullopt);
        EXPECT_TRUE(p.dataHome.empty() && p.configHome.empty() && p.unitFile.empty());
    }
}

TEST(UninstallerLinux, RemovesExactlyOurTracesAndKeepsTheRest) {
    Home h;
    const Paths& p = h.paths;
    for (const fs::path& file : {p.unitFile, p.guardAutostart, p.loginItem, p.defaultsFile, p.linkHandler,
                                 p.shellExtension / "metadata.json", p.shellExtension / "extension.js"})
        Home::write(file);
    const fs::path state = h.stateFolder();
    for (const char* name : {"state.json", "usage.json", "BlockPage/corve-blocked.html"}) Home::write(state / name);
    // Kept on purpose, or not ours.
    const std::vector<fs::path> kept{p.dataHome / "com.tembrook.corve.mac/holds.json",
                                     p.configHome / "autostart/other.desktop",
                                     p.dataHome / "applications/other.desktop",
                                     p.configHome / "systemd/user/other.service",
                                     p.dataHome / "gnome-shell/extensions/other@example.org/metadata.json"};
    for (const auto& file : kept) Home::write(file);
    // Our line goes from the desktop's default applications; every other line stays.
    Home::write(p.mimeapps,
                "[Default Applications]\ntext/html=firefox.desktop;\n"
                "x-scheme-handler/corve=com.tembrook.corve.mac.desktop;\n\n[Added Associations]\nx=y\n");

    auto traces = h.traces();
    // Called while the login entry still exists. That is how removeLoginItem() can report the
    // entry although it is gone by then.
    traces.begin();
    // The login item's own service removed its entry already: it is reported all the same.
    fs::remove(p.loginItem);
    traces.removeWatchdogFiles();
    traces.removeLoginItem();
    traces.removeDefaults();
    traces.removeStateFolder(state);
    traces.removeLinkHandler();
    traces.removeDesktopExtension();
    traces.trashApplication();

    // In the order of the calls, and some calls give two lines: the defaults file and then its
    // folder, which is left empty, and the link handler and then the edited list.
    // trashApplication() adds none, as no application is named here.
    const std::vector<std::string> expected{"removed " + p.unitFile.string(),
                                            "removed " + p.guardAutostart.string(),
                                            "removed " + p.loginItem.string(),
                                            "removed " + p.defaultsFile.string(),
                                            "removed " + (p.configHome / "Corve").string(),
                                            "removed " + state.string(),
                                            "removed " + p.linkHandler.string(),
                                            "edited " + p.mimeapps.string(),
                                            "removed " + p.shellExtension.string()};
    EXPECT_EQ(h.reports, expected);
    // Taking the extension out of the desktop's lists is a callback of its own, separate from
    // deleting the folder.
    EXPECT_EQ(h.forgotten, 1);
    EXPECT_TRUE(traces.skipped().empty());
    EXPECT_EQ(Home::read(p.mimeapps),
              "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added Associations]\nx=y\n");
    for (const auto& file : kept) EXPECT_TRUE(Home::there(file)) << file;
    EXPECT_FALSE(Home::there(state));

    // Run again over nothing: nothing reported, nothing logged.
    h.reports.clear();
    // A new object, so nothing noted by the first begin() can carry over into this run.
    auto again = h.traces();
    again.begin();
    again.removeWatchdogFiles();
    again.removeLoginItem();
    again.removeDefaults();
    again.removeStateFolder(state);
    again.removeLinkHandler();
    again.removeDesktopExtension();
    EXPECT_TRUE(h.reports.empty());
    EXPECT_TRUE(h.logger.entries.empty());
}

TEST(UninstallerLinux, TheShellExtensionIsNotReachedThroughALink) {
    Home h;
    // The extensions folder leads elsewhere: what is there stays, and the lists are still cleaned.
    const fs::path elsewhere = h.root / "elsewhere";
    Home::write(elsewhere / std::string(LinuxUninstallTraces::kShellExtensionName) / "metadata.json");
    fs::create_directories(h.paths.dataHome / "gnome-shell");
    // The link is one level above our folder, so the path to the extension does exist when
    // followed. Checking the last part alone would not notice.
    fs::create_directory_symlink(elsewhere, h.paths.dataHome / "gnome-shell/extensions");
    h.traces().removeDesktopExtension();
    EXPECT_TRUE(Home::there(elsewhere / std::string(LinuxUninstallTraces::kShellExtensionName) / "metadata.json"));
    EXPECT_EQ(h.reports, std::vector<std::string>{"skipped " + h.paths.shellExtension.string() +
                                                  ": a link or a file stands on its way"});
    EXPECT_TRUE(h.logged(h.paths.shellExtension));
    // Refusing the folder does not end the step: the callback for the lists still runs once.
    EXPECT_EQ(h.forgotten, 1);
}

TEST(UninstallerLinux, TheDefaultsFolderStaysWhenSomethingElseLivesThere) {
    Home h;
    Home::write(h.paths.defaultsFile);
    Home::write(h.paths.defaultsFile.parent_path() / "notes.txt");
    h.traces().removeDefaults();
    EXPECT_FALSE(Home::there(h.paths.defaultsFile));
    EXPECT_TRUE(Home::there(h.paths.defaultsFile.parent_path() / "notes.txt"));
    // One line only: the folder is not reported, as it is when the defaults file was all it held.
    EXPECT_EQ(h.reports, std::vector<std::string>{"removed " + h.paths.defaultsFile.string()});
}

TEST(UninstallerLinux, StateFolderChecks) {
    // What is put at the row's path before the run: a folder with a state file, a link to the
    // home, or nothing, for places that must not be touched.
    enum class Make { folder, linkToHome, none };
    struct Row {
        const char* name;
        // A function, because every row gets a home of its own whose path is not known while the
        // table is built.
        std::function<fs::path(const Home&)> folder;
        Make make;
        bool removed;
    };
    // A folder passes only when it is named Corve and lies directly in the data folder. The
    // spelling does not matter, so "./Corve/" is accepted, but a link in the right place is
    // refused.
    const std::vector<Row> rows{
        {"our folder", [](const Home& h) { return h.stateFolder(); }, Make::folder, true},
        {"our folder, written untidily", [](const Home& h) { return h.paths.dataHome / "." / "Corve/"; }, Make::folder,
         true},
        {"a link to the home", [](const Home& h) { return h.stateFolder(); }, Make::linkToHome, false},
        {"another name", [](const Home& h) { return h.paths.dataHome / "Other"; }, Make::folder, false},
        {"not directly in the data folder", [](const Home& h) { return h.paths.dataHome / "sub/Corve"; }, Make::folder,
         false},
        {"the data folder", [](const Home& h) { return h.paths.dataHome; }, Make::none, false},
        {"the home", [](const Home& h) { return h.home; }, Make::none, false},
        {"the root", [](const Home&) { return fs::path("/"); }, Make::none, false},
        {"relative", [](const Home&) { return fs::path("Corve"); }, Make::none, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Home h;
        // Stands for the user's own files. Following the link to the home, or accepting the home
        // as a state folder, would delete it.
        Home::write(h.home / "Documents/letter.txt", "dear");
        const fs::path folder = row.folder(h);
        if (row.make == Make::folder) Home::write(folder / "state.json");
        if (row.make == Make::linkToHome) {
            fs::create_directories(folder.parent_path());
            fs::create_directory_symlink(h.home, folder);
        }
        auto traces = h.traces();
        // The check can be asked without removing anything, and its answer has to agree with what
        // the removal then does.
        EXPECT_EQ(traces.stateFolderRefusal(folder).has_value(), !row.removed);
        traces.removeStateFolder(folder);
        EXPECT_EQ(h.reports.size(), 1u);
        EXPECT_EQ(h.reports.front().starts_with("removed "), row.removed) << h.reports.front();
        // Rows that create nothing say nothing by presence: "/" exists, while the data folder was
        // never made. For the link, there() sees the link itself, which has to stay.
        if (row.make != Make::none) {
            EXPECT_EQ(Home::there(folder), !row.removed);
        }
        if (!row.removed) {
            EXPECT_TRUE(h.logged(folder));
            // In the result too, not only the log.
            ASSERT_EQ(traces.skipped().size(), 1u);
            EXPECT_TRUE(traces.skipped()[0].starts_with(folder.string() + ": "));
            // The skipped list holds the path and the reason; the report is the same text with
            // "skipped " in front.
            EXPECT_EQ(h.reports.front(), "skipped " + traces.skipped()[0]);
        }
        EXPECT_EQ(Home::read(h.home / "Documents/letter.txt"), "dear") << "the home is untouched";
    }
}

TEST(UninstallerLinux, LinksAreRemovedNeverFollowed) {
    Home h;
    const fs::path outside = h.root / "outside";
    Home::write(outside / "precious.txt", "keep");
    Home::write(outside / "folder/inner.txt", "keep");
    const fs::path state = h.stateFolder();
    // Gives the state folder some depth, so that a link lies at the top and another one level
    // down, among real folders that have to be walked.
    Home::write(state / "nested/deeper/state.json");
    fs::create_symlink(outside / "precious.txt", state / "file-link");
    fs::create_directory_symlink(outside / "folder", state / "nested/folder-link");

    // A folder on the way to one of our files that is a link elsewhere is not entered.
    fs::create_directories(h.paths.configHome);
    // Now the path of our login entry leads through this link into a folder that is not ours.
    fs::create_directory_symlink(outside, h.paths.configHome / "autostart");
    // Carries the exact name of our entry, so that the name alone cannot tell it from ours; only
    // the link on the way does.
    Home::write(outside / "com.tembrook.corve.mac.desktop", "someone else's");

    auto traces = h.traces();
    traces.begin();
    traces.removeStateFolder(state);
    traces.removeLoginItem();

    // The links went with the folder, while the targets checked next keep their content.
    EXPECT_FALSE(Home::there(state));
    EXPECT_EQ(Home::read(outside / "precious.txt"), "keep");
    EXPECT_EQ(Home::read(outside / "folder/inner.txt"), "keep");
    EXPECT_EQ(Home::read(outside / "com.tembrook.corve.mac.desktop"), "someone else's");
    EXPECT_TRUE(h.logged(h.paths.loginItem));
    EXPECT_EQ(h.reports,
              (std::vector<std::string>{"removed " + state.string(), "skipped " + h.paths.loginItem.string() +
                                                                         ": a link or a file stands on its way"}));
}

TEST(UninstallerLinux, TheApplicationGoesToTheTrashOnlyFromAnApplicationsFolder) {
    struct Row {
        const char* name;
        fs::path app;                 // relative to the home
        std::optional<fs::path> link; // the path given is a link to `app`
        bool trashed;
    };
    // The real place decides, not the path given: a link in ~/Applications to Downloads stays, and
    // a link on the Desktop to ~/Applications is followed and its target goes to the trash. The
    // name must be Corve.app in either case.
    const std::vector<Row> rows{
        {"~/Applications", "Applications/Corve.app", std::nullopt, true},
        {"a folder under ~/Applications, with a space", "Applications/My Tools/Corve.app", std::nullopt, true},
        {"Downloads", "Downloads/Corve.app", std::nullopt, false},
        {"another name", "Applications/Stillwend.app", std::nullopt, false},
        {"a link in ~/Applications to Downloads", "Downloads/Corve.app", fs::path("Applications/Corve.app"), false},
        {"a link elsewhere to ~/Applications", "Applications/Corve.app", fs::path("Desktop/Corve.app"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Home h;
        const fs::path app = h.home / row.app;
        Home::write(app / "Contents/MacOS/Corve");
        fs::path given = app;
        if (row.link) {
            given = h.home / *row.link;
            fs::create_directories(given.parent_path());
            fs::create_directory_symlink(app, given);
        }
        // Set after Home has resolved its paths and before traces() is called, which passes the
        // paths on.
        h.paths.application = given;
        h.traces().trashApplication();

        // The trash keeps two entries for each item: the item itself under files/ and a note of
        // where it came from under info/.
        const fs::path trashed = h.paths.trash / "files/Corve.app";
        const fs::path info = h.paths.trash / "info/Corve.app.trashinfo";
        EXPECT_EQ(Home::there(app), !row.trashed);
        EXPECT_EQ(Home::there(trashed), row.trashed);
        if (row.trashed) {
            EXPECT_TRUE(Home::there(trashed / "Contents/MacOS/Corve")) << "moved whole, not deleted";
            // Names the real application, even where a link was given; a refusal below names the
            // path as given.
            EXPECT_EQ(h.reports, std::vector<std::string>{"trashed " + app.string()});
            const std::string text = Home::read(info);
            std::string path = app.string();
            // The path in the note is percent-encoded, so "My Tools" is expected as "My%20Tools".
            // The replacement holds no space, so the loop comes to an end.
            for (std::size_t at; (at = path.find(' ')) != std::string::npos;) path.replace(at, 1, "%20");
            // rfind with position 0 tests whether the text starts this way; what follows is the
            // date, checked apart because it changes with every run.
            EXPECT_EQ(text.rfind("[Trash Info]\nPath=" + path + "\n", 0), 0u) << text;
            // 13 is the length of "DeletionDate=" and 19 that of the date after it.
            EXPECT_TRUE(isDeletionDate(text.substr(text.find("DeletionDate=") + 13, 19))) << text;
        } else {
            EXPECT_EQ(h.reports, std::vector<std::string>{"skipped " + given.string() +
                                                          ": not installed in an Applications folder; it stays"});
            EXPECT_FALSE(Home::there(info));
            EXPECT_TRUE(h.logged(given));
        }
    }
}

TEST(UninstallerLinux, ATakenNameInTheTrashGetsTheNextOne) {
    Home h;
    const fs::path app = h.home / "Applications/Corve.app";
    Home::write(app / "Contents/Info.json");
    Home::write(h.paths.trash / "files/Corve.app/old");
    // "Corve.app" is taken in files/ and "Corve 2.app" in info/ alone. A name has to be free in
    // both folders, so the next one is "Corve 3.app", and neither older entry is overwritten.
    Home::write(h.paths.trash / "info/Corve 2.app.trashinfo", "someone else's");
    h.paths.application = app;
    h.traces().trashApplication();
    EXPECT_FALSE(Home::there(app));
    EXPECT_TRUE(Home::there(h.paths.trash / "files/Corve.app/old"));
    EXPECT_TRUE(Home::there(h.paths.trash / "files/Corve 3.app/Contents/Info.json"));
    EXPECT_EQ(Home::read(h.paths.trash / "info/Corve 2.app.trashinfo"), "someone else's");
    EXPECT_EQ(Home::read(h.paths.trash / "info/Corve 3.app.trashinfo").rfind("[Trash Info]\nPath=" + app.string(), 0),
              0u);
    // The percent sign is encoded as well, "50%" to "50%25", since a bare one would read as the
    // start of a code. Slashes stay, because they part the path.
    EXPECT_EQ(trashInfoText("/a/50%/b#c.app", "2026-01-02T03:04:05"),
              "[Trash Info]\nPath=/a/50%25/b%23c.app\nDeletionDate=2026-01-02T03:04:05\n");
}

} // namespace
} // namespace corve::testing
