/*
 * Maps the six screens to and from their stored names and holds the navigation state that views
 * watch. Each setter compares the new value with the old, stores it, and only then notifies that
 * field's own observer list, so a callback reads the new value and an equal write stays silent.
 * Selecting the focus screen also passes through the session setter, so one call can notify two
 * lists.
 */
#include "Corve/shell/Navigator.hpp"

#include <utility>

namespace corve {

namespace {

// Indexed by the enum's numeric value, so the order must match Screen: blocks is 2 and gives
// "blocks".
constexpr std::array<std::string_view, 6> kRawValues{"today", "focus", "blocks", "insights", "milestones", "settings"};

} // namespace

const std::array<Screen, 6>& ScreenInfo::allCases() {
    static const std::array<Screen, 6> cases{Screen::today,    Screen::focus,      Screen::blocks,
                                             Screen::insights, Screen::milestones, Screen::settings};
    return cases;
}

std::string_view ScreenInfo::rawValue(Screen screen) { return kRawValues[static_cast<std::size_t>(screen)]; }

// The comparison is exact and case-sensitive: "focus" is found, while "Focus" or an empty string
// gives none.
std::optional<Screen> ScreenInfo::fromRawValue(std::string_view raw) {
    for (auto screen : allCases())
        if (rawValue(screen) == raw) return screen;
    return std::nullopt;
}

std::string ScreenInfo::title(Screen screen) {
    std::string title(rawValue(screen));
    // The raw values are lower-case ASCII.
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title;
}

Navigator& Navigator::shared() {
    // A function-local static: created once, under the language's own once-guard.
    static Navigator instance;
    return instance;
}

// Observers of the screen run first, while showsSession still has its old value. The second step
// lies outside the change check, so choosing focus again can still bring the session back.
void Navigator::setScreen(Screen screen) {
    const bool changed = screen_ != screen;
    screen_ = screen;
    if (changed) notify(Property::screen);
    if (screen == Screen::focus) setShowsSession(true);
}

void Navigator::setWaiting(std::optional<Waiting> waiting) {
    // Compared before the move below, which overwrites the old value and empties the argument.
    const bool changed = waiting_ != waiting;
    waiting_ = std::move(waiting);
    if (changed) notify(Property::waiting);
}

void Navigator::setEditing(std::optional<Rule> rule) {
    const bool changed = editing_ != rule;
    editing_ = std::move(rule);
    if (changed) notify(Property::editing);
}

void Navigator::setShowsSession(bool shows) {
    const bool changed = showsSession_ != shows;
    showsSession_ = shows;
    if (changed) notify(Property::showsSession);
}

void Navigator::setScreenSheet(bool shown) {
    const bool changed = screenSheet_ != shown;
    screenSheet_ = shown;
    if (changed) notify(Property::screenSheet);
}

platform::Subscription Navigator::observe(Property property, std::function<void()> onChange) {
    return observers_[static_cast<std::size_t>(property)].add(std::move(onChange));
}

void Navigator::notify(Property property) const { observers_[static_cast<std::size_t>(property)].notify(); }

} // namespace corve
