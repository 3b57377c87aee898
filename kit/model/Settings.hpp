#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/foundation/RawValues.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/RuleKind.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace corve {

// The families of block-screen messages.
enum class MessageStyle { plain, haiku, quotes, offlineIdeas };
inline constexpr RawValueTable<MessageStyle, 4> kMessageStyles{{{
    {MessageStyle::plain, "plain", "Plain"},
    {MessageStyle::haiku, "haiku", "Focus Haiku"},
    {MessageStyle::quotes, "quotes", "Quotes"},
    {MessageStyle::offlineIdeas, "offlineIdeas", "Offline Ideas"},
}}};
inline constexpr auto allMessageStyles = kMessageStyles.values();

constexpr std::string_view rawValue(MessageStyle style) { return kMessageStyles.rawValue(style); }
constexpr std::optional<MessageStyle> fromRawValue(std::string_view raw, std::type_identity<MessageStyle>) {
    return kMessageStyles.fromRawValue(raw);
}
constexpr std::string_view title(MessageStyle style) { return kMessageStyles.title(style); }

// The user's settings and remembered choices.
struct Settings {
    static constexpr std::int64_t defaultGoalWeeklyMinutes = 600;

    std::int64_t breakMinutes = 5;
    bool uninstallProtection = false;
    // Carried through the file unchanged; nothing reads it, and it is never printed or logged.
    std::optional<std::string> pin;
    std::set<MessageStyle> messageStyles{MessageStyle::plain, MessageStyle::haiku, MessageStyle::offlineIdeas};
    BlockTargets lastTargets;
    std::optional<std::string> goal;
    std::optional<std::int64_t> goalWeeklyMinutes; // readers fall back to defaultGoalWeeklyMinutes
    std::optional<std::string> lastSoundscape;     // none means silence
    std::optional<bool> lastBlockAdult;
    std::optional<std::int64_t> lastFocusMinutes;
    std::optional<Difficulty> lastFocusDifficulty;
    std::optional<std::vector<std::string>> alwaysAllowed; // bundle identifiers

    // Exact, case-sensitive membership of alwaysAllowed; false when the list is absent.
    bool isAlwaysAllowed(std::string_view bundleID) const;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("breakMinutes", &Settings::breakMinutes),
                          json::field("uninstallProtection", &Settings::uninstallProtection),
                          json::optional("pin", &Settings::pin),
                          json::field("messageStyles", &Settings::messageStyles),
                          json::field("lastTargets", &Settings::lastTargets),
                          json::optional("goal", &Settings::goal),
                          json::optional("goalWeeklyMinutes", &Settings::goalWeeklyMinutes),
                          json::optional("lastSoundscape", &Settings::lastSoundscape),
                          json::optional("lastBlockAdult", &Settings::lastBlockAdult),
                          json::optional("lastFocusMinutes", &Settings::lastFocusMinutes),
                          json::optional("lastFocusDifficulty", &Settings::lastFocusDifficulty),
                          json::optional("alwaysAllowed", &Settings::alwaysAllowed)};
    }

    friend bool operator==(const Settings&, const Settings&) = default;
};

// A readable form for logs and test output; the pin is shown only as set or not.
std::ostream& operator<<(std::ostream& out, const Settings& settings);

} // namespace corve

template <>
struct std::hash<corve::Settings> {
    std::size_t operator()(const corve::Settings& settings) const noexcept;
};
