// Spellings of an address that a browser opens as the same site must meet the same rules; spellings
// a browser opens as another site, or refuses, must not. The "why" of each row is the browser's
// reading by the URL standard, worked out by hand.
#include "kit/foundation/Json.hpp"
#include "kit/foundation/WebAddress.hpp"
#include "kit/model/RuleMatching.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace corve;

namespace {

// A rule with site targets and nothing else. The tests rely on Rule's defaults making it a
// blocking rule and not an allow-only one, since they expect unlisted addresses to stay open.
Rule blocking(std::vector<SiteRule> sites) {
    Rule rule;
    rule.targets.sites = std::move(sites);
    return rule;
}

// Every row is judged by three rules whose hosts do not overlap, so no row expects more than one
// of them to block. Where all three columns are false, the address leads elsewhere, stays open or
// cannot be opened at all.
TEST(BrowserSpelling, EverySpellingOfABlockedSiteIsBlocked) {
    // The address targets are given in the form a browser reduces them to, such as [::1] for
    // [0:0:0:0:0:0:0:1], so the longer spellings in the rows must be reduced before they can
    // match.
    const Rule whole =
        blocking({SiteRule::wholeSite("example.com"), SiteRule::wholeSite("127.0.0.1"), SiteRule::wholeSite("[::1]")});
    const Rule feed = blocking({SiteRule("youtube.com", SiteRule::Level::feed("youtube"))});
    // Covers the page itself and what lies below it, so /private and /private/x match but /public
    // does not.
    const Rule page = blocking({SiteRule::page("example.net/private")});

    struct Case {
        const char* text;
        bool whole, feed, page;
        const char* why;
    };
    const Case cases[] = {
        {"https://example.com/x", true, false, false, "plain"},
        {"https://example.com./x", true, false, false, "a trailing dot names the same host"},
        {"https://example.com../x", false, false, false, "two trailing dots name another host"},
        {"\t https://example.com/", true, false, false, "leading tab and space are stripped"},
        {"https://example.com/ \x01", true, false, false, "trailing controls are stripped"},
        {"https://exa\tmple.c\nom/", true, false, false, "tab and line feed are deleted anywhere"},
        {"ht\rtps://example.com/", true, false, false, "carriage return in the scheme is deleted"},
        {"https:\\\\example.com\\x", true, false, false, "\\ is / in http(s)"},
        {"https:/\\example.com/", true, false, false, "mixed slashes"},
        {"https://example.com\\x", true, false, false, "\\ ends the host"},
        {"https:example.com/", true, false, false, "no slashes after the scheme"},
        {"https:////example.com/", true, false, false, "any number of slashes"},
        {"https://example.com:8080\\x", true, false, false, "\\ ends the port too"},
        {"https://example.com\\@evil.test/", true, false, false, "\\ ends the host before the @"},
        {"https://evil.test\\@example.com/", false, false, false, "the browser goes to evil.test"},
        {"https://example.com@evil.test/", false, false, false, "user info before the last @"},
        {"https://a@b:c@example.com/", true, false, false, "user info ends at the last @"},
        {"HTTPS://EXAMPLE.COM/", true, false, false, "case"},
        {"https://ex%61mple.com/", true, false, false, "the host is percent-decoded"},
        {"https://\xEF\xBD\x85\xEF\xBD\x98\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x90\xEF\xBD\x8C\xEF\xBD\x85.com/", true,
         false, false, "full-width letters map to ASCII"},
        {"https://example\xE3\x80\x82"
         "com/",
         true, false, false, "the ideographic full stop is a dot"},
        {"https://exam\xC2\xADple.com/", true, false, false, "a soft hyphen is ignored"},
        {"https://exam\xE2\x80\x8Bple.com/", true, false, false, "a zero-width space is ignored"},
        {"https://\xEF\xBB\xBF"
         "example.com/",
         true, false, false, "a zero-width no-break space is ignored"},
        {"https://EXAMPLE.\xE2\x84\xAA\xE2\x84\xAA.com/", false, false, false,
         "Kelvin signs map to kk: example.kk.com is another host"},
        {"https://www.example.com:443/?q#f", true, false, false, "subdomain, port, query, fragment"},
        {"https://notexample.com/", false, false, false, "no dot boundary"},
        {"https://example.com.evil.test/", false, false, false, "another host"},
        {"https://exa mple.com/", false, false, false, "refused: space in the host"},
        {"https://example.com:99999/", false, false, false, "refused: port out of range"},
        {"https://ex%25ample.com/", false, false, false, "refused: % in the host"},
        {"https://[example.com]/", false, false, false, "refused: not an IPv6 address"},
        {"example.com", false, false, false, "no scheme: nothing to open without a base"},
        {"ftp://example.com/", true, false, false, "the web's other schemes are read alike"},
        {"javascript://example.com/%0Aalert(1)", false, false, false, "script, not the site"},
        {"file://example.com/x", false, false, false, "a file, not the site"},
        // IPv4 and IPv6 forms
        {"http://127.0.0.1/", true, false, false, "dotted decimal"},
        {"http://0x7f.1/", true, false, false, "hexadecimal and a short form"},
        {"http://2130706433/", true, false, false, "one 32-bit number"},
        {"http://127.1/", true, false, false, "short form"},
        {"http://0177.0.0.01/", true, false, false, "octal parts"},
        {"http://127.0.0.1./", true, false, false, "a trailing dot"},
        {"http://127.0.0.256/", false, false, false, "refused: a part out of range"},
        {"http://[0:0:0:0:0:0:0:1]/", true, false, false, "uncompressed IPv6"},
        {"http://[0::0:1]:8080/", true, false, false, "partly compressed IPv6"},
        // the feed: the root page, /shorts and /feed only
        {"https://www.youtube.com/", false, true, false, "the home feed"},
        {"https://www.youtube.com", false, true, false, "an empty path is the root"},
        {"https://www.youtube.com/shorts/x", false, true, false, "Shorts"},
        {"https://www.youtube.com/x/../shorts/x", false, true, false, "dot segments resolved"},
        {"https://www.youtube.com/./shorts/x", false, true, false, "a single dot segment"},
        {"https://www.youtube.com/a/%2e%2e/shorts/x", false, true, false, "an encoded dot-dot"},
        {"https://www.youtube.com/a/.%2E/shorts/x", false, true, false, "half encoded"},
        {"https://www.youtube.com\\shorts\\x", false, true, false, "backslashes in the path"},
        {"https://www.youtube.com/watch/..", false, true, false, "resolves to the root"},
        {"https://www.youtube.com./shorts/x", false, true, false, "a trailing dot"},
        {"https://www.youtube.com/watch?v=1", false, false, false, "a watch page stays open"},
        {"https://www.youtube.com//watch", false, false, false, "the root pattern names the root alone"},
        {"https://www.youtube.com/feedback", false, false, false, "not below /feed"},
        {"https://www.youtube.com/shorts%2Fx", false, true, false, "decoded as before"},
        // a page rule
        {"https://example.net/private/x", false, false, true, "below the page"},
        {"https://example.net/public/../private", false, false, true, "dot segments resolved"},
        {"https://example.net/private/../public", false, false, false, "resolves elsewhere"},
        {"https://EXAMPLE.net./Private", false, false, true, "case and a trailing dot"},
        {"https://example.net/%70rivate", false, false, true, "decoded"},
        {"https:example.net\\private", false, false, true, "no slashes and a backslash"},
    };
    for (const Case& c : cases) {
        // Built once from the raw text and then given to all three rules, so their answers rest on
        // the same reading of the address.
        const MatchableURL address(c.text);
        EXPECT_EQ(blocksUrl(whole, address), c.whole) << c.text << ": " << c.why;
        EXPECT_EQ(blocksUrl(feed, address), c.feed) << c.text << ": " << c.why;
        EXPECT_EQ(blocksUrl(page, address), c.page) << c.text << ": " << c.why;
        // A URL made of the same text reads the same.
        if (const auto url = URL::parse(c.text)) {
            EXPECT_EQ(MatchableURL(*url).original(), address.original()) << c.text;
        }
    }
}

// A domain typed in Unicode is kept readable and matched in the browser's form, so it meets what
// the browser reports; a stored Unicode domain is mapped for matching but stays as stored.
TEST(BrowserSpelling, TypedAndStoredUnicodeDomains) {
    // This is the ASCII form of faß.example. The ß is encoded as a letter of its own and not
    // replaced by ss, so a mapping to "fass" would miss the address.
    const char* punycode = "https://xn--fa-hia.example/x";
    // The same host with capital letters and the ß as UTF-8: it needs both lower-casing and the
    // ASCII mapping before it equals the first address.
    const char* unicode = "https://FA\xC3\x9F.example/x";

    // Only the case changes when a rule is typed; the ß stays readable in the pattern instead of
    // turning into xn--fa-hia.
    EXPECT_EQ(SiteRule::wholeSite("fa\xC3\x9F.ExAmPlE").pattern, "fa\xC3\x9F.example");
    // A page pattern loses its scheme, and its path and query are lower-cased as well: /X?Y is
    // kept as /x?y.
    EXPECT_EQ(SiteRule::page("https://fa\xC3\x9F.example/X?Y").pattern, "fa\xC3\x9F.example/x?y");
    // Both kinds of target must meet both spellings of the address, though the pattern itself
    // holds the readable form.
    for (const SiteRule& typed : {SiteRule::wholeSite("fa\xC3\x9F.example"), SiteRule::page("fa\xC3\x9F.example/x")}) {
        EXPECT_TRUE(blocksUrl(blocking({typed}), punycode)) << typed.pattern;
        EXPECT_TRUE(blocksUrl(blocking({typed}), unicode)) << typed.pattern;
    }

    const std::string stored = R"([{"pattern":"fa\u00df.example","level":"site"},)"
                               R"({"pattern":"*.fa\u00df.example/x","level":"page"}])";
    const auto sites = json::decodeText<std::vector<SiteRule>>(stored);
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].pattern, "fa\xC3\x9F.example");
    const Rule legacy = blocking({sites[0]});
    EXPECT_TRUE(blocksUrl(legacy, punycode));
    EXPECT_TRUE(blocksUrl(legacy, unicode));
    EXPECT_TRUE(blocksHost(legacy, "www.xn--fa-hia.example"));
    // The rule lists no apps, so only the host can make this true, and it must pass through
    // capitals, the ß and a trailing dot.
    EXPECT_TRUE(targetsApp(legacy, "org.example.browser", "FA\xC3\x9F.example."));
    // The pattern *.faß.example/x needs a subdomain, here www, and covers /x/y below its path;
    // with /y only the path differs, and it no longer matches.
    EXPECT_TRUE(blocksUrl(blocking({sites[1]}), "https://www.xn--fa-hia.example/x/y"));
    EXPECT_FALSE(blocksUrl(blocking({sites[1]}), "https://www.xn--fa-hia.example/y"));
    // The ASCII form serves matching only. If it leaked into the pattern, saving would change what
    // the user stored.
    EXPECT_EQ(json::encode(sites), json::parse(stored)) << "never rewritten";
}

