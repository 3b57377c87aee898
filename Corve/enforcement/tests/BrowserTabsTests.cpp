/*
 * Runs the enforcer against a simulated browser and checks when tabs are read, when a blocked tab
 * is sent to the block page and when it is given back. The fake browser answers script text by
 * searching it for known phrases, and changes its own tab list when a redirect fits. A test sets
 * addresses and rules, starts the enforcer, then steps simulated time pass by pass; rules live in
 * shared host state, so an edit takes effect on a later pass. Results are read from the fake's
 * counters and from the enforcer's maps. The last tests replace scripting with accessibility nodes
 * and key presses.
 */
#include "Corve/enforcement/tests/EnforcerWorld.hpp"

#include "kit/enforcement/TabPolicy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

using platform::ScriptOutcome;
using platform::ScriptValue;

constexpr const char* kChrome = "com.google.Chrome";

// A scriptable browser with one window (id 7) whose tabs follow the redirects sent to it.
struct FakeBrowser {
    std::vector<std::string> urls;
    // Counted from 1, like the tab numbers in the scripts, while urls is indexed from 0: active 2
    // means urls[1].
    int active = 1;
    // May be shorter than urls; a tab without an entry is reported as not loading.
    std::vector<bool> loading;          // Chromium reports each tab's loading flag
    std::vector<std::string> redirects; // new addresses, in order
    int lists = 0;                      // all-tabs reads answered
    // Used up by the next read, whether of the front tab or of all tabs. Redirects are answered
    // before it is looked at, so they neither fail nor consume it, and a read that fails this way
    // does not raise lists.
    std::optional<ScriptOutcome> failNext;

    // Returns the quoted text that follows marker, or an empty string when the marker is absent.
    // Exactly one space and one quote must stand between them: for "set URL of t to" (15
    // characters) the text starts 17 characters after the marker's start. A backslash is dropped
    // and the character after it copied as it is, so an escaped quote does not end the text.
    static std::string literalAfter(const std::string& source, const std::string& marker) {
        auto at = source.find(marker);
        if (at == std::string::npos) return {};
        at += marker.size() + 2; // the space and the opening quote
        std::string out;
        for (; at < source.size() && source[at] != '"'; ++at) {
            if (source[at] == '\\') ++at;
            out += source[at];
        }
        return out;
    }

    ScriptOutcome answer(const std::string& source) {
        if (auto at = source.find("set t to tab "); at != std::string::npos) {
            // The searched phrase is 13 characters long, so the number starts right behind it;
            // stoi stops at the first character that is not a digit.
            const auto index = static_cast<std::size_t>(std::stoi(source.substr(at + 13)));
            const auto old = literalAfter(source, "if (URL of t) is");
            // A redirect names the address it expects to replace. If the tab has moved on since it
            // was read, or the number is out of range, the answer is false and nothing is changed
            // or recorded.
            if (index < 1 || index > urls.size() || urls[index - 1] != old) return ScriptValue::boolean(false);
            urls[index - 1] = literalAfter(source, "set URL of t to");
            redirects.push_back(urls[index - 1]);
            return ScriptValue::boolean(true);
        }
        if (failNext) return *std::exchange(failNext, std::nullopt);
        // What is neither a redirect nor a front-window script counts as a read of all tabs, so
        // any other script sent to this browser would raise lists as well.
        const bool front = source.find("set w to front window") != std::string::npos;
        if (!front) ++lists;
        ScriptValue::List u, l;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            // A front read still reports the window's real active number but carries only that
            // tab's address: with active 2, only i = 1 passes.
            if (front && i + 1 != static_cast<std::size_t>(active)) continue;
            u.push_back(ScriptValue::text(urls[i]));
            l.push_back(ScriptValue::boolean(i < loading.size() && loading[i]));
        }
        // The order is window id, active tab number, addresses, loading flags. The last two lists
        // run in parallel, so both must be filled for the same tabs.
        const auto window = ScriptValue::list(
            {ScriptValue::integer(7), ScriptValue::integer(active), ScriptValue::list(u), ScriptValue::list(l)});
        return ScriptValue::list({ScriptValue::list({window}), ScriptValue::integer(0)});
    }
};

struct TabsWorld : EnforcerWorld {
    FakeBrowser chrome;
    std::int32_t pid = 0;

