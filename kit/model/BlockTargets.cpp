#include "kit/model/BlockTargets.hpp"

#include "kit/model/Hashing.hpp"

#include "kit/foundation/Base64.hpp"
#include "kit/model/DomainInput.hpp"

#include <algorithm>
#include <unordered_set>

namespace corve {

namespace {

std::vector<std::string> withoutRepeats(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& value : values) {
        if (seen.insert(value).second) out.push_back(value);
    }
    return out;
}

bool contains(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

BlockTargets::BlockTargets(std::optional<std::vector<std::uint8_t>> selection_,
                           const std::vector<std::string>& legacyBundleIDs,
                           const std::vector<std::string>& legacyDomains, std::vector<AppRule> apps_,
                           std::vector<SiteRule> sites_)
    : selection(std::move(selection_)), apps(std::move(apps_)), sites(std::move(sites_)) {
    std::vector<std::string> ids = bundleIDs();
    ids.insert(ids.end(), legacyBundleIDs.begin(), legacyBundleIDs.end());
    setBundleIDs(ids);

    std::vector<std::string> hosts = domains();
    hosts.insert(hosts.end(), legacyDomains.begin(), legacyDomains.end());
    setDomains(hosts);
}

std::vector<std::string> BlockTargets::bundleIDs() const {
    std::vector<std::string> out;
    for (const AppRule& app : apps) {
        if (app.level != AppRule::Level::linksOnly) out.push_back(app.bundleID);
    }
    return out;
}

void BlockTargets::setBundleIDs(const std::vector<std::string>& newIDs) {
    const std::vector<std::string> ids = withoutRepeats(newIDs);
    std::erase_if(apps, [&](const AppRule& app) {
        return app.level != AppRule::Level::linksOnly && !contains(ids, app.bundleID);
    });
    for (const std::string& id : ids) {
        const bool present =
            std::any_of(apps.begin(), apps.end(), [&](const AppRule& app) { return app.bundleID == id; });
        if (!present) apps.push_back(AppRule{id, AppRule::Level::block});
    }
}

std::vector<std::string> BlockTargets::domains() const { return legacyDomains(sites); }

void BlockTargets::setDomains(const std::vector<std::string>& newHosts) {
    std::vector<std::string> normalized;
    normalized.reserve(newHosts.size());
    for (const std::string& host : newHosts) normalized.push_back(DomainInput::normalizedOrLowercased(host));
    const std::vector<std::string> hosts = withoutRepeats(normalized);

    std::erase_if(sites,
                  [&](const SiteRule& site) { return site.level.isWholeSite() && !contains(hosts, site.pattern); });
    for (const std::string& host : hosts) {
        const bool present = std::any_of(sites.begin(), sites.end(), [&](const SiteRule& site) {
            return site.level.isWholeSite() && site.pattern == host;
        });
        if (!present) sites.push_back(SiteRule::wholeSite(host));
    }
}

BlockTargets::Counts BlockTargets::counts() const {
    Counts counts;
    for (const AppRule& app : apps) {
        if (app.level == AppRule::Level::block) ++counts.blockedApps;
        if (app.level == AppRule::Level::limit) ++counts.limitedApps;
    }
    for (const SiteRule& site : sites) {
        if (site.level.isFeed()) {
            ++counts.feeds;
        } else {
            ++counts.sites;
        }
    }
    return counts;
}

std::vector<std::uint8_t> BlockTargets::Base64Bytes::decode(const json::Decoder& d) {
    auto bytes = base64Decode(d.get<std::string>());
    if (!bytes) d.fail("expected Base64 text");
    return std::move(*bytes);
}

json::Json BlockTargets::Base64Bytes::encode(const std::vector<std::uint8_t>& bytes) {
    return base64Encode(std::span<const std::uint8_t>(bytes));
}

std::vector<AppRule> BlockTargets::appsFromLegacy(const std::vector<std::string>& bundleIDs) {
    std::vector<AppRule> apps;
    for (const std::string& id : bundleIDs) apps.push_back(AppRule{id, AppRule::Level::block});
    return apps;
}

std::vector<SiteRule> BlockTargets::sitesFromLegacy(const std::vector<std::string>& domains) {
    std::vector<SiteRule> sites;
    for (const std::string& host : domains) {
        SiteRule site;
        site.pattern = DomainInput::normalizedOrLowercased(host);
        sites.push_back(std::move(site));
    }
    return sites;
}

std::vector<std::string> BlockTargets::legacyBundleIDs(const std::vector<AppRule>& apps) {
    std::vector<std::string> blocked;
    for (const AppRule& app : apps) {
        if (app.level == AppRule::Level::block) blocked.push_back(app.bundleID);
    }
    return blocked;
}

std::vector<std::string> BlockTargets::legacyDomains(const std::vector<SiteRule>& sites) {
    std::vector<std::string> out;
    for (const SiteRule& site : sites) {
        if (site.level.isWholeSite()) out.push_back(site.pattern);
    }
    return out;
}

} // namespace corve

std::size_t std::hash<corve::BlockTargets>::operator()(const corve::BlockTargets& t) const noexcept {
    std::size_t seed = 0;
    if (t.selection) {
        corve::hashCombine(seed,
                           std::string_view(reinterpret_cast<const char*>(t.selection->data()), t.selection->size()));
    }
    corve::hashCombine(seed, t.selection.has_value());
    corve::hashCombine(seed, corve::hashRange(t.apps));
    corve::hashCombine(seed, corve::hashRange(t.sites));
    return seed;
}
