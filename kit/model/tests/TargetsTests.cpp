/*
 * Checks the rules for turning typed or stored text into blocking targets, and for deciding which
 * URLs those targets cover. The tests build up in layers: domain and pattern text first, then site
 * rules and the feed preset table, then JSON records, and last the combined target lists. Most
 * tests run a table of cases through one function and stream the input into the failure message,
 * so a broken row can be found without a debugger. No state is shared between tests, so their
 * order doesn't matter. Expected strings are exact, including case, spaces and list order.
 */
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/model/SiteRule.hpp"
#include "kit/model/URLPattern.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

// Stands for an absent optional in the case tables, which keeps it distinct from an empty string:
// a pattern can have no query at all or an empty one, and the two split differently.
const std::nullopt_t none = std::nullopt;

// Sets the fields directly instead of using the two-argument constructor, which would rewrite the
// pattern ("YouTube.com" becomes "youtube.com"). Expected values and mixed-case stored patterns
// therefore stay exactly as spelled here.
SiteRule storedSite(std::string pattern, SiteRule::Level level) {
    SiteRule rule;
    rule.pattern = std::move(pattern);
    rule.level = std::move(level);
    return rule;
}

// A URL that fails to parse is recorded as a test failure and also returns false. Without that
// check, a negative case could pass merely because its URL was malformed.
bool matchesURL(const SiteRule& rule, const char* url) {
    const auto parsed = URL::parse(url);
    EXPECT_TRUE(parsed.has_value()) << url;
    return parsed && rule.matches(*parsed);
}

TEST(DomainInput, NormalizesTypedText) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"  HTTPS://www.Example.COM/Path?q=1#frag \n", "example.com"},
        {"example.com?x", "example.com"},
        {"example.com#x", "example.com"},
        {"www.www.example.com", "www.example.com"},
        {"example.com:8080/x", "example.com:8080"},
        {"\xC3\x84XAMPLE.de", "\xC3\xA4xample.de"},                                        // kept as typed, lower-cased
        {"\xEF\xBD\x97\xEF\xBD\x97\xEF\xBD\x97.fa\xC3\x9F.ExAmPlE", "fa\xC3\x9F.example"}, // full-width made plain
        {"127.1", "127.0.0.1"},
        {"example", none},
        {"exa mple.com", none},
        {".example.com", none},
        {"example.com./", none},
        {"https://www./", none},
        {"", none},
        {"   ", none},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(DomainInput::normalize(input), expected) << '"' << input << '"';
    }
}

// Only the first argument is lower-cased, so callers must pass a domain that is already
// normalised. A suffix counts only after a dot: "notexample.com" ends in "example.com", but the
// character before it is "t".
TEST(DomainInput, HostCoversDomainOnlyAtDotBoundaries) {
    EXPECT_TRUE(DomainInput::host("Example.com", "example.com"));
    EXPECT_TRUE(DomainInput::host("a.b.EXAMPLE.com", "example.com"));
    EXPECT_FALSE(DomainInput::host("notexample.com", "example.com"));
    EXPECT_FALSE(DomainInput::host("example.com", "Example.com")) << "the domain is not lower-cased";
}

TEST(URLPattern, NormalizeAndSplit) {
    EXPECT_EQ(URLPattern::normalize("  HTTPS://www.Example.com/Watch?V=1#t=3 "), "example.com/watch?v=1");
    EXPECT_EQ(URLPattern::normalize("www.www.a.com"), "www.a.com");
    EXPECT_EQ(URLPattern::normalize(" "), "");

    using Parts = URLPattern::Parts;
    // The host ends at the first "/" or "?", and the path at the first "?". Everything after that
    // belongs to the query, so the later "/" and "?" in "q=/1?" are plain text.
    EXPECT_EQ(URLPattern::split("a.com"), (Parts{"a.com", "", none}));
    EXPECT_EQ(URLPattern::split("a.com/x/y"), (Parts{"a.com", "/x/y", none}));
    EXPECT_EQ(URLPattern::split("a.com/x?q=/1?"), (Parts{"a.com", "/x", "q=/1?"}));
    // A trailing "?" gives a present but empty query, whereas "a.com" gives none.
    EXPECT_EQ(URLPattern::split("a.com?"), (Parts{"a.com", "", ""}));
}

