/*
 * Checks the address that sends a tab to the block page and the way back from it. Most tests build
 * an address with url, turn it into text and parse that again, so that escaping is tested together
 * with the items it protects. The others give original and isRestorable handwritten addresses,
 * which need not come from url, or check the wording shown for a blocked feed. A single const page
 * serves the tests, and one test adds a second page whose base already has a query.
 */
#include "kit/enforcement/BlockPage.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace corve;
using corve::kittest::url;

namespace {

// Built on the first call and shared by const reference, so no test can change the base under
// another.
const BlockPage& page() {
    static const BlockPage instance(URL::fileURL("/home/me/.local/share/Corve/BlockPage/corve-blocked.html"));
    return instance;
}

// The address must parse again from its own text, as the result is used without a check. One
// without a query gives an empty list.
std::vector<URLQueryItem> items(const URL& address) {
    // Read the address back from its text, as the browser would.
    return URL::parse(address.string())->components().queryItems().value_or(std::vector<URLQueryItem>{});
}

// Lets a test compare which items there are and their order apart from their values.
std::vector<std::string> names(const std::vector<URLQueryItem>& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.name);
    return out;
}

} // namespace

TEST(BlockPage, PlainAddressCarriesUrlAndSite) {
    const URL blocked = url("https://www.example.com/watch?v=a+b&x=1");
    const URL address = page().url(blocked, BlockPage::Context{});

    // Scheme and path have to stay those of the base, because original recognises the block page
    // by its scheme and file name.
    EXPECT_EQ(address.scheme(), page().base.scheme());
    EXPECT_EQ(address.path(), page().base.path());
    const std::string query = address.components().percentEncodedQuery().value_or("");
    // Form decoding reads a bare plus as a space, which would turn v=a+b into "a b"; the plus must
    // therefore travel as %2B.
    EXPECT_EQ(query.find('+'), std::string::npos) << query;
    EXPECT_NE(query.find("%2B"), std::string::npos) << query;
    EXPECT_EQ(items(address), (std::vector<URLQueryItem>{{"url", blocked.string()}, {"site", "example.com"}}));
    // Giving just an absent end date must lead to the same address as an empty context.
    EXPECT_EQ(page().url(blocked, std::optional<Date>{}), address);

    struct Case {
        const char* blocked;
        std::optional<std::string> site; // none: no "site" item at all
    };
    const Case cases[] = {
        {"https://WWW.Example.com/", "WWW.Example.com"},     // the "www." test is case-sensitive
        {"https://www.www.example.com/", "www.example.com"}, // removed once
        {"http://wwwexample.com/", "wwwexample.com"},
        {"https://www./", ""},
        {"https://b%C3%BCcher.example/", "b%C3%BCcher.example"}, // the encoded form
        {"https://www.xn--bcher-kva.example/", "b\xC3\xBC" "cher.example"}, // named as a person reads it
        {"https://example.com\\@evil.test/", "example.com"},     // the host the browser opens
        {"https:\\\\www.example.com\\x", "example.com"},
        {"mailto:someone@example.com", std::nullopt},
        {"file:///tmp/page.html", std::nullopt},
        {"about:blank", std::nullopt},
    };
    for (const Case& c : cases) {
        const URL target = url(c.blocked);
        std::vector<URLQueryItem> expected{{"url", target.string()}};
        if (c.site) expected.push_back({"site", *c.site});
        EXPECT_EQ(items(page().url(target, std::optional<Date>{})), expected) << c.blocked;
    }
}

TEST(BlockPage, ContextItemsInOrderAndUnderTheirConditions) {
    // Written in lower case here and expected in upper case in the address.
    const UUID rule = *UUID::fromString("0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9");
    BlockPage::Context full{Date::fromUnix(1700000000.7),
                            "Write the thesis",
                            Difficulty::harder,
                            rule,
                            url("https://docs.example/draft"),
                            "The X feed",
                            "Only the X feed is kept out."};
    // The comparison covers order as well as content, so a new item placed between these would
    // fail it. The fraction of the end time is gone: 1700000000.7 becomes 1700000000.
    EXPECT_EQ(items(page().url(url("https://x.com/home"), full)),
              (std::vector<URLQueryItem>{{"url", "https://x.com/home"},
                                         {"site", "x.com"},
                                         {"until", "1700000000"},
                                         {"goal", "Write the thesis"},
                                         {"mode", "harder"},
                                         {"rule", "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"},
                                         {"back", "https://docs.example/draft"},
                                         {"what", "The X feed"},
                                         {"note", "Only the X feed is kept out."}}));

    // Empty texts are not all treated alike: an empty goal leaves its item out, while an empty
    // what or note is still written, with no value. The unset end time, rule and back address give
    // no items.
    BlockPage::Context sparse;
    sparse.goal = "";
    sparse.what = "";
    sparse.note = "";
    sparse.difficulty = Difficulty::hardcore;
    EXPECT_EQ(items(page().url(url("https://x.com/"), sparse)),
              (std::vector<URLQueryItem>{
                  {"url", "https://x.com/"}, {"site", "x.com"}, {"mode", "hardcore"}, {"what", ""}, {"note", ""}}));
}

