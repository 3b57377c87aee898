#include "kit/model/RuleMatching.hpp"

#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/foundation/Text.hpp"
#include "kit/foundation/WebAddress.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/model/URLPattern.hpp"

#include <algorithm>

namespace corve {

namespace {

// Whether a host lies under a domain of some feed preset: read once per address, so that feed
// targets are skipped without a preset lookup on every other site.
bool onFeedService(std::string_view host) {
    return std::any_of(FeedPresets::all().begin(), FeedPresets::all().end(), [&](const FeedPreset& preset) {
        return std::any_of(preset.domains.begin(), preset.domains.end(),
                           [&](const std::string& domain) { return text::hostCoversDomain(host, domain); });
    });
}

MatchableURL::Parts partsOf(const WebAddress& address) {
    MatchableURL::Parts parts;
    std::string_view host = address.host;
    // "example.com." is the same site to a browser.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    parts.host = std::string(host);
    parts.onFeedService = onFeedService(host);
    parts.isAdult = DistractionCatalog::isAdultLowercased(host);
    parts.path = percentDecoded(address.path);
    parts.lowerPath = text::lowercased(parts.path);
    if (address.query) {
        parts.query = percentDecoded(*address.query);
        parts.lowerQuery = text::lowercased(*parts.query);
    }
    return parts;
}

// Whether a lower-case host lies under a stored domain (mapped when an older file stored it in
// Unicode).
bool coversMapped(std::string_view host, std::string_view stored) {
    std::string scratch;
    return text::hostCoversDomain(host, DomainInput::storedForMatching(stored, scratch));
}

inline bool covers(std::string_view host, std::string_view stored) {
    return DomainInput::isASCII(stored) ? text::hostCoversDomain(host, stored) : coversMapped(host, stored);
}

// Host test over a host already in matching form: the first whole-site target the host lies under
// decides; otherwise an allow-only rule blocks and another rule blocks adult hosts when asked to.
bool hostTest(const Rule& rule, std::string_view host) {
    for (const SiteRule& site : rule.targets.sites) {
        if (site.level.isWholeSite() && covers(host, site.pattern)) return !rule.allowOnly;
    }
    if (rule.allowOnly) return true;
    return rule.blockAdult && DistractionCatalog::isAdultLowercased(host);
}

// FeedPreset::matches over a host and path already lower-cased, so that a tab checked against
// many feed targets is lower-cased once.
bool feedCovers(const SiteRule& site, std::string_view host, std::string_view lowerPath, bool onFeedService) {
    if (!onFeedService) return false;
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

bool pageCovers(const SiteRule& site, const MatchableURL::Parts& url) {
    return URLPattern::matchesLowered(site.pattern, *url.host, url.lowerPath,
                                      url.lowerQuery ? std::optional<std::string_view>(*url.lowerQuery) : std::nullopt);
}

// Address test over an address already read.
bool addressTest(const Rule& rule, const MatchableURL::Parts& url) {
    if (!url.host || url.host->empty()) return false;
    const std::string& host = *url.host;
    if (rule.allowOnly) {
        // Feed targets allow their whole site here.
        const bool allowed =
            std::any_of(rule.targets.sites.begin(), rule.targets.sites.end(), [&](const SiteRule& site) {
                return site.level.isPage() ? pageCovers(site, url) : covers(host, site.pattern);
            });
        return !allowed;
    }
    if (rule.blockAdult && url.isAdult) return true;
    return std::any_of(rule.targets.sites.begin(), rule.targets.sites.end(), [&](const SiteRule& site) {
        switch (site.level.kind()) {
        case SiteRule::Level::Kind::wholeSite: return covers(host, site.pattern);
        case SiteRule::Level::Kind::feed: return feedCovers(site, host, url.lowerPath, url.onFeedService);
        case SiteRule::Level::Kind::page: return pageCovers(site, url);
        }
        return false;
    });
}

} // namespace

MatchableURL::MatchableURL(std::string_view text) {
    const auto address = WebAddress::read(text);
    if (!address) return;
    original_ = partsOf(*address);
    // Only an alias host has a canonical address: the same path and query on the canonical host.
    std::string_view plain = *original_.host;
    if (text::startsWith(plain, "www.")) plain.remove_prefix(4);
    const auto target = DistractionCatalog::aliasTarget(plain);
    if (!target || *target == plain) return;
    canonical_ = original_;
    canonical_->host = std::string(*target);
    canonical_->onFeedService = onFeedService(*target);
    canonical_->isAdult = DistractionCatalog::isAdultLowercased(*target);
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
    const std::string mapped = DomainInput::hostForMatching(host);
    const std::string plain = DomainInput::normalizedOrLowercased(mapped);
    const auto canonical = DistractionCatalog::aliasTarget(plain);
    if (!canonical || *canonical == plain) return hostTest(rule, mapped);
    // An alias is blocked when either name is, and allowed when either name is.
    return rule.allowOnly ? hostTest(rule, mapped) && hostTest(rule, *canonical)
                          : hostTest(rule, mapped) || hostTest(rule, *canonical);
}

bool blocksUrl(const Rule& rule, const MatchableURL& url) {
    if (!url.canonical()) return addressTest(rule, url.original());
    return rule.allowOnly ? addressTest(rule, url.original()) && addressTest(rule, *url.canonical())
                          : addressTest(rule, url.original()) || addressTest(rule, *url.canonical());
}

bool blocksUrl(const Rule& rule, const URL& url) { return blocksUrl(rule, MatchableURL(url)); }

bool blocksUrl(const Rule& rule, std::string_view text) { return blocksUrl(rule, MatchableURL(text)); }

bool targetsApp(const Rule& rule, std::string_view bundleID, std::optional<std::string_view> host) {
    if (rule.allowOnly) return false;
    for (const AppRule& app : rule.targets.apps) {
        if (app.level != AppRule::Level::linksOnly && app.bundleID == bundleID) return true;
    }
    if (!host) return false;
    const std::string lower = DomainInput::hostForMatching(*host);
    if (rule.blockAdult && DistractionCatalog::isAdultLowercased(lower)) return true;
    return std::any_of(rule.targets.sites.begin(), rule.targets.sites.end(),
                       [&](const SiteRule& site) { return site.level.isWholeSite() && covers(lower, site.pattern); });
}

} // namespace corve
