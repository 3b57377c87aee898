#pragma once
// The chooser of a block's apps, categories and websites: a search field, category chips and a
// lazily built list of app and site rows over the caller's targets, with the supported-browsers
// note, the Allow Only switch and the summary under it. It saves nothing: every change is written
// back to the caller's bound values.

#include "Corve/shell/AppLibrary.hpp"
#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/model/BlockTargets.hpp"
#include "platform/Platform.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// The twelve popular sites, in the order the list suggests them.
const std::vector<std::string>& popularSites();

// The search test: the query trimmed of white space; an empty one matches everything; otherwise the
// text contains it, compared by the user's locale's case folding.
bool searchMatches(std::string_view text, std::string_view query);

struct BlockTargetsPicker {
    ui::Binding<BlockTargets> targets;
    ui::Binding<bool> allowOnly;
    std::optional<ui::Binding<bool>> adult = std::nullopt;
    bool night = false;
    double listHeight = 236;

    // Filled in from the view's state and environment when drawn; tests set them directly.
    std::string query = {};
    std::function<void(std::string)> setQuery = {};
    AppLibrary* library = nullptr;
    platform::Platform* platform = nullptr;

    // Chips.
    bool showsCategory(DistractionCategory category) const;
    std::string categoryCount(DistractionCategory category) const;
    bool isCategoryOn(DistractionCategory category) const;
    void toggleCategory(DistractionCategory category) const;
    static std::string_view categoryTitle(DistractionCategory category);

    // Apps.
    std::vector<InstalledApp> appRows() const;
    InstalledApp appEntry(const std::string& bundleID) const;
    bool isUnchosenApp(const InstalledApp& app) const;
    bool matchesQuery(const InstalledApp& app) const;
    bool matches(std::string_view text) const { return searchMatches(text, query); }
    void toggleApp(const std::string& bundleID) const;
    AppRule::Level appLevel(const std::string& bundleID) const;
    void setAppLevel(AppRule::Level level, const std::string& bundleID) const;

    // Sites.
    static const std::set<std::string, std::less<>>& knownDomains();
    std::vector<std::string> chosenDomains() const;
    std::vector<std::string> siteRows() const;
    bool isUnchosenSuggestion(const std::string& domain) const;
    static bool isUnlistedSite(const SiteRule& rule);
    std::vector<std::string> customPatterns() const;
    std::optional<std::string> typedSite() const;
    bool addSite(std::string_view text) const;
    void addTypedSite() const;
    void removeSite(std::string_view domainOrPattern) const;
    void toggleSite(const std::string& domain) const;
    std::optional<SiteRule> siteRule(const std::string& domain) const;
    void setSiteRule(const std::optional<SiteRule>& rule, const std::string& domain) const;
    bool siteRuleMatches(const SiteRule& rule, std::string_view key, std::size_t kept) const;

    std::string summary() const;

    ui::View body(ui::Context& ctx) const;

private:
    const std::vector<InstalledApp>& installed() const;
    void haptic(platform::HapticPattern pattern) const;
};

} // namespace corve