TEST(BlockPage, UntilIsWholeUnixSecondsTowardZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // Cutting toward zero differs from rounding down below zero: -1.9 gives -1, not -2. Date{0}
    // shows that the zero of Date lies 978307200 s after the Unix one. Infinite dates end at the
    // limits of a signed 64-bit integer, since converting them directly would be undefined.
    const std::pair<Date, const char*> cases[] = {
        {Date::fromUnix(1.9), "1"},
        {Date::fromUnix(-1.9), "-1"},
        {Date::fromUnix(0), "0"},
        {Date{0}, "978307200"},
        {Date::distantFuture(), "64092211200"},
        {Date::distantPast(), "-62135769600"},
        {Date{inf}, "9223372036854775807"},
        {Date{-inf}, "-9223372036854775808"},
    };
    for (const auto& [until, expected] : cases) {
        const auto list = items(page().url(url("https://x.com/"), until));
        // The items are url, site and until; stopping on another size keeps list[2] in range.
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[2], (URLQueryItem{"until", expected}));
    }
}

TEST(BlockPage, HostileValuesSurviveTheRoundTrip) {
    // Mixes separators, quotes, line breaks, a control character and non-ASCII letters with both a
    // valid and a broken percent sequence. The literal %2B has to come back as those three
    // characters; decoding twice would turn it into a plus.
    const std::string hostile = "a+b & c=d #e %2B%zz% ?q=1/../ \"'<>\\^`{|}[] \t\n\r é 漢 \x01+";
    const URL blocked = url("https://www.sh+op.example/p a+th/?q=a+b&r=%2B&s=x%26y=z#fr ag+");
    const URL back = url("https://back.example/?k=v+w&z=%3D#top");
    BlockPage::Context context{
        Date::fromUnix(-12.5), hostile, Difficulty::easy, UUID::random(), back, hostile, hostile};

    // This base already carries a query with a url item of its own. If that survived in front of
    // the new one, original would read old.example, as it takes the first.
    const BlockPage withQuery(url("file:///opt/corve/BlockPage/corve-blocked.html?stale=1&url=https://old.example/"));
    for (const BlockPage* current : {&page(), &withQuery}) {
        const URL address = current->url(blocked, context);
        const std::string query = address.components().percentEncodedQuery().value_or("");
        EXPECT_EQ(query.find('+'), std::string::npos) << query;
        // A bare # would end the query there and push the remaining items into the fragment.
        EXPECT_EQ(query.find('#'), std::string::npos) << query;
        EXPECT_FALSE(address.components().fragment());

        const auto list = items(address);
        EXPECT_EQ(names(list),
                  (std::vector<std::string>{"url", "site", "until", "goal", "mode", "rule", "back", "what", "note"}));
        // The name check above lets the test go on after a failure, so the size is asserted before
        // items up to list[8] are read.
        ASSERT_EQ(list.size(), 9u);
        EXPECT_EQ(list[0].value, blocked.string());
        EXPECT_EQ(list[1].value, blocked.percentEncodedHost()->substr(4));
        // Cut toward zero from -12.5.
        EXPECT_EQ(list[2].value, "-12");
        EXPECT_EQ(list[3].value, hostile);
        EXPECT_EQ(list[5].value, context.ruleID->uuidString());
        EXPECT_EQ(list[6].value, back.string());
        EXPECT_EQ(list[7].value, hostile);
        EXPECT_EQ(list[8].value, hostile);

        // Closes the circle: the blocked address comes back whole, with its own query and
        // fragment, from both bases.
        EXPECT_EQ(current->original(*URL::parse(address.string())), blocked);
    }
}

