#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace corve {

// The applications no block ever covers: this application, the desktop's own interface and
// settings, accessibility aids, calling apps and password managers. Fixed; the user's own
// exemptions are the always-allowed list of the settings.
struct Essentials {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using IdSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

    // The listed bundle identifiers, compared exactly (case-sensitive).
    static const IdSet& bundleIDs();
    // True when the identifier is listed or begins with one of the essential prefixes.
    static bool contains(std::string_view bundleID);
};

} // namespace corve
