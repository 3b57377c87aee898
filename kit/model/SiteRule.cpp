/*
 * Builds website targets from typed text or a stored level and tests addresses against them. The
 * text constructor settles the pattern's form once, and the level later decides how it is read: as
 * a host to cover, through a preset's own matching, or as a page pattern. matches reads the
 * address through MatchableURL and passes its parts to matchesHost, which decides.
 */
#include "kit/model/SiteRule.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/FeedPresets.hpp"
#include "kit/model/RuleMatching.hpp"
#include "kit/model/URLPattern.hpp"

namespace corve {

namespace {
constexpr std::string_view kFeedPrefix = "feed:";
}

std::string SiteRule::Level::stored() const {
    switch (kind_) {
    case Kind::wholeSite: return "site";
    case Kind::page: return "page";
    case Kind::feed: return std::string(kFeedPrefix) + feedID_;
    }
    return "site";
}

SiteRule::Level SiteRule::Level::fromStored(const std::optional<std::string>& stored) {
    if (!stored) return wholeSite();
    if (*stored == "page") return page();
    if (text::startsWith(*stored, kFeedPrefix)) {
        std::string id = stored->substr(kFeedPrefix.size());
        // An unknown id falls through to the whole site, since a feed level without a preset would
        // match no address.
        if (FeedPresets::preset(id)) return feed(std::move(id));
    }
    return wholeSite();
}

std::string_view SiteRule::Level::title() const {
    switch (kind_) {
    case Kind::wholeSite: return "Whole site";
    case Kind::feed: return "Just the feed";
    case Kind::page: return "Specific pages";
    }
    return "";
}

// Members are initialised in declaration order, pattern before level, so lvl is read before it is
// moved from.
SiteRule::SiteRule(std::string_view text, Level lvl)
    : pattern(lvl.isPage() ? URLPattern::normalize(text) : DomainInput::normalizedOrLowercased(text)),
      level(std::move(lvl)) {}

SiteRule SiteRule::suggested(std::string_view text) {
    const auto host = DomainInput::normalize(text);
    if (!host) return page(text);
    // The rule takes the preset's first domain in place of the typed host, so that another domain
    // of the same preset leads to an equal rule.
    if (const FeedPreset* preset = FeedPresets::presetForDomain(*host); preset && preset->isDefault) {
        SiteRule rule;
        rule.pattern = DomainInput::normalizedOrLowercased(preset->domains.front());
        rule.level = Level::feed(preset->id);
        return rule;
    }
    return wholeSite(*host);
}

// The level is part of the id, so "site|example.com" and "page|example.com" stay distinct although
// the pattern is the same.
std::string SiteRule::id() const { return level.stored() + "|" + pattern; }

std::string SiteRule::domain() const {
    if (!level.isPage()) return pattern;
    // Without a separator find_first_of gives npos and substr keeps the whole text:
    // "example.com/news" and "example.com" both give "example.com".
    return pattern.substr(0, pattern.find_first_of("/?"));
}

bool SiteRule::matches(const URL& url) const {
    // Read as a browser reads it, as the rules' own matching does.
    const MatchableURL address(url);
    // Only the address's own host is tested here; blocksUrl also tries the canonical host of an
    // alias.
    const MatchableURL::Parts& parts = address.original();
    if (!parts.host) return false;
    return matchesHost(*parts.host, parts.path, parts.query);
}

bool SiteRule::matchesHost(std::string_view host, std::string_view path,
                           const std::optional<std::string>& query) const {
    switch (level.kind()) {
    case Level::Kind::wholeSite: {
        std::string scratch;
        return text::hostCoversDomain(text::lowercased(host), DomainInput::storedForMatching(pattern, scratch));
    }
    case Level::Kind::feed: {
        const FeedPreset* preset = FeedPresets::preset(level.feedID());
        return preset && preset->matches(host, path);
    }
    case Level::Kind::page: return URLPattern::matches(pattern, host, path, query);
    }
    return false;
}

SiteRule::Level SiteRule::StoredLevel::decode(const json::Decoder& d) {
    return Level::fromStored(d.get<std::string>());
}

json::Json SiteRule::StoredLevel::encode(const Level& level) { return level.stored(); }

} // namespace corve
