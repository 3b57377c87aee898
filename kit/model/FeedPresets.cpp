#include "kit/model/FeedPresets.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/URLPattern.hpp"

namespace corve {

bool FeedPreset::matches(std::string_view host, std::string_view path) const {
    const std::string lowerHost = text::lowercased(host);
    bool covered = false;
    for (const std::string& domain : domains) {
        if (text::hostCoversDomain(lowerHost, domain)) {
            covered = true;
            break;
        }
    }
    if (!covered) return false;
    const std::string lowerPath = text::lowercased(path);
    for (const std::string& pattern : paths) {
        if (URLPattern::path(pattern, lowerPath)) return true;
    }
    return false;
}

const std::vector<FeedPreset>& FeedPresets::all() {
    static const std::vector<FeedPreset> presets = {
        {"youtube",
         "YouTube",
         "YouTube home and Shorts",
         "YouTube Shorts and the home feed",
         "Videos, search and channels stay open.",
         {"youtube.com"},
         {"/", "/shorts", "/feed"},
         true},
        {"reddit",
         "Reddit",
         "Reddit front page, r/all and r/popular",
         "the Reddit front page and r/all",
         "Subreddits and posts stay open.",
         {"reddit.com"},
         {"/", "/r/all", "/r/popular", "/best", "/hot", "/new", "/top", "/rising"},
         true},
        {"x",
         "X",
         "X home timeline and Explore",
         "the X home timeline and Explore",
         "Posts and profiles stay open.",
         {"x.com", "twitter.com"},
         {"/", "/home", "/explore", "/i/trends"},
         true},
        {"instagram",
         "Instagram",
         "Instagram Reels and Explore",
         "Instagram Reels and Explore",
         "Messages, profiles and posts stay open.",
         {"instagram.com"},
         {"/reels", "/explore"},
         true},
        {"linkedin",
         "LinkedIn",
         "LinkedIn feed",
         "the LinkedIn feed",
         "Messages, jobs and profiles stay open.",
         {"linkedin.com"},
         {"/", "/feed"},
         true},
        {"facebook",
         "Facebook",
         "Facebook feed and Watch",
         "the Facebook feed and Watch",
         "Messages, groups, events and Marketplace stay open.",
         {"facebook.com"},
         {"/", "/home.php", "/watch", "/reel"},
         true},
    };
    return presets;
}

const FeedPreset* FeedPresets::preset(std::string_view id) {
    for (const FeedPreset& preset : all()) {
        if (preset.id == id) return &preset;
    }
    return nullptr;
}

const FeedPreset* FeedPresets::presetForDomain(std::string_view text) {
    const std::string host = DomainInput::normalizedOrLowercased(text);
    for (const FeedPreset& preset : all()) {
        for (const std::string& domain : preset.domains) {
            if (text::hostCoversDomain(host, domain)) return &preset;
        }
    }
    return nullptr;
}

} // namespace corve
