/*
 * Decides whether an app is blocked through a chain of early returns in which the first test that
 * answers wins, and words the notice for a browser that is covered whole.
 */
#include "kit/enforcement/AppVerdict.hpp"

#include "kit/enforcement/Essentials.hpp"
#include "kit/model/RuleMatching.hpp"

namespace corve {

bool AppVerdict::isBlocked(std::string_view bundleID, BrowserKind browser, const std::vector<Rule>& blocking,
                           const std::unordered_set<std::string>& alwaysAllowed) {
    if (Essentials::contains(bundleID)) return false;
    if (BrowserCatalog::blocksUnsupportedBrowser(bundleID, browser, blocking, alwaysAllowed)) return true;
    // This set has no lookup by view, so the identifier is copied into a string first.
    if (alwaysAllowed.contains(std::string(bundleID))) return false;
    for (const Rule& rule : blocking) {
        if (blocksApp(rule, bundleID, browser)) return true;
    }
    return false;
}

std::string AppVerdict::unsupportedBrowserReason(std::string_view browserName) {
    std::string reason(browserName);
    reason += " is paused while websites are blocked, because Stillwend can't see its tabs.";
    return reason;
}

} // namespace corve
