/*
 * Words what a block covers, in one of two ways. An allow-only block gets one sentence about what
 * stays open; any other block gets a sentence for what is blocked, one for what is limited, or a
 * prompt when there is neither.
 */
#include "Corve/blocks/TargetsSummary.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"

#include <cstdint>
#include <vector>

namespace corve {

namespace {

// "1 app", "2 apps".
std::string countPhrase(std::int64_t count, const std::string& noun) {
    // Only 1 takes the singular; the callers leave out zero counts.
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

std::string targetsSummary(const BlockTargets& targets, bool allowOnly, bool adult) {
    if (allowOnly) {
        std::vector<std::string> phrases;
        // Allowed entries are counted from the plain list sizes, whatever their level, and `adult`
        // plays no part in this branch.
        const auto apps = static_cast<std::int64_t>(targets.apps.size());
        const auto sites = static_cast<std::int64_t>(targets.sites.size());
        if (apps > 0) phrases.push_back(countPhrase(apps, "app"));
        if (sites > 0) phrases.push_back(countPhrase(sites, "website"));
        if (phrases.empty()) return "Allowing nothing. Everything stays closed.";
        return "Allowing only " + joinedNames(phrases) + ". Everything else stays closed.";
    }
    const BlockTargets::Counts counts = targets.counts();
    std::vector<std::string> blocked;
    if (counts.blockedApps >= 1) blocked.push_back(countPhrase(counts.blockedApps, "app"));
    if (counts.feeds >= 1) blocked.push_back(countPhrase(counts.feeds, "feed"));
    if (counts.sites >= 1) blocked.push_back(countPhrase(counts.sites, "website"));
    // Comes last and without a number, as it is a switch and not a count.
    if (adult) blocked.emplace_back("adult sites");
    std::vector<std::string> sentences;
    if (!blocked.empty()) sentences.push_back("Blocking " + joinedNames(blocked) + ".");
    if (counts.limitedApps >= 1) sentences.push_back("Limiting " + countPhrase(counts.limitedApps, "app") + ".");
    if (sentences.empty()) return "Pick the apps and websites to keep out.";
    std::string summary = sentences.front();
    // The check above guarantees a first sentence, so front() is valid; this loop adds the second,
    // if there is one, after a space.
    for (std::size_t i = 1; i < sentences.size(); ++i) summary += " " + sentences[i];
    return summary;
}

} // namespace corve
