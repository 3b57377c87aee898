/*
 * Checks which apps, hosts and addresses a Rule blocks or targets, through blocksApp, blocksHost,
 * blocksUrl and targetsApp. Most tests are tables in which a row holds one input and the answer
 * expected from each variant of the rule, and the loop below judges the row by all of them.
 * makeRule builds the rules, and withAdult gives a copy with the adult switch set. The four
 * functions differ in reach on aliases, essential apps, and feed and page targets, so an
 * expectation for one cannot be copied to another.
 */
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/RuleMatching.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

using Level = AppRule::Level;

// By default this gives a blocking rule of kind session with the adult switch off. The two
// switches are neighbouring bools, allowOnly first, so swapping them would still compile.
Rule makeRule(std::vector<AppRule> apps, std::vector<SiteRule> sites, bool allowOnly = false, bool blockAdult = false,
              RuleKind kind = RuleKind::session) {
    Rule rule;
    rule.kind = kind;
    rule.targets.apps = std::move(apps);
    rule.targets.sites = std::move(sites);
    rule.allowOnly = allowOnly;
    rule.blockAdult = blockAdult;
    return rule;
}

// Takes the rule by value, so the caller's rule stays as it was and one base rule can be judged
// with the switch off and on in the same loop.
Rule withAdult(Rule rule, bool on) {
    rule.blockAdult = on;
    return rule;
}

// Judges the address through both overloads, the parsed URL and the MatchableURL made from it, and
// reports any row where they disagree.
bool blocksUrlText(const Rule& rule, const char* text) {
    const auto url = URL::parse(text);
    EXPECT_TRUE(url.has_value()) << text;
    // A failed EXPECT does not end the function, so this return keeps the empty optional from
    // being dereferenced.
    if (!url) return false;
    const bool direct = blocksUrl(rule, *url);
    EXPECT_EQ(direct, blocksUrl(rule, MatchableURL(*url))) << text;
    return direct;
}

// The pattern names the site and the level names the feed on it. In a blocking rule such a target
// closes only the feed pages; in an allow-only rule it opens the whole site.
const SiteRule youtubeFeed = SiteRule("youtube.com", SiteRule::Level::feed("youtube"));
const SiteRule redditFeed = SiteRule("reddit.com", SiteRule::Level::feed("reddit"));

// The level of an app decides together with the kind of the rule: block holds for all three kinds,
// limit only for timeLimit and openLimit, and linksOnly for none. An essential app stays open even
// when it is listed.
TEST(RuleMatching, AppsByLevelKindAndEssentials) {
    // Finder is listed in two spellings on purpose: only the exact "com.apple.finder" is
    // essential, so "com.apple.Finder" is blocked like any other app.
    const std::vector<AppRule> apps = {
        {"com.valvesoftware.steam", Level::block},       {"com.hnc.Discord", Level::limit},
        {"com.tinyspeck.slackmacgap", Level::linksOnly}, {"com.apple.finder", Level::block},
        {"com.apple.accessibility.Zoom", Level::block},  {"com.apple.Finder", Level::block}};
    struct Case {
        const char* app;
        bool session, timeLimit, openLimit;
    };
    const std::vector<Case> cases = {
        {"com.valvesoftware.steam", true, true, true},
        {"com.valvesoftware.Steam", false, false, false}, // identifiers compare exactly
        {"com.hnc.Discord", false, true, true},
        {"com.tinyspeck.slackmacgap", false, false, false},
        {"com.apple.finder", false, false, false},             // essential, though listed
        {"com.apple.accessibility.Zoom", false, false, false}, // essential by prefix
        {"com.apple.Finder", true, true, true},                // not essential in another case
        {"org.example.editor", false, false, false},
    };
    // The three rules differ only in kind, so a difference between the columns of a row comes from
    // the kind alone.
    const Rule session = makeRule(apps, {}, false, false, RuleKind::session);
    const Rule timeLimit = makeRule(apps, {}, false, false, RuleKind::timeLimit);
    const Rule openLimit = makeRule(apps, {}, false, false, RuleKind::openLimit);
    for (const Case& c : cases) {
        EXPECT_EQ(blocksApp(session, c.app), c.session) << c.app;
        EXPECT_EQ(blocksApp(timeLimit, c.app), c.timeLimit) << c.app;
        EXPECT_EQ(blocksApp(openLimit, c.app), c.openLimit) << c.app;
    }
    // The set holds entries of different desktops at once, regardless of the system the tests run
    // on.
    EXPECT_TRUE(essentialApps().contains("com.tembrook.corve.mac"));
    EXPECT_TRUE(essentialApps().contains("org.gnome.Settings"));
}

