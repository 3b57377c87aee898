/*
 * Builds the address of the local block page by packing the blocked address and its context into
 * query items on `base`, and reads the blocked address back out of such a page. The short `url`
 * overload wraps its date in a Context and calls the full one, which takes the site name from
 * `host`. `original` recovers only the "url" item and accepts whatever scheme it finds there, so
 * `isRestorable` has to be asked separately before a tab is sent back. `feedWording` stands apart:
 * its two strings match the `what` and `note` fields of a Context.
 */
#include "kit/enforcement/BlockPage.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/foundation/WebAddress.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/model/RuleMatching.hpp"
#include "kit/model/SiteRule.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace corve {
namespace {

// Whole seconds since 1970, truncated toward zero; saturated at the int64 range, NaN as 0.
std::int64_t wholeUnixSeconds(Date date) {
    const double seconds = date.unixTime();
    if (std::isnan(seconds)) return 0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 is one more than the largest int64, so it must saturate too, while -2^63 itself still
    // fits and the lower test is strict. Casting a double outside the range would be undefined
    // behaviour.
    if (seconds >= limit) return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(seconds));
}

} // namespace

URL BlockPage::url(const URL& blocked, const Context& context) const {
    URLComponents components = base.components();

    std::vector<URLQueryItem> items;
    items.push_back({"url", blocked.string()});
    if (auto site = host(blocked)) {
        if (text::startsWith(*site, "www.")) site->erase(0, 4);
        // Named as the person reads it; the address itself keeps the browser's form.
        items.push_back({"site", WebAddress::hostForDisplay(*site)});
    }
    if (context.until) items.push_back({"until", std::to_string(wholeUnixSeconds(*context.until))});
    if (context.goal && !context.goal->empty()) items.push_back({"goal", *context.goal});
    if (context.difficulty) items.push_back({"mode", std::string(rawValue(*context.difficulty))});
    if (context.ruleID) items.push_back({"rule", context.ruleID->uuidString()});
    if (context.back) items.push_back({"back", context.back->string()});
    if (context.what) items.push_back({"what", *context.what});
    if (context.note) items.push_back({"note", *context.note});
    components.setQueryItems(items);

    // A literal "+" reads as a space to the page's query parser; send it encoded.
    std::string query = components.percentEncodedQuery().value_or("");
    // This works on text that is already percent-encoded, so only "+" is touched and no "%" is
    // encoded twice: "a+b%20c" becomes "a%2Bb%20c".
    std::string escaped;
    escaped.reserve(query.size());
    for (char c : query) {
        if (c == '+') {
            escaped += "%2B";
        } else {
            escaped += c;
        }
    }
    if (!components.setPercentEncodedQuery(escaped)) return base;

    if (auto page = URL::fromComponents(components)) return *page;
    return base;
}

URL BlockPage::url(const URL& blocked, std::optional<Date> until) const {
    Context context;
    context.until = until;
    return url(blocked, context);
}

std::optional<URL> BlockPage::original(const URL& url) const {
    if (url.scheme() != base.scheme()) return std::nullopt;
    if (url.lastPathComponent() != base.lastPathComponent()) return std::nullopt;
    const auto items = url.components().queryItems();
    if (!items || items->empty()) return std::nullopt;
    for (const URLQueryItem& item : *items) {
        if (item.name != "url") continue;
        // The first "url" item settles the result. If it has no value the search ends here, even
        // when a later item of that name has one.
        if (!item.value) return std::nullopt;
        return URL::parse(*item.value);
    }
    return std::nullopt;
}

std::optional<std::string> BlockPage::host(const URL& url) {
    const auto& encoded = url.percentEncodedHost();
    const bool hasEncoded = encoded && !encoded->empty();
    const auto web = WebAddress::read(url.string());
    // Without a browser's reading, the address's own host is all there is to go by, and an empty
    // one counts as none.
    if (!web) return hasEncoded ? encoded : std::nullopt;
    if (hasEncoded && WebAddress::readHost(*encoded) == web->host) return encoded;
    return web->host;
}

bool BlockPage::isRestorable(const URL& url) {
    if (!url.scheme()) return false;
    // Lowercased first so that "HTTPS" is accepted like "https".
    const std::string scheme = text::lowercased(*url.scheme());
    return scheme == "http" || scheme == "https";
}

std::optional<BlockPage::Context::FeedWording> BlockPage::Context::feedWording(const URL& url,
                                                                               const std::vector<Rule>& rules) {
    // Read once, as a browser reads it.
    const MatchableURL address(url);
    const MatchableURL::Parts& parts = address.original();
    if (!parts.host || parts.host->empty()) return std::nullopt;

    // The pointers refer into `rules`, which outlives them in this call.
    std::vector<const SiteRule*> matching;
    for (const Rule& rule : rules) {
        for (const SiteRule& site : rule.targets.sites) {
            if (site.matchesHost(*parts.host, parts.path, parts.query)) matching.push_back(&site);
        }
    }
    if (matching.empty()) return std::nullopt;

    // An adult-content rule covers the page whole, so saying that only a feed is kept out would be
    // untrue, even if each matching site target is a feed.
    for (const Rule& rule : rules) {
        if (rule.blockAdult && parts.isAdult) return std::nullopt;
    }

    std::vector<const FeedPreset*> presets;
    for (const SiteRule* site : matching) {
        if (!site->level.isFeed()) continue;
        if (const FeedPreset* preset = FeedPresets::preset(site->level.feedID())) presets.push_back(preset);
    }
    // A matching target that is no feed, or whose feed has no preset, adds nothing to `presets`:
    // two matches with one preset differ in size and give no wording. Since `matching` is not
    // empty, equal sizes also guarantee that `front()` below has an element.
    if (presets.size() != matching.size()) return std::nullopt;

    // When several feeds match, the first in the order of the rules gives the wording.
    const FeedPreset& preset = *presets.front();
    const bool plural = preset.phrase.find(" and ") != std::string::npos;
    FeedWording wording;
    wording.what = "The " + preset.site + " feed";
    wording.note = "Only " + preset.phrase + (plural ? " are" : " is") + " kept out. " + preset.keeps;
    return wording;
}

} // namespace corve
