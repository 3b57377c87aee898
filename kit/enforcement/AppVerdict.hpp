#pragma once

#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/model/Rule.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corve {

// Whether the blocks running now forbid an application.
struct AppVerdict {
    AppVerdict() = delete;

    // Essential apps are never blocked. An unreadable browser is covered while websites are blocked,
    // before the always-allowed list is consulted (the browser catalogue alone decides when that
    // list still exempts it). Then always-allowed apps pass, and the first blocking rule that
    // covers the app decides.
    // `browser` is the app's browser kind (notBrowser for ordinary apps); `blocking` the rules
    // blocking now, in the engine's order; `alwaysAllowed` the user's always-allowed identifiers.
    static bool isBlocked(std::string_view bundleID, BrowserKind browser, const std::vector<Rule>& blocking,
                          const std::unordered_set<std::string>& alwaysAllowed);

    // The sentence shown when a browser whose tabs cannot be read is covered whole.
    static std::string unsupportedBrowserReason(std::string_view browserName);
};

} // namespace corve