    TabsWorld() {
        // The handler holds this object's address, so a TabsWorld has to stay where it was built.
        // Answers are computed when a script arrives, which lets a test change the tabs between
        // passes.
        world.scripts.browser(kChrome).respond = [this](const std::string& s) { return chrome.answer(s); };
        pid = world.workspace.launch({kChrome, "Chrome"});
        // The browser is in front before any test body runs; a test that needs scans alone must
        // bring another app forward.
        world.workspace.userActivates(pid);
        world.settle();
    }
    void block(const std::string& site) { host.state.rules.push_back(siteSession(wall(), site)); }
    // One pass a second, with everything it started done.
    void pass(double seconds = 1) {
        // Time moves first so that whatever is due is seen by this tick. Settling last lets script
        // replies and the redirects they lead to finish before the test looks.
        world.advance(seconds);
        enforcer->tick();
        world.settle();
    }
    // A key that was never written reads as false, the same as a cleared flag.
    bool flag() const { return world.defaults.boolValue(Enforcer::kBlockPagesOpenKey).value_or(false); }
    // A block page address carries the address it replaced, and being able to get that back is the
    // test for one. The url must parse, as the result is used without a check.
    bool onBlockPage(const std::string& url) const { return enforcer->page().original(*URL::parse(url)).has_value(); }
};

TEST(BrowserTabs, NothingIsReadWithoutWebsiteRulesOrOpenBlockPages) {
    TabsWorld w;
    w.chrome.urls = {"https://a.example/"};
    w.started();
    // Six seconds is longer than the five between ordinary scans, so a scan that was wrongly
    // running would show up here.
    for (int i = 0; i < 6; ++i) w.pass();
    EXPECT_TRUE(w.world.scripts.executed().empty());
    EXPECT_FALSE(w.enforcer->frontURL());

    // A time limit on sites only meters the front tab: no scan.
    BlockTargets targets;
    targets.sites.push_back(SiteRule{"a.example", SiteRule::Level::wholeSite()});
    w.host.state.rules.push_back(Rule::make(UUID::random(), "Limit", RuleKind::timeLimit, Difficulty::easy, true,
                                            targets, false, false, std::nullopt, std::nullopt, 30, 0, 0, std::nullopt,
                                            std::nullopt));
    for (int i = 0; i < 6; ++i) w.pass();
    // Front reads do not raise this count, so zero here together with a known front address below
    // shows that only the front tab was read.
    EXPECT_EQ(w.chrome.lists, 0);
    ASSERT_TRUE(w.enforcer->frontURL());
    EXPECT_EQ(*w.enforcer->frontURL(), (EnforcerQueries::FrontTab{kChrome, "https://a.example/"}));
}

TEST(BrowserTabs, BlockedTabsGoToTheBlockPageAndComeBackWhenTheBlockEnds) {
    TabsWorld w;
    w.chrome.urls = {"https://news.example/today", "https://docs.example/", "file:///tmp/notes.txt"};
    w.chrome.active = 2;
    w.block("news.example");
    w.started();
    w.pass();
    w.pass(); // the automation answer is in: scripted from now on
    for (int i = 0; i < 5; ++i) w.pass();
    // The blocked tab is not the active one, so it was found by a scan, not by a front read.
    // Exactly one redirect also means that the block page itself is not redirected again on later
    // passes.
    ASSERT_EQ(w.chrome.redirects.size(), 1u);
    EXPECT_TRUE(w.onBlockPage(w.chrome.urls[0]));
    EXPECT_TRUE(w.flag());
    EXPECT_EQ(*w.enforcer->frontURL(), (EnforcerQueries::FrontTab{kChrome, "https://docs.example/"}));
    // Only web addresses are remembered as the way back.
    EXPECT_TRUE(w.enforcer->lastAllowed().contains(std::string(kChrome) + "|7|2"));
    // Keys are browser id, window id and tab number from 1, so 3 is the file address.
    EXPECT_FALSE(w.enforcer->lastAllowed().contains(std::string(kChrome) + "|7|3"));

    // The block ends: the next scan gives the tab back and keeps the flag; the one after clears it.
    w.host.state.rules.clear();
    // Looping until the count moves stops on the pass of the next scan, wherever in the
    // five-second interval the test stands. The flag can then be checked after exactly one scan
    // and again after exactly two.
    const int lists = w.chrome.lists;
    while (w.chrome.lists == lists) w.pass();
    EXPECT_EQ(w.chrome.urls[0], "https://news.example/today");
    // The scan that gave the tab back had itself read a block page, so it cannot clear the flag;
    // that takes a read that finds none.
    EXPECT_TRUE(w.flag());
    while (w.chrome.lists == lists + 1) w.pass();
    EXPECT_FALSE(w.flag());
    // Reading stops.
    const auto scripts = w.world.scripts.executed().size();
    for (int i = 0; i < 6; ++i) w.pass();
    // This counts scripts of every kind, so front reads have stopped too, not just scans.
    EXPECT_EQ(w.world.scripts.executed().size(), scripts);
}