TEST(URLPattern, PathAndGlob) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const std::vector<Case> paths = {
        {"/a", "/a", true},
        {"/a", "/a/b", true},
        {"/a", "/ab", false},
        {"/a/", "/a", true},
        {"/a/", "/a/b", true},
        {"/", "/", true},
        {"/", "", true},
        {"/", "/x", false},
        {"/", "//x", false}, // the root page alone
        {"/a/*/c", "/a/x/c", true},
        {"/a/*/c", "/a/x/c/d", false},
        {"/feed", "/feedback", false},
    };
    for (const Case& c : paths) EXPECT_EQ(URLPattern::path(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;

    // Here the path field holds plain text. A star takes any run of characters, including none,
    // slashes and dots, and the text must match from end to end. In "ab*ba" against "aba" the
    // fixed parts need four characters and may not share the "b", so three are too few.
    const std::vector<Case> globs = {
        {"abc", "abc", true},       {"abc", "abcd", false},      {"*", "", true},
        {"a*", "a/b.c", true},      {"*c", "abc", true},         {"*c", "cb", false},
        {"a*b*c", "axxbyyc", true}, {"a*b*c", "acb", false},     {"a**c", "ac", true},
        {"ab*ba", "aba", false},    {"*.x.com", "x.com", false}, {"*.x.com", "m.x.com", true},
    };
    for (const Case& c : globs) EXPECT_EQ(URLPattern::glob(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

TEST(URLPattern, MatchesHostPathAndQuery) {
    struct Case {
        const char* pattern;
        const char* host;
        const char* path;
        std::optional<std::string> query;
        bool matches;
    };
    // No path means any page, while "a.com/" means the root only. A plain host also covers
    // subdomains, but "*.a.com" needs one. The query is compared as a lower-cased prefix:
    // "V=12&t=3" starts with "v=1" and matches, "t=3&v=1" does not. An empty query in the pattern
    // accepts any query or none.
    const std::vector<Case> cases = {
        {"a.com", "A.com", "/anything", "x=1", true},
        {"a.com", "m.a.com", "", none, true},
        {"a.com", "ba.com", "/", none, false},
        {"a.com/", "a.com", "/", none, true},
        {"a.com/", "a.com", "/x", none, false},
        {"*.a.com", "m.a.com", "/", none, true},
        {"*.a.com", "a.com", "/", none, false},
        {"a.com/watch?v=1", "a.com", "/watch", "V=12&t=3", true},
        {"a.com/watch?v=1", "a.com", "/watch", "t=3&v=1", false},
        {"a.com/watch?v=1", "a.com", "/watch", none, false},
        {"a.com/watch?", "a.com", "/watch", none, true},
        {"a.com/watch?", "a.com", "/watch", "x", true},
        {"a.com/r/*/comments", "a.com", "/R/Sub/Comments", none, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLPattern::matches(c.pattern, c.host, c.path, c.query), c.matches)
            << c.pattern << " vs " << c.host << c.path << "?" << c.query.value_or("(none)");
    }
}

TEST(SiteRule, ConstructorsNormaliseAndDeriveIdAndDomain) {
    // The id joins the level's text and the normalised pattern with "|", so one address yields
    // different ids at different levels.
    const SiteRule whole = SiteRule::wholeSite(" https://WWW.Example.com/x ");
    EXPECT_EQ(whole.pattern, "example.com");
    EXPECT_EQ(whole.id(), "site|example.com");
    EXPECT_TRUE(whole.coversWholeHost());
    // With no dot there is no domain to extract, so the rule falls back to the text itself,
    // trailing space included.
    EXPECT_EQ(SiteRule::wholeSite("Localhost ").pattern, "localhost ") << "no domain: lower-cased, untrimmed";

    const SiteRule page = SiteRule::page("https://www.Example.com/Watch?v=1#t");
    EXPECT_EQ(page.pattern, "example.com/watch?v=1");
    EXPECT_EQ(page.id(), "page|example.com/watch?v=1");
    EXPECT_EQ(page.domain(), "example.com");
    EXPECT_EQ(SiteRule::page("example.com?x").domain(), "example.com");
    EXPECT_FALSE(page.coversWholeHost());

    const SiteRule feed("YouTube.com", SiteRule::Level::feed("youtube"));
    EXPECT_EQ(feed.id(), "feed:youtube|youtube.com");
    EXPECT_EQ(feed.domain(), "youtube.com");
    // The constructor keeps a preset id that isn't in the table. Such an id is replaced only when
    // a record is read from JSON.
    EXPECT_EQ(SiteRule("x.com", SiteRule::Level::feed("nope")).level, SiteRule::Level::feed("nope"));
}

TEST(SiteRule, Suggested) {
    struct Case {
        const char* typed;
        SiteRule expected;
    };
    // A host covered by a preset gets that preset's feed rule, and the pattern becomes the
    // preset's domain rather than the typed one: "m.youtube.com" gives "youtube.com" and
    // "twitter.com" gives "x.com". Another valid domain becomes a whole-site rule that keeps its
    // subdomain. Text that yields no domain becomes a page rule.
    const std::vector<Case> cases = {
        {"m.youtube.com/watch?v=1", storedSite("youtube.com", SiteRule::Level::feed("youtube"))},
        {"https://twitter.com/home", storedSite("x.com", SiteRule::Level::feed("x"))},
        {"Instagram.com", storedSite("instagram.com", SiteRule::Level::feed("instagram"))},
        {"news.example.com/path", storedSite("news.example.com", SiteRule::Level::wholeSite())},
        {"not a domain/x", storedSite("not a domain/x", SiteRule::Level::page())},
    };
    for (const Case& c : cases) EXPECT_EQ(SiteRule::suggested(c.typed), c.expected) << c.typed;
}

TEST(SiteRule, WholeSiteMatching) {
    const SiteRule rule = SiteRule::wholeSite("example.com");
    for (const char* url :
         {"https://example.com", "http://www.example.com/a?b", "https://M.EXAMPLE.COM/x", "https://a.b.example.com/"}) {
        EXPECT_TRUE(matchesURL(rule, url)) << url;
    }
    // The last two strings do parse as URLs, but a mail address and a bare path without a scheme
    // must not match, even though both contain the domain.
    for (const char* url :
         {"https://notexample.com/", "https://example.com.evil.org/", "mailto:me@example.com", "example.com/path"}) {
        EXPECT_FALSE(matchesURL(rule, url)) << url;
    }
}

TEST(SiteRule, FeedMatchingCoversOnlyFeedPages) {
    const SiteRule youtube("youtube.com", SiteRule::Level::feed("youtube"));
    for (const char* url : {"https://www.youtube.com/", "https://youtube.com", "https://m.youtube.com/shorts/abc",
                            "https://www.youtube.com/feed/subscriptions", "https://WWW.YOUTUBE.COM/Shorts"}) {
        EXPECT_TRUE(matchesURL(youtube, url)) << url;
    }
    // The path is compared at slash boundaries, so "/feedback" isn't under "/feed". The last URL
    // has a feed path on a host outside the preset.
    for (const char* url :
         {"https://www.youtube.com/watch?v=1", "https://www.youtube.com/results?search_query=x",
          "https://www.youtube.com/@channel", "https://www.youtube.com/feedback", "https://vimeo.com/shorts"}) {
        EXPECT_FALSE(matchesURL(youtube, url)) << url;
    }

    // Each preset has its own feed paths: the home page counts for YouTube above, but not for
    // Instagram.
    const SiteRule instagram("instagram.com", SiteRule::Level::feed("instagram"));
    EXPECT_FALSE(matchesURL(instagram, "https://www.instagram.com/"));
    EXPECT_TRUE(matchesURL(instagram, "https://www.instagram.com/reels/abc/"));

    EXPECT_TRUE(matchesURL(SiteRule("x.com", SiteRule::Level::feed("x")), "https://twitter.com/home"));
    // The pattern is not consulted; an unknown preset matches nothing.
    EXPECT_TRUE(matchesURL(storedSite("other.org", SiteRule::Level::feed("reddit")), "https://old.reddit.com/r/all"));
    EXPECT_FALSE(matchesURL(storedSite("reddit.com", SiteRule::Level::feed("nope")), "https://reddit.com/"));
}

TEST(SiteRule, PageMatchingUsesDecodedPathAndQuery) {
    // The first URL decodes and lower-cases to path "/café/a b/more", which lies below the rule's
    // path, and to query "q=a+b c&x=1", which starts with the rule's query. A plus sign is not
    // turned into a space, so the second URL's "q=a b" fails against "q=a+b c".
    const SiteRule rule = SiteRule::page("example.com/caf\xC3\xA9/a b?q=a+b c");
    EXPECT_TRUE(matchesURL(rule, "https://www.example.com/CAF%C3%A9/A%20B/more?Q=A+B%20C&x=1"));
    EXPECT_FALSE(matchesURL(rule, "https://www.example.com/caf%C3%A9/a%20b?q=a%20b"));
    EXPECT_TRUE(matchesURL(SiteRule::page("example.com"), "https://ex%61mple.com/")) << "the host is decoded";
    EXPECT_FALSE(matchesURL(SiteRule::page("example.com"), "file:///tmp/example.com"));
}

TEST(FeedPresets, TableAndLookups) {
    const auto& all = FeedPresets::all();
    // Fatal on purpose: the lookups below index up to all[5], which would read past the end of a
    // shorter table.
    ASSERT_EQ(all.size(), 6u);
    std::vector<std::string> ids;
    for (const FeedPreset& preset : all) {
        ids.push_back(preset.id);
        EXPECT_FALSE(preset.domains.empty());
        EXPECT_TRUE(preset.isDefault);
        // Preset domains must already be in normalised form, because host matching doesn't
        // lower-case the domain side.
        for (const std::string& domain : preset.domains) EXPECT_EQ(DomainInput::normalize(domain), domain);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"youtube", "reddit", "x", "instagram", "linkedin", "facebook"}));
    EXPECT_EQ(all[2].domains.size(), 2u);
    // Comparing addresses shows that a lookup returns a pointer into the table itself, with null
    // for no match. Ids are case-sensitive, while the domain lookup normalises its input and
    // accepts subdomains.
    EXPECT_EQ(FeedPresets::preset("reddit"), &all[1]);
    EXPECT_EQ(FeedPresets::preset("Reddit"), nullptr);
    EXPECT_EQ(FeedPresets::presetForDomain("https://www.Facebook.com/x"), &all[5]);
    EXPECT_EQ(FeedPresets::presetForDomain("old.reddit.com"), &all[1]);
    EXPECT_EQ(FeedPresets::presetForDomain("notreddit.com"), nullptr);
}

TEST(TargetRecords, ReadingLevelsIsLenientExceptForATypeError) {
    struct Case {
        const char* json;
        std::optional<SiteRule::Level> level; // none: the record fails
    };
    // An absent, null or unrecognised level reads as a whole site, including a feed id that
    // differs from the table only in case. A level that isn't a string fails the record, as does a
    // pattern that is absent or not a string.
    const std::vector<Case> sites = {
        {R"({"pattern":"a.com"})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":null})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":"site"})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":"page"})", SiteRule::Level::page()},
        {R"({"pattern":"a.com","level":"Page"})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":"feed:youtube"})", SiteRule::Level::feed("youtube")},
        {R"({"pattern":"a.com","level":"feed:YouTube"})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":"feed:"})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":"whatever"})", SiteRule::Level::wholeSite()},
        {R"({"pattern":"a.com","level":3})", none},
        {R"({"pattern":"a.com","level":["page"]})", none},
        {R"({"level":"page"})", none},
        {R"({"pattern":7,"level":"page"})", none},
    };
    for (const Case& c : sites) {
        if (c.level) {
            EXPECT_EQ(json::decodeText<SiteRule>(c.json).level, *c.level) << c.json;
        } else {
            EXPECT_THROW(json::decodeText<SiteRule>(c.json), DecodingError) << c.json;
        }
    }
    EXPECT_EQ(json::decodeText<SiteRule>(R"({"pattern":"WWW.A.com/X","level":"page","x":1})").pattern, "WWW.A.com/X")
        << "stored patterns are not normalised again";

    // App levels are more lenient than site levels: even a number or an object reads as block
    // instead of throwing. The bundle ID keeps its spaces and case.
    const std::vector<std::pair<const char*, AppRule::Level>> apps = {
        {R"({"bundleID":" Com.A "})", AppRule::Level::block},
        {R"({"bundleID":" Com.A ","level":"limit"})", AppRule::Level::limit},
        {R"({"bundleID":" Com.A ","level":"linksOnly"})", AppRule::Level::linksOnly},
        {R"({"bundleID":" Com.A ","level":"LIMIT"})", AppRule::Level::block},
        {R"({"bundleID":" Com.A ","level":4})", AppRule::Level::block},
        {R"({"bundleID":" Com.A ","level":{}})", AppRule::Level::block},
        {R"({"bundleID":" Com.A ","level":null})", AppRule::Level::block},
    };
    for (const auto& [text, level] : apps) {
        const AppRule app = json::decodeText<AppRule>(text);
        EXPECT_EQ(app, (AppRule{" Com.A ", level})) << text;
    }
    EXPECT_THROW(json::decodeText<AppRule>(R"({"level":"block"})"), DecodingError);
    EXPECT_THROW(json::decodeText<AppRule>(R"({"bundleID":null})"), DecodingError);
}

