// The accessibility dump of corve-render, screen by screen: each control's line shows its label,
// its value and whether it is disabled or selected.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Checks the text that the render tool writes for a screen against a table of cases. For each
// case, dump() writes a state file, starts the tool as a child process on it and returns the text
// dump as lines; the test body then looks up each expected and each absent line by exact equality.
// The cases share nothing but the process's temporary folder, which is created and removed around
// every case, so they can run in any order.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string and reports nothing; the caller notices it
// through the text it then misses.
std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Case {
    // Names the state, dump and picture files and also the test itself, so it must be unique and
    // hold only letters, digits or underscores, as GoogleTest demands.
    std::string name;
    std::string screen;
    std::string fixture; // a file of the fixtures folder, or the fixture itself when it starts with {
    // An empty first text means no edit. Only the first match is replaced: namelessBlock turns
    // "name": "News" into "name": " ", which must disable its save button.
    std::pair<std::string, std::string> edit; // one text of the fixture replaced, to make a state
    // Passed on unchanged and in order at the end of the command line, each flag followed by its
    // value as a separate element.
    std::vector<std::string> actions;
    std::vector<std::string> lines; // each must be a whole line of the dump
    // No line may equal one of these. As whole lines are compared, "Delete [disabled]" does not
    // count as "Delete", so listing "Delete" here proves that no enabled one is shown.
    std::vector<std::string> absent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Runs the tool and gives its dump as lines; empty with a failure when it did not finish.
std::vector<std::string> dump(const Case& c, const fs::path& dir) {
    std::string fixture = c.fixture.starts_with("{") ? c.fixture : readAll(fs::path(CORVE_RENDER_FIXTURES) / c.fixture);
    if (!c.edit.first.empty()) {
        const auto at = fixture.find(c.edit.first);
        // A text that is no longer in the fixture fails the case here, instead of letting it run
        // quietly on the unedited state.
        EXPECT_NE(at, std::string::npos) << c.name << ": " << c.edit.first;
        if (at != std::string::npos) fixture.replace(at, c.edit.first.size(), c.edit.second);
    }
    const fs::path state = dir / (c.name + ".json"), ax = dir / (c.name + ".txt"), png = dir / (c.name + ".png");
    // The temporary stream closes at the end of this statement, so the state is fully on disk
    // before the tool starts.
    std::ofstream(state) << fixture;
    std::vector<std::string> args{CORVE_RENDER_PROGRAM, c.screen, "--state", state, "--out", png, "--ax", ax};
    args.insert(args.end(), c.actions.begin(), c.actions.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change from here until
    // the spawn. The list needs the closing null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Takes the program's path as given, without a search in PATH, and hands on this process's
    // environment. Failure comes back as the return value, and pid is then not to be waited for.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, hence the order of the two tests.
    // The message shows the raw wait status: on Linux an exit code of 1 appears as 256. The check
    // doesn't stop the function, so whatever dump was written is still returned.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << " exited " << status;
    std::vector<std::string> lines;
    std::istringstream in(readAll(ax));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<Case> cases() {
    const std::string picker = R"({"onboarding":{"step":"picker","targets":{"apps":[],"sites":[]}}})";
    return {
        {"lockedBlock", "blocks", "blocks-locked.json", {}, {}, {"Delete [disabled]", "Edit [disabled]"}, {"Delete"}},
        {"openBlock", "blocks", "blocks.json", {}, {}, {"Delete", "Edit", "Blocks [selected]"}, {}},
        {"namelessBlock",
         "blocks",
         "editor.json",
         {R"("name": "News")", R"("name": " ")"},
         {},
         {"Save block [disabled]"},
         {"Save block"}},
        {"editedBlock", "blocks", "editor.json", {}, {}, {"Save block", "Open Limit [selected]"}, {}},
        // A site typed into the editor is added at the end of its long list of sites.
        {"typedSite",
         "blocks",
         "editor.json",
         {},
         {"--press", "Find an app or type a site", "--type", "example.org", "--press", "Add example.org, Site"},
         {"Remove example.org", "Remove example.com/front"},
         {}},
        {"noName", "onboarding", R"({"onboarding":{"step":"name"}})", {}, {}, {"Continue [disabled]"}, {"Continue"}},
        {"aName", "onboarding", R"({"onboarding":{"step":"name","name":"Ada"}})", {}, {}, {"Continue"}, {}},
        {"chosenTile",
         "onboarding",
         R"({"onboarding":{"step":"ask:hours","answers":{"hours":"2-4"}}})",
         {},
         {},
         {"2\u20134 hr [selected]", "4\u20136 hr"},
         {}},
        {"emptyPicker", "onboarding", picker, {}, {}, {"Looks right [disabled]"}, {"Looks right"}},
        {"fullPicker", "onboarding", "onboarding-picker.json", {}, {}, {"Looks right"}, {}},
        {"signInSheet",
         "onboarding",
         R"({"onboarding":{"step":"coldOpen","coldStage":2,"signIn":"returning"}})",
         {},
         {},
         {"Close", "Continue with Apple", "Continue with Google"},
         {}},
        // A signed-in account with a saved plan is welcomed back; signing in to one from the sheet
        // leads there too; a sign-in that fails says so on the sheet.
        {"welcomeBack",
         "onboarding",
         "onboarding-welcome-back.json",
         {},
         {},
         {"Welcome back, Ada.", "Evenings stillwend from", "2\u00A0hr 30\u00A0min back a day", "Set up this computer"},
         {}},
        {"signInToWelcomeBack",
         "onboarding",
         R"({"account":{"user":{"id":"u1","name":"Ada"},"profile":{"plan":{"sessions":[{"kind":"evening",)"
         R"("start":"21:00","end":"23:00"}]}}},"onboarding":{"step":"coldOpen","coldStage":2}})",
         {},
         {"--press", "I already have Stillwend", "--press", "Continue with Google"},
         {"Welcome back, Ada."},
         {"Continue with Google"}},
        {"signInFails",
         "onboarding",
         "onboarding-sign-in-failed.json",
         {},
         {"--press", "Continue with Google"},
         {"Couldn't reach Stillwend., Check your connection, then try again.", "Continue with Google"},
         {}},
        // Without an account the app is signed out, as it is without sign-in set up.
        {"signedOut", "settings", "{}", {}, {}, {"You're not signed in."}, {"Sign out", "Signed in"}},
        {"signedIn",
         "settings",
         R"({"account":{"signedIn":true,"user":{"id":"u1","email":"ada@example.org","name":"Ada"}}})",
         {},
         {},
         {"Ada", "ada@example.org", "Sign out"},
         {"You're not signed in."}},
        {"hardcoreSettings",
         "settings",
         "quit-hardcore.json",
         {},
         {},
         {"Uninstall\u2026 [disabled]"},
         {"Uninstall\u2026"}},
        {"settings", "settings", "settings-crash.json", {}, {}, {"Uninstall\u2026", "Default sound = Silence"}, {}},
        {"session",
         "focus",
         "focus-running.json",
         {},
         {},
         {"Pause sound", "Change sound = Rain", "Take a break, 0:15 wait"},
         {}},
        {"breakPanel",
         "focus",
         "focus-running.json",
         {},
         {"--press", "Take a break, 0:15 wait"},
         {"Go back to work", "Start a 5\u00A0min break = Available when the wait ends [disabled]"},
         {}},
        {"breakReady",
         "focus",
         "focus-running.json",
         {},
         {"--press", "Take a break, 0:15 wait", "--advance", "16"},
         {"Start a 5\u00A0min break"},
         {}},
    };
}

class AxLines : public testing::TestWithParam<Case> {};

TEST_P(AxLines, ControlsShowTheirLabelsValuesAndStates) {
    const Case& c = GetParam();
    // The process id keeps test processes running side by side out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("corve-ax-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const auto lines = dump(c, dir);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // These checks don't end the test at the first miss, so one run lists every wrong line and
    // still reaches the removal of the folder.
    for (const auto& line : c.lines) EXPECT_TRUE(has(line)) << "no line \"" << line << "\"";
    for (const auto& line : c.absent) EXPECT_FALSE(has(line)) << "line \"" << line << "\"";
    fs::remove_all(dir);
}

// The case's name replaces the default index, giving
// Screens/AxLines.ControlsShowTheirLabelsValuesAndStates/lockedBlock, which a test filter can
// pick.
INSTANTIATE_TEST_SUITE_P(Screens, AxLines, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& shown) { return shown.param.name; });

} // namespace