TEST(BrowserTabs, ABlockPageWhoseOriginalIsNoWebAddressIsLeft) {
    TabsWorld w;
    w.started();
    const auto page = w.enforcer->page();
    w.chrome.urls = {page.url(*URL::parse("javascript:alert(1)"), std::nullopt).string(),
                     page.url(*URL::parse("https://ok.example/"), std::nullopt).string()};
    // No rule blocks a website here, so the flag alone makes the enforcer read the tabs.
    w.world.defaults.setBool(Enforcer::kBlockPagesOpenKey, true);
    for (int i = 0; i < 8; ++i) w.pass();
    EXPECT_EQ(w.chrome.redirects, (std::vector<std::string>{"https://ok.example/"}));
    EXPECT_TRUE(w.flag()) << "a block page is still shown";
}

TEST(BrowserTabs, AWaitingTabSpeedsScansUpUntilItIsDecidedOrGone) {
    TabsWorld w;
    w.chrome.urls = {"https://docs.example/", "https://news.example/"};
    w.chrome.loading = {false, true};
    w.block("news.example");
    w.started();
    const std::string key = std::string(kChrome) + "|7|2";
    // The loop ends on the pass whose scan first saw the loading tab, so the one-second steps
    // below are measured from a scan.
    for (int i = 0; i < 10 && !w.enforcer->waiting().contains(key); ++i) w.pass();
    ASSERT_TRUE(w.enforcer->waiting().contains(key)) << "a loading blocked tab waits";
    const double first = w.enforcer->waiting().at(key);

    // While a tab waits, scans come every second (a pass 0.9 s after one does not scan).
    int lists = w.chrome.lists;
    w.pass();
    EXPECT_EQ(w.chrome.lists, lists + 1);
    EXPECT_EQ(w.enforcer->waiting().at(key), first) << "a second wait keeps the first time";
    // The two short passes add up to one second since the last scan: nothing at 0.9, a scan at
    // 1.0. The interval is kept in time, not in ticks.
    w.pass(0.9);
    EXPECT_EQ(w.chrome.lists, lists + 1);
    w.pass(0.1);
    EXPECT_EQ(w.chrome.lists, lists + 2);
    EXPECT_TRUE(w.chrome.redirects.empty());

    // The waiting tab closes: scans slow down to every 5 s again.
    w.chrome.urls = {"https://docs.example/"};
    w.chrome.loading = {false};
    w.pass();
    EXPECT_TRUE(w.enforcer->waiting().empty());
    // Counted from the scan that found the tab gone, ten seconds hold the scans at 5 and 10, hence
    // two more.
    lists = w.chrome.lists;
    for (int i = 0; i < 10; ++i) w.pass();
    EXPECT_EQ(w.chrome.lists, lists + 2);
}

TEST(BrowserTabs, FailedScansCountUntilTheBrowserIsCoveredAsAnApp) {
    TabsWorld w;
    w.chrome.urls = {"https://docs.example/"};
    w.block("news.example");
    w.started();
    w.pass();
    w.pass();
    // Each call makes exactly one failed scan: the error waits for the next read, and five seconds
    // make a scan due in that same pass.
    auto failScan = [&] {
        w.chrome.failNext = platform::ScriptError{true, -2753};
        w.pass(5);
    };
    // Front reads do not count: make the browser not frontmost.
    const auto other = w.world.workspace.launch({"com.example.editor", "Editor"});
    w.world.workspace.userActivates(other);
    w.world.settle();
    for (int i = 0; i < 4; ++i) failScan();
    EXPECT_EQ(w.enforcer->readFailures[kChrome], 4);
    w.pass(5);
    EXPECT_FALSE(w.enforcer->readFailures.contains(kChrome)) << "a good list starts the count again";
    // Four failures in a row left the browser readable; the fifth in a row does not. Only an
    // unbroken run counts, because the good list above removed the entry.
    for (int i = 0; i < 5; ++i) failScan();
    EXPECT_TRUE(w.enforcer->unreadable.contains(kChrome));
    EXPECT_EQ(w.enforcer->browserKind(kChrome), BrowserKind::unsupported());
}