TEST(TargetRecords, WritingThenReadingGivesAnEqualRecord) {
    const std::vector<SiteRule> sites = {SiteRule::wholeSite("a.com"), SiteRule::page("a.com/x?y"),
                                         SiteRule("youtube.com", SiteRule::Level::feed("youtube"))};
    for (const SiteRule& site : sites) {
        EXPECT_EQ(json::decodeText<SiteRule>(json::encodeText(site)), site) << site.id();
    }
    EXPECT_EQ(json::encode(SiteRule::wholeSite("a.com")), json::Json::parse(R"({"pattern":"a.com","level":"site"})"));
    // The exact round trip holds only for preset ids in the table. An unknown one comes back as a
    // rule for the whole site, which covers more than the feed rule did.
    const SiteRule unknownFeed("a.com", SiteRule::Level::feed("nope"));
    EXPECT_EQ(json::decodeText<SiteRule>(json::encodeText(unknownFeed)), SiteRule::wholeSite("a.com"));

    // Looping over the full list of levels means a newly listed level is tested without a change
    // here.
    for (AppRule::Level level : AppRule::allLevels) {
        const AppRule app{"com.example.App", level};
        EXPECT_EQ(json::decodeText<AppRule>(json::encodeText(app)), app);
    }
}

// Holds one rule for each app and site level, so that a view which includes or drops the wrong
// level shows up. Two tests depend on this order and content.
BlockTargets oneOfEach() {
    BlockTargets t;
    t.apps = {{"block.app", AppRule::Level::block},
              {"limit.app", AppRule::Level::limit},
              {"links.app", AppRule::Level::linksOnly}};
    t.sites = {SiteRule::wholeSite("a.com"), SiteRule("youtube.com", SiteRule::Level::feed("youtube")),
               SiteRule::page("b.com/x")};
    return t;
}

