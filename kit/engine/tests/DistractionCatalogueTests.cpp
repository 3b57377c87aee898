/*
 * Turns a choice of distraction categories into rules for sites and apps, starting from fixed
 * tables of domains and bundle identifiers. Hosts are first reduced to a canonical domain, so that
 * an alias and its main site meet in the same rule. Insert and remove edit a set of targets by
 * category, contains and count measure how much of a category the targets cover, and suggestions
 * builds a short starting set from the installed apps and their last use. The tests pin table
 * sizes and result order as well as behaviour, so an edit to a table usually shows up here.
 */
#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/testing/KitFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace corve;
using corve::kittest::url;

namespace {

using Category = DistractionCategory;
using Catalog = DistractionCatalog;

// The identifier fills the first two fields, so it is copied twice and only the category type is
// moved.
InstalledApp app(std::string bundleID, std::optional<std::string> categoryType = std::nullopt) {
    return InstalledApp{bundleID, bundleID, std::move(categoryType), std::nullopt};
}

// Keeps the order and any repeats of the rules, which lets the tests check both where a site was
// added and whether it was added twice.
std::vector<std::string> siteDomains(const BlockTargets& targets) {
    std::vector<std::string> out;
    for (const SiteRule& rule : targets.sites) out.push_back(rule.domain());
    return out;
}

TEST(DistractionCategory, RawValuesAndTitles) {
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"social", "Social"}, {"video", "Video"},       {"streaming", "Shows & movies"}, {"news", "News"},
        {"games", "Games"},   {"shopping", "Shopping"}, {"messaging", "Messaging"},      {"adult", "Adult"}};
    // This has to be an ASSERT: with a shorter array the loop below would index past its end.
    ASSERT_EQ(allDistractionCategories.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Category category = allDistractionCategories[i];
        EXPECT_EQ(rawValue(category), expected[i].first);
        EXPECT_EQ(title(category), expected[i].second);
        EXPECT_EQ(fromRawValue(expected[i].first, std::type_identity<Category>{}), category);
    }
    // Raw values match in exact case, so a title is not accepted in place of a raw value.
    EXPECT_EQ(fromRawValue("Social", std::type_identity<Category>{}), std::nullopt);
    EXPECT_EQ(fromRawValue("", std::type_identity<Category>{}), std::nullopt);
}

// The shape of every table: counts, bare lower-case hosts, no repeats, aliases pointing at listed
// sites and never nested, the messaging sites being exactly the communication domains.
TEST(DistractionCatalog, TablesAreWellFormed) {
    const std::vector<std::pair<Category, std::size_t>> counts = {
        {Category::social, 13}, {Category::video, 4},     {Category::streaming, 10}, {Category::news, 21},
        {Category::games, 11},  {Category::shopping, 13}, {Category::messaging, 4},  {Category::adult, 35}};
    std::set<std::string> everySite;
    for (const auto& [category, count] : counts) {
        const auto& domains = Catalog::domains(category);
        EXPECT_EQ(domains.size(), count) << rawValue(category);
        // A set drops repeats, so its size equals the table's size only when each domain appears
        // once. A host listed under two categories would pass, because every table is checked by
        // itself.
        EXPECT_EQ(std::set<std::string>(domains.begin(), domains.end()).size(), domains.size()) << rawValue(category);
        for (const std::string& domain : domains) {
            // An entry that normalizing would alter could never equal a normalized host, so each
            // one has to be its own normal form already.
            EXPECT_EQ(DomainInput::normalize(domain), domain);
            everySite.insert(domain);
        }
    }
    EXPECT_EQ(Catalog::domains(Category::adult), Catalog::adultDomains());
    EXPECT_EQ(Catalog::adultTopLevelDomains().size(), 4u);
    for (const std::string& tld : Catalog::adultTopLevelDomains()) {
        // Top-level domains are stored without a dot. They go through normalizedOrLowercased, not
        // normalize as the full domains above do.
        EXPECT_EQ(tld.find('.'), std::string::npos);
        EXPECT_EQ(DomainInput::normalizedOrLowercased(tld), tld);
    }

    const std::vector<std::pair<Category, std::size_t>> appCounts = {
        {Category::social, 4}, {Category::video, 0},    {Category::streaming, 6}, {Category::news, 2},
        {Category::games, 10}, {Category::shopping, 0}, {Category::messaging, 8}, {Category::adult, 0}};
    for (const auto& [category, count] : appCounts) EXPECT_EQ(Catalog::bundleIDs(category).size(), count);
    // Messaging lists eight of these fourteen, so an app can count as communication without
    // belonging to the messaging category.
    EXPECT_EQ(Catalog::communicationApps().size(), 14u);
    for (const std::string& id : Catalog::bundleIDs(Category::messaging)) {
        EXPECT_TRUE(Catalog::communicationApps().contains(id)) << id;
    }

    const auto& messaging = Catalog::domains(Category::messaging);
    // Both sides are sets here, so the order of the messaging table does not matter for the
    // comparison.
    EXPECT_EQ(Catalog::communicationDomains(), Catalog::StringSet(messaging.begin(), messaging.end()));

    EXPECT_EQ(Catalog::aliases().size(), 8u);
    for (const auto& [alias, canonical] : Catalog::aliases()) {
        // An alias must lead to a listed site, or the rewritten host would match nothing. It must
        // not be listed itself either, because a host is rewritten before it is compared and would
        // then miss that entry.
        EXPECT_TRUE(everySite.contains(canonical)) << alias;
        EXPECT_FALSE(everySite.contains(alias)) << alias;
        for (const auto& [other, unused] : Catalog::aliases()) {
            if (other != alias) {
                // If one alias lay under another, a host could match both and the result would
                // depend on which was tried first. Without nesting at most one alias fits any
                // host.
                EXPECT_FALSE(DomainInput::host(alias, other)) << alias << " under " << other;
            }
        }
    }
    EXPECT_EQ(Catalog::domains(Category::video).front(), "youtube.com");
}

