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

// An address read once for matching against many rules, the way a browser reads it (WebAddress):
// its host mapped to lower-case ASCII with one trailing dot dropped, its path with dot segments
// resolved, path and query decoded and lower-cased, and the same on the canonical host when the
// host is an alias. Addresses of other schemes, and text a browser would refuse, have no host.
class MatchableURL {
public:
    struct Parts {
        std::optional<std::string> host;       // mapped, lower case; none when the address has no host
        std::string path;                      // decoded
        std::string lowerPath;                 // decoded, lower case
        std::optional<std::string> query;      // decoded, without "?"
        std::optional<std::string> lowerQuery; // decoded, lower case
        bool onFeedService = false;            // the host lies under a domain of some feed preset
        bool isAdult = false;                  // the host is on the adult lists

        friend bool operator==(const Parts&, const Parts&) = default;
    };

    // The address text as the browser gave it.
    explicit MatchableURL(std::string_view text);
    explicit MatchableURL(const URL& url) : MatchableURL(std::string_view(url.string())) {}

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
// The host is mapped as a browser maps it first.
bool blocksHost(const Rule& rule, std::string_view host);
// By every site target at its level (and the adult lists); an address without a host never.
bool blocksUrl(const Rule& rule, const URL& url);
bool blocksUrl(const Rule& rule, const MatchableURL& url);
// Address text as the browser gave it.
bool blocksUrl(const Rule& rule, std::string_view text);
// Whether the app or the host is among what the rule names as distracting: apps at block or limit,
// whole sites, the adult lists. No essential-app exclusion, no aliases; allow-only rules name nothing.
bool targetsApp(const Rule& rule, std::string_view bundleID, std::optional<std::string_view> host);

} // namespace corve
