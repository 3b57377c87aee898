// The local block page as a real browser runs it: Debian's Chromium, headless, prints the page's
// document after its script ran.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The document Chromium builds for the address, or the empty text when it could not run.
std::string renderedDocument(const std::string& address, const fs::path& profile) {
    // These strings own the bytes that the argv pointers below refer to, so the vector must stay
    // unchanged until the spawn call has returned. The profile folder is passed in, which keeps
    // each run apart from the user's own Chromium profile.
    std::vector<std::string> args{"/usr/bin/chromium", "--headless",        "--no-sandbox", "--disable-gpu",
                                  "--no-first-run",    "--user-data-dir=" + profile.string(),
                                  "--dump-dom",        address};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 puts on its standard
    // output does not inherit that flag, so it stays open there.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string document;
    char buffer[4096];
    // The loop ends when read returns 0, which needs every write end closed. That is why the
    // parent closes its own copy first. After a failed spawn nothing is read and the text stays
    // empty.
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        document.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    // The exit status is dropped, so callers judge a run by its text.
    if (spawned == 0) ::waitpid(pid, nullptr, 0);
    return document;
}

// The break link's element as the document holds it.
std::string breakElement(const std::string& document) {
    const auto at = document.find("<a id=\"break\"");
    if (at == std::string::npos) return {};
    // Without a closing tag, find returns npos and the oversized count makes substr run to the end
    // of the document.
    return document.substr(at, document.find("</a>", at) - at);
}

} // namespace

TEST(BlockPageFile, OffersTheBreakOnlyForABlockThatIsNotHardcore) {
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "Chromium is missing (scripts/bootstrap)";
    const fs::path page = fs::path(CORVE_TEST_DATA_DIR) / "../resources/corve-blocked.html";
    ASSERT_TRUE(fs::exists(page));
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/corve-blockpage-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const fs::path folder = pattern;

    const std::string rule = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
    const std::string blocked = "url=https%3A%2F%2Fexample.com%2Fx%3Fa%3D1%26b%3D2&site=example.com";
    const struct {
        std::string query;
        std::string href; // empty: no link shown
    } cases[] = {
        {blocked + "&mode=harder&rule=" + rule,
         "corve://break?rule=" + rule + "&amp;url=https%3A%2F%2Fexample.com%2Fx%3Fa%3D1%26b%3D2"},
        {blocked + "&mode=easy&rule=" + rule,
         "corve://break?rule=" + rule + "&amp;url=https%3A%2F%2Fexample.com%2Fx%3Fa%3D1%26b%3D2"},
        {blocked + "&mode=hardcore&rule=" + rule, ""},
        {blocked + "&mode=harder", ""},
        {blocked + "&mode=harder&rule=x%22onclick%3Dalert(1)", ""},
        {"mode=harder&rule=" + rule, "corve://break?rule=" + rule + "&amp;url="},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each run gets a numbered profile folder, 0 to 5, so no state carries over between cases.
        const std::string document =
            renderedDocument("file://" + fs::canonical(page).string() + "?" + c.query, folder / std::to_string(run++));
        ASSERT_NE(document.find("</html>"), std::string::npos) << "Chromium printed no document for " << c.query;
        const std::string element = breakElement(document);
        ASSERT_FALSE(element.empty()) << c.query;
        // A refused break still leaves the element in the document, but hidden and without an
        // address to follow.
        if (c.href.empty()) {
            EXPECT_NE(element.find("hidden"), std::string::npos) << c.query << ": " << element;
            EXPECT_EQ(element.find("href"), std::string::npos) << c.query << ": " << element;
        } else {
            EXPECT_EQ(element.find("hidden"), std::string::npos) << c.query << ": " << element;
            EXPECT_NE(element.find("href=\"" + c.href + "\""), std::string::npos) << c.query << ": " << element;
            EXPECT_NE(element.find(">Take a break"), std::string::npos) << element;
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
