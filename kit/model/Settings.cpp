/*
 * Looks up always-allowed apps, prints the settings and hashes them. The printed form reduces the
 * app and site lists to counts and leaves out the optional values after the targets when they are
 * unset. The hash takes in every field, the pin included.
 */
#include "kit/model/Settings.hpp"

#include "kit/model/Hashing.hpp"

#include <algorithm>
#include <ostream>

namespace corve {

bool Settings::isAlwaysAllowed(std::string_view bundleID) const {
    // The list is tested for presence first, because reading through an empty optional is
    // undefined.
    return alwaysAllowed && std::find(alwaysAllowed->begin(), alwaysAllowed->end(), bundleID) != alwaysAllowed->end();
}

std::ostream& operator<<(std::ostream& out, const Settings& s) {
    // The flag prints as 0 or 1 unless the caller has set boolalpha on the stream.
    out << "Settings{breakMinutes: " << s.breakMinutes << ", uninstallProtection: " << s.uninstallProtection
        << ", pin: " << (s.pin ? "(set)" : "(none)") << ", messageStyles: [";
    bool first = true;
    // The set iterates in the order the enum declares its values, so haiku and plain print as
    // "plain, haiku" however they were inserted.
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
    // The list is reduced to one number but stays optional, so that an absent list is passed on as
    // none and not as the hash of an empty list.
    corve::hashCombine(seed,
                       s.alwaysAllowed ? std::optional<std::size_t>(corve::hashRange(*s.alwaysAllowed)) : std::nullopt);
    return seed;
}
