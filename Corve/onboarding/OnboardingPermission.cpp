/*
 * Gives each permission kind its text id and makes browsers and permissions usable as keys in
 * hashed containers. Values that compare equal hash alike, as those containers require.
 */
#include "Corve/onboarding/OnboardingPermission.hpp"

namespace {

void combine(std::size_t& seed, std::size_t value) {
    // The seed so far is mixed into each step, so the order of the calls counts as well as the
    // values.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

namespace corve {

std::string_view OnboardingPermission::id() const {
    switch (kind_) {
    case Kind::accessibility: return "accessibility";
    case Kind::notifications: return "notifications";
    case Kind::openAtLogin: return "login";
    }
    // Reached only if the kind holds a value outside the three enumerators.
    return "accessibility";
}

} // namespace corve

std::size_t std::hash<corve::OnboardingBrowser>::operator()(const corve::OnboardingBrowser& browser) const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<std::string>{}(browser.bundleID));
    combine(seed, std::hash<std::string>{}(browser.name));
    return seed;
}

std::size_t std::hash<corve::OnboardingPermission>::operator()(
    const corve::OnboardingPermission& permission) const noexcept {
    using Kind = corve::OnboardingPermission::Kind;
    std::size_t seed = 0;
    switch (permission.kind()) {
    case Kind::accessibility:
        combine(seed, 0);
        combine(seed, permission.browsers().size());
        for (const auto& browser : permission.browsers()) combine(seed, std::hash<corve::OnboardingBrowser>{}(browser));
        break;
    // The factories give the last two kinds an empty browser list, so a distinct number alone is
    // hashed for each.
    case Kind::notifications: combine(seed, 1); break;
    case Kind::openAtLogin: combine(seed, 2); break;
    }
    return seed;
}
