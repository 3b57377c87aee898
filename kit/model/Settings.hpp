#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/RuleKind.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

// The families of block-screen messages.
enum class MessageStyle { plain, haiku, quotes, offlineIdeas };
inline constexpr std::array<MessageStyle, 4> allMessageStyles{MessageStyle::plain, MessageStyle::haiku,
                                                              MessageStyle::quotes, MessageStyle::offlineIdeas};

std::string_view rawValue(MessageStyle style);
std::optional<MessageStyle> fromRawValue(std::string_view raw, std::type_identity<MessageStyle>);
std::string_view title(MessageStyle style);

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

    static Settings fromJson(const json::Decoder& d);
    json::Json toJson() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// A readable form for logs and test output; the pin is shown only as set or not.
std::ostream& operator<<(std::ostream& out, const Settings& settings);

} // namespace corve

template <>
struct std::hash<corve::Settings> {
    std::size_t operator()(const corve::Settings& settings) const noexcept;
};