// In an allow-only rule the list turns round: listed and essential apps stay open and the rest are
// blocked. The level of a listed app no longer matters, as the linksOnly and limit entries show.
TEST(RuleMatching, AllowOnlyApps) {
    const std::vector<AppRule> apps = {{"org.example.notes", Level::linksOnly}, {"com.apple.Safari", Level::limit}};
    const Rule appsOnly = makeRule(apps, {}, true);
    // With a site on the list, a browser whose tabs can be read has to stay open, since the
    // allowed site could not be visited otherwise.
    const Rule withSites = makeRule(apps, {SiteRule::wholeSite("example.com")}, true);
    const auto accessibility = BrowserKind::accessibility();
    const auto unsupported = BrowserKind::unsupported();
    const auto notBrowser = BrowserKind::notBrowser();
    struct Case {
        const char* app;
        // Without a kind, it is found from the app's identifier; a given kind replaces that
        // lookup. So Chrome stays open under withSites by itself, but is blocked once it is passed
        // as notBrowser.
        std::optional<BrowserKind> kind;
        bool appsOnlyBlocks, withSitesBlocks;
    };
    const std::vector<Case> cases = {
        {"org.example.notes", std::nullopt, false, false}, // listed at any level: allowed
        {"com.apple.Safari", std::nullopt, false, false},
        {"com.google.Chrome", std::nullopt, true, false},  // controllable browser
        {"org.mozilla.firefox", std::nullopt, true, true}, // tabs cannot be read
        {"org.example.editor", std::nullopt, true, true},
        {"org.example.editor", accessibility, true, false}, // a given kind is used unchanged
        {"com.google.Chrome", notBrowser, true, true},
        {"com.google.Chrome", unsupported, true, true},
        {"com.apple.finder", std::nullopt, false, false}, // essential
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blocksApp(appsOnly, c.app, c.kind), c.appsOnlyBlocks) << c.app;
        EXPECT_EQ(blocksApp(withSites, c.app, c.kind), c.withSitesBlocks) << c.app;
    }
}

