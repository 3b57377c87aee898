#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/foundation/RawValues.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace corve {

// One application target: a bundle identifier (kept exactly as given) and how a block treats it.
struct AppRule {
    enum class Level { block, limit, linksOnly };
    static constexpr RawValueTable<Level, 3> kLevels{{{
        {Level::block, "block", "Block the app"},
        {Level::limit, "limit", "Limit it"},
        {Level::linksOnly, "linksOnly", "Keep it, block its links"},
    }}};
    static constexpr auto allLevels = kLevels.values();

    std::string bundleID;
    Level level = Level::block;

    const std::string& id() const { return bundleID; }

    // "level" is read leniently: missing, null, another string or another type all give block.
    static constexpr auto jsonFields() {
        return std::tuple{json::field("bundleID", &AppRule::bundleID), json::lenient("level", &AppRule::level)};
    }

    friend bool operator==(const AppRule&, const AppRule&) = default;
};

constexpr std::string_view rawValue(AppRule::Level level) { return AppRule::kLevels.rawValue(level); }
constexpr std::optional<AppRule::Level> fromRawValue(std::string_view raw, std::type_identity<AppRule::Level>) {
    return AppRule::kLevels.fromRawValue(raw);
}
constexpr std::string_view title(AppRule::Level level) { return AppRule::kLevels.title(level); }

} // namespace corve

template <>
struct std::hash<corve::AppRule> {
    std::size_t operator()(const corve::AppRule& rule) const noexcept {
        return std::hash<std::string>{}(rule.bundleID) * 31 + static_cast<std::size_t>(rule.level);
    }
};
