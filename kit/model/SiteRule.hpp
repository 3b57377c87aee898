#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/foundation/Url.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace corve {

// One website target: a pattern and what of the site it covers.
struct SiteRule {
    // Whole site, just a preset's feed pages, or specific pages. Stored as "site", "feed:<id>", "page".
    class Level {
    public:
        enum class Kind { wholeSite, feed, page };

        static Level wholeSite() { return Level(Kind::wholeSite, {}); }
        static Level feed(std::string presetID) { return Level(Kind::feed, std::move(presetID)); }
        static Level page() { return Level(Kind::page, {}); }

        Kind kind() const { return kind_; }
        bool isWholeSite() const { return kind_ == Kind::wholeSite; }
        bool isFeed() const { return kind_ == Kind::feed; }
        bool isPage() const { return kind_ == Kind::page; }
        // The preset id of a feed level; empty for the others.
        const std::string& feedID() const { return feedID_; }

        // "site", "page" or "feed:" + id.
        std::string stored() const;
        // Missing (none) reads as the whole site; "page" exactly as page; "feed:" with the id of a
        // known preset as that feed; any other text as the whole site.
        static Level fromStored(const std::optional<std::string>& stored);
        std::string_view title() const;

        friend bool operator==(const Level&, const Level&) = default;

    private:
        Level(Kind kind, std::string feedID) : kind_(kind), feedID_(std::move(feedID)) {}
        Kind kind_;
        std::string feedID_;
    };

    std::string pattern;
    Level level = Level::wholeSite();

    // Stores the pattern as given.
    SiteRule() = default;
    // Normalises the text: a page pattern for page, a bare host (or the text lower-cased) otherwise.
    SiteRule(std::string_view text, Level level);

    static SiteRule wholeSite(std::string_view text) { return SiteRule(text, Level::wholeSite()); }
    static SiteRule page(std::string_view text) { return SiteRule(text, Level::page()); }
    // What the target picker proposes for typed text: a feed for a service with a default feed,
    // else the whole site; a page rule when the text is no domain.
    static SiteRule suggested(std::string_view text);

    // Level as stored, "|", pattern.
    std::string id() const;
    // For page rules the pattern up to its first "/" or "?"; otherwise the pattern.
    std::string domain() const;
    bool coversWholeHost() const { return level.isWholeSite(); }

    // The address read as a browser reads it (host mapped, dot segments resolved), then its decoded
    // host, path and query; an address without a host matches nothing.
    bool matches(const URL& url) const;
    // host in any case; path as in the URL; query without "?" or none.
    bool matchesHost(std::string_view host, std::string_view path, const std::optional<std::string>& query) const;

    // The level is stored as its text; missing or null reads as the whole site.
    struct StoredLevel {
        static Level decode(const json::Decoder& d);
        static json::Json encode(const Level& level);
    };
    static constexpr auto jsonFields() {
        return std::tuple{json::field("pattern", &SiteRule::pattern),
                          json::defaulted<StoredLevel>("level", &SiteRule::level)};
    }

    friend bool operator==(const SiteRule&, const SiteRule&) = default;
};

} // namespace corve

template <>
struct std::hash<corve::SiteRule> {
    std::size_t operator()(const corve::SiteRule& rule) const noexcept {
        return std::hash<std::string>{}(rule.pattern) * 31 + std::hash<std::string>{}(rule.level.stored());
    }
};