TEST(BlockTargets, ViewsAndCounts) {
    BlockTargets t = oneOfEach();
    // The bundle ID view takes block and limit rules but leaves out links-only ones, and the
    // domain view takes whole-site rules alone.
    EXPECT_EQ(t.bundleIDs(), (std::vector<std::string>{"block.app", "limit.app"}));
    EXPECT_EQ(t.domains(), (std::vector<std::string>{"a.com"}));
    EXPECT_EQ(t.counts(), (BlockTargets::Counts{1, 1, 1, 2}));

    // Writing a view back unchanged must alter nothing, including levels, order and the rules the
    // view doesn't show.
    BlockTargets same = t;
    same.setBundleIDs(same.bundleIDs());
    same.setDomains(same.domains());
    EXPECT_EQ(same, t);

    BlockTargets apps = t;
    // Listed apps that already have a rule keep their level and place, even the links-only one,
    // which the view hides. "block.app" isn't listed and goes. "new.app" is added once, at the
    // end, as a block rule.
    apps.setBundleIDs({"new.app", "limit.app", "new.app", "links.app"});
    EXPECT_EQ(apps.apps, (std::vector<AppRule>{{"limit.app", AppRule::Level::limit},
                                               {"links.app", AppRule::Level::linksOnly},
                                               {"new.app", AppRule::Level::block}}));
    // An empty list clears only what the view shows, so the links-only rule survives.
    apps.setBundleIDs({});
    EXPECT_EQ(apps.apps, (std::vector<AppRule>{{"links.app", AppRule::Level::linksOnly}}));

    BlockTargets sites = t;
    // "a.com" goes, while the feed and page rules stay in front. The last two inputs both
    // normalise to "b.com" and add one rule; the existing page rule for "b.com/x" doesn't stand in
    // for it.
    sites.setDomains({"Localhost", "https://www.b.com/y", "b.com"});
    EXPECT_EQ(sites.sites, (std::vector<SiteRule>{
                               SiteRule("youtube.com", SiteRule::Level::feed("youtube")), SiteRule::page("b.com/x"),
                               storedSite("localhost", SiteRule::Level::wholeSite()), SiteRule::wholeSite("b.com")}));

    EXPECT_TRUE(BlockTargets().isEmpty());
    BlockTargets blob;
    // A selection counts by being present, not by its size, so zero bytes still make the targets
    // non-empty.
    blob.selection = std::vector<std::uint8_t>{};
    EXPECT_FALSE(blob.isEmpty());
}

