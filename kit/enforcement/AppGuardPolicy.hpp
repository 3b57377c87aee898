#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corve {

// What the frontmost-app guard does with an application.
enum class AppGuardAction {
    allow,     // leave it alone
    cover,     // hide it and show the block screen where its window was
    terminate, // ask it to quit
};

// Turns a verdict into an action, and remembers whom it turned away a moment ago so that the guard
// can tell a first refusal from a repeated one. Times are seconds on one monotonic clock of the
// caller's choice; only differences between them matter.
struct AppGuardPolicy {
    struct Decision {
        AppGuardAction action = AppGuardAction::allow;
        bool isRepeat = false;

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // An application younger than this is quit rather than covered.
    static constexpr double freshLaunch = 3.0;
    // How long a refusal is remembered.
    static constexpr double repeatWindow = 10.0;

    // Bundle identifier → the moment it was last covered or terminated.
    std::unordered_map<std::string, double> turnedAway;

    // `age`: seconds since the process launched, none when unknown. A blocked app of unknown age is
    // covered; a just-launched one, or one without windows on screen, is quit.
    static AppGuardAction action(bool isBlocked, std::optional<double> age, bool hasWindows);

    // Forgets refusals older than the repeat window (or from the future), then decides; a blocked
    // decision is a repeat when the app was turned away within the window, and is remembered at `at`.
    Decision decide(std::string_view bundleID, bool isBlocked, std::optional<double> age, bool hasWindows, double at);

    friend bool operator==(const AppGuardPolicy&, const AppGuardPolicy&) = default;
};

// The recently active applications, newest first, one entry per process, so that the guard can send
// the user somewhere sensible after turning an application away.
struct ActivationHistory {
    struct Entry {
        std::string bundleID;
        std::int32_t pid = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr std::size_t capacity = 20;

    std::vector<Entry> entries;

    // The process became frontmost: its entry moves to the front (under the new identifier).
    void activated(std::string_view bundleID, std::int32_t pid);
    void terminated(std::int32_t pid);

    // The newest entry that is not this application, still runs and is not blocked. `isBlocked` is
    // asked only for running processes. Both callbacks are used during the call only.
    std::optional<Entry> backTarget(std::string_view corve, const std::function<bool(std::string_view)>& isBlocked,
                                    const std::function<bool(std::int32_t)>& isRunning) const;

    friend bool operator==(const ActivationHistory&, const ActivationHistory&) = default;
};

} // namespace corve
