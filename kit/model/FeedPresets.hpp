#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corve {

// A service's feed pages, which a site target can block while the rest of the service stays open.
struct FeedPreset {
    std::string id;    // stable key, stored in a site target's level as "feed:" + id
    std::string site;  // display name of the service
    std::string title; // the feed option in the target picker
    std::string phrase;
    std::string keeps;
    std::vector<std::string> domains; // lower case, no "www."; the first is the main domain
    std::vector<std::string> paths;   // path patterns of the feed pages
    bool isDefault = true;            // a typed domain of the service is suggested as this feed

    // The host (any case) covers one of the domains and the lower-cased path matches a feed path.
    bool matches(std::string_view host, std::string_view path) const;

    friend bool operator==(const FeedPreset&, const FeedPreset&) = default;
};

struct FeedPresets {
    FeedPresets() = delete;

    // The six built-in presets, in a fixed order; built once.
    static const std::vector<FeedPreset>& all();
    // The preset with exactly this id, or null.
    static const FeedPreset* preset(std::string_view id);
    // The first preset one of whose domains covers the typed text's host, or null.
    static const FeedPreset* presetForDomain(std::string_view text);
};

} // namespace corve
