/*
 * Sorts apps into browser kinds from their bundle identifier and declared traits, then decides
 * whether a browser whose pages cannot be read must be blocked. Control runs in three stages that
 * the tests take one by one: a lookup in fixed tables with the traits as a fallback, an adjustment
 * for the granted permissions, and a check of the kind against the given rules. The constants
 * below stand for the possible outcomes and are compared by value throughout.
 */
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/model/Rule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

const BrowserKind safari = BrowserKind::supported(BrowserFamily::safari);
const BrowserKind chromium = BrowserKind::supported(BrowserFamily::chromium);
const BrowserKind accessibility = BrowserKind::accessibility();
const BrowserKind unsupported = BrowserKind::unsupported();
const BrowserKind notBrowser = BrowserKind::notBrowser();

TEST(BrowserKind, EqualityReadsPagesAndFamilies) {
    EXPECT_EQ(chromium, BrowserKind::supported(BrowserFamily::chromium));
    EXPECT_NE(chromium, safari);
    EXPECT_NE(accessibility, unsupported);
    EXPECT_TRUE(safari.readsPages());
    EXPECT_TRUE(accessibility.readsPages());
    EXPECT_FALSE(unsupported.readsPages());
    EXPECT_FALSE(notBrowser.readsPages());
    EXPECT_EQ(activeTab(BrowserFamily::safari), "current tab");
    EXPECT_EQ(activeTab(BrowserFamily::chromium), "active tab");
    EXPECT_EQ(fromRawValue("chromium", std::type_identity<BrowserFamily>{}), BrowserFamily::chromium);
    EXPECT_EQ(fromRawValue("Safari", std::type_identity<BrowserFamily>{}), std::nullopt);
}

// The sizes are pinned, so adding or dropping a table entry means changing a number here as well.
// The loop then ties the tables together: an identifier that has a display name must also count as
// a known browser.
TEST(BrowserCatalog, TableSizes) {
    EXPECT_EQ(BrowserCatalog::supported().size(), 16u);
    EXPECT_EQ(BrowserCatalog::knownUnsupported().size(), 26u);
    EXPECT_EQ(BrowserCatalog::neverBrowsers().size(), 7u);
    EXPECT_EQ(BrowserCatalog::named().size(), 18u);
    for (const auto& browser : BrowserCatalog::named()) {
        EXPECT_TRUE(BrowserCatalog::isKnownBrowser(browser.bundleID)) << browser.bundleID;
    }
}

TEST(BrowserCatalog, Classification) {
    // Each set of traits differs from another in one respect, so a changed result points at a
    // single condition. Mixed case is deliberate, because schemes, content types and the category
    // have to match in either case.
    const AppTraits webFile({"HTTP", "https", "File"}, {});
    const AppTraits webHtml({"http", "https"}, {"public.html"});
    const AppTraits webHtmlBusiness({"http", "https"}, {"PUBLIC.HTML"}, "Public.App-Category.Business");
    const AppTraits webFileBusiness({"http", "https", "file"}, {}, "public.app-category.business");
    const AppTraits httpsOnly({"https"}, {"html"});
    const AppTraits webNoHtml({"http", "https"}, {"public.plain-text"});

    struct Case {
        const char* bundleID;
        std::optional<AppTraits> traits;
        BrowserKind kind;
    };
    // The tables decide before the traits do: webHtmlBusiness turns an unlisted app into
    // notBrowser, yet leaves Firefox unsupported. An unlisted app needs both http and https, and
    // then either the file scheme or public.html. The business category cancels the public.html
    // route but not the file route, so webFileBusiness still comes out as unsupported.
    const std::vector<Case> cases = {
        {"com.apple.SafariTechnologyPreview", std::nullopt, safari},
        {"com.vivaldi.Vivaldi.snapshot", std::nullopt, chromium},
        {"org.mozilla.firefox", std::nullopt, unsupported},
        {"org.mozilla.firefox", webHtmlBusiness, unsupported},
        {"com.tembrook.corve.mac", webFile, notBrowser},
        {"com.hiddenreflex.Bumpr", webHtml, notBrowser},
        {"org.example.unlisted", std::nullopt, notBrowser},
        {"org.example.unlisted", webFile, unsupported},
        {"org.example.unlisted", webFileBusiness, unsupported},
        {"org.example.unlisted", webHtml, unsupported},
        {"org.example.unlisted", webHtmlBusiness, notBrowser},
        {"org.example.unlisted", httpsOnly, notBrowser},
        {"org.example.unlisted", webNoHtml, notBrowser},
        {"com.apple.safari", std::nullopt, notBrowser}, // exact case only
        {"com.apple.safari", webFile, unsupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowserCatalog::kind(c.bundleID, c.traits), c.kind) << c.bundleID;
        // The fallback is compared for the unlisted identifier only, since a table entry can
        // overrule it. The std::string is needed because == on two char pointers would compare
        // addresses instead of text.
        if (c.traits && c.bundleID == std::string("org.example.unlisted")) {
            EXPECT_EQ(BrowserCatalog::looksLikeBrowser(*c.traits), c.kind == unsupported);
        }
    }
    EXPECT_EQ(webFile.urlSchemes, (std::set<std::string>{"file", "http", "https"}));
    // Schemes are stored in lower case while the category keeps its spelling, so the test for the
    // business category has to ignore case by itself.
    EXPECT_EQ(webHtmlBusiness.category, "Public.App-Category.Business");
}