TEST(DistractionCatalog, CategoriesOfInstalledApps) {
    struct Case {
        InstalledApp app;
        std::vector<Category> categories;
    };
    // A category can come from the identifier or from the declared type: the puzzle app has an
    // unlisted identifier and is a game by its type alone. The type may end in -games, as
    // card-games does, but games-extra does not count.
    const std::vector<Case> cases = {
        {app("com.valvesoftware.steam"), {Category::games}},
        {app("com.apple.MobileSMS"), {Category::messaging}},
        {app("com.spotify.client", "public.app-category.music"), {Category::streaming}},
        {app("org.example.puzzle", "public.app-category.games"), {Category::games}},
        {app("org.example.cards", "public.app-category.card-games"), {Category::games}},
        {app("org.example.cards", "public.app-category.games-extra"), {}},
        {app("org.example.editor"), {}},
        {app("com.valvesoftware.Steam"), {}}, // identifiers compare exactly
    };
    for (const Case& c : cases) EXPECT_EQ(Catalog::categories(c.app), c.categories) << c.app.bundleID;

    const std::vector<InstalledApp> installed = {app("org.example.editor"), app("com.hnc.Discord"),
                                                 app("com.reddit.Reddit"), app("com.valvesoftware.steam")};
    // The result follows the order of the installed list, not of the categories asked for. Games
    // is named first, yet Reddit precedes Steam because it is installed before it. Discord is left
    // out, being neither a game nor a social app here.
    const auto found = Catalog::apps({Category::games, Category::social}, installed);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].bundleID, "com.reddit.Reddit");
    EXPECT_EQ(found[1].bundleID, "com.valvesoftware.steam");
}

TEST(DistractionCatalog, CanonicalDomains) {
    // The input may be a bare host or a whole address. It is lower-cased and stripped of scheme,
    // path, leading www and outer spaces before aliases are looked up. Subdomains go with their
    // alias, so mobile.twitter.com becomes x.com, while a host under no alias comes back as its
    // plain domain.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"youtu.be", "youtube.com"},           {"YOUTU.BE", "youtube.com"},
        {"vm.tiktok.com", "tiktok.com"},       {"a.vm.tiktok.com", "tiktok.com"},
        {"tiktok.com", "tiktok.com"},          {"https://www.Twitter.com/home", "x.com"},
        {"mobile.twitter.com", "x.com"},       {"threads.net", "threads.com"},
        {"fb.watch", "facebook.com"},          {"notfb.com", "notfb.com"},
        {" Example.COM/path ", "example.com"}, {"Localhost", "localhost"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(Catalog::canonicalDomain(input), expected) << input;
}

TEST(DistractionCatalog, CanonicalURLsRewriteOnlyAliasHosts) {
    // Only the host is replaced; scheme, path, query and fragment stay. A subdomain of an alias is
    // replaced whole, so the www in the second address disappears.
    const auto moved = Catalog::canonicalURL(url("https://youtu.be/dQw4w9WgXcQ?t=42#x"));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->string(), "https://youtube.com/dQw4w9WgXcQ?t=42#x");

    const auto sub = Catalog::canonicalURL(url("http://www.redd.it/abc"));
    ASSERT_TRUE(sub.has_value());
    EXPECT_EQ(sub->string(), "http://reddit.com/abc");

    // An empty result means that nothing has to be rewritten, not that the address is bad, so a
    // caller keeps the address it had. A www prefix or capital letters alone do not cause a
    // rewrite, and addresses without a web host are left as they are.
    for (const char* unchanged : {"https://youtube.com/watch?v=1", "https://YouTube.com/", "https://www.youtube.com/",
                                  "file:///tmp/a.html", "about:blank"}) {
        EXPECT_EQ(Catalog::canonicalURL(url(unchanged)), std::nullopt) << unchanged;
    }
}