TEST(BrowserTabs, TheBlockPageNamesTheLatestStrictestRuleInWallClockTime) {
    TabsWorld w;
    const Date now = w.wall();
    BlockTargets targets;
    targets.sites.push_back(SiteRule{"news.example", SiteRule::Level::wholeSite()});
    Rule a = Rule::blockNow("A", 60, Difficulty::easy, targets, std::nullopt, now);
    Rule b = Rule::blockNow("B", 60, Difficulty::harder, targets, std::nullopt, now);
    Rule c = Rule::blockNow("C", 30, Difficulty::hardcore, targets, std::nullopt, now);
    // With one shared start, a and b end together after 60 minutes and c after 30. The name and
    // end come from a, but the difficulty comes from c although it ends first, so the context can
    // mix two rules.
    w.host.state.rules = {a, b, c};
    w.started();
    w.pass();
    const auto context = w.enforcer->blockContext(*URL::parse("https://news.example/"), std::nullopt);
    EXPECT_EQ(context.ruleID, a.id) << "equal ends keep the first";
    EXPECT_EQ(context.difficulty, Difficulty::hardcore);
    ASSERT_TRUE(context.until);
    // The status gives its time on the enforcer's clock and the context on the wall clock, so the
    // two should differ by exactly the gap between the clocks.
    const double offset = w.wall().timeIntervalSince(w.enforcer->now());
    EXPECT_NEAR(context.until->timeIntervalSince(*w.enforcer->status(a).changesAt()), offset, 1e-6);
}