TEST(BrowserCatalog, EffectiveKind) {
    struct Case {
        BrowserKind kind;
        bool scripting, trusted, unreadable;
        BrowserKind expected;
    };
    // A supported family without scripting falls back to accessibility when trusted is set, and to
    // unsupported when it is not. The trusted flag also lifts unsupported to accessibility, while
    // unreadable pulls accessibility down again. For notBrowser no flag changes anything.
    const std::vector<Case> cases = {
        {notBrowser, true, true, true, notBrowser},      {chromium, true, true, false, chromium},
        {chromium, true, false, true, unsupported},      {chromium, false, true, false, accessibility},
        {chromium, false, false, false, unsupported},    {unsupported, true, true, false, accessibility},
        {unsupported, true, false, false, unsupported},  {accessibility, false, true, false, accessibility},
        {accessibility, false, true, true, unsupported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowserCatalog::effectiveKind(c.kind, c.scripting, c.trusted, c.unreadable), c.expected);
    }
}

// Fields not passed in keep the defaults of Rule, so a test names only what matters to it.
Rule rule(Difficulty difficulty, bool allowOnly, bool blockAdult, std::vector<SiteRule> sites = {},
          std::vector<AppRule> apps = {}) {
    Rule r;
    r.difficulty = difficulty;
    r.allowOnly = allowOnly;
    r.blockAdult = blockAdult;
    r.targets.sites = std::move(sites);
    r.targets.apps = std::move(apps);
    return r;
}

TEST(BrowserCatalog, CoveringUnsupportedBrowsers) {
    const std::string firefox = "org.mozilla.firefox";
    const Rule appsOnly = rule(Difficulty::hardcore, false, false, {}, {AppRule{"com.valvesoftware.steam"}});
    const Rule sites = rule(Difficulty::easy, false, false, {SiteRule::wholeSite("example.com")});
    // An allow-only rule blocks websites even with an empty site list, whereas appsOnly blocks
    // none despite being hardcore.
    const Rule allowOnly = rule(Difficulty::harder, true, false);
    const Rule hardcoreAdult = rule(Difficulty::hardcore, false, true);

    EXPECT_TRUE(BrowserCatalog::blocksWebsites(allowOnly));
    EXPECT_FALSE(BrowserCatalog::blocksWebsites(appsOnly));

    EXPECT_FALSE(BrowserCatalog::blocksUnsupportedBrowser(firefox, chromium, {sites}, {}));
    EXPECT_FALSE(BrowserCatalog::blocksUnsupportedBrowser(firefox, accessibility, {sites}, {}));
    EXPECT_FALSE(BrowserCatalog::blocksUnsupportedBrowser(firefox, unsupported, {appsOnly}, {}));
    EXPECT_FALSE(BrowserCatalog::blocksUnsupportedBrowser(firefox, unsupported, {}, {}));
    EXPECT_TRUE(BrowserCatalog::blocksUnsupportedBrowser(firefox, unsupported, {appsOnly, allowOnly}, {}));
    // The last argument exempts Firefox from the easy rule. One more rule, hardcore and blocking
    // adult sites, is enough to override that exemption on the next line.
    EXPECT_FALSE(BrowserCatalog::blocksUnsupportedBrowser(firefox, unsupported, {sites}, {firefox}));
    EXPECT_TRUE(BrowserCatalog::blocksUnsupportedBrowser(firefox, unsupported, {sites, hardcoreAdult}, {firefox}));
}

TEST(BrowserCatalog, Names) {
    EXPECT_EQ(BrowserCatalog::name("com.kagi.kagimacOS"), "Orion");
    EXPECT_EQ(BrowserCatalog::name("org.chromium.Chromium"), "Chromium");
    // Being known does not imply having a name: the result is empty here, although isKnownBrowser
    // accepts the same identifier below.
    EXPECT_EQ(BrowserCatalog::name("com.apple.SafariTechnologyPreview"), std::nullopt);
    EXPECT_EQ(BrowserCatalog::name("com.apple.safari"), std::nullopt);
    EXPECT_TRUE(BrowserCatalog::isKnownBrowser("com.apple.SafariTechnologyPreview"));
    EXPECT_TRUE(BrowserCatalog::isKnownBrowser("io.wavebox.wavebox"));
    EXPECT_FALSE(BrowserCatalog::isKnownBrowser("com.tembrook.corve.mac"));
}

} // namespace