TEST(DistractionCatalog, AdultHosts) {
    // A host matches through a listed domain or a parent of it at a label boundary, or through its
    // last label. So site.porn. counts in spite of the trailing dot, and the single label sex
    // counts too, but xxx.example.com does not because its last label is com. Empty input and a
    // lone dot match nothing.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"pornhub.com", true},
        {"WWW.PornHub.com", true},
        {"de.pornhub.com", true},
        {"notpornhub.com", false},
        {"anything.XXX", true},
        {"site.porn.", true},
        {"example.com", false},
        {"xxx.example.com", false},
        {"literotica.com", true},
        {"", false},
        {".", false},
        {"sex", true},
    };
    for (const auto& [host, adult] : cases) EXPECT_EQ(Catalog::isAdult(host), adult) << host;
}

TEST(DistractionCatalog, MessagingAddsOnlyAppsAtTheirLevels) {
    // Messaging has four domains in its table, yet none is suggested: choosing it acts on apps
    // only. For adult and news the suggested domains are the full table.
    EXPECT_TRUE(Catalog::suggestedDomains(Category::messaging).empty());
    EXPECT_EQ(Catalog::suggestedDomains(Category::adult), Catalog::adultDomains());
    EXPECT_EQ(Catalog::suggestedDomains(Category::news), Catalog::domains(Category::news));

    BlockTargets targets;
    Catalog::insert(targets, Category::messaging,
                    {app("com.hnc.Discord"), app("com.apple.MobileSMS"), app("org.example.editor")});
    EXPECT_TRUE(targets.sites.empty());
    ASSERT_EQ(targets.apps.size(), 2u);
    // Messaging apps are added at the limit level, whereas insert gives a newly added social app
    // the block level. The editor belongs to no category and is skipped.
    EXPECT_EQ(targets.apps[0], (AppRule{"com.hnc.Discord", AppRule::Level::limit}));
    EXPECT_EQ(targets.apps[1], (AppRule{"com.apple.MobileSMS", AppRule::Level::limit}));
}

TEST(DistractionCatalog, InsertThenRemoveRestoresTargets) {
    const std::vector<InstalledApp> installed = {app("com.reddit.Reddit"), app("com.burbn.instagram"),
                                                 app("org.example.editor")};
    // Both rules lie outside the social category, so they have to survive the insert and the
    // removal alike.
    BlockTargets before;
    before.apps = {AppRule{"org.example.editor", AppRule::Level::block}};
    before.sites = {SiteRule::wholeSite("example.org")};

    BlockTargets targets = before;
    targets.apps.push_back(AppRule{"com.reddit.Reddit", AppRule::Level::linksOnly}); // kept at its level
    targets.sites.push_back(SiteRule::page("tumblr.com/dashboard"));                 // a page on a social site
    Catalog::insert(targets, Category::social, installed);

    EXPECT_EQ(targets.apps[1], (AppRule{"com.reddit.Reddit", AppRule::Level::linksOnly}));
    EXPECT_EQ(targets.apps[2], (AppRule{"com.burbn.instagram", AppRule::Level::block}));
    // Feeds for services with a feed, whole sites otherwise; the page rule stands for tumblr.com.
    const auto domains = siteDomains(targets);
    // Two rules were there before, example.org and the tumblr.com page. The social table has
    // thirteen domains, and since the page rule already stands for one of them, twelve are added.
    EXPECT_EQ(domains.size(), 2u + 12u);
    // New sites are appended, so x.com follows the two earlier rules. A service with a feed gets a
    // feed rule instead of a block on the whole site.
    EXPECT_EQ(targets.sites[2], SiteRule::suggested("x.com"));
    EXPECT_TRUE(targets.sites[2].level.isFeed());
    EXPECT_EQ(std::count(domains.begin(), domains.end(), "tumblr.com"), 1);
    EXPECT_TRUE(Catalog::contains(targets, Category::social, installed));
    // The total is made of the two installed social apps and the thirteen social domains. The
    // rules for the editor and example.org are in the targets but do not count towards it.
    EXPECT_EQ(Catalog::count(targets, Category::social, installed), (Catalog::Coverage{2 + 13, 2 + 13}));

    Catalog::insert(targets, Category::social, installed); // idempotent
    EXPECT_EQ(siteDomains(targets), domains);

    // Removal goes by category and not by who added a rule. It therefore also takes the Reddit
    // rule and the tumblr.com page that were set by hand above, which is why the result equals the
    // earlier targets.
    Catalog::remove(targets, Category::social, installed);
    EXPECT_EQ(targets, before);
}

