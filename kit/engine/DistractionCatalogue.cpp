/*
 * Answers which built-in distraction categories an app or site belongs to, and edits a block's
 * targets by category. The tables are function-local statics, built on first call and constant
 * afterwards; the messaging row also feeds the communication domains, and the adult list feeds the
 * adult row and the host check. Domains pass through canonicalDomain before they become site
 * rules, so an alias and its main domain end up as one rule. Insert, remove, count and suggestions
 * share the same two sources, appsOf for installed apps and suggestedDomains for sites, which
 * keeps them in agreement about what a category holds.
 */
#include "kit/engine/DistractionCatalogue.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/SiteRule.hpp"

#include <algorithm>

namespace corve {

namespace {

// The enumerators have no explicit values, so they count from 0 (social) to 7 (adult). The rows of
// the tables below must stay in that declaration order.
constexpr std::size_t index(DistractionCategory category) { return static_cast<std::size_t>(category); }

// The set's transparent hash lets a string_view be looked up without building a std::string.
bool inSet(const DistractionCatalog::StringSet& set, std::string_view value) { return set.find(value) != set.end(); }

} // namespace

// Rows are found by position, so a new category needs its row at the same place as its enumerator;
// a skipped one would shift the rows after it. Order within a row matters too, because suggestions
// take the earlier domains first.
const std::vector<std::string>& DistractionCatalog::domains(DistractionCategory category) {
    static const std::array<std::vector<std::string>, allDistractionCategories.size()> table{{
        // social
        {"x.com", "instagram.com", "facebook.com", "tiktok.com", "reddit.com", "threads.com", "linkedin.com",
         "snapchat.com", "pinterest.com", "tumblr.com", "bsky.app", "mastodon.social", "9gag.com"},
        // video
        {"youtube.com", "twitch.tv", "kick.com", "dailymotion.com"},
        // streaming
        {"netflix.com", "primevideo.com", "disneyplus.com", "hulu.com", "max.com", "crunchyroll.com",
         "paramountplus.com", "peacocktv.com", "tv.apple.com", "spotify.com"},
        // news
        {"news.google.com", "news.ycombinator.com", "cnn.com",       "nytimes.com",        "bbc.com",
         "bbc.co.uk",       "theguardian.com",      "foxnews.com",   "washingtonpost.com", "wsj.com",
         "reuters.com",     "apnews.com",           "bloomberg.com", "nbcnews.com",        "cnbc.com",
         "dailymail.co.uk", "huffpost.com",         "theverge.com",  "politico.com",       "axios.com",
         "npr.org"},
        // games
        {"store.steampowered.com", "steamcommunity.com", "epicgames.com", "roblox.com", "chess.com", "lichess.org",
         "poki.com", "crazygames.com", "miniclip.com", "itch.io", "battle.net"},
        // shopping
        {"amazon.com", "ebay.com", "etsy.com", "aliexpress.com", "temu.com", "shein.com", "walmart.com", "target.com",
         "bestbuy.com", "wayfair.com", "zalando.com", "asos.com", "wish.com"},
        // messaging: the web versions, the same four as the communication domains
        {"web.whatsapp.com", "web.telegram.org", "discord.com", "messenger.com"},
        // adult
        adultDomains(),
    }};
    return table[index(category)];
}

// Same row order as the domains table. The empty rows must stay as placeholders: without the one
// for video, streaming apps would be read as video.
const DistractionCatalog::StringSet& DistractionCatalog::bundleIDs(DistractionCategory category) {
    static const std::array<StringSet, allDistractionCategories.size()> table{{
        // social
        {"com.zhiliaoapp.musically", "com.burbn.instagram", "com.atebits.Tweetie2", "com.reddit.Reddit"},
        // video
        {},
        // streaming
        {"com.apple.TV", "com.netflix.Netflix", "com.amazon.aiv.AIVApp", "com.disney.disneyplus", "com.spotify.client",
         "tv.plex.desktop"},
        // news
        {"com.apple.news", "com.ranchero.NetNewsWire-Evergreen"},
        // games
        {"com.valvesoftware.steam", "com.epicgames.EpicGamesLauncher", "net.battle.app", "net.battle.bootstrapper",
         "com.gog.galaxy", "com.apple.games", "com.apple.Chess", "com.mojang.minecraftlauncher",
         "com.roblox.RobloxPlayer", "com.riotgames.RiotGames.RiotClient"},
        // shopping
        {},
        // messaging
        {"com.apple.MobileSMS", "net.whatsapp.WhatsApp", "desktop.WhatsApp", "ru.keepcoder.Telegram",
         "org.telegram.desktop", "org.whispersystems.signal-desktop", "com.hnc.Discord", "com.facebook.archon"},
        // adult
        {},
    }};
    return table[index(category)];
}

// The listed identifiers decide first, for every category. Only games falls back on the category
// the app declares, so an unlisted app can match games and nothing else.
bool DistractionCatalog::matches(const InstalledApp& app, DistractionCategory category) {
    if (inSet(bundleIDs(category), app.bundleID)) return true;
    if (category != DistractionCategory::games || !app.categoryType) return false;
    // Both tests are needed: a declared "public.app-category.puzzle-games" ends in "-games", while
    // the plain "public.app-category.games" has a dot before the word and is caught by the
    // comparison.
    return *app.categoryType == "public.app-category.games" || text::endsWith(*app.categoryType, "-games");
}

// Walks the installed apps rather than the categories, so an app that matches two categories still
// appears once, and the installed order is kept.
std::vector<InstalledApp> DistractionCatalog::apps(const std::set<DistractionCategory>& categories,
                                                   const std::vector<InstalledApp>& installed) {
    std::vector<InstalledApp> result;
    for (const InstalledApp& app : installed) {
        if (std::any_of(categories.begin(), categories.end(),
                        [&](DistractionCategory category) { return matches(app, category); })) {
            result.push_back(app);
        }
    }
    return result;
}

std::vector<DistractionCategory> DistractionCatalog::categories(const InstalledApp& app) {
    std::vector<DistractionCategory> result;
    for (DistractionCategory category : allDistractionCategories) {
        if (matches(app, category)) result.push_back(category);
    }
    return result;
}

// Keys must be lower case, because aliasTarget compares them with a lower-case host. A target must
// not itself be an alias: the lookup takes one step and does not follow chains.
const std::unordered_map<std::string, std::string>& DistractionCatalog::aliases() {
    static const std::unordered_map<std::string, std::string> table{
        {"youtu.be", "youtube.com"},     // short links
        {"twitter.com", "x.com"},        // former domain
        {"redd.it", "reddit.com"},       // short links
        {"fb.com", "facebook.com"},      // short domain
        {"fb.watch", "facebook.com"},    // short links to videos
        {"instagr.am", "instagram.com"}, // short domain
        {"vm.tiktok.com", "tiktok.com"}, // share links
        {"threads.net", "threads.com"},  // other domain
    };
    return table;
}

std::optional<std::string_view> DistractionCatalog::aliasTarget(std::string_view lowerHost) {
    for (const auto& [alias, canonical] : aliases()) {
        if (text::hostCoversDomain(lowerHost, alias)) return std::string_view(canonical);
    }
    return std::nullopt;
}

// For example "youtu.be" becomes "youtube.com", while a host under no alias comes back merely
// normalised. The result is an owned string, as the normalised host is a local.
std::string DistractionCatalog::canonicalDomain(std::string_view text) {
    std::string host = DomainInput::normalizedOrLowercased(text);
    if (const auto canonical = aliasTarget(host)) return std::string(*canonical);
    return host;
}

std::optional<URL> DistractionCatalog::canonicalURL(const URL& url) {
    const auto host = url.host();
    if (!host) return std::nullopt;
    const std::string plain = DomainInput::normalizedOrLowercased(text::lowercased(*host));
    const auto canonical = aliasTarget(plain);
    // Without the second test, an alias that stood for itself would yield the same host again
    // instead of none.
    if (!canonical || *canonical == plain) return std::nullopt;
    URLComponents components = url.components();
    // Only the host is replaced; the other components stay as they were parsed from the original
    // URL.
    components.setHost(*canonical);
    return URL::fromComponents(components);
}

// Decides the level an app gets: those listed here are limited, others blocked. It holds every app
// of the messaging row plus mail, calling and work chat apps that belong to no category row.
const DistractionCatalog::StringSet& DistractionCatalog::communicationApps() {
    static const StringSet table{
        "com.apple.MobileSMS",       "com.apple.mail",        "com.apple.FaceTime",
        "com.apple.mobilephone",     "net.whatsapp.WhatsApp", "desktop.WhatsApp",
        "ru.keepcoder.Telegram",     "org.telegram.desktop",  "org.whispersystems.signal-desktop",
        "com.tinyspeck.slackmacgap", "com.microsoft.teams2",  "com.microsoft.teams",
        "com.hnc.Discord",           "com.facebook.archon",
    };
    return table;
}

// Derived from the messaging row, so a domain added there is left out of the suggested domains
// without a second edit.
const DistractionCatalog::StringSet& DistractionCatalog::communicationDomains() {
    static const StringSet table = [] {
        const auto& messaging = domains(DistractionCategory::messaging);
        return StringSet(messaging.begin(), messaging.end());
    }();
    return table;
}

// For messaging the result is empty, because the excluded set is that very row: the category then
// acts on apps alone. Order is kept for the other categories.
std::vector<std::string> DistractionCatalog::suggestedDomains(DistractionCategory category) {
    std::vector<std::string> result;
    for (const std::string& domain : domains(category)) {
        if (!inSet(communicationDomains(), domain)) result.push_back(domain);
    }
    return result;
}

const std::vector<std::string>& DistractionCatalog::adultDomains() {
    static const std::vector<std::string> table{
        // video sites
        "pornhub.com",
        "xvideos.com",
        "xnxx.com",
        "xhamster.com",
        "redtube.com",
        "youporn.com",
        "tube8.com",
        "spankbang.com",
        "eporner.com",
        "youjizz.com",
        "tnaflix.com",
        "beeg.com",
        "motherless.com",
        "hqporner.com",
        "txxx.com",
        "porntrex.com",
        "thumbzilla.com",
        "drtuber.com",
        "sunporno.com",
        "4tube.com",
        "porn.com",
        // studio
        "brazzers.com",
        // creator subscriptions
        "onlyfans.com",
        "fansly.com",
        "manyvids.com",
        // live cams
        "chaturbate.com",
        "stripchat.com",
        "bongacams.com",
        "livejasmin.com",
        "cam4.com",
        "camsoda.com",
        // drawn
        "nhentai.net",
        "e-hentai.org",
        "hanime.tv",
        // erotic fiction
        "literotica.com",
    };
    return table;
}

const std::vector<std::string>& DistractionCatalog::adultTopLevelDomains() {
    static const std::vector<std::string> table{"xxx", "adult", "porn", "sex"};
    return table;
}

bool DistractionCatalog::isAdult(std::string_view host) { return isAdultLowercased(text::lowercased(host)); }

// Tries the top-level domain first, then the listed domains. The host must already be in lower
// case, because both comparisons are exact.
bool DistractionCatalog::isAdultLowercased(std::string_view host) {
    // The last label, ignoring empty pieces between or after dots.
    std::string_view trimmedHost = host;
    while (!trimmedHost.empty() && trimmedHost.back() == '.') trimmedHost.remove_suffix(1);
    // A host that is empty or made of dots alone has no last label to compare.
    if (trimmedHost.empty()) return false;
    const auto dot = trimmedHost.rfind('.');
    const std::string_view lastLabel = dot == std::string_view::npos ? trimmedHost : trimmedHost.substr(dot + 1);
    for (const std::string& tld : adultTopLevelDomains()) {
        if (lastLabel == tld) return true;
    }
    // The host covers an adult domain when it, or the part after one of its dots, is that domain.
    static const StringSet domains(adultDomains().begin(), adultDomains().end());
    // Lengths the listed domains have, to skip hashing the parts that cannot be one.
    static const std::uint64_t lengths = [] {
        std::uint64_t mask = 0;
        for (const std::string& domain : adultDomains())
            mask |= std::uint64_t{1} << std::min<std::size_t>(domain.size(), 63);
        return mask;
    }();
    for (std::string_view rest = host;;) {
        // A set bit only means that some listed domain has this length, so the set still has the
        // last word; a clear bit rules the part out. "com" has length 3, which no listed domain
        // has, and is never hashed.
        const bool possible = (lengths >> std::min<std::size_t>(rest.size(), 63) & 1) != 0;
        if (possible && domains.find(rest) != domains.end()) return true;
        const auto next = rest.find('.');
        if (next == std::string_view::npos) return false;
        rest.remove_prefix(next + 1);
    }
}

bool DistractionCatalog::hasApp(const BlockTargets& targets, std::string_view bundleID) {
    return std::any_of(targets.apps.begin(), targets.apps.end(),
                       [&](const AppRule& app) { return app.bundleID == bundleID; });
}

// Compares in three ways because a rule may hold the domain as typed, its canonical form, or the
// form that SiteRule::suggested gives it. The pointer leads into targets.sites, so it must not be
// kept across a change to that vector; null means no rule stands for the domain.
const SiteRule* DistractionCatalog::site(const BlockTargets& targets, std::string_view domain) {
    const std::string canonical = canonicalDomain(domain);
    const std::string suggested = SiteRule::suggested(canonical).domain();
    for (const SiteRule& rule : targets.sites) {
        const std::string ruleDomain = rule.domain();
        if (ruleDomain == domain || ruleDomain == canonical || ruleDomain == suggested) return &rule;
    }
    return nullptr;
}

namespace {

AppRule::Level suggestedLevel(std::string_view bundleID) {
    return inSet(DistractionCatalog::communicationApps(), bundleID) ? AppRule::Level::limit : AppRule::Level::block;
}

std::vector<InstalledApp> appsOf(DistractionCategory category, const std::vector<InstalledApp>& installed) {
    return DistractionCatalog::apps({category}, installed);
}

} // namespace

// Targets already present are skipped, so a rule the user has set keeps its level, and a second
// call with the same category adds nothing new.
void DistractionCatalog::insert(BlockTargets& targets, DistractionCategory category,
                                const std::vector<InstalledApp>& installed) {
    for (const InstalledApp& app : appsOf(category, installed)) {
        if (hasApp(targets, app.bundleID)) continue;
        targets.apps.push_back(AppRule{app.bundleID, suggestedLevel(app.bundleID)});
    }
    for (const std::string& domain : suggestedDomains(category)) {
        if (site(targets, domain)) continue;
        targets.sites.push_back(SiteRule::suggested(canonicalDomain(domain)));
    }
}

// Collects the identifiers and domains first, then erases in one pass over each vector. An app
// shared with another category goes as well, while a rule for an app missing from the installed
// list stays.
void DistractionCatalog::remove(BlockTargets& targets, DistractionCategory category,
                                const std::vector<InstalledApp>& installed) {
    std::unordered_set<std::string> appIDs;
    for (const InstalledApp& app : appsOf(category, installed)) appIDs.insert(app.bundleID);
    std::unordered_set<std::string> siteDomains;
    for (const std::string& domain : suggestedDomains(category)) {
        siteDomains.insert(domain);
        // Rules may have been stored under the suggested form of the domain, so both spellings are
        // collected.
        siteDomains.insert(SiteRule::suggested(domain).domain());
    }
    std::erase_if(targets.apps, [&](const AppRule& app) { return appIDs.contains(app.bundleID); });
    std::erase_if(targets.sites, [&](const SiteRule& rule) { return siteDomains.contains(rule.domain()); });
}

// A category with nothing to pick counts as contained, since 0 equals 0: messaging does so when
// none of its apps is installed.
bool DistractionCatalog::contains(const BlockTargets& targets, DistractionCategory category,
                                  const std::vector<InstalledApp>& installed) {
    const Coverage coverage = count(targets, category, installed);
    return coverage.picked == coverage.total;
}

// The total depends on the computer, as only installed apps count. Shopping lists no apps and 13
// domains, so its total is 13; with amazon.com and ebay.com as the only targets, picked is 2.
DistractionCatalog::Coverage DistractionCatalog::count(const BlockTargets& targets, DistractionCategory category,
                                                       const std::vector<InstalledApp>& installed) {
    Coverage coverage;
    for (const InstalledApp& app : appsOf(category, installed)) {
        ++coverage.total;
        if (hasApp(targets, app.bundleID)) ++coverage.picked;
    }
    for (const std::string& domain : suggestedDomains(category)) {
        ++coverage.total;
        if (site(targets, domain)) ++coverage.picked;
    }
    return coverage;
}

namespace {

bool recentlyUsed(const std::unordered_map<std::string, Date>& lastUsed, const std::string& bundleID, Date now) {
    const auto found = lastUsed.find(bundleID);
    if (found == lastUsed.end()) return false;
    // An age of exactly 30 days still counts as recent, and so does a last use later than now. An
    // app with no record has already been turned down above.
    return !(now.timeIntervalSince(found->second) > DistractionCatalog::recentUse);
}

// One filling pass: the filtered lists are swept position by position, each sweep taking the
// rule at that position from every list in turn, until the targets hold `limit` site rules.
void fillSites(BlockTargets& targets, const std::vector<std::vector<SiteRule>>& lists, std::size_t limit) {
    // Lets the caller pass targets that are already full, and guarantees that nothing is removed
    // to reach the limit.
    if (targets.sites.size() >= limit) return;
    // With lists {a1, a2} and {b1} and a limit of 2, the result is a1, b1: each category gets its
    // first choice before any gets its second. The loop ends when no list reaches the position.
    for (std::size_t position = 0;; ++position) {
        bool reached = false;
        for (const std::vector<SiteRule>& list : lists) {
            if (position >= list.size()) continue;
            reached = true;
            if (targets.sites.size() >= limit) continue;
            const SiteRule& rule = list[position];
            // A site already covered by a rule takes up no place, so the limit counts rules really
            // added and not candidates looked at.
            if (!DistractionCatalog::site(targets, rule.domain())) targets.sites.push_back(rule);
        }
        if (!reached || targets.sites.size() >= limit) return;
    }
}

} // namespace

// Picks apps first, then sites: feed rules up to the overall limit, then a few whole-site rules in
// what room is left. The adult category adds no rules of its own here and only sets blockAdult.
DistractionCatalog::Suggestion DistractionCatalog::suggestions(const std::vector<DistractionCategory>& categories,
                                                               const std::vector<InstalledApp>& installed,
                                                               const std::unordered_map<std::string, Date>& lastUsed,
                                                               Date now) {
    Suggestion suggestion;
    BlockTargets& targets = suggestion.targets;
    const auto chosen = [&](DistractionCategory category) {
        return std::find(categories.begin(), categories.end(), category) != categories.end();
    };
    const bool messagingChosen = chosen(DistractionCategory::messaging);

    for (DistractionCategory category : categories) {
        if (category == DistractionCategory::adult) continue;
        for (const InstalledApp& app : appsOf(category, installed)) {
            // Two chosen categories can share an app; the first one adds it and later ones pass
            // over it, which also keeps found in step with the app rules.
            if (hasApp(targets, app.bundleID)) continue;
            const bool communication = inSet(communicationApps(), app.bundleID);
            // A communication app can also turn up under games through its declared category. It
            // is left out unless messaging was chosen by name.
            if (communication && !messagingChosen) continue;
            // Apps with this prefix need a recent use to be suggested, so an unopened
            // com.apple.Chess is passed over even when games is chosen.
            if (text::startsWith(app.bundleID, "com.apple.") && !recentlyUsed(lastUsed, app.bundleID, now)) continue;
            targets.apps.push_back(
                AppRule{app.bundleID, communication ? AppRule::Level::limit : AppRule::Level::block});
            suggestion.found.push_back(app);
        }
    }

    std::vector<std::vector<SiteRule>> feeds;
    std::vector<std::vector<SiteRule>> wholeSites;
    for (DistractionCategory category : categories) {
        if (category == DistractionCategory::adult) continue;
        // These references are taken anew for each category, since the next emplace_back may move
        // the inner lists.
        std::vector<SiteRule>& feedList = feeds.emplace_back();
        std::vector<SiteRule>& wholeList = wholeSites.emplace_back();
        for (const std::string& domain : suggestedDomains(category)) {
            SiteRule rule = SiteRule::suggested(canonicalDomain(domain));
            (rule.level.isFeed() ? feedList : wholeList).push_back(std::move(rule));
        }
    }
    const auto maxSites = static_cast<std::size_t>(maxSuggestedSites);
    fillSites(targets, feeds, maxSites);
    // The limit is a total, not an addition: with 3 feed rules it is min(3 + 4, 15) = 7, with 13
    // it is min(17, 15) = 15, leaving room for two whole sites.
    fillSites(targets, wholeSites,
              std::min(targets.sites.size() + static_cast<std::size_t>(maxSuggestedWholeSites), maxSites));

    suggestion.blockAdult = chosen(DistractionCategory::adult);
    return suggestion;
}

} // namespace corve
