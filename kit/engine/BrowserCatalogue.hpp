#pragma once

#include "kit/foundation/RawValues.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corve {

struct Rule;

// The scripting dialect of a scriptable browser.
enum class BrowserFamily { safari, chromium };
inline constexpr RawValueTable<BrowserFamily, 2> kBrowserFamilies{{{
    {BrowserFamily::safari, "safari"},
    {BrowserFamily::chromium, "chromium"},
}}};
inline constexpr auto allBrowserFamilies = kBrowserFamilies.values();

constexpr std::string_view rawValue(BrowserFamily family) { return kBrowserFamilies.rawValue(family); }
constexpr std::optional<BrowserFamily> fromRawValue(std::string_view raw, std::type_identity<BrowserFamily>) {
    return kBrowserFamilies.fromRawValue(raw);
}
// The phrase by which the family's scripting names the tab shown in a window.
std::string_view activeTab(BrowserFamily family);

// How the pages of an application can be read, if it is a browser at all.
class BrowserKind {
public:
    enum class Case { supported, accessibility, unsupported, notBrowser };

    // Scripted in the family's dialect.
    static constexpr BrowserKind supported(BrowserFamily family) { return BrowserKind(Case::supported, family); }
    // Address field read and set through the accessibility interface.
    static constexpr BrowserKind accessibility() { return BrowserKind(Case::accessibility); }
    // A browser whose pages cannot be read.
    static constexpr BrowserKind unsupported() { return BrowserKind(Case::unsupported); }
    static constexpr BrowserKind notBrowser() { return BrowserKind(Case::notBrowser); }

    constexpr Case kind() const { return case_; }
    constexpr bool isSupported() const { return case_ == Case::supported; }
    // The dialect of a supported browser; none for the other kinds.
    constexpr std::optional<BrowserFamily> family() const {
        return case_ == Case::supported ? std::optional<BrowserFamily>(family_) : std::nullopt;
    }
    constexpr bool readsPages() const { return case_ == Case::supported || case_ == Case::accessibility; }

    // Two supported kinds are equal when their families are.
    friend constexpr bool operator==(const BrowserKind& a, const BrowserKind& b) {
        return a.case_ == b.case_ && (a.case_ != Case::supported || a.family_ == b.family_);
    }

private:
    constexpr explicit BrowserKind(Case c, BrowserFamily family = BrowserFamily::safari) : case_(c), family_(family) {}
    Case case_;
    BrowserFamily family_;
};

// What an application declares about itself.
struct AppTraits {
    std::set<std::string> urlSchemes;    // lower case
    std::set<std::string> documentTypes; // content-type identifiers or file-name extensions, lower case
    std::optional<std::string> category; // as declared

    AppTraits() = default;
    // Lower-cases every scheme and document type (members differing only in case become one);
    // the category is kept unchanged.
    AppTraits(const std::set<std::string>& urlSchemes, const std::set<std::string>& documentTypes,
              std::optional<std::string> category = std::nullopt);

    friend bool operator==(const AppTraits&, const AppTraits&) = default;
};

// Classifies applications as browsers and decides when an unreadable browser must be covered.
struct BrowserCatalog {
    BrowserCatalog() = delete;

    struct NamedBrowser {
        std::string bundleID;
        std::string name;

        friend bool operator==(const NamedBrowser&, const NamedBrowser&) = default;
    };

    // Heterogeneous lookup, so that a bundle identifier can be looked up without a copy.
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

    // Scriptable browsers by bundle identifier.
    static const std::unordered_map<std::string, BrowserFamily, StringHash, std::equal_to<>>& supported();
    // Browsers that cannot be scripted.
    static const StringSet& knownUnsupported();
    // This application and link routers: never browsers, whatever they declare.
    static const StringSet& neverBrowsers();
    // Display names of common browsers, in a fixed order.
    static const std::vector<NamedBrowser>& named();

    // From the tables alone, then from the traits; never accessibility. Identifiers compare exactly.
    static BrowserKind kind(std::string_view bundleID, const std::optional<AppTraits>& traits = std::nullopt);
    // Handles http and https, and either file or an HTML document type without a non-browser category.
    static bool looksLikeBrowser(const AppTraits& traits);
    // The kind enforcement uses once permissions and past read failures are considered.
    static BrowserKind effectiveKind(BrowserKind kind, bool scriptingAllowed, bool accessibilityTrusted,
                                     bool unreadable);
    // The rule allows only its targets, blocks adult sites, or names at least one site.
    static bool blocksWebsites(const Rule& rule);
    // An unreadable browser is covered whole while a website-blocking rule is on; the always-allowed
    // list exempts it only while none of those rules is hardcore.
    static bool blocksUnsupportedBrowser(std::string_view bundleID, BrowserKind kind, const std::vector<Rule>& blocking,
                                         const std::unordered_set<std::string>& allowed);
    static std::optional<std::string> name(std::string_view bundleID);
    // Listed as scriptable or as known unsupported.
    static bool isKnownBrowser(std::string_view bundleID);
};

} // namespace corve
