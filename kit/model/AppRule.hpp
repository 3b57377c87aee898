#pragma once

#include "kit/foundation/Json.hpp"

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
    static constexpr std::array<Level, 3> allLevels{Level::block, Level::limit, Level::linksOnly};

    std::string bundleID;
    Level level = Level::block;

    const std::string& id() const { return bundleID; }

    // "level" is read leniently: missing, null, another string or another type all give block.
    static AppRule fromJson(const json::Decoder& d);
    json::Json toJson() const;

    friend bool operator==(const AppRule&, const AppRule&) = default;
};

std::string_view rawValue(AppRule::Level level);
std::optional<AppRule::Level> fromRawValue(std::string_view raw, std::type_identity<AppRule::Level>);
std::string_view title(AppRule::Level level);

} // namespace corve

template <>
struct std::hash<corve::AppRule> {
    std::size_t operator()(const corve::AppRule& rule) const noexcept {
        return std::hash<std::string>{}(rule.bundleID) * 31 + static_cast<std::size_t>(rule.level);
    }
};
