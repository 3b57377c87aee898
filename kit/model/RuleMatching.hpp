#pragma once

#include "kit/enforcement/Essentials.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/Rule.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace corve {

// Whether a rule's targets cover an app, a host or a web address. Coverage only: whether the rule
// is in force is the engine's question. Essential apps are never covered; allow-only rules block
// everything their targets do not name; aliases of a site count as the site.

// A URL taken apart once for matching against many rules: its decoded host in lower case, decoded
// path and query, and the same for the address on the canonical host when the host is an alias.
class MatchableURL {
public:
    struct Parts {
        std::optional<std::string> host;  // decoded, lower case; none when the URL has no host
        std::string path;                 // decoded
        std::string lowerPath;            // decoded, lower case
        std::optional<std::string> query; // decoded, without "?"

        friend bool operator==(const Parts&, const Parts&) = default;
    };

    explicit MatchableURL(const URL& url);

    const Parts& original() const { return original_; }
    // The address moved to the canonical host of an alias; none when the host is no alias.
    const std::optional<Parts>& canonical() const { return canonical_; }

private:
    Parts original_;
    std::optional<Parts> canonical_;
};

// The essential apps, the same set as Essentials::bundleIDs().
const Essentials::IdSet& essentialApps();

// An app listed at block, or at limit under a time or open limit; for an allow-only rule every
// unlisted app, except a controllable browser while websites are on the allow list. Without a
// browser kind the app is classified from the browser catalogue.
bool blocksApp(const Rule& rule, std::string_view bundleID, std::optional<BrowserKind> browser = std::nullopt);
// By the whole-site targets (and the adult lists), under the host's own name and its canonical one.
bool blocksHost(const Rule& rule, std::string_view host);
// By every site target at its level (and the adult lists); an address without a host never.
bool blocksUrl(const Rule& rule, const URL& url);
bool blocksUrl(const Rule& rule, const MatchableURL& url);
// Whether the app or the host is among what the rule names as distracting: apps at block or limit,
// whole sites, the adult lists. No essential-app exclusion, no aliases; allow-only rules name nothing.
bool targetsApp(const Rule& rule, std::string_view bundleID, std::optional<std::string_view> host);

} // namespace corve
