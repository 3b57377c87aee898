/*
 * Sorts apps into browsers whose tabs can be scripted, other browsers, and apps that are no
 * browser, and decides whether a browser that cannot be controlled has to be blocked. Tables of
 * bundle ids are consulted first; an app in none of them is judged by the URL schemes, document
 * types and category it declares. One further step adjusts a kind to the permissions granted, and
 * another weighs the resulting kind against the blocking rules and the user's allowed apps.
 */
#include "kit/engine/BrowserCatalogue.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/model/Rule.hpp"

#include <algorithm>

namespace corve {

// The words for the tab in front differ between the scripting dictionaries of Safari and Chromium.
// A value outside the enum gets Chromium's wording.
std::string_view activeTab(BrowserFamily family) {
    switch (family) {
    case BrowserFamily::safari: return "current tab";
    case BrowserFamily::chromium: return "active tab";
    }
    return "active tab";
}

namespace {

std::set<std::string> lowercasedAll(const std::set<std::string>& values) {
    std::set<std::string> out;
    for (const std::string& value : values) out.insert(text::lowercased(value));
    return out;
}

// Accepts type identifiers as well as plain file extensions. The comparison is exact, so the types
// must be in lowercase already, as the AppTraits constructor leaves them.
bool hasHtmlDocumentType(const std::set<std::string>& documentTypes) {
    static constexpr std::array<std::string_view, 5> htmlTypes{"public.html", "public.xhtml", "html", "htm", "xhtml"};
    return std::any_of(htmlTypes.begin(), htmlTypes.end(), [&](std::string_view type) {
        return documentTypes.find(std::string(type)) != documentTypes.end();
    });
}

// Categories that keep an app with HTML document types from counting as a browser.
bool isNonBrowserCategory(const std::string& category) {
    static constexpr std::array<std::string_view, 3> categories{
        "public.app-category.developer-tools", "public.app-category.social-networking", "public.app-category.business"};
    // The category is stored as the app declared it, so it is lowercased here, at the comparison.
    const std::string lower = text::lowercased(category);
    return std::find(categories.begin(), categories.end(), lower) != categories.end();
}

} // namespace

// Schemes and types are lowercased once here so that later lookups can use lowercase literals;
// entries that differ only in case become one.
AppTraits::AppTraits(const std::set<std::string>& schemes, const std::set<std::string>& types,
                     std::optional<std::string> declaredCategory)
    : urlSchemes(lowercasedAll(schemes)), documentTypes(lowercasedAll(types)), category(std::move(declaredCategory)) {}

const std::unordered_map<std::string, BrowserFamily, BrowserCatalog::StringHash, std::equal_to<>>&
BrowserCatalog::supported() {
    // Each release channel has its own id and so its own row. Case matters: the Chrome beta ends
    // in beta, the Edge one in Beta.
    static const std::unordered_map<std::string, BrowserFamily, StringHash, std::equal_to<>> table{
        {"com.apple.Safari", BrowserFamily::safari},
        {"com.apple.SafariTechnologyPreview", BrowserFamily::safari},
        {"com.google.Chrome", BrowserFamily::chromium},
        {"com.google.Chrome.beta", BrowserFamily::chromium},
        {"com.google.Chrome.dev", BrowserFamily::chromium},
        {"com.google.Chrome.canary", BrowserFamily::chromium},
        {"company.thebrowser.Browser", BrowserFamily::chromium},
        {"com.brave.Browser", BrowserFamily::chromium},
        {"com.brave.Browser.beta", BrowserFamily::chromium},
        {"com.brave.Browser.nightly", BrowserFamily::chromium},
        {"com.microsoft.edgemac", BrowserFamily::chromium},
        {"com.microsoft.edgemac.Beta", BrowserFamily::chromium},
        {"com.microsoft.edgemac.Dev", BrowserFamily::chromium},
        {"com.microsoft.edgemac.Canary", BrowserFamily::chromium},
        {"com.vivaldi.Vivaldi", BrowserFamily::chromium},
        {"com.vivaldi.Vivaldi.snapshot", BrowserFamily::chromium},
    };
    return table;
}

// A listing here makes an app count as an unsupported browser even when nothing is known of its
// traits.
const BrowserCatalog::StringSet& BrowserCatalog::knownUnsupported() {
    static const StringSet table{
        "org.mozilla.firefox",
        "org.mozilla.firefoxdeveloperedition",
        "org.mozilla.nightly",
        "app.zen-browser.zen",
        "company.thebrowser.dia",
        "ai.perplexity.comet",
        "com.kagi.kagimacOS",
        "com.operasoftware.Opera",
        "com.operasoftware.OperaGX",
        "com.operasoftware.OperaAir",
        "com.duckduckgo.macos.browser",
        "org.torproject.torbrowser",
        "net.mullvad.mullvadbrowser",
        "io.gitlab.librewolf-community",
        "net.waterfox.waterfox",
        "one.ablaze.floorp",
        "org.chromium.Chromium",
        "org.chromium.Thorium",
        "com.google.chrome.for.testing",
        "net.imput.helium",
        "com.sigmaos.sigmaos.macos",
        "com.pushplaylabs.sidekick",
        "com.openai.atlas",
        "ru.yandex.desktop.yandex-browser",
        "com.ghostery.dawn",
        "io.wavebox.wavebox",
    };
    return table;
}

// A listing here keeps an app from being judged by its traits, which could make it look like a
// browser if it opens http and https links.
const BrowserCatalog::StringSet& BrowserCatalog::neverBrowsers() {
    static const StringSet table{
        "com.tembrook.corve.mac", "com.sindresorhus.Velja", "com.choosyosx.Choosy",   "net.kassett.finicky",
        "com.browserosaurus",     "app.loshadki.OpenIn",    "com.hiddenreflex.Bumpr",
    };
    return table;
}

const std::vector<BrowserCatalog::NamedBrowser>& BrowserCatalog::named() {
    static const std::vector<NamedBrowser> table{
        {"com.apple.Safari", "Safari"},
        {"com.google.Chrome", "Chrome"},
        {"company.thebrowser.Browser", "Arc"},
        {"com.brave.Browser", "Brave"},
        {"com.microsoft.edgemac", "Edge"},
        {"org.mozilla.firefox", "Firefox"},
        {"company.thebrowser.dia", "Dia"},
        {"ai.perplexity.comet", "Comet"},
        {"app.zen-browser.zen", "Zen"},
        {"com.vivaldi.Vivaldi", "Vivaldi"},
        {"com.kagi.kagimacOS", "Orion"},
        {"com.operasoftware.Opera", "Opera"},
        {"net.imput.helium", "Helium"},
        {"com.duckduckgo.macos.browser", "DuckDuckGo"},
        {"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition"},
        {"org.mozilla.nightly", "Firefox Nightly"},
        {"com.operasoftware.OperaGX", "Opera GX"},
        {"org.chromium.Chromium", "Chromium"},
    };
    return table;
}

// The order of the checks matters: the tables overrule the traits, and the traits are consulted
// only for an id that none of them holds. Such an app with no traits counts as no browser.
BrowserKind BrowserCatalog::kind(std::string_view bundleID, const std::optional<AppTraits>& traits) {
    const auto& scriptable = supported();
    if (const auto found = scriptable.find(bundleID); found != scriptable.end()) {
        return BrowserKind::supported(found->second);
    }
    if (neverBrowsers().contains(bundleID)) return BrowserKind::notBrowser();
    if (knownUnsupported().contains(bundleID)) return BrowserKind::unsupported();
    if (!traits) return BrowserKind::notBrowser();
    return looksLikeBrowser(*traits) ? BrowserKind::unsupported() : BrowserKind::notBrowser();
}

// Both web schemes are required. Declaring file as well settles it before the category is looked
// at, so a developer tool with http, https and file counts as a browser, while one with http,
// https and an HTML type but no file does not.
bool BrowserCatalog::looksLikeBrowser(const AppTraits& traits) {
    if (!traits.urlSchemes.contains("http") || !traits.urlSchemes.contains("https")) return false;
    if (traits.urlSchemes.contains("file")) return true;
    if (!hasHtmlDocumentType(traits.documentTypes)) return false;
    return !(traits.category && isNonBrowserCategory(*traits.category));
}

// An app that is no browser stays so whatever the flags say, and an unreadable browser is
// unsupported even with both permissions. Scripting is preferred where it is supported and
// allowed; otherwise accessibility serves any browser, so a supported one without scripting
// permission can still become an accessibility one.
BrowserKind BrowserCatalog::effectiveKind(BrowserKind kind, bool scriptingAllowed, bool accessibilityTrusted,
                                          bool unreadable) {
    if (kind == BrowserKind::notBrowser()) return kind;
    if (unreadable) return BrowserKind::unsupported();
    if (kind.isSupported() && scriptingAllowed) return kind;
    return accessibilityTrusted ? BrowserKind::accessibility() : BrowserKind::unsupported();
}

bool BrowserCatalog::blocksWebsites(const Rule& rule) {
    // A rule with an empty site list still concerns websites if it allows only certain things or
    // blocks adult content.
    return rule.allowOnly || rule.blockAdult || !rule.targets.sites.empty();
}

// Expects the kind after adjustment to the permissions, because a browser that can be reached by
// scripting or accessibility is not blocked here.
bool BrowserCatalog::blocksUnsupportedBrowser(std::string_view bundleID, BrowserKind kind,
                                              const std::vector<Rule>& blocking,
                                              const std::unordered_set<std::string>& allowed) {
    if (kind != BrowserKind::unsupported()) return false;
    bool anyWebsiteRule = false;
    for (const Rule& rule : blocking) {
        if (!blocksWebsites(rule)) continue;
        // Returns before the allowed list is consulted, so one hardcore website rule blocks even
        // an allowed browser, wherever it stands in the list.
        if (rule.difficulty == Difficulty::hardcore) return true;
        // Only noted, not returned, because a later rule may be hardcore.
        anyWebsiteRule = true;
    }
    // Without a hardcore website rule the allowed list can spare the browser, and without any
    // website rule there is nothing to enforce.
    return anyWebsiteRule && !allowed.contains(std::string(bundleID));
}

// Not every known browser has a name here: com.google.Chrome.beta is supported yet gives an empty
// result, which callers must handle.
std::optional<std::string> BrowserCatalog::name(std::string_view bundleID) {
    for (const NamedBrowser& browser : named()) {
        if (browser.bundleID == bundleID) return browser.name;
    }
    return std::nullopt;
}

// Goes by the two tables alone, so an app that merely looks like a browser from its traits is not
// known.
bool BrowserCatalog::isKnownBrowser(std::string_view bundleID) {
    return supported().contains(bundleID) || knownUnsupported().contains(bundleID);
}

} // namespace corve