TEST(BlockPage, OriginalReadsOnlyItsOwnAddress) {
    const std::string target = "https://example.com/a?b=c";
    // The same address as target, escaped by hand so that its own ? and = stay inside one value.
    const std::string encoded = "https%3A%2F%2Fexample.com%2Fa%3Fb%3Dc";
    struct Case {
        std::string address;
        std::optional<std::string> original;
    };
    // The first url item decides, even when it has no value: a good second one is then not used. A
    // javascript address is returned as it stands, because original only reads; refusing such a
    // target is left to isRestorable.
    const Case cases[] = {
        {page().url(url(target), std::optional<Date>{}).string(), target},
        {"file:///elsewhere/corve-blocked.html?url=" + encoded, target}, // the folder is not compared
        {"file:///elsewhere/corve-blocked.html?x=1&url=" + encoded + "&url=https://second.example/", target},
        {"file:///elsewhere/corve-blocked.html?url=javascript:alert(1)", "javascript:alert(1)"},
        {"https://evil.example/corve-blocked.html?url=" + encoded, std::nullopt}, // another scheme
        {"FILE:///elsewhere/corve-blocked.html?url=" + encoded, std::nullopt},    // compared exactly
        {"file:///elsewhere/corve-blocked.htm?url=" + encoded, std::nullopt},     // another file name
        {"file:///elsewhere/Corve-Blocked.html?url=" + encoded, std::nullopt},
        {"file:///elsewhere/corve-blocked.html", std::nullopt},                        // no query
        {"file:///elsewhere/corve-blocked.html?", std::nullopt},                       // empty query
        {"file:///elsewhere/corve-blocked.html?site=example.com", std::nullopt},       // no "url" item
        {"file:///elsewhere/corve-blocked.html?URL=" + encoded, std::nullopt},         // names are exact
        {"file:///elsewhere/corve-blocked.html?url&url=" + encoded, std::nullopt},     // first has no value
        {"file:///elsewhere/corve-blocked.html?url=http://host:99999/", std::nullopt}, // does not parse
    };
    for (const Case& c : cases) {
        const auto result = page().original(url(c.address));
        EXPECT_EQ(result ? std::optional<std::string>(result->string()) : std::nullopt, c.original) << c.address;
    }
}

TEST(BlockPage, OnlyWebAddressesAreRestorable) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/", true},
        {"http://example.com/x?y", true},
        {"HTTPS://example.com/", true},
        {"javascript:alert(document.cookie)", false},
        {"javascript://example.com/%0Aalert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"ftp://example.com/", false},
        {"chrome://settings", false},
        {"//example.com/", false},
    };
    for (const auto& [text, restorable] : cases) EXPECT_EQ(BlockPage::isRestorable(url(text)), restorable) << text;
}

TEST(BlockPage, FeedWording) {
    const auto rule = [](std::vector<SiteRule> sites, bool blockAdult = false) {
        Rule r;
        r.targets.sites = std::move(sites);
        r.blockAdult = blockAdult;
        return r;
    };
    const SiteRule linkedInFeed("linkedin.com", SiteRule::Level::feed("linkedin"));
    const SiteRule youTubeFeed("youtube.com", SiteRule::Level::feed("youtube"));
    const FeedPreset& linkedIn = *FeedPresets::preset("linkedin");
    const FeedPreset& youTube = *FeedPresets::preset("youtube");
    // The table below needs one phrase without " and " and one with it, as that selects "is" or
    // "are" in the note. Should the presets be reworded, the test stops here instead of failing on
    // puzzling texts.
    ASSERT_EQ(linkedIn.phrase.find(" and "), std::string::npos);
    ASSERT_NE(youTube.phrase.find(" and "), std::string::npos);

    using Wording = BlockPage::Context::FeedWording;
    struct Case {
        const char* label;
        const char* address;
        std::vector<Rule> rules;
        std::optional<Wording> expected;
    };
    // Wording is expected only where feed rules alone cover the page; a whole-site or page rule
    // beside them gives none, since more than the feed is then kept out. The YouTube row also
    // holds a LinkedIn rule, which must be passed over because it does not match the address. Two
    // rules with the same feed still give one wording.
    const Case cases[] = {
        {"single feed",
         "https://www.linkedin.com/feed",
         {rule({linkedInFeed})},
         Wording{"The LinkedIn feed", "Only " + linkedIn.phrase + " is kept out. " + linkedIn.keeps}},
        {"phrase with and",
         "https://www.youtube.com/shorts",
         {rule({linkedInFeed}), rule({youTubeFeed})},
         Wording{"The YouTube feed", "Only " + youTube.phrase + " are kept out. " + youTube.keeps}},
        {"same feed twice",
         "https://linkedin.com/feed",
         {rule({linkedInFeed}), rule({linkedInFeed}, true)},
         Wording{"The LinkedIn feed", "Only " + linkedIn.phrase + " is kept out. " + linkedIn.keeps}},
        {"whole site next to the feed",
         "https://www.linkedin.com/feed",
         {rule({linkedInFeed}), rule({SiteRule::wholeSite("linkedin.com")})},
         std::nullopt},
        {"page next to the feed",
         "https://www.linkedin.com/feed",
         {rule({SiteRule::page("linkedin.com/feed"), linkedInFeed})},
         std::nullopt},
        {"feed target does not match the page", "https://www.linkedin.com/jobs", {rule({linkedInFeed})}, std::nullopt},
        {"no rules", "https://www.linkedin.com/feed", {}, std::nullopt},
        {"no host", "mailto:feed@linkedin.com", {rule({linkedInFeed})}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlockPage::Context::feedWording(url(c.address), c.rules), c.expected) << c.label;
    }
}