// One blocking rule with a target at every level, and one allow-only rule; each URL is judged with
// the adult switch off and on. The allow-only rule ignores the switch.
TEST(RuleMatching, UrlsByLevelAllowOnlyAndAdult) {
    // The last pattern has a star inside its query. For ?id=12&x=1 the star takes "2&" and the
    // final "=1" is left over, so the pattern need not reach the end of the address. For ?ID=1x it
    // takes nothing, and ?id=2x fails on the literal 1.
    const Rule blocking =
        makeRule({}, {SiteRule::wholeSite("example.com"), youtubeFeed, SiteRule::page("github.com/trending"),
                      SiteRule::page("*.medium.com/*"), SiteRule::page("news.site/a?id=1*x")});
    // Shares example.com with the blocking rule, so the same address gets opposite answers, and
    // holds x.com to show that twitter.com is let through as its alias.
    const Rule allowing = makeRule({},
                                   {SiteRule::wholeSite("example.com"), redditFeed, SiteRule::page("github.com/docs"),
                                    SiteRule::wholeSite("x.com")},
                                   true);
    struct Case {
        const char* url;
        bool blocked, blockedWithAdult, allowOnlyBlocked;
    };
    // An alias is resolved before the target is judged, so youtu.be/ counts as the YouTube root
    // page while youtu.be with a video id counts as a watch page and stays open. Addresses without
    // a host are open even under the allow-only rule, which otherwise blocks whatever it does not
    // list.
    const std::vector<Case> cases = {
        {"https://example.com/", true, true, false},
        {"https://WWW.Example.COM/a/b?c=d", true, true, false},
        {"https://deep.sub.example.com", true, true, false},
        {"https://notexample.com/", false, false, true},
        {"https://example.com.evil.org/", false, false, true},
        // feed: root, shorts and feed pages only
        {"https://www.youtube.com/", true, true, true},
        {"https://m.youtube.com/shorts/abc", true, true, true},
        {"https://www.youtube.com/FEED/subscriptions", true, true, true},
        {"https://www.youtube.com/watch?v=1", false, false, true},
        {"https://www.youtube.com/feedback", false, false, true},
        {"https://youtu.be/", true, true, true},              // alias of the root page
        {"https://youtu.be/dQw4w9WgXcQ", false, false, true}, // alias of a watch page
        // pages
        {"https://github.com/trending/rust", true, true, true},
        {"https://GitHub.com/%54RENDING", true, true, true}, // decoded and lower-cased
        {"https://github.com/trendingx", false, false, true},
        {"https://github.com/docs/intro", false, false, false},
        {"https://blog.medium.com/post", true, true, true},
        {"https://medium.com/post", false, false, true}, // a wildcard host gains no bare domain
        {"https://news.site/a?id=12&x=1", true, true, true},
        {"https://news.site/a?ID=1x", true, true, true},
        {"https://news.site/a?id=2x", false, false, true},
        {"https://news.site/a", false, false, true},
        // allow-only: a feed target allows its whole site, aliases follow their site
        {"https://www.reddit.com/r/all", false, false, false},
        {"https://redd.it/abc", false, false, false},
        {"https://twitter.com/home", false, false, false},
        {"https://threads.net/@a", false, false, true},
        // adult lists
        {"https://www.pornhub.com/view", false, true, true},
        {"https://anything.XXX/", false, true, true},
        {"https://notpornhub.com/", false, false, true},
        // no host, or an empty one: never blocked
        {"about:blank", false, false, false},
        {"file:///home/me/page.html", false, false, false},
        {"mailto:someone@example.com", false, false, false},
        {"/relative/path", false, false, false},
    };
    for (const Case& c : cases) {
        // Four answers for three columns: both allow-only checks use the same column, which is how
        // the test shows that the switch has no effect there.
        EXPECT_EQ(blocksUrlText(withAdult(blocking, false), c.url), c.blocked) << c.url;
        EXPECT_EQ(blocksUrlText(withAdult(blocking, true), c.url), c.blockedWithAdult) << c.url;
        EXPECT_EQ(blocksUrlText(withAdult(allowing, false), c.url), c.allowOnlyBlocked) << c.url;
        EXPECT_EQ(blocksUrlText(withAdult(allowing, true), c.url), c.allowOnlyBlocked) << c.url;
    }
    // A rule that blocks the canonical name blocks its aliases.
    const Rule x = makeRule({}, {SiteRule::wholeSite("x.com")});
    // The alias holds for subdomains too, so mobile.twitter.com falls under x.com.
    EXPECT_TRUE(blocksUrlText(x, "https://mobile.twitter.com/i/flow"));
    // A rule without targets blocks nothing as long as it is not allow-only.
    EXPECT_FALSE(blocksUrlText(makeRule({}, {}), "https://example.com/"));
}

