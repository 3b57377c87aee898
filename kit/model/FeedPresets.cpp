/*
 * Holds the built-in table of feed pages and answers three questions about it: whether a host and
 * path fall on a feed, which preset has an id, and which preset fits a typed domain. Lookups hand
 * out pointers into one static vector that is never changed after it is built, so callers may keep
 * them but do not own them.
 */
#include "kit/model/FeedPresets.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/URLPattern.hpp"

#include <array>
#include <cstdint>

namespace corve {

// Domain and path must both match, and a preset with either list empty matches nothing. The path
// is lower-cased only once a domain covers the host, which spares that work for unrelated sites.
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
    // Entries are filled by position, in the order the fields are declared in FeedPreset, so a new
    // field or a reordering there must be carried through each entry. Table order also decides
    // which preset presetForDomain finds first.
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
    // Looked up for every feed target of every tab: the table indexed once by id length and first
    // letter, a slot holding the one preset with both (or none, or the mark of several).
    static const FeedPreset several{};
    static const FeedPreset* const kSeveral = &several;
    // Built on the first call from all(), whose vector keeps its elements in place, so the stored
    // pointers stay valid. "reddit" lands in row 6, column 17 ('r' - 'a').
    static const auto index = [] {
        std::array<std::array<const FeedPreset*, 26>, 16> table{};
        for (const FeedPreset& preset : all()) {
            const std::string& key = preset.id;
            // Ids that do not fit the table are left out here and found by the linear search at
            // the end.
            if (key.empty() || key.size() >= table.size() || key.front() < 'a' || key.front() > 'z') continue;
            auto& slot = table[key.size()][static_cast<std::size_t>(key.front() - 'a')];
            // A second preset with the same length and first letter turns the slot into the mark,
            // and further ones leave it so.
            slot = slot ? kSeveral : &preset;
        }
        return table;
    }();
    if (!id.empty() && id.size() < index.size() && id.front() >= 'a' && id.front() <= 'z') {
        const FeedPreset* slot = index[id.size()][static_cast<std::size_t>(id.front() - 'a')];
        // An empty slot is a final answer: every preset that fits the table has filled its slot or
        // marked it.
        if (!slot) return nullptr;
        if (slot != kSeveral) {
            // Ids are a few letters: compare them here rather than through memcmp.
            for (std::size_t i = 1; i < id.size(); ++i)
                if (slot->id[i] != id[i]) return nullptr;
            return slot;
        }
    }
    // Reached for ids outside the table's bounds and for slots shared by several presets.
    for (const FeedPreset& preset : all()) {
        if (preset.id == id) return &preset;
    }
    return nullptr;
}

const FeedPreset* FeedPresets::presetForDomain(std::string_view text) {
    // Text that is no domain is still compared, lower-cased, and normally covers nothing.
    const std::string host = DomainInput::normalizedOrLowercased(text);
    for (const FeedPreset& preset : all()) {
        for (const std::string& domain : preset.domains) {
            if (text::hostCoversDomain(host, domain)) return &preset;
        }
    }
    return nullptr;
}

} // namespace corve
