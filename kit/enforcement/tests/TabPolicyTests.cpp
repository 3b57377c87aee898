/*
 * Hands a tab policy snapshots of a browser tab and checks which of four actions comes back:
 * redirect to the block page, restore the original address, leave the tab, or wait. The policy
 * receives two callbacks, one that says whether an address is blocked and one that supplies the
 * block page's context for a host, and the tests record what these were asked as well as the
 * result. One test is a table of single decisions. The other two feed the address of a redirect
 * back in as the next snapshot, which covers the round trip through the block page.
 */
#include "kit/enforcement/TabPolicy.hpp"
#include "kit/model/RuleMatching.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace corve;
using corve::kittest::url;

namespace corve {
// Readable failures.
void PrintTo(const TabAction& action, std::ostream* out) {
    // Indexed by the numeric value of the kind, so the names must stand in the order of the
    // enumerators, and a new kind needs a name here or the read runs past the end.
    static constexpr const char* names[] = {"redirect", "restore", "leave", "wait"};
    *out << names[static_cast<int>(action.kind())];
    if (action.url()) *out << "(" << action.url()->string() << ")";
}
} // namespace corve

namespace {

// Built on first use and shared by the tests, which only read it.
const TabPolicy& policy() {
    static const TabPolicy instance(BlockPage(URL::fileURL("/data/Corve/BlockPage/corve-blocked.html")));
    return instance;
}

// Pages under blocked.example are blocked.
bool blocked(const URL& address) {
    const auto host = address.host();
    return host && host->find("blocked.example") != std::string::npos;
}

} // namespace

TEST(TabPolicy, DecidesEachTab) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string blockedPage = "https://www.blocked.example/feed?x=1+2";
    // Addresses of the real block page, each carrying an original address as a redirected tab
    // would show it. The queries hold + and =, which have to survive being carried inside another
    // address.
    const std::string onPageForBlocked = policy().page.url(url(blockedPage), std::optional<Date>{}).string();
    const std::string onPageForAllowed =
        policy().page.url(url("https://fine.example/read?a=b"), std::optional<Date>{}).string();
    // The file name of the real block page in another folder. Rows append the address it claims to
    // carry, and expect the tab to be left alone.
    const std::string lookAlike = "file:///tmp/Downloads/corve-blocked.html?url=";

    enum Expect { redirect, restoreFine, leave, wait };
    struct Case {
        const char* label;
        std::string address;
        bool loading;
        bool focused;
        // Seconds since the last typing. It matters only for the tab in front: the row behind it
        // with 0.1 s redirects at once.
        double sinceTyping;
        // Seconds the tab has been waiting already, empty when no wait is under way.
        std::optional<double> waited;
        Expect expected;
    };
    // Both limits are pinned from each side: a wait of 2.9 s goes on and one of 3.0 s ends in a
    // redirect, typing 1.99 s ago waits and 2.0 s ago does not. A full wait outranks typing 0.1 s
    // ago, and NaN for either time gives a redirect, so a bad time cannot put off a block forever.
    const Case cases[] = {
        {"blocked, idle", blockedPage, false, false, 60, std::nullopt, redirect},
        {"blocked, loading", blockedPage, true, false, 60, std::nullopt, wait},
        {"blocked, loading, waited 2.9 s", blockedPage, true, false, 60, 2.9, wait},
        {"blocked, loading, waited 3.0 s", blockedPage, true, false, 60, 3.0, redirect},
        {"blocked, loading, waited NaN", blockedPage, true, false, 60, nan, redirect},
        {"blocked, in front, typed 1.99 s ago", blockedPage, false, true, 1.99, std::nullopt, wait},
        {"blocked, in front, typed 2.0 s ago", blockedPage, false, true, 2.0, std::nullopt, redirect},
        {"blocked, in front, typing, waited 3.0 s", blockedPage, false, true, 0.1, 3.0, redirect},
        {"blocked, behind, typing", blockedPage, false, false, 0.1, std::nullopt, redirect},
        {"blocked, in front, typing time NaN", blockedPage, false, true, nan, std::nullopt, redirect},
        {"allowed", "https://fine.example/", true, true, 0, std::nullopt, leave},
        {"no host", "about:blank", false, false, 60, std::nullopt, leave},
        {"block page, still blocked", onPageForBlocked, false, false, 60, std::nullopt, leave},
        {"block page, allowed again", onPageForAllowed, true, true, 0, 5.0, restoreFine},
        {"look-alike carrying script", lookAlike + "javascript:alert(1)", false, false, 60, std::nullopt, leave},
        {"look-alike carrying script with host", lookAlike + "javascript://fine.example/%250Aalert(1)", false, false,
         60, std::nullopt, leave},
        {"look-alike carrying a local file", lookAlike + "file:///etc/passwd", false, false, 60, std::nullopt, leave},
    };

    for (const Case& c : cases) {
        const TabSnapshot tab{url(c.address), c.loading, c.focused};
        std::vector<std::string> asked;
        std::vector<std::string> contextHosts;
        const auto isBlocked = [&](const URL& address) {
            asked.push_back(address.string());
            return blocked(address);
        };
        const auto context = [&](std::string_view host) {
            contextHosts.emplace_back(host);
            BlockPage::Context ctx;
            ctx.goal = "Focus";
            return ctx;
        };
        const TabAction action = policy().action(tab, isBlocked, context, c.sinceTyping, c.waited);

        switch (c.expected) {
        case redirect: {
            // The expected address is rebuilt from the same goal the callback returned, so a match
            // shows that the context reached the block page's address.
            BlockPage::Context ctx;
            ctx.goal = "Focus";
            EXPECT_EQ(action, TabAction::redirect(policy().page.url(tab.url, ctx))) << c.label;
            EXPECT_EQ(contextHosts, std::vector<std::string>{"www.blocked.example"}) << c.label;
            break;
        }
        case restoreFine: EXPECT_EQ(action, TabAction::restore(url("https://fine.example/read?a=b"))) << c.label; break;
        case leave: EXPECT_EQ(action, TabAction::leave()) << c.label; break;
        case wait: EXPECT_EQ(action, TabAction::wait()) << c.label; break;
        }
        // Context belongs to a redirect alone; a tab that is left, restored or told to wait must
        // not cause a request for it.
        if (c.expected != redirect) {
            EXPECT_TRUE(contextHosts.empty()) << c.label;
        }
        // A host-less page and an address that may not be restored are decided without asking.
        if (c.address == "about:blank" || c.address.starts_with(lookAlike)) {
            EXPECT_TRUE(asked.empty()) << c.label;
        }
    }
}

