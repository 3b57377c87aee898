/*
 * Checks the desktop entry code from single values up to whole folders. The first tests feed text
 * to the parser and to the Exec line functions and compare exact results, where an empty optional
 * means the input was refused. The DesktopFolders fixture then writes entries into a temporary
 * tree of three data folders and asks an index about them by id, window class, program and bundle
 * identifier. The folder tests depend on the precedence and the zero recheck interval set in
 * options().
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/DesktopEntryFile.hpp"
#include "platform/linux/ExecLine.hpp"

using namespace platform;
using namespace platform::linux_backend;

namespace {

using Args = std::vector<std::string>;

// MARK: - The file format

TEST(DesktopEntryFile, LocaleNamesAreTriedMostSpecificFirst) {
    // The codeset after the dot is dropped while the modifier after @ is kept, so
    // "de_DE.UTF-8@euro" gives four names, the last being plain "de". C, POSIX and an empty name
    // give none, which leaves only the key without a locale.
    const struct {
        const char* name;
        std::vector<std::string> candidates;
    } cases[] = {
        {"de_DE.UTF-8@euro", {"de_DE@euro", "de_DE", "de@euro", "de"}},
        {"pt_BR.UTF-8", {"pt_BR", "pt"}},
        {"sr@latin", {"sr@latin", "sr"}},
        {"fr", {"fr"}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryLocale::fromName(c.name).candidates, c.candidates) << c.name;
}

// The sample mixes valid lines with broken ones, and a broken line costs only itself. An unclosed
// group header is the exception: it also ends the current group, so the Exec after it must not
// land in "Desktop Entry".
TEST(DesktopEntryFile, ReadsGroupsKeysAndValuesSkippingLinesThatBreakTheFormat) {
    // The C++ literal adds its own layer of escaping: the file holds "Chat\;Talk", one list item
    // with a semicolon in it, and "\q", an unknown escape that is kept as written. The Comment
    // line ends in CR LF, and the CR must not reach the value.
    const std::string text =
        "Orphan=before any group\n"
        "# a comment\n"
        "[Desktop Entry]\n"
        "Name = Tool  \n"
        "Name[de]=Werkzeug\n"
        "Name[pt_BR]=Ferramenta\n"
        "Name[fr]=\xff\xfe broken\n" // not UTF-8: skipped
        "Comment=two\\slines\\nhere\\\\ and \\q\r\n"
        "Categories=Office;Chat\\;Talk;;\n"
        "MimeType=text/html\n"
        "Terminal=true\n"
        "NoDisplay=yes\n"
        "Name=a second Name is ignored\n"
        "just some words\n"
        "Bad Key=ignored\n"
        "Key[=ignored\n"
        "[Desktop Action New\n"
        "Exec=belongs to no group\n"
        "[Desktop Action New]\n"
        "Exec=other\n"
        "[Desktop Entry]\n"
        "Exec=from a repeated group, ignored\n";
    const auto file = DesktopEntryFile::parse(text);
    ASSERT_TRUE(file);
    const std::string_view g = "Desktop Entry";
    EXPECT_EQ(file->string(g, "Name"), "Tool");
    EXPECT_FALSE(file->raw(g, "Orphan"));
    // Two lines could wrongly supply this key: the one after the unclosed header and the one in
    // the repeated "Desktop Entry" group. Both have to be dropped for the lookup to stay empty.
    EXPECT_FALSE(file->raw(g, "Exec"));
    EXPECT_FALSE(file->raw(g, "Bad Key"));
    EXPECT_EQ(file->string("Desktop Action New", "Exec"), "other");
    EXPECT_EQ(file->string(g, "Comment"), "two lines\nhere\\ and \\q");
    // The empty items from the doubled semicolon at the end disappear, so two items remain.
    EXPECT_EQ(file->list(g, "Categories"), (Args{"Office", "Chat;Talk"}));
    EXPECT_EQ(file->boolean(g, "Terminal"), true);
    EXPECT_EQ(file->boolean(g, "NoDisplay"), std::nullopt) << "only true and false are booleans";
    EXPECT_EQ(file->boolean(g, "Hidden"), std::nullopt);

    const struct {
        const char* locale;
        const char* name;
    } names[] = {
        {"de_DE.UTF-8", "Werkzeug"}, {"pt_BR", "Ferramenta"}, {"pt_PT", "Tool"}, {"fr_FR", "Tool"}, {"C", "Tool"},
    };
    // pt_PT tries "pt_PT" and "pt" but never the sibling "pt_BR", so it ends at the plain name.
    // fr_FR would match "fr", but that line was skipped for its bytes, so it falls back as well.
    for (const auto& n : names)
        EXPECT_EQ(file->localeString(g, "Name", EntryLocale::fromName(n.locale)), n.name) << n.locale;
}

TEST(DesktopEntryFile, RefusesFilesOverTheSizeCap) {
    std::string text = "[Desktop Entry]\nName=x\n";
    EXPECT_TRUE(DesktopEntryFile::parse(text));
    // The text already has some bytes, so adding maxSize more always passes the cap. The added
    // characters form one comment line, which leaves size as the only reason to refuse.
    text.append(DesktopEntryFile::maxSize, '#');
    EXPECT_FALSE(DesktopEntryFile::parse(text));
}

// MARK: - Exec lines

TEST(ExecLine, SplitsByTheQuotingRulesAndRefusesWhatNeedsAShell) {
    // Splitting either gives the full argument list or refuses the whole line; nothing is passed
    // on half understood. Shell characters outside quotes are refused, as are an unescaped dollar
    // or backtick inside them. Inside quotes "\n" written as backslash and letter is refused,
    // while a real line break is kept as part of the argument. An empty pair of quotes still
    // counts as an argument, but a blank line is refused because it names no program.
    const struct {
        const char* exec;
        std::optional<Args> args;
    } cases[] = {
        {"/usr/bin/chromium %U", Args{"/usr/bin/chromium", "%U"}},
        {"  prog   a\tb  ", Args{"prog", "a", "b"}},
        {"\"/opt/My App/bin/app\" --new-window %u", Args{"/opt/My App/bin/app", "--new-window", "%u"}},
        {"prog \"say \\\"hi\\\"\" \"\\$HOME\" \"\\`x\\`\" \"a\\\\b\"",
         Args{"prog", "say \"hi\"", "$HOME", "`x`", "a\\b"}},
        {"prog \"\" --name=\"a b\"", Args{"prog", "", "--name=a b"}},
        {"prog --x=1 file.txt", Args{"prog", "--x=1", "file.txt"}},
        {"prog \"unbalanced", std::nullopt},
        {"prog 'single'", std::nullopt},
        {"prog a;b", std::nullopt},
        {"prog $(touch x)", std::nullopt},
        {"prog a|b", std::nullopt},
        {"prog a&", std::nullopt},
        {"prog > out", std::nullopt},
        {"prog ~/x", std::nullopt},
        {"prog *", std::nullopt},
        {"prog a\\ b", std::nullopt},
        {"prog \"$HOME\"", std::nullopt},
        {"prog \"`id`\"", std::nullopt},
        {"prog \"\\n\"", std::nullopt},
        {"sh -c \"a\nb\"", Args{"sh", "-c", "a\nb"}},
        {"prog a\nb", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ExecLine::split(c.exec), c.args) << c.exec;
}

TEST(ExecLine, FieldCodesGiveTheAddressAsExactlyOneArgument) {
    // The address holds a space and a semicolon on purpose: if the codes were replaced before the
    // line is split, it would fall apart into several arguments or be refused.
    const ExecTarget target{"https://example.org/a b;c", "tool-icon", "Tool", "/apps/tool.desktop"};
    const std::string url = target.address;
    // With no address code in the line, the address is appended at the end, so "prog 100%%"
    // becomes "prog", "100%" and the address. %u may sit inside a longer argument, but %U and %i
    // must stand alone, and %i grows into two arguments. The codes %d %D %n %N %v %m vanish,
    // taking their argument with them unless other text remains, as in "-x%m". A code in the
    // program's own place is refused, so the address can never choose what is run.
    const struct {
        const char* exec;
        std::optional<Args> args;
    } cases[] = {
        {"prog %u", Args{"prog", url}},
        {"prog %U --x", Args{"prog", url, "--x"}},
        {"prog --url=%u", Args{"prog", "--url=" + url}},
        {"prog 100%%", Args{"prog", "100%", url}},
        {"prog \"100%%\" %u", Args{"prog", "100%", url}},
        {"prog %i %c %k %u", Args{"prog", "--icon", "tool-icon", "Tool", "/apps/tool.desktop", url}},
        {"prog --name=%c %u", Args{"prog", "--name=Tool", url}},
        {"prog %d %D %n %N %v %m %u", Args{"prog", url}},
        {"prog -x%m %u", Args{"prog", "-x", url}},
        {"prog", Args{"prog", url}},
        {"prog --new-window", Args{"prog", "--new-window", url}},
        {"prog %f", std::nullopt},    // not a file address
        {"prog %F", std::nullopt},    // not a file address
        {"prog %u %U", std::nullopt}, // at most one
        {"prog %x", std::nullopt},    // unknown
        {"prog %", std::nullopt},
        {"prog \"%u\"", std::nullopt},
        {"prog --a=%U", std::nullopt},
        {"prog a%i", std::nullopt},
        {"%u", std::nullopt},
        {"%U prog", std::nullopt},
        {"x%u", std::nullopt},
        {"prog; %u", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ExecLine::command(c.exec, target), c.args) << c.exec;

    // Without an icon, %i must give nothing at all; a lone "--icon" would swallow the address as
    // its value.
    ExecTarget noIcon = target;
    noIcon.icon.clear();
    EXPECT_EQ(ExecLine::command("prog %i %u", noIcon), (Args{"prog", url}));
    // %f and %F hand over a decoded local path, so %20 becomes a space and %3B a semicolon,
    // whereas %u passes the address on with its escapes intact.
    ExecTarget file = target;
    file.address = "file:///home/me/My%20Notes/a%3Bb.html";
    EXPECT_EQ(ExecLine::command("prog %f", file), (Args{"prog", "/home/me/My Notes/a;b.html"}));
    EXPECT_EQ(ExecLine::command("prog %F", file), (Args{"prog", "/home/me/My Notes/a;b.html"}));
    EXPECT_EQ(ExecLine::command("prog %u", file), (Args{"prog", file.address}));
    // Each of these has no plain local path: a host, an encoded NUL that would cut the string
    // short, a malformed escape, a relative path and a query.
    for (const char* address : {"file://host/x", "file:///x%00y", "file:///x%zz", "file:relative", "file:///a?b"}) {
        file.address = address;
        EXPECT_EQ(ExecLine::command("prog %f", file), std::nullopt) << address;
    }
}

TEST(ExecLine, TheProgramOfALine) {
    // The result is the last path component of the program. A leading env is stepped over together
    // with its assignments and with "-u FOO", whose second word would otherwise be taken for the
    // program; env with nothing after it names none. The lookup is more lenient than split(),
    // which refuses the single quotes in the sh line.
    const struct {
        const char* exec;
        const char* program;
    } cases[] = {
        {"/usr/bin/chromium %U", "chromium"},
        {"\"/opt/My App/bin/my app\" --new-window %u", "my app"},
        {"env GDK_BACKEND=x11 -u FOO /usr/lib/firefox/firefox %u", "firefox"},
        {"sh -c 'echo hi'", "sh"}, // not one this backend runs, but it still names its program
        {"code", "code"},
        {"env", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExecLine::programOf(c.exec), c.program) << c.exec;
}

TEST(ExecLine, TheAutostartEntrysLineStartsExactlyThatProgram) {
    // The second path holds the four characters that need a backslash inside quotes: quote,
    // dollar, backtick and backslash.
    for (const char* path : {"/opt/Still wend/Corve", "/tmp/a\"b$c`d\\e/Corve", "/usr/bin/corve"}) {
        const auto line = AutostartLoginItem::execLine(path);
        ASSERT_TRUE(line) << path;
        // The line is encoded twice, first by the Exec quoting and then by the escapes of the file
        // format. It has to be undone in reverse, unescape() before split(), or the backslashes no
        // longer match.
        EXPECT_EQ(ExecLine::split(DesktopEntryFile::unescape(*line)), (Args{path})) << *line;
    }
}

// MARK: - The folders

class DesktopFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/corve-entries-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
    }
    void TearDown() override {
        // With an error code given, a failed removal is ignored instead of throwing out of the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::filesystem::path& relative, const std::string& text) {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and the index can read it at once. Binary mode keeps the deliberately invalid
        // bytes as they are.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The name doubles as the program, so app("Tool") can also be found by the program "Tool".
    // Extra keys join the same group and must end with their own line break.
    static std::string app(const std::string& name, const std::string& more = "") {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + " %u\n" + more;
    }
    DesktopEntryOptions options() const {
        DesktopEntryOptions o;
        // The order is the precedence: an id in home hides the same id in system, which in turn
        // hides the one in vendor.
        o.dataFolders = {root / "home", root / "system", root / "vendor"};
        o.locale = EntryLocale::fromName("de_DE.UTF-8");
        o.currentDesktops = {"XFCE"};
        o.searchPath = {root / "bin"};
        // Lets the next entries() call notice a change straight away; the test that rewrites
        // folders would otherwise have to wait.
        o.recheckInterval = 0;
        return o;
    }

    std::filesystem::path root;
};

TEST_F(DesktopFolders, TheFirstEntryOfAnIdDecidesAndOnlyShownApplicationsAreListed) {
    // The TryExec case needs a file in the search path that is also executable, hence the chmod
    // that follows.
    write("bin/present", "#!/bin/sh\n");
    ::chmod((root / "bin/present").c_str(), 0755);
    write("home/applications/org.example.Editor.desktop", app("Mine"));
    write("system/applications/org.example.Editor.desktop", app("System"));
    // The subfolder becomes part of the id: kde/tool.desktop is "kde-tool".
    write("system/applications/kde/tool.desktop", app("Tool", "StartupWMClass=ToolWin\n"));
    write("system/applications/both.desktop", app("System Both"));
    write("vendor/applications/both.desktop", app("Vendor Both"));
    write("system/applications/localized.desktop", app("Tool", "Name[de]=Werkzeug\nName[fr]=Outil\n"));
    write("system/applications/quiet.desktop", app("Quiet", "NoDisplay=true\n"));
    // A Hidden entry still claims its id, so it removes the system entry of that name as well
    // instead of letting it show through.
    write("home/applications/gone.desktop", app("Gone", "Hidden=true\n"));
    write("system/applications/gone.desktop", app("Gone"));
    write("system/applications/gnome-only.desktop", app("GnomeOnly", "OnlyShowIn=GNOME;\n"));
    write("system/applications/xfce-only.desktop", app("XfceOnly", "OnlyShowIn=GNOME;XFCE;\n"));
    write("system/applications/not-xfce.desktop", app("NotXfce", "NotShowIn=XFCE;\n"));
    write("system/applications/missing.desktop", app("Missing", "TryExec=not-installed-anywhere\n"));
    write("system/applications/present.desktop", app("Present", "TryExec=present\n"));
    write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    write("system/applications/notes.txt", app("NotAnEntry"));
    // The German name would win under this locale, but its bytes are not valid UTF-8, so the plain
    // name that follows is used.
    write("system/applications/broken.desktop",
          "[Desktop Entry]\nType=Application\nthis line is broken\nName[de]=\xc3\x28\nName=Broken\n\xff\xff=1\n"
          "Exec=broken\n");
    write("system/applications/firefox-esr.desktop", app("Firefox ESR"));
    write("vendor/applications/firefox.desktop", app("Firefox"));

    DesktopEntryIndex index(options());
    const auto set = index.entries();
    // Three outcomes are told apart: not found at all, found but not listed, and listed. Hidden, a
    // failed TryExec and a type other than Application give the first; NoDisplay and the desktop
    // filters give the second, so such an entry can still be looked up by id.
    const struct {
        const char* id;
        std::optional<std::string> name; // none: not an application here at all
        bool listed;
    } cases[] = {
        {"org.example.Editor", "Mine", true}, {"kde-tool", "Tool", true},      {"both", "System Both", true},
        {"localized", "Werkzeug", true},      {"quiet", "Quiet", false},       {"gone", std::nullopt, false},
        {"gnome-only", "GnomeOnly", false},   {"xfce-only", "XfceOnly", true}, {"not-xfce", "NotXfce", false},
        {"missing", std::nullopt, false},     {"present", "Present", true},    {"link", std::nullopt, false},
        {"notes", std::nullopt, false},       {"broken", "Broken", true},      {"firefox-esr", "Firefox ESR", true},
        {"firefox", "Firefox", true},
    };
    for (const auto& c : cases) {
        const auto* entry = set->byID(c.id);
        ASSERT_EQ(entry != nullptr, c.name.has_value()) << c.id;
        if (!entry) continue;
        EXPECT_EQ(entry->name, *c.name) << c.id;
        EXPECT_EQ(entry->listed, c.listed) << c.id;
    }
    EXPECT_EQ(set->byID("org.example.Editor")->location, root / "home/applications/org.example.Editor.desktop");
    // The case differs from the file's "ToolWin": window classes are compared without regard to
    // it.
    EXPECT_EQ(set->byWindowClass("TOOLWIN")->id, "kde-tool");
    EXPECT_EQ(set->byWindowClass("Broken")->id, "broken") << "a window class may name the program";
    EXPECT_EQ(set->byProgram("Tool")->id, "kde-tool");
    // Many entries here set no window class, and an empty query must not match one of them.
    EXPECT_EQ(set->byWindowClass(""), nullptr);
    // Two entries under one catalogue identifier: the first found answers for it.
    EXPECT_EQ(set->byBundleID("org.mozilla.firefox")->id, "firefox-esr");
    // No file has this id; byID() also answers to the catalogue identifier.
    EXPECT_EQ(set->byID("org.mozilla.firefox")->id, "firefox-esr");
    EXPECT_TRUE(set->unreadable().empty());
}

TEST_F(DesktopFolders, AChangedFolderIsReadAgainAndAnUnreadableOneLoggedOnce) {
    struct Lines : Logger {
        void log(LogLevel, std::string_view, std::string_view message) override { lines.emplace_back(message); }
        std::vector<std::string> lines;
    } logger;
    write("system/applications/one.desktop", app("One"));
    std::filesystem::create_directories(root / "vendor");
    // The target is relative to the link's own folder, so the link points at itself and opening it
    // fails.
    std::filesystem::create_directory_symlink("applications", root / "vendor/applications"); // a loop
    DesktopEntryIndex index(options(), &logger);
    EXPECT_TRUE(index.entries()->byID("one"));
    EXPECT_FALSE(index.entries()->byID("two"));
    // Two reads have happened by now, yet the failing folder is reported only once.
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_NE(logger.lines[0].find((root / "vendor/applications").string()), std::string::npos) << logger.lines[0];

    // The writes from here on each change something different, so that no single check is enough:
    // a folder gains a subfolder, the subfolder gains a file, a whole data folder appears, and an
    // existing file gets new content, which leaves its folder's own modification time alone.
    write("system/applications/sub/two.desktop", app("Two")); // a new subfolder
    EXPECT_TRUE(index.entries()->byID("sub-two"));
    write("system/applications/sub/three.desktop", app("Three")); // inside it
    EXPECT_TRUE(index.entries()->byID("sub-three"));
    write("home/applications/one.desktop", app("Mine")); // a folder that did not exist
    EXPECT_EQ(index.entries()->byID("one")->name, "Mine");
    write("home/applications/one.desktop", app("Changed")); // rewritten in place
    EXPECT_EQ(index.entries()->byID("one")->name, "Changed");
    EXPECT_EQ(logger.lines.size(), 1u);

    // Nothing changed: the same set answers.
    const auto before = index.entries();
    EXPECT_EQ(index.entries(), before);
}

TEST(DesktopEntryOptions, DataFoldersFollowTheBaseDirectoryConvention) {
    using Paths = std::vector<std::filesystem::path>;
    EXPECT_EQ(DesktopEntryOptions::dataFoldersFrom(std::nullopt, std::nullopt, "/home/me"),
              (Paths{"/home/me/.local/share", "/usr/local/share", "/usr/share"}));
    // Relative and empty parts of the list are dropped, so "/a:relative::/b" leaves "/a" and "/b".
    EXPECT_EQ(DesktopEntryOptions::dataFoldersFrom("/d/home", "/a:relative::/b", "/home/me"),
              (Paths{"/d/home", "/a", "/b"}));
    // A relative home folder and an empty list count as unset, giving the same result as no values
    // at all.
    EXPECT_EQ(DesktopEntryOptions::dataFoldersFrom("relative", "", "/home/me"),
              (Paths{"/home/me/.local/share", "/usr/local/share", "/usr/share"}));
}

} // namespace
