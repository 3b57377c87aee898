#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/model/AppRule.hpp"
#include "kit/model/SiteRule.hpp"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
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

    // "apps"/"sites" win over the legacy "bundleIDs"/"domains", which are read only when the former
    // are missing or null, and always written.
    static BlockTargets fromJson(const json::Decoder& d);
    json::Json toJson() const;

    friend bool operator==(const BlockTargets&, const BlockTargets&) = default;
};

} // namespace corve

template <>
struct std::hash<corve::BlockTargets> {
    std::size_t operator()(const corve::BlockTargets& targets) const noexcept;
};
