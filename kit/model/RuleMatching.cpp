#include "kit/model/RuleMatching.hpp"

#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/model/URLPattern.hpp"

#include <algorithm>

namespace corve {

namespace {

MatchableURL::Parts partsOf(const URL& url) {
    MatchableURL::Parts parts;
    if (auto host = url.host()) parts.host = text::lowercased(*host);
    parts.path = url.path();
    parts.lowerPath = text::lowercased(parts.path);
    parts.query = url.query();
    return parts;
}

// Host test: the first whole-site target the lower-cased host lies under decides; otherwise an
// allow-only rule blocks and another rule blocks adult hosts when asked to.
bool hostTest(const Rule& rule, std::string_view host) {
    const std::string lower = text::lowercased(host);
    for (const SiteRule& site : rule.targets.sites) {
        if (site.level.isWholeSite() && text::hostCoversDomain(lower, site.pattern)) return !rule.allowOnly;
    }
    if (rule.allowOnly) return true;
    return rule.blockAdult && DistractionCatalog::isAdultLowercased(lower);
}

// FeedPreset::matches over a host and path already lower-cased, so that a tab checked against
// many feed targets is lower-cased once.
bool feedCovers(const SiteRule& site, std::string_view host, std::string_view lowerPath) {
    const FeedPreset* preset = FeedPresets::preset(site.level.feedID());
    if (!preset) return false;
    const auto& domains = preset->domains;
    if (std::none_of(domains.begin(), domains.end(),
                     [&](const std::string& domain) { return text::hostCoversDomain(host, domain); })) {
        return false;
    }
    return std::any_of(preset->paths.begin(), preset->paths.end(),
                       [&](const std::string& path) { return URLPattern::path(path, lowerPath); });
}

// Address test over a URL already taken apart.
bool addressTest(const Rule& rule, const MatchableURL::Parts& url) {
    if (!url.host || url.host->empty()) return false;
    const std::string& host = *url.host;
    if (rule.allowOnly) {
        // Feed targets allow their whole site here.
        const bool allowed =
            std::any_of(rule.targets.sites.begin(), rule.targets.sites.end(), [&](const SiteRule& site) {
                return site.level.isPage() ? URLPattern::matches(site.pattern, host, url.path, url.query)
                                           : text::hostCoversDomain(host, site.pattern);
            });
        return !allowed;
    }
    if (rule.blockAdult && DistractionCatalog::isAdultLowercased(host)) return true;
    return std::any_of(rule.targets.sites.begin(), rule.targets.sites.end(), [&](const SiteRule& site) {
        switch (site.level.kind()) {
        case SiteRule::Level::Kind::wholeSite: return text::hostCoversDomain(host, site.pattern);
        case SiteRule::Level::Kind::feed: return feedCovers(site, host, url.lowerPath);
        case SiteRule::Level::Kind::page: return URLPattern::matches(site.pattern, host, url.path, url.query);
        }
        return false;
    });
}

} // namespace

MatchableURL::MatchableURL(const URL& url) : original_(partsOf(url)) {
    if (!original_.host) return;
    // Only an alias host has a canonical address; the URL is rebuilt only then.
    const std::string plain = DomainInput::normalizedOrLowercased(*original_.host);
    const auto target = DistractionCatalog::aliasTarget(plain);
    if (!target || *target == plain) return;
    if (const auto moved = DistractionCatalog::canonicalURL(url)) canonical_ = partsOf(*moved);
}

const Essentials::IdSet& essentialApps() { return Essentials::bundleIDs(); }

bool blocksApp(const Rule& rule, std::string_view bundleID, std::optional<BrowserKind> browser) {
    if (Essentials::contains(bundleID)) return false;
    const auto& apps = rule.targets.apps;
    const auto entry =
        std::find_if(apps.begin(), apps.end(), [&](const AppRule& app) { return app.bundleID == bundleID; });
    if (rule.allowOnly) {
        if (entry != apps.end()) return false;
        const BrowserKind kind = browser ? *browser : BrowserCatalog::kind(bundleID);
        // A browser whose tabs can be judged stays open while websites are on the allow list.
        return kind.readsPages() ? rule.targets.sites.empty() : true;
    }
    if (entry == apps.end()) return false;
    switch (entry->level) {
    case AppRule::Level::block: return true;
    case AppRule::Level::limit: return rule.kind != RuleKind::session;
    case AppRule::Level::linksOnly: return false;
    }
    return false;
}

bool blocksHost(const Rule& rule, std::string_view host) {
    const std::string plain = DomainInput::normalizedOrLowercased(host);
    const auto canonical = DistractionCatalog::aliasTarget(plain);
    if (!canonical || *canonical == plain) return hostTest(rule, host);
    // An alias is blocked when either name is, and allowed when either name is.
    return rule.allowOnly ? hostTest(rule, host) && hostTest(rule, *canonical)
                          : hostTest(rule, host) || hostTest(rule, *canonical);
}

bool blocksUrl(const Rule& rule, const MatchableURL& url) {
    if (!url.canonical()) return addressTest(rule, url.original());
    return rule.allowOnly ? addressTest(rule, url.original()) && addressTest(rule, *url.canonical())
                          : addressTest(rule, url.original()) || addressTest(rule, *url.canonical());
}

bool blocksUrl(const Rule& rule, const URL& url) { return blocksUrl(rule, MatchableURL(url)); }

bool targetsApp(const Rule& rule, std::string_view bundleID, std::optional<std::string_view> host) {
    if (rule.allowOnly) return false;
    for (const AppRule& app : rule.targets.apps) {
        if (app.level != AppRule::Level::linksOnly && app.bundleID == bundleID) return true;
    }
    if (!host) return false;
    const std::string lower = text::lowercased(*host);
    if (rule.blockAdult && DistractionCatalog::isAdultLowercased(lower)) return true;
    return std::any_of(rule.targets.sites.begin(), rule.targets.sites.end(), [&](const SiteRule& site) {
        return site.level.isWholeSite() && text::hostCoversDomain(lower, site.pattern);
    });
}

} // namespace corve