// A host alone has no path, so feed and page targets cannot be judged and are left out. Under the
// allow-only rule this makes youtube.com blocked as a host, although a feed target opens the whole
// site when a full address is judged.
TEST(RuleMatching, HostsUseWholeSitesOnly) {
    const std::vector<SiteRule> sites = {SiteRule::wholeSite("example.com"), youtubeFeed, SiteRule::page("github.com"),
                                         SiteRule::wholeSite("x.com")};
    const Rule blocking = makeRule({}, sites);
    const Rule allowing = makeRule({}, sites, true);
    struct Case {
        const char* host;
        bool blocked, blockedWithAdult, allowOnlyBlocked;
    };
    // An empty host is unlisted like any other and so is blocked by the allow-only rule, unlike an
    // address without a host, which blocksUrl leaves open.
    const std::vector<Case> cases = {
        {"example.com", true, true, false},
        {"WWW.Example.COM", true, true, false},
        {"notexample.com", false, false, true},
        {"youtube.com", false, false, true}, // feed and page targets take no part
        {"github.com", false, false, true},
        {"twitter.com", true, true, false}, // alias of x.com
        {"mobile.twitter.com", true, true, false},
        {"pornhub.com", false, true, true},
        {"cams.adult", false, true, true},
        {"", false, false, true},
    };
    // The allow-only rule is tried with the switch on: example.com stays open, and the adult hosts
    // are blocked simply because they are not listed.
    for (const Case& c : cases) {
        EXPECT_EQ(blocksHost(withAdult(blocking, false), c.host), c.blocked) << c.host;
        EXPECT_EQ(blocksHost(withAdult(blocking, true), c.host), c.blockedWithAdult) << c.host;
        EXPECT_EQ(blocksHost(withAdult(allowing, true), c.host), c.allowOnlyBlocked) << c.host;
    }
    // Patterns are compared as stored, without case folding.
    SiteRule upper;
    // Setting the field directly skips the lower-casing that wholeSite does. The capital E then
    // never meets the lower-case host, so code that fills in patterns itself must lower-case them.
    upper.pattern = "Example.org";
    EXPECT_FALSE(blocksHost(makeRule({}, {upper}), "example.org"));
}

// targetsApp tells whether a rule names an app or the site open in it, which is not the same as
// blocking. An app at limit level counts although the rule is of kind session, Finder counts
// although it is essential, and twitter.com does not count as x.com.
TEST(RuleMatching, TargetsNamesAppsWholeSitesAndAdult) {
    const std::vector<AppRule> apps = {{"com.valvesoftware.steam", Level::block},
                                       {"com.hnc.Discord", Level::limit},
                                       {"com.tinyspeck.slackmacgap", Level::linksOnly},
                                       {"com.apple.finder", Level::block}};
    const std::vector<SiteRule> sites = {SiteRule::wholeSite("example.com"), youtubeFeed, SiteRule::page("github.com"),
                                         SiteRule::wholeSite("x.com")};
    const Rule rule = makeRule(apps, sites, false, true);
    struct Case {
        const char* app;
        // Without a host only the app list and its levels decide. With one, an app that is not
        // listed can still be targeted through a whole site or the adult switch.
        std::optional<std::string_view> host;
        bool targeted;
    };
    const std::vector<Case> cases = {
        {"com.valvesoftware.steam", std::nullopt, true},
        {"com.hnc.Discord", std::nullopt, true},
        {"com.tinyspeck.slackmacgap", std::nullopt, false},
        {"com.apple.finder", std::nullopt, true}, // no essential-app exclusion here
        {"org.example.browser", std::nullopt, false},
        {"org.example.browser", "WWW.EXAMPLE.COM", true},
        {"org.example.browser", "youtube.com", false},
        {"org.example.browser", "github.com", false},
        {"org.example.browser", "twitter.com", false}, // no alias mapping
        {"org.example.browser", "pornhub.com", true},
    };
    for (const Case& c : cases) EXPECT_EQ(targetsApp(rule, c.app, c.host), c.targeted) << c.app;
    // The same host is no longer targeted with the switch off, so the last row above is true
    // because of the switch and not because of a listed site.
    EXPECT_FALSE(targetsApp(withAdult(rule, false), "org.example.browser", "pornhub.com"));

    // An allow-only rule lists what it permits, so its entries are not targets: every row must
    // turn false, including those that were true before.
    Rule allowing = rule;
    allowing.allowOnly = true;
    for (const Case& c : cases) EXPECT_FALSE(targetsApp(allowing, c.app, c.host)) << c.app;
}

} // namespace
