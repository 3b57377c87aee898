#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/model/AppRule.hpp"
#include "kit/model/SiteRule.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace corve {

// What a rule covers: apps and websites, plus an opaque selection blob that is carried unchanged.
struct BlockTargets {
    struct Counts {
        std::int64_t blockedApps = 0;
        std::int64_t limitedApps = 0;
        std::int64_t feeds = 0;
        std::int64_t sites = 0; // whole-site and page targets

        friend bool operator==(const Counts&, const Counts&) = default;
    };

    std::optional<std::vector<std::uint8_t>> selection;
    std::vector<AppRule> apps;
    std::vector<SiteRule> sites;

    BlockTargets() = default;
    // The given targets, then the legacy lists merged in: each bundle identifier no given app has
    // is appended at block, each normalised domain no whole-site target has is appended as a whole
    // site (once each, in order).
    BlockTargets(std::optional<std::vector<std::uint8_t>> selection, const std::vector<std::string>& bundleIDs,
                 const std::vector<std::string>& domains, std::vector<AppRule> apps, std::vector<SiteRule> sites);

    // Identifiers of the apps at block or limit, in list order, repeats kept.
    std::vector<std::string> bundleIDs() const;
    // Keeps links-only apps and the block/limit apps still listed; appends new identifiers at block.
    void setBundleIDs(const std::vector<std::string>& ids);

    // Patterns of the whole-site targets, in list order, repeats kept.
    std::vector<std::string> domains() const;
    // Keeps feed and page targets and the whole-site targets still listed; appends new hosts.
    void setDomains(const std::vector<std::string>& hosts);

    bool isEmpty() const { return apps.empty() && sites.empty() && !selection; }
    Counts counts() const;

    // "selection" is Base64 text. "apps"/"sites" win over the legacy "bundleIDs"/"domains", which
    // are read only when the former are missing or null, and always written.
    static constexpr auto jsonFields() {
        return std::tuple{json::optional<Base64Bytes>("selection", &BlockTargets::selection),
                          json::withLegacy("apps", &BlockTargets::apps, "bundleIDs", &appsFromLegacy, &legacyBundleIDs),
                          json::withLegacy("sites", &BlockTargets::sites, "domains", &sitesFromLegacy, &legacyDomains)};
    }

    friend bool operator==(const BlockTargets&, const BlockTargets&) = default;

private:
    struct Base64Bytes {
        static std::vector<std::uint8_t> decode(const json::Decoder& d);
        static json::Json encode(const std::vector<std::uint8_t>& bytes);
    };
    // Each legacy identifier at block; each legacy domain, normalised, as a whole site.
    static std::vector<AppRule> appsFromLegacy(const std::vector<std::string>& bundleIDs);
    static std::vector<SiteRule> sitesFromLegacy(const std::vector<std::string>& domains);
    // The identifiers of the apps at block; the patterns of the whole-site targets.
    static std::vector<std::string> legacyBundleIDs(const std::vector<AppRule>& apps);
    static std::vector<std::string> legacyDomains(const std::vector<SiteRule>& sites);
};

} // namespace corve

template <>
struct std::hash<corve::BlockTargets> {
    std::size_t operator()(const corve::BlockTargets& targets) const noexcept;
};
