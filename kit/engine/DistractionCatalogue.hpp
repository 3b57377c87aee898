#pragma once

#include "kit/foundation/Date.hpp"
#include "kit/foundation/RawValues.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/BlockTargets.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corve {

// A kind of distraction. Its id is its raw value.
enum class DistractionCategory { social, video, streaming, news, games, shopping, messaging, adult };
inline constexpr RawValueTable<DistractionCategory, 8> kDistractionCategories{{{
    {DistractionCategory::social, "social", "Social"},
    {DistractionCategory::video, "video", "Video"},
    {DistractionCategory::streaming, "streaming", "Shows & movies"},
    {DistractionCategory::news, "news", "News"},
    {DistractionCategory::games, "games", "Games"},
    {DistractionCategory::shopping, "shopping", "Shopping"},
    {DistractionCategory::messaging, "messaging", "Messaging"},
    {DistractionCategory::adult, "adult", "Adult"},
}}};
inline constexpr auto allDistractionCategories = kDistractionCategories.values();

constexpr std::string_view rawValue(DistractionCategory category) { return kDistractionCategories.rawValue(category); }
// Exactly the eight raw strings, case-sensitive.
constexpr std::optional<DistractionCategory> fromRawValue(std::string_view raw,
                                                          std::type_identity<DistractionCategory>) {
    return kDistractionCategories.fromRawValue(raw);
}
constexpr std::string_view title(DistractionCategory category) { return kDistractionCategories.title(category); }

// One application found on the computer.
struct InstalledApp {
    std::string bundleID;
    std::string name;
    std::optional<std::string> categoryType; // the application category it declares, if any
    std::optional<URL> url;                  // where the application lies

    const std::string& id() const { return bundleID; }

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

// Built-in knowledge of what distracts: categories with their apps and sites, communication apps,
// alias domains of popular services, and the adult lists. Tables are constant and built once.
struct DistractionCatalog {
    DistractionCatalog() = delete;

    struct Suggestion {
        BlockTargets targets; // app rules and site rules, no selection
        bool blockAdult = false;
        std::vector<InstalledApp> found; // the apps behind the app rules, in the same order

        friend bool operator==(const Suggestion&, const Suggestion&) = default;
    };

    // How much of a category a block's targets hold.
    struct Coverage {
        std::int64_t picked = 0;
        std::int64_t total = 0;

        friend bool operator==(const Coverage&, const Coverage&) = default;
    };

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

    static constexpr std::int64_t maxSuggestedSites = 15;
    static constexpr std::int64_t maxSuggestedWholeSites = 4;
    // How recently a system app must have been used to be suggested: 30 days.
    static constexpr double recentUse = 2'592'000.0;

    // The category's sites in a meaningful order: suggestions take them in this order.
    static const std::vector<std::string>& domains(DistractionCategory category);
    static const StringSet& bundleIDs(DistractionCategory category);

    // Listed bundle identifier, or for games a declared games category.
    static bool matches(const InstalledApp& app, DistractionCategory category);
    // In installed order, the apps that belong to at least one of the categories.
    static std::vector<InstalledApp> apps(const std::set<DistractionCategory>& categories,
                                          const std::vector<InstalledApp>& installed);
    // In declaration order, every category the app belongs to.
    static std::vector<DistractionCategory> categories(const InstalledApp& app);

    // Alias domain → the canonical domain it stands for. No alias lies under another.
    static const std::unordered_map<std::string, std::string>& aliases();
    // The canonical domain of the first alias that the lower-case host equals or lies under; none
    // when the host is no alias. Allocates nothing.
    static std::optional<std::string_view> aliasTarget(std::string_view lowerHost);
    // The typed site or host normalised, mapped to its canonical domain when it is an alias.
    static std::string canonicalDomain(std::string_view text);
    // The URL moved to its canonical host; none when the host is already canonical or missing.
    static std::optional<URL> canonicalURL(const URL& url);

    static const StringSet& communicationApps();
    static const StringSet& communicationDomains();

    // The category's sites without the communication domains.
    static std::vector<std::string> suggestedDomains(DistractionCategory category);
    // A block's first targets from the categories a new user names (order matters) and the
    // installed apps; lastUsed maps bundle identifiers to their last use.
    static Suggestion suggestions(const std::vector<DistractionCategory>& categories,
                                  const std::vector<InstalledApp>& installed,
                                  const std::unordered_map<std::string, Date>& lastUsed, Date now);

    static const std::vector<std::string>& adultDomains();
    // Top-level domains for adult content, bare labels.
    static const std::vector<std::string>& adultTopLevelDomains();
    // The host (any case) ends in an adult top-level domain or is, or lies under, an adult domain.
    static bool isAdult(std::string_view host);
    // The same for a host already in lower case; allocates nothing.
    static bool isAdultLowercased(std::string_view lowerHost);

    // Category operations on a block's targets.
    static bool hasApp(const BlockTargets& targets, std::string_view bundleID);
    // The first site rule that stands for the domain: by the domain itself, its canonical domain,
    // or the domain of the rule suggested for it.
    static const SiteRule* site(const BlockTargets& targets, std::string_view domain);
    // Adds the category's apps (communication apps at limit) and sites; nothing is removed.
    static void insert(BlockTargets& targets, DistractionCategory category, const std::vector<InstalledApp>& installed);
    // Removes the category's installed apps and its sites, at any level.
    static void remove(BlockTargets& targets, DistractionCategory category, const std::vector<InstalledApp>& installed);
    static bool contains(const BlockTargets& targets, DistractionCategory category,
                         const std::vector<InstalledApp>& installed);
    static Coverage count(const BlockTargets& targets, DistractionCategory category,
                          const std::vector<InstalledApp>& installed);
};

} // namespace corve

template <>
struct std::hash<corve::InstalledApp> {
    std::size_t operator()(const corve::InstalledApp& app) const noexcept {
        std::size_t h = std::hash<std::string>{}(app.bundleID);
        h = h * 31 + std::hash<std::string>{}(app.name);
        h = h * 31 + (app.categoryType ? std::hash<std::string>{}(*app.categoryType) : 0);
        h = h * 31 + (app.url ? std::hash<std::string>{}(app.url->string()) : 0);
        return h;
    }
};