TEST(DistractionCatalog, CoverageOfVideo) {
    BlockTargets targets;
    EXPECT_FALSE(Catalog::contains(targets, Category::video, {}));
    EXPECT_EQ(Catalog::count(targets, Category::video, {}), (Catalog::Coverage{0, 4}));
    // Half of a category is not enough for contains, which wants every entry covered. The insert
    // below adds just the two missing sites, so the size ends at four and not at six.
    targets.sites = {SiteRule::wholeSite("youtube.com"), SiteRule::wholeSite("twitch.tv")};
    EXPECT_EQ(Catalog::count(targets, Category::video, {}), (Catalog::Coverage{2, 4}));
    EXPECT_FALSE(Catalog::contains(targets, Category::video, {}));
    Catalog::insert(targets, Category::video, {});
    EXPECT_TRUE(Catalog::contains(targets, Category::video, {}));
    EXPECT_EQ(Catalog::count(targets, Category::video, {}), (Catalog::Coverage{4, 4}));
    EXPECT_EQ(targets.sites.size(), 4u);

    // Shopping has sites that are missing here, so it is not contained. Messaging suggests no
    // sites and no app is installed, which leaves nothing that could be missing, and the answer is
    // true even for empty targets.
    EXPECT_TRUE(Catalog::contains(BlockTargets{}, Category::shopping, {}) == false);
    EXPECT_TRUE(Catalog::contains(BlockTargets{}, Category::messaging, {})); // nothing to hold
}

TEST(DistractionCatalog, SiteForFindsAliasesAndFeeds) {
    BlockTargets targets;
    // The rule is written with the alias twitter.com and is found under x.com as well. A page rule
    // is found by its domain.
    targets.sites = {SiteRule::page("example.org/a"), SiteRule::suggested("twitter.com")};
    ASSERT_NE(Catalog::site(targets, "x.com"), nullptr);
    // The returned pointer leads into targets.sites itself, so it holds only until that vector
    // reallocates or the targets go away.
    EXPECT_EQ(Catalog::site(targets, "twitter.com"), &targets.sites[1]);
    EXPECT_EQ(Catalog::site(targets, "example.org"), &targets.sites[0]);
    EXPECT_EQ(Catalog::site(targets, "example.com"), nullptr);
    EXPECT_TRUE(Catalog::hasApp(BlockTargets({}, {"a.b"}, {}, {}, {}), "a.b"));
}

TEST(DistractionCatalog, SuggestionForAdultAlone) {
    const auto suggestion = Catalog::suggestions({Category::adult}, {app("com.valvesoftware.steam")}, {}, Date{0});
    EXPECT_TRUE(suggestion.targets.apps.empty());
    EXPECT_TRUE(suggestion.targets.sites.empty());
    // Adult is expressed through this flag alone. Its domains are not copied into the site list,
    // although suggestedDomains would return them.
    EXPECT_TRUE(suggestion.blockAdult);
    EXPECT_TRUE(suggestion.found.empty());
}

