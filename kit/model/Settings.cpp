#include "kit/model/Settings.hpp"

#include "kit/model/Hashing.hpp"

#include <algorithm>
#include <ostream>

namespace corve {

std::string_view rawValue(MessageStyle style) {
    switch (style) {
    case MessageStyle::plain: return "plain";
    case MessageStyle::haiku: return "haiku";
    case MessageStyle::quotes: return "quotes";
    case MessageStyle::offlineIdeas: return "offlineIdeas";
    }
    return "plain";
}

std::optional<MessageStyle> fromRawValue(std::string_view raw, std::type_identity<MessageStyle>) {
    for (MessageStyle style : allMessageStyles) {
        if (rawValue(style) == raw) return style;
    }
    return std::nullopt;
}

std::string_view title(MessageStyle style) {
    switch (style) {
    case MessageStyle::plain: return "Plain";
    case MessageStyle::haiku: return "Focus Haiku";
    case MessageStyle::quotes: return "Quotes";
    case MessageStyle::offlineIdeas: return "Offline Ideas";
    }
    return "";
}

bool Settings::isAlwaysAllowed(std::string_view bundleID) const {
    return alwaysAllowed && std::find(alwaysAllowed->begin(), alwaysAllowed->end(), bundleID) != alwaysAllowed->end();
}

Settings Settings::fromJson(const json::Decoder& d) {
    Settings s;
    s.breakMinutes = d.required<std::int64_t>("breakMinutes");
    s.uninstallProtection = d.required<bool>("uninstallProtection");
    s.pin = d.optional<std::string>("pin");
    s.messageStyles = d.required<std::set<MessageStyle>>("messageStyles");
    s.lastTargets = d.required<BlockTargets>("lastTargets");
    s.goal = d.optional<std::string>("goal");
    s.goalWeeklyMinutes = d.optional<std::int64_t>("goalWeeklyMinutes");
    s.lastSoundscape = d.optional<std::string>("lastSoundscape");
    s.lastBlockAdult = d.optional<bool>("lastBlockAdult");
    s.lastFocusMinutes = d.optional<std::int64_t>("lastFocusMinutes");
    s.lastFocusDifficulty = d.optional<Difficulty>("lastFocusDifficulty");
    s.alwaysAllowed = d.optional<std::vector<std::string>>("alwaysAllowed");
    return s;
}

json::Json Settings::toJson() const {
    json::ObjectEncoder e;
    e.set("breakMinutes", breakMinutes);
    e.set("uninstallProtection", uninstallProtection);
    e.set("pin", pin);
    e.set("messageStyles", messageStyles);
    e.set("lastTargets", lastTargets);
    e.set("goal", goal);
    e.set("goalWeeklyMinutes", goalWeeklyMinutes);
    e.set("lastSoundscape", lastSoundscape);
    e.set("lastBlockAdult", lastBlockAdult);
    e.set("lastFocusMinutes", lastFocusMinutes);
    e.set("lastFocusDifficulty", lastFocusDifficulty);
    e.set("alwaysAllowed", alwaysAllowed);
    return e.take();
}

std::ostream& operator<<(std::ostream& out, const Settings& s) {
    out << "Settings{breakMinutes: " << s.breakMinutes << ", uninstallProtection: " << s.uninstallProtection
        << ", pin: " << (s.pin ? "(set)" : "(none)") << ", messageStyles: [";
    bool first = true;
    for (MessageStyle style : s.messageStyles) {
        out << (first ? "" : ", ") << rawValue(style);
        first = false;
    }
    out << "], lastTargets: " << s.lastTargets.apps.size() << " apps, " << s.lastTargets.sites.size() << " sites";
    if (s.goal) out << ", goal: \"" << *s.goal << '"';
    if (s.goalWeeklyMinutes) out << ", goalWeeklyMinutes: " << *s.goalWeeklyMinutes;
    if (s.lastSoundscape) out << ", lastSoundscape: " << *s.lastSoundscape;
    if (s.lastBlockAdult) out << ", lastBlockAdult: " << *s.lastBlockAdult;
    if (s.lastFocusMinutes) out << ", lastFocusMinutes: " << *s.lastFocusMinutes;
    if (s.lastFocusDifficulty) out << ", lastFocusDifficulty: " << rawValue(*s.lastFocusDifficulty);
    if (s.alwaysAllowed) out << ", alwaysAllowed: " << s.alwaysAllowed->size() << " apps";
    return out << '}';
}

} // namespace corve

std::size_t std::hash<corve::Settings>::operator()(const corve::Settings& s) const noexcept {
    std::size_t seed = 0;
    corve::hashCombine(seed, s.breakMinutes);
    corve::hashCombine(seed, s.uninstallProtection);
    corve::hashCombine(seed, s.pin);
    corve::hashCombine(seed, corve::hashRange(s.messageStyles));
    corve::hashCombine(seed, s.lastTargets);
    corve::hashCombine(seed, s.goal);
    corve::hashCombine(seed, s.goalWeeklyMinutes);
    corve::hashCombine(seed, s.lastSoundscape);
    corve::hashCombine(seed, s.lastBlockAdult);
    corve::hashCombine(seed, s.lastFocusMinutes);
    corve::hashCombine(seed, s.lastFocusDifficulty);
    corve::hashCombine(seed, s.alwaysAllowed ? std::optional<std::size_t>(corve::hashRange(*s.alwaysAllowed)) : std::nullopt);
    return seed;
}