// Which rule the block page names, how hard it says the block is and until when, for sets of running
// rules (ends differ by their minutes; all start now).
TEST(BrowserTabs, TheBlockPageContextFollowsTheMatchingRulesOnly) {
    struct SiteBlock {
        const char* site;
        std::int64_t minutes;
        Difficulty difficulty;
    };
    struct Case {
        const char* name;
        std::vector<SiteBlock> rules;
        // The named rule has the latest end among those matching, while the difficulty is the
        // highest among them. In the third case rule 0 is named for its 90 minutes, yet the
        // 30-minute rule 1 makes it hardcore.
        std::optional<std::size_t> named; // index of the rule named, none when no rule matches
        Difficulty difficulty;
    };
    const std::vector<Case> cases = {
        {"harder beats easy, equal ends name the first",
         {{"news.example", 60, Difficulty::easy}, {"news.example", 60, Difficulty::harder}},
         0,
         Difficulty::harder},
        {"the later end is named",
         {{"news.example", 30, Difficulty::easy}, {"news.example", 90, Difficulty::easy}},
         1,
         Difficulty::easy},
        {"a later-listed rule ending sooner is not named",
         {{"news.example", 90, Difficulty::harder}, {"news.example", 30, Difficulty::hardcore}},
         0,
         Difficulty::hardcore},
        {"rules on other sites count for nothing",
         {{"news.example", 30, Difficulty::easy}, {"other.example", 120, Difficulty::hardcore}},
         0,
         Difficulty::easy},
        {"no matching rule", {{"other.example", 60, Difficulty::hardcore}}, std::nullopt, Difficulty::easy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TabsWorld w;
        w.host.state.settings.goal = "Finish the chapter";
        std::vector<Rule> rules;
        for (const auto& block : c.rules) {
            BlockTargets targets;
            targets.sites.push_back(SiteRule{block.site, SiteRule::Level::wholeSite()});
            // Every rule gets the same name, so only the id can tell which one was picked.
            rules.push_back(Rule::blockNow("Sites", block.minutes, block.difficulty, targets, std::nullopt, w.wall()));
        }
        w.host.state.rules = rules;
        w.started();
        w.pass();
        const auto back = URL::parse("https://news.example/earlier");
        const auto context = w.enforcer->blockContext(*URL::parse("https://news.example/today"), back);
        EXPECT_EQ(context.difficulty, c.difficulty);
        EXPECT_EQ(context.goal, "Finish the chapter");
        EXPECT_EQ(context.back, back);
        if (c.named) {
            const Rule& named = rules[*c.named];
            EXPECT_EQ(context.ruleID, named.id);
            ASSERT_TRUE(context.until);
            EXPECT_NEAR(context.until->timeIntervalSince(*w.enforcer->status(named).changesAt()),
                        w.wall().timeIntervalSince(w.enforcer->now()), 1e-6);
        } else {
            // Without a match the goal and the way back are still filled in, and the difficulty
            // falls back to easy.
            EXPECT_FALSE(context.ruleID);
            EXPECT_FALSE(context.until);
        }
    }
}

TEST(BrowserTabs, TheBlockPageEndIsOnTheWallClockWhenTheTrustedClockDiffers) {
    TabsWorld w;
    const Rule rule = siteSession(w.wall(), "news.example");
    w.host.state.rules = {rule};
    w.started();
    w.pass();
    // The wall clock jumps a minute ahead; the trusted clock keeps counting uptime.
    w.world.setWallClock(w.wall().adding(60));
    w.pass();
    // This gap has to exist for the test to mean anything: with equal clocks, an end left on the
    // enforcer's clock would pass as well.
    ASSERT_NEAR(w.wall().timeIntervalSince(w.enforcer->now()), 60, 1e-6);
    const auto context = w.enforcer->blockContext(*URL::parse("https://news.example/"), std::nullopt);
    ASSERT_TRUE(context.until);
    EXPECT_NEAR(context.until->timeIntervalSince(*w.enforcer->status(rule).changesAt()), 60, 1e-6);
}

TEST(BrowserTabs, AScanInWhichOneBrowserAnswersBusyKeepsTheFlag) {
    constexpr const char* kBrave = "com.brave.Browser";
    TabsWorld w;
    FakeBrowser brave;
    brave.urls = {"https://docs.example/"};
    w.world.scripts.browser(kBrave).respond = [&](const std::string& s) { return brave.answer(s); };
    // The second browser is launched but never activated, so it is reached by scans only and its
    // list count is a count of scans.
    w.world.workspace.launch({kBrave, "Brave"});
    w.chrome.urls = {"https://news.example/"};
    w.block("news.example");
    w.started();
    for (int i = 0; i < 7; ++i) w.pass();
    ASSERT_TRUE(w.onBlockPage(w.chrome.urls[0]));
    ASSERT_TRUE(w.flag());

    // Brave answers a scan slowly and is backed off for 10 s.
    w.world.scripts.browser(kBrave).latency = 2;
    const int slowLists = brave.lists;
    // Runs until the slow answer has been given; the latency is then removed, so that later only
    // the back-off keeps this browser from answering.
    for (int i = 0; i < 10 && brave.lists == slowLists; ++i) w.pass();
    w.world.scripts.browser(kBrave).latency = 0;
    ASSERT_TRUE(w.enforcer->scriptRunner().skipUntil(kBrave));
    const int braveLists = brave.lists;

    // The block ends: the front read gives Chrome's tab back. In the next scan Chrome shows no block
    // page, but Brave is refused as busy and its tabs are unknown: the flag stays.
    w.host.state.rules.clear();
    const int lists = w.chrome.lists;
    for (int i = 0; i < 10 && w.chrome.lists == lists; ++i) w.pass();
    ASSERT_EQ(w.chrome.lists, lists + 1);
    EXPECT_EQ(w.chrome.urls[0], "https://news.example/");
    // An unchanged count shows that the second browser was not asked in this scan. No answer is
    // not the same as no block page.
    EXPECT_EQ(brave.lists, braveLists);
    EXPECT_TRUE(w.flag());

    // Once both answer with lists and neither shows the block page, it clears.
    for (int i = 0; i < 20 && brave.lists == braveLists; ++i) w.pass();
    ASSERT_EQ(brave.lists, braveLists + 1);
    EXPECT_FALSE(w.flag());
}

TEST(BrowserTabs, RestoreAllGivesEveryBlockPageBackThenWaits) {
    TabsWorld w;
    w.started();
    const auto page = w.enforcer->page();
    w.chrome.urls = {page.url(*URL::parse("https://a.example/"), std::nullopt).string(), "https://b.example/",
                     page.url(*URL::parse("https://c.example/"), std::nullopt).string()};
    bool done = false;
    // Called with the platform alone and followed by no tick, so the tabs must be given back
    // without the enforcer's regular passes, and without a flag or rule being set.
    Enforcer::restoreAll(w.world.platform(), [&] { done = true; });
    w.world.settle();
    EXPECT_EQ(w.chrome.urls,
              (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://c.example/"}));
    EXPECT_FALSE(done);
    // Brackets the wait: the callback has not run after 1.4 s and has run by 1.6 s, well after the
    // tabs were restored.
    w.world.advance(1.4);
    EXPECT_FALSE(done);
    w.world.advance(0.2);
    EXPECT_TRUE(done);
}

} // namespace
} // namespace corve::testing

namespace corve::testing {
namespace {

// Matches words anywhere in a message, in any entry held, so an expected absence covers everything
// logged so far and not just the last step.
bool logged(const platform::sim::SimLogger& logger, const std::string& words) {
    return std::any_of(logger.entries.begin(), logger.entries.end(),
                       [&](const auto& entry) { return entry.message.find(words) != std::string::npos; });
}

TEST(BrowserTabs, BrowsersThatMayNotBeScriptedAreReadAndSentOnThroughAccessibility) {
    TabsWorld w;
    // A refused front script marks the browser denied without counting a failed read.
    w.chrome.urls = {"https://docs.example/"};
    w.block("news.example");
    w.started();
    w.pass();
    w.pass();
    w.chrome.failNext = platform::ScriptError{true, platform::ScriptTransport::notPermittedError};
    w.world.scripts.browser(kChrome).permission = platform::ScriptTransport::notPermittedError;
    w.pass(0.5);
    EXPECT_EQ(w.enforcer->browserKind(kChrome), BrowserKind::accessibility());
    EXPECT_FALSE(w.enforcer->readFailures.contains(kChrome));

    // The page address and the address field are separate nodes, and only Return copies the
    // field's text to the page. Typing without the key press would therefore leave the blocked
    // page open.
    auto& ax = w.world.accessibility;
    auto area = ax.node(w.pid, {{"AXRole", std::string("AXWebArea")}, {"AXURL", platform::AXURL{"file:///tmp/n.txt"}}});
    auto field = ax.node(w.pid, {{"AXRole", std::string("AXTextField")},
                                 {"AXDescription", std::string("Address")},
                                 {"AXValue", std::string("file:///tmp/n.txt")}});
    auto window = ax.node(
        w.pid, {{"AXRole", std::string("AXWindow")}, {"AXChildren", std::vector<platform::AXElementRef>{field, area}}});
    ax.app(w.pid)->attributes.insert_or_assign("AXFocusedWindow", platform::AXElementRef(window));
    // Return loads the address the field holds.
    ax.onKeys = [area, field](std::int32_t, platform::AXKeyCommand command) {
        if (command == platform::AXKeyCommand::pressReturn)
            area->attributes.insert_or_assign("AXURL",
                                              platform::AXURL{std::get<std::string>(field->attributes.at("AXValue"))});
    };
    w.pass();
    // On this path only the front tab can be followed, so the key has "ax" in place of window and
    // tab numbers.
    const std::string key = std::string(kChrome) + "|ax";
    ASSERT_TRUE(w.enforcer->lastAllowed().contains(key)) << "any scheme is kept on this path";
    EXPECT_EQ(w.enforcer->lastAllowed().at(key).string(), "file:///tmp/n.txt");

    // Only the page changes; the field keeps the old file address. A block page address found in
    // it afterwards must have been typed by the enforcer.
    area->attributes.insert_or_assign("AXURL", platform::AXURL{"https://news.example/"});
    w.pass();
    ASSERT_EQ(ax.keyPosts().size(), 1u);
    EXPECT_EQ(ax.keyPosts()[0].command, platform::AXKeyCommand::pressReturn);
    const auto typed = std::get<std::string>(field->attributes.at("AXValue"));
    EXPECT_TRUE(w.onBlockPage(typed));
    EXPECT_FALSE(w.flag()) << "only scripted redirects set the flag";
    // The front address is the one read before the redirect in this pass; the block page is seen
    // on the next pass.
    EXPECT_EQ(*w.enforcer->frontURL(), (EnforcerQueries::FrontTab{kChrome, "https://news.example/"}));
    EXPECT_TRUE(logged(w.world.logger, "redirected the front tab of com.google.Chrome"));

    // The browser shows the block page; then the block ends. Without the flag, the front tab is read
    // on while it shows the block page, and given back.
    w.pass();
    ASSERT_TRUE(w.enforcer->frontShowsBlockPage());
    // As the block ends another app comes to the front: the tab is given back once the browser
    // is in front again.
    const auto editor = w.world.workspace.launch({"com.example.editor", "Editor"});
    w.world.workspace.userActivates(editor);
    w.host.state.rules.clear();
    w.pass();
    w.pass();
    // Keys go to whatever is in use, so nothing may be typed while the editor is in front, even
    // though the block has already ended.
    EXPECT_EQ(ax.keyPosts().size(), 1u);
    w.world.workspace.userActivates(w.pid);
    w.pass();
    ASSERT_EQ(ax.keyPosts().size(), 2u);
    EXPECT_EQ(std::get<std::string>(field->attributes.at("AXValue")), "https://news.example/");
    // The tab was given back after the last read, so one more read is needed before the enforcer
    // knows that the block page is gone.
    w.pass();
    EXPECT_FALSE(w.enforcer->frontShowsBlockPage());
    // Then reading stops.
    w.pass();
    EXPECT_FALSE(w.enforcer->frontURL());
    EXPECT_EQ(ax.keyPosts().size(), 2u);

    // Blocked again while another app is in front: the browser's tab is sent on as the browser
    // comes to the front, before the next pass.
    w.world.workspace.userActivates(editor);
    w.block("news.example");
    w.pass();
    EXPECT_EQ(ax.keyPosts().size(), 2u);
    w.world.workspace.userActivates(w.pid);
    // Settling without a tick is the point: the third key press can only come from the app switch
    // itself.
    w.world.settle();
    ASSERT_EQ(ax.keyPosts().size(), 3u);
    EXPECT_TRUE(w.onBlockPage(std::get<std::string>(field->attributes.at("AXValue"))));
}

TEST(BrowserTabs, ABrowserWhoseBlockedTabCannotBeSentAwayIsCoveredAsAnApp) {
    TabsWorld w;
    w.chrome.urls = {"https://docs.example/"};
    w.world.scripts.browser(kChrome).permission = platform::ScriptTransport::notPermittedError;
    w.block("news.example");
    w.started();
    // Sets the denial directly instead of waiting for a script to be refused, so the accessibility
    // path is in use from the first pass.
    w.enforcer->automation().markDenied(kChrome);
    ASSERT_EQ(w.enforcer->browserKind(kChrome), BrowserKind::accessibility());

    // The page is read, but its address field takes no text and no keys reach the browser.
    auto& ax = w.world.accessibility;
    auto area =
        ax.node(w.pid, {{"AXRole", std::string("AXWebArea")}, {"AXURL", platform::AXURL{"https://news.example/"}}});
    auto field = ax.node(w.pid, {{"AXRole", std::string("AXTextField")},
                                 {"AXDescription", std::string("Address")},
                                 {"AXValue", std::string("news.example")}});
    // Both ways to steer the tab are shut: the field refuses new text and key presses fail. The
    // page can still be read, so the enforcer knows that a blocked site is open.
    field->readOnly.insert("AXValue");
    ax.keysFail = true;
    auto window = ax.node(
        w.pid, {{"AXRole", std::string("AXWindow")}, {"AXChildren", std::vector<platform::AXElementRef>{field, area}}});
    ax.app(w.pid)->attributes.insert_or_assign("AXFocusedWindow", platform::AXElementRef(window));
    for (int i = 0; i < 5 && !w.enforcer->unsteerable.contains(kChrome); ++i) w.pass();

    EXPECT_TRUE(w.enforcer->unsteerable.contains(kChrome));
    EXPECT_EQ(w.enforcer->browserKind(kChrome), BrowserKind::unsupported());
    EXPECT_TRUE(w.enforcer->apps().hidden().contains(w.pid)) << "covered as an app";
    ASSERT_TRUE(w.panel.notice());
    ASSERT_FALSE(w.world.notifications.delivered.empty());
    EXPECT_EQ(w.world.notifications.delivered.back().identifier, "unsupported.com.google.Chrome");
    EXPECT_TRUE(logged(w.world.logger, "could not be sent to the block page"));
    // A failed attempt must not be logged as a redirect.
    EXPECT_FALSE(logged(w.world.logger, "redirected"));

    // Once no website is blocked the browser gets another chance.
    w.host.state.rules.clear();
    w.pass();
    EXPECT_TRUE(w.enforcer->unsteerable.empty());
    // Only the mark for failed steering is forgotten. The scripting denial remains, so the browser
    // returns to accessibility and not to scripting.
    EXPECT_EQ(w.enforcer->browserKind(kChrome), BrowserKind::accessibility());
}

} // namespace
} // namespace corve::testing