TEST(DistractionCatalog, SuggestionTakesFeedsFirstThenAFewWholeSites) {
    // Social and news: feeds of social only; then whole sites alternate social, news, social …
    const auto two = Catalog::suggestions({Category::social, Category::news}, {}, {}, Date{0});
    const std::vector<std::string> expected = {
        "x.com",      "instagram.com",   "facebook.com", "reddit.com",           "linkedin.com", // feeds
        "tiktok.com", "news.google.com", "threads.com",  "news.ycombinator.com",                 // four whole sites
    };
    // The comparison is order-sensitive. The five feeds come first, and the four whole sites then
    // take turns between the two categories, which keeps the first category from using up all four
    // places.
    EXPECT_EQ(siteDomains(two.targets), expected);
    EXPECT_FALSE(two.blockAdult);

    std::vector<Category> all(allDistractionCategories.begin(), allDistractionCategories.end());
    const auto everything = Catalog::suggestions(all, {}, {}, Date{0});
    const auto feedCount = std::count_if(everything.targets.sites.begin(), everything.targets.sites.end(),
                                         [](const SiteRule& rule) { return rule.level.isFeed(); });
    EXPECT_LE(everything.targets.sites.size(), 15u);
    // With every category chosen there are still just four whole sites, so the limit of fifteen
    // leaves room for at most eleven feeds.
    EXPECT_EQ(everything.targets.sites.size(), static_cast<std::size_t>(feedCount) + 4u);
    EXPECT_TRUE(everything.blockAdult);

    // Video alone has one feed service, then four whole sites fill up to 1 + 4.
    const auto video = Catalog::suggestions({Category::video, Category::video}, {}, {}, Date{0});
    // The video table holds four sites in all, so one feed and three whole sites exhaust it before
    // the allowance of four is used up. Naming video twice adds nothing.
    EXPECT_EQ(siteDomains(video.targets),
              (std::vector<std::string>{"youtube.com", "twitch.tv", "kick.com", "dailymotion.com"}));
}

TEST(DistractionCatalog, SuggestedAppsByRecencyAndMessaging) {
    const Date now{1'000'000'000};
    const std::vector<InstalledApp> installed = {
        app("com.apple.Chess"), app("com.apple.games"),         app("com.apple.TV"),
        app("com.hnc.Discord"), app("com.valvesoftware.steam"), app("org.example.puzzle", "public.app-category.games")};
    // The age limit is inclusive: exactly recentUse ago still counts, one second more does not.
    // Steam and the puzzle app have no entry and are suggested anyway, so a missing date does not
    // exclude an app.
    const std::unordered_map<std::string, Date> lastUsed = {
        {"com.apple.Chess", now.adding(-Catalog::recentUse)},     // exactly 30 days: recent
        {"com.apple.games", now.adding(-Catalog::recentUse - 1)}, // a second older: not
        {"com.apple.TV", now.adding(3600)},                       // in the future: recent
    };
    const auto games =
        Catalog::suggestions({Category::games, Category::streaming, Category::games}, installed, lastUsed, now);
    std::vector<std::string> ids;
    for (const AppRule& rule : games.targets.apps) ids.push_back(rule.bundleID);
    // Apps are grouped by category in the order chosen, and keep their installed order within a
    // group. The TV app therefore comes last, although it is installed before Steam. Repeating
    // games adds no second entry.
    EXPECT_EQ(ids, (std::vector<std::string>{"com.apple.Chess", "com.valvesoftware.steam", "org.example.puzzle",
                                             "com.apple.TV"}));
    ASSERT_EQ(games.found.size(), ids.size());
    // The list of found apps runs parallel to the app rules, index by index. The size is asserted
    // first, so the loop cannot read past the end.
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(games.found[i].bundleID, ids[i]);

    // Discord belongs to messaging only; suggested (at limit) only when messaging is chosen.
    EXPECT_TRUE(Catalog::suggestions({Category::games}, {app("com.hnc.Discord", "public.app-category.games")}, {}, now)
                    .targets.apps.empty());
    // With messaging chosen the same app appears once, at the messaging level, even though its
    // declared type is games and games is chosen too.
    const auto chat = Catalog::suggestions({Category::games, Category::messaging},
                                           {app("com.hnc.Discord", "public.app-category.games")}, {}, now);
    ASSERT_EQ(chat.targets.apps.size(), 1u);
    EXPECT_EQ(chat.targets.apps[0].level, AppRule::Level::limit);
    EXPECT_TRUE(chat.targets.sites.size() <= 15u);
}

} // namespace