// Names typed outside ASCII are shown as typed and matched as browsers read them; a look-alike
// mixing scripts is kept in the ASCII form browsers show for it; stored ASCII forms stay as they are.
TEST(BrowserSpelling, InternationalNamesShownAsTypedMatchedAsRead) {
    const struct {
        const char* typed;
        const char* stored;  // also what every screen shows
        const char* address; // the browser's form of the host
    } cases[] = {
        {"Caf\xC3\xA9.fr", "caf\xC3\xA9.fr", "https://xn--caf-dma.fr/menu"},
        {"\xC3\x84"
         "BC.DE",
         "\xC3\xA4"
         "bc.de",
         "https://www.xn--bc-uia.de/"},
        {"\xC4\xB0stanbul.com", "i\xCC\x87stanbul.com", "https://xn--istanbul-o0e.com/"},
        {"xn--caf-dma.fr", "xn--caf-dma.fr", "https://xn--caf-dma.fr/"},
        // Latin "p" among Cyrillic letters: a look-alike of "apple.com".
        {"\xD0\xB0p\xD1\x80le.com", "xn--ple-5cd5f.com", "https://xn--ple-5cd5f.com/"},
    };
    // Each name goes through every way of making a rule, by hand, as a suggestion, as a page and
    // from JSON, because all of them must store and match alike.
    for (const auto& c : cases) {
        const SiteRule rule = SiteRule::wholeSite(c.typed);
        EXPECT_EQ(rule.pattern, c.stored) << c.typed;
        EXPECT_EQ(SiteRule::suggested(c.typed).pattern, c.stored) << c.typed;
        EXPECT_TRUE(blocksUrl(blocking({rule}), c.address)) << c.typed;
        // A page target without a path must still block the address, whether that ends in / or in
        // /menu.
        EXPECT_TRUE(blocksUrl(blocking({SiteRule::page(c.typed)}), c.address)) << c.typed;
        // Guards against a pattern that fails to map and then matches everything.
        EXPECT_FALSE(blocksUrl(blocking({rule}), "https://unrelated.example/")) << c.typed;
        // Goes through real JSON text, so the escaping and parsing of non-ASCII letters is covered
        // too. The pattern read back must equal the one first stored.
        const auto read = json::decodeText<SiteRule>(json::encode(rule).dump());
        EXPECT_EQ(read.pattern, c.stored) << c.typed;
        EXPECT_TRUE(blocksUrl(blocking({read}), c.address)) << c.typed;
    }
    // Display works the other way, from the browser's form to a readable one, and keeps the
    // subdomain. The look-alike stays in ASCII, so it cannot be mistaken for the name it imitates.
    EXPECT_EQ(WebAddress::hostForDisplay("www.xn--caf-dma.fr"), "www.caf\xC3\xA9.fr");
    EXPECT_EQ(WebAddress::hostForDisplay("xn--ple-5cd5f.com"), "xn--ple-5cd5f.com");
    EXPECT_EQ(WebAddress::hostForDisplay("example.com"), "example.com");
}

// Here a bare host comes in, with no scheme or path around it, and must get the same mapping as
// the host of a full address.
TEST(BrowserSpelling, HostsAreMappedLikeAddresses) {
    const Rule rule = blocking({SiteRule::wholeSite("example.com"), SiteRule::wholeSite("127.0.0.1")});
    // The third host starts with a full-width e; the last two are other spellings of 127.0.0.1.
    for (const char* host : {"example.com.", "EXAMPLE.com", "\xEF\xBD\x85xample.com", "0x7f.1", "2130706433"}) {
        EXPECT_TRUE(blocksHost(rule, host)) << host;
        // No app is listed in the rule, so a true answer can only come from the host.
        EXPECT_TRUE(targetsApp(rule, "org.example.browser", host)) << host;
    }
    // Just one trailing dot may be dropped; stripping all of them would wrongly turn this host
    // into example.com.
    EXPECT_FALSE(blocksHost(rule, "example.com.."));
}

} // namespace