TEST(TabPolicy, RedirectedTabComesBackWhenAllowedAgain) {
    const TabSnapshot tab{url("https://news.example/story?id=7&q=a+b"), false, false};
    const auto blockedNow = [](const URL&) { return true; };
    const auto allowedNow = [](const URL&) { return false; };
    const auto noContext = [](std::string_view) { return BlockPage::Context{}; };

    const TabAction redirect = policy().action(tab, blockedNow, noContext, 60, std::nullopt);
    ASSERT_EQ(redirect.kind(), TabAction::Case::redirect);
    // The address is turned into text and parsed again, since a later snapshot knows the tab only
    // by its address.
    const TabSnapshot onPage{*URL::parse(redirect.url()->string()), false, true};

    // The tab is in front and typing was 0 seconds ago, yet neither answer is a wait: typing does
    // not delay leaving or restoring.
    EXPECT_EQ(policy().action(onPage, blockedNow, noContext, 0, std::nullopt), TabAction::leave());
    EXPECT_EQ(policy().action(onPage, allowedNow, noContext, 0, std::nullopt), TabAction::restore(tab.url));
}

// The block page carries the tab's text as the browser gave it, and a restore sends that text back,
// whatever spelling the browser used; the host passed on is the one the browser opens.
TEST(TabPolicy, CarriesTheBrowsersTextExactly) {
    Rule rule;
    rule.targets.sites = {SiteRule::wholeSite("example.com")};
    // A real site rule decides here, not the substring helper, so the rows also check that rule
    // matching finds the host in each odd spelling.
    const auto blockedByRule = [&](const URL& address) { return blocksUrl(rule, address); };
    const auto allowedNow = [](const URL&) { return false; };

    // Each row pairs the tab's text with the host that context must be asked for. A backslash ends
    // the host as a slash does, so example.com\@evil.test names example.com, and the @ after it
    // does not turn example.com into a user name.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/a%zz b?q=1+2&r=%2B#f", "example.com"},
        {"https:\\\\example.com\\x", "example.com"},
        {"  https://example.com:8080\\x", "example.com"},
        {"https://Example.com./x", "Example.com."},
        {"https://example.com\\@evil.test/", "example.com"},
        {"https://\xEF\xBD\x85xample.com/", "%EF%BD%85xample.com"}, // its own spelling names that host
    };
    for (const auto& [text, host] : cases) {
        const auto tabURL = URL::parse(text);
        // An ASSERT, because the lines below dereference the parsed address; the checks of the
        // kind guard the redirect's address in the same way.
        ASSERT_TRUE(tabURL) << text;
        std::vector<std::string> hosts;
        const auto context = [&](std::string_view h) {
            hosts.emplace_back(h);
            return BlockPage::Context{};
        };
        const TabAction redirect = policy().action({*tabURL, false, false}, blockedByRule, context, 60, std::nullopt);
        ASSERT_EQ(redirect.kind(), TabAction::Case::redirect) << text;
        EXPECT_EQ(hosts, std::vector<std::string>{host}) << text;

        const TabSnapshot onPage{*URL::parse(redirect.url()->string()), false, false};
        EXPECT_EQ(policy().action(onPage, blockedByRule, context, 60, std::nullopt), TabAction::leave()) << text;
        const TabAction restore = policy().action(onPage, allowedNow, context, 60, std::nullopt);
        ASSERT_EQ(restore.kind(), TabAction::Case::restore) << text;
        // Compared with the raw text, so leading spaces, backslashes and the stray %zz must all
        // come back unchanged.
        EXPECT_EQ(restore.url()->string(), text);
    }
    // The mirror case: the backslash ends the host at evil.test, so a rule for example.com does
    // not apply.
    EXPECT_EQ(policy().action(
                  {url("https://evil.test\\@example.com/"), false, false}, blockedByRule,
                  [](std::string_view) { return BlockPage::Context{}; }, 60, std::nullopt),
              TabAction::leave());
}
