/*
 * Checks both directions of the traffic with scripted browsers: the AppleScript text built for
 * Safari and Chromium, and the tabs or failures made from what the scripts return. The builders
 * are compared with whole expected texts, and the parser is fed hand-built answers in the shape
 * those texts return: a list of windows, then a count of skipped ones. The last tests run scripts
 * through a simulated world, where an effect can be checked only after the world has settled.
 */
#include "Corve/enforcement/BrowserScripts.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corve {
namespace {

using platform::ScriptValue;
using namespace BrowserScripts;

// Joins the lines with newlines and adds none at the end, so a caller that glues two blocks
// together supplies the newline between them.
std::string lines(std::initializer_list<const char*> all) {
    std::string text;
    for (const char* line : all) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// Finds the active tab's position. If reading the index fails, the script compares the active
// tab's id with each tab's id. When neither way works, ai stays 0, which the parser takes as an
// unknown active tab.
const std::string kActiveIndex =
    lines({"set ai to 0", "try", "set ai to active tab index of w", "on error", "set aid to id of active tab of w",
           "set ids to id of every tab of w", "repeat with i from 1 to count of ids",
           "if item i of ids is aid then set ai to i", "end repeat", "end try"});
// The tail of the list scripts, which starts inside the "on error" branch and closes the try and
// the repeat opened before it. A window that failed counts as skipped unless its tab count reads
// as 0. An unreadable count leaves n at -1, so that window is counted too.
const std::string kSkipped =
    lines({"set n to -1", "try", "set n to count of tabs of w", "end try",
           "if n is not 0 then set skipped to skipped + 1", "end try", "end repeat", "return {out, skipped}"});

TEST(BrowserScripts, BodiesAreTheGoldenTexts) {
    // Safari's text asks for no loading state and returns an empty list in that place, so both
    // families give windows of four items.
    EXPECT_EQ(frontTabScript(BrowserFamily::safari),
              lines({"set w to front window",
                     "return {{{id of w, index of current tab of w, {URL of current tab of w}, {}}}, 0}"}));
    EXPECT_EQ(frontTabScript(BrowserFamily::chromium),
              lines({"set w to front window", "set t to active tab of w", "set l to false", "try",
                     "set l to loading of t", "end try"}) +
                  "\n" + kActiveIndex + "\nreturn {{{id of w, ai, {URL of t}, {l}}}, 0}");
    EXPECT_EQ(tabListScript(false),
              lines({"set out to {}", "set skipped to 0", "repeat with w in windows", "try",
                     "set end of out to {id of w, index of current tab of w, URL of every tab of w, {}}", "on error"}) +
                  "\n" + kSkipped);
    EXPECT_EQ(tabListScript(true),
              lines({"set out to {}", "set skipped to 0", "repeat with w in windows", "try", "set ls to {}", "try",
                     "set ls to loading of every tab of w", "end try"}) +
                  "\n" + kActiveIndex + "\n" +
                  lines({"set end of out to {id of w, ai, URL of every tab of w, ls}", "on error"}) + "\n" + kSkipped);
    const auto chromiumList = tabListScript(true);
    // 28 lines make 27 newlines: 8 up to the loading read, 10 for the active index, 2 around the
    // append and 8 in the tail.
    EXPECT_EQ(std::count(chromiumList.begin(), chromiumList.end(), '\n'), 27);

    // The script compares the tab's address immediately before setting it and returns false on a
    // mismatch, because position 3 may hold another page by the time it runs.
    const BrowserTab tab{"com.example.b", "42", 3, *URL::parse("https://a.example/x"), false, true};
    EXPECT_EQ(
        redirectScript(tab, tab.url, *URL::parse("file:///p/corve-blocked.html?url=x")),
        lines({"set t to tab 3 of (first window whose id is 42)", "if (URL of t) is \"https://a.example/x\" then",
               "set URL of t to \"file:///p/corve-blocked.html?url=x\"", "return true", "end if", "return false"}));
    EXPECT_EQ(frontTabSetterScript(BrowserFamily::chromium, "https://a.example/\"q"),
              "set URL of active tab of front window to \"https://a.example/\\\"q\"");
    EXPECT_EQ(frontTabSetterScript(BrowserFamily::safari, "https://a.example/"),
              "set URL of current tab of front window to \"https://a.example/\"");
}

// The order matters for an input of backslash and quote. Backslashes first gives two backslashes,
// then an escaped quote. Quotes first would double the added backslash as well and leave a bare
// quote that ends the literal early.
TEST(BrowserScripts, LiteralsEscapeBackslashesThenQuotes) {
    EXPECT_EQ(appleScriptLiteral(""), "\"\"");
    EXPECT_EQ(appleScriptLiteral("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(appleScriptLiteral("\\\""), "\"\\\\\\\"\"");
}

// Builds one window in the item order the scripts return: identifier, active tab index, addresses,
// loading flags. The flags may be fewer than the addresses.
ScriptValue window(ScriptValue id, int active, std::vector<std::string> urls, std::vector<bool> loading) {
    ScriptValue::List u, l;
    for (auto& s : urls) u.push_back(ScriptValue::text(s));
    for (bool b : loading) l.push_back(ScriptValue::boolean(b));
    return ScriptValue::list({std::move(id), ScriptValue::integer(active), ScriptValue::list(u), ScriptValue::list(l)});
}

ScriptValue answer(ScriptValue::List windows, int skipped) {
    return ScriptValue::list({ScriptValue::list(std::move(windows)), ScriptValue::integer(skipped)});
}

TEST(BrowserScripts, ParsesWindowsAndTabsDroppingWhatIsMalformed) {
    // The first window gives two tabs, as its third address does not parse, and the second gives
    // one. The last two windows are dropped whole, which makes three tabs. The skipped count stays
    // the script's own 1; dropped windows are not added to it.
    const auto value = answer(
        {
            window(ScriptValue::integer(7), 2, {"https://a.example/", "https://a.example/", "http://[bad"},
                   {false, true}),
            window(ScriptValue::text("w\"1\\"), 1, {"https://b.example/"}, {}),
            ScriptValue::list({ScriptValue::integer(9), ScriptValue::integer(1),
                               ScriptValue::list({ScriptValue::text("https://c.example/")})}), // three items
            window(ScriptValue(), 1, {"https://d.example/"}, {}),                              // no identifier
        },
        1);
    const auto parsed = parseTabList(value, "com.example.b", false);
    ASSERT_EQ(parsed.tabs.size(), 3u);
    EXPECT_EQ(parsed.skipped, 1);
    // Two tabs with the same address stay two tabs.
    EXPECT_EQ(parsed.tabs[0], (BrowserTab{"com.example.b", "7", 1, *URL::parse("https://a.example/"), false, false}));
    // Tab positions count from 1, so active index 2 marks the second address, and the second
    // loading flag belongs to it.
    EXPECT_EQ(parsed.tabs[1], (BrowserTab{"com.example.b", "7", 2, *URL::parse("https://a.example/"), true, true}));
    // A numeric identifier is kept as plain digits, but a text one is stored already quoted and
    // escaped, ready to be pasted into a script.
    EXPECT_EQ(parsed.tabs[2].windowID, "\"w\\\"1\\\\\"");
    EXPECT_FALSE(parsed.tabs[2].isLoading);

    // A quoted text identifier goes into the redirect body as a valid string.
    EXPECT_NE(redirectScript(parsed.tabs[2], parsed.tabs[2].url, parsed.tabs[2].url)
                  .find("(first window whose id is \"w\\\"1\\\\\")"),
              std::string::npos);

    // Front reads: the tab takes the active index; an unknown active tab yields none.
    const auto front = parseTabList(answer({window(ScriptValue::integer(7), 4, {"https://a.example/"}, {true})}, 0),
                                    "com.example.b", true);
    ASSERT_EQ(front.tabs.size(), 1u);
    // The index is the window's active index 4, not the address's position 1 in the list, since a
    // front read returns only the active tab's address.
    EXPECT_EQ(front.tabs[0].index, 4);
    EXPECT_TRUE(front.tabs[0].isActive);
    EXPECT_TRUE(parseTabList(answer({window(ScriptValue::integer(7), 0, {"https://a.example/"}, {})}, 0), "b", true)
                    .tabs.empty());
    // In an all-tabs read an unknown active tab only means none is active.
    const auto all =
        parseTabList(answer({window(ScriptValue::integer(7), 0, {"https://a.example/"}, {})}, 0), "b", false);
    ASSERT_EQ(all.tabs.size(), 1u);
    EXPECT_FALSE(all.tabs[0].isActive);
}

TEST(BrowserScripts, ReadResultsBecomeTabsOrFailures) {
    using Failure = ScriptRunner::Failure;
    // An empty failure means the read must succeed with the given number of tabs, which may be 0.
    struct Case {
        const char* name;
        ScriptRunner::Result result;
        std::optional<Failure> failure;
        std::size_t tabs;
    };
    // A read is unreadable only when no window came back and at least one was skipped. Malformed
    // windows or an answer that is not a list give an empty success instead.
    const std::vector<Case> cases = {
        {"failure passes", Failure::timedOut(), Failure::timedOut(), 0},
        {"every window failed", answer({}, 2), Failure::unreadable(), 0},
        {"no windows", answer({}, 0), std::nullopt, 0},
        {"malformed window, none skipped",
         answer({ScriptValue::list({ScriptValue::integer(1), ScriptValue::integer(1), ScriptValue::list({})})}, 0),
         std::nullopt, 0},
        {"one window read, one failed", answer({window(ScriptValue::integer(1), 1, {"https://a.example/"}, {})}, 1),
         std::nullopt, 1},
        {"not a list", ScriptValue::text("x"), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = browserTabs(c.result, "b", false);
        if (c.failure) {
            ASSERT_TRUE(std::holds_alternative<Failure>(got));
            EXPECT_EQ(std::get<Failure>(got), *c.failure);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::vector<BrowserTab>>(got));
            EXPECT_EQ(std::get<std::vector<BrowserTab>>(got).size(), c.tabs);
        }
    }
    EXPECT_TRUE(redirectResult(ScriptValue::boolean(true)));
    EXPECT_FALSE(redirectResult(ScriptValue::boolean(false)));
    EXPECT_FALSE(redirectResult(Failure::timedOut()));
}

TEST(BrowserScripts, ARedirectChangesOnlyATabStillShowingTheExpectedAddress) {
    platform::sim::SimWorld world;
    ScriptRunner runner(world.scripts, world.clocks, world.queues, world.runLoop);
    std::string shown = "https://moved.example/";
    // Stands in for the browser by looking for the shown address in the script's comparison. The
    // leading "is" keeps the target address in the set line from matching. The capture is by
    // reference, so changing the variable below changes later answers.
    world.scripts.browser("com.example.b").respond = [&](const std::string& source) {
        const bool matches = source.find("is \"" + shown + "\"") != std::string::npos;
        return platform::ScriptOutcome(ScriptValue::boolean(matches));
    };
    const BrowserTab tab{"com.example.b", "1", 1, *URL::parse("https://a.example/"), false, true};
    std::vector<bool> answers;
    redirectTab(runner, tab, tab.url, *URL::parse("https://b.example/"), [&](bool ok) { answers.push_back(ok); });
    // Settling delivers the first answer before the shown address changes; otherwise both scripts
    // could be judged against the new one.
    world.settle();
    shown = "https://a.example/";
    redirectTab(runner, tab, tab.url, *URL::parse("https://b.example/"), [&](bool ok) { answers.push_back(ok); });
    world.settle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST(BrowserScripts, TheFrontTabIsScriptedWhenAllowedElseOpenedWithTheBrowser) {
    platform::sim::SimWorld world;
    ScriptRunner runner(world.scripts, world.clocks, world.queues, world.runLoop);
    Automation automation(world.scripts, world.clocks, world.queues);
    const std::string chrome = "com.google.Chrome";
    ASSERT_TRUE(BrowserCatalog::kind(chrome).isSupported());
    world.catalogue.apps.push_back({chrome, "Chrome", std::nullopt, "/usr/share/applications/chrome.desktop"});
    // The permission is checked up front, so the first call finds the browser allowed and takes
    // the script route.
    ASSERT_TRUE(automation.checkNow(chrome));
    openInFrontTab("https://a.example/", chrome, runner, automation, world.catalogue);
    world.settle();
    ASSERT_FALSE(world.scripts.executed().empty());
    EXPECT_NE(world.scripts.executed().back().find("set URL of active tab of front window to \"https://a.example/\""),
              std::string::npos);
    EXPECT_TRUE(world.catalogue.opened.empty());

    // Not allowed: opened through the catalogue; text that is no address does nothing.
    world.scripts.browser(chrome).permission = platform::ScriptTransport::notPermittedError;
    automation.markDenied(chrome);
    // This count is taken after the denial, so an unchanged value later shows that neither call
    // ran a script. The single opened entry then belongs to the valid address.
    const auto scripts = world.scripts.executed().size();
    openInFrontTab("https://b.example/", chrome, runner, automation, world.catalogue);
    openInFrontTab("http://[bad", chrome, runner, automation, world.catalogue);
    world.settle();
    EXPECT_EQ(world.scripts.executed().size(), scripts);
    ASSERT_EQ(world.catalogue.opened.size(), 1u);
}

} // namespace
} // namespace corve