TEST(BlockTargets, LegacyListsMergeIntoTheGivenTargets) {
    // The second and third arguments are the legacy lists. Rules given directly come first and
    // win, so "limit.app" keeps its limit level, and repeated legacy entries are added once.
    const BlockTargets t(none, {"limit.app", "new.app", "new.app"}, {"WWW.A.com", "https://c.com/x", "c.com"},
                         {{"limit.app", AppRule::Level::limit}},
                         {storedSite("WWW.B.com", SiteRule::Level::wholeSite())});
    EXPECT_EQ(t.apps, (std::vector<AppRule>{{"limit.app", AppRule::Level::limit}, {"new.app", AppRule::Level::block}}));
    EXPECT_EQ(t.domains(), (std::vector<std::string>{"b.com", "a.com", "c.com"}));
}

TEST(BlockTargets, JsonFormWithLegacyKeys) {
    struct Case {
        const char* json;
        std::vector<AppRule> apps;
        std::vector<SiteRule> sites;
    };
    // A legacy list is used only when its newer key is absent or, as shown for apps, null; an
    // empty "apps" array still overrides "bundleIDs". Unlike the constructor and setters, reading
    // keeps duplicates. Legacy domains are normalised where possible, but bundle IDs stay as
    // written.
    const std::vector<Case> cases = {
        {R"({})", {}, {}},
        {R"({"bundleIDs":["a","a"]})", {{"a", AppRule::Level::block}, {"a", AppRule::Level::block}}, {}},
        {R"({"apps":[],"bundleIDs":["a"]})", {}, {}},
        {R"({"apps":null,"bundleIDs":[" A "]})", {{" A ", AppRule::Level::block}}, {}},
        {R"({"domains":[" HTTPS://www.Example.com/Path ","no-dot","x.com","x.com"]})",
         {},
         {SiteRule::wholeSite("example.com"), storedSite("no-dot", SiteRule::Level::wholeSite()),
          SiteRule::wholeSite("x.com"), SiteRule::wholeSite("x.com")}},
        {R"({"sites":[{"pattern":"p.com","level":"page"}],"domains":["x.com"]})", {}, {SiteRule::page("p.com")}},
    };
    for (const Case& c : cases) {
        const auto t = json::decodeText<BlockTargets>(c.json);
        EXPECT_EQ(t.apps, c.apps) << c.json;
        EXPECT_EQ(t.sites, c.sites) << c.json;
        EXPECT_EQ(t.selection, none) << c.json;
    }

    // A wrong type anywhere fails the whole read, and so does a single bad rule inside a list; no
    // partial targets are returned.
    for (const char* bad : {R"({"selection":"not base64!"})", R"({"apps":{}})", R"({"bundleIDs":[1]})",
                            R"({"sites":[{"level":"page"}]})", R"({"domains":"a.com"})", R"([])"}) {
        EXPECT_THROW(json::decodeText<BlockTargets>(bad), DecodingError) << bad;
    }

    BlockTargets t = oneOfEach();
    // The selection is written as Base64: bytes 00 FF 10 split into the six-bit values 0, 15, 60
    // and 16, which are "A", "P", "8" and "Q".
    t.selection = std::vector<std::uint8_t>{0x00, 0xFF, 0x10};
    const json::Json written = json::encode(t);
    EXPECT_EQ(written["selection"], "AP8Q");
    // The written legacy list is narrower than bundleIDs(): it leaves out "limit.app". Nothing is
    // lost on reading back, since the full "apps" list takes precedence.
    EXPECT_EQ(written["bundleIDs"], json::Json::parse(R"(["block.app"])"));
    EXPECT_EQ(written["domains"], json::Json::parse(R"(["a.com"])"));
    EXPECT_EQ(json::decode<BlockTargets>(written), t);
    // An absent selection leaves its key out, while the four lists are written even when empty.
    EXPECT_FALSE(json::encode(BlockTargets()).contains("selection"));
    EXPECT_EQ(json::encode(BlockTargets()), json::Json::parse(R"({"apps":[],"sites":[],"bundleIDs":[],"domains":[]})"));
}

} // namespace
