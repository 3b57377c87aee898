#pragma once

#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/TrustedClock.hpp"
#include "kit/engine/Engine.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace corve {

// The running hardcore commitments, kept apart from the state file and folded back into every
// state the application loads, so that deleting the file, restoring an older copy or editing it by
// hand cannot end a hardcore block early. Stored as holds.json.
struct HoldLedger {
    struct Hold {
        Rule rule;              // as it was at capture
        RuleState state;        // its run-time state at capture
        Date until;             // end of its window, in trusted time
        double untilUptime = 0; // the same end on the capturing boot's uptime
        std::string boot;

        static constexpr auto jsonFields() {
            return std::tuple{json::field("rule", &Hold::rule), json::field("state", &Hold::state),
                              json::field("until", &Hold::until), json::field("untilUptime", &Hold::untilUptime),
                              json::field("boot", &Hold::boot)};
        }
        friend bool operator==(const Hold&, const Hold&) = default;
    };

    // Tells whether two ledgers stand for the same commitment (then nothing needs writing). Rule
    // contents and the anchor take no part.
    struct Key {
        std::vector<std::string> holds; // "<rule id>@<until in whole Unix seconds>", sorted
        std::optional<Date> pass;
        std::optional<std::vector<std::string>> allowed;
        std::optional<std::vector<std::string>> programs;
        friend bool operator==(const Key&, const Key&) = default;
    };

    struct Restored {
        AppState state;
        bool repaired = false; // the state differs from the one given
    };

    std::vector<Hold> holds;
    std::optional<Date> emergencyPassUsedAt;
    std::optional<std::vector<std::string>> alwaysAllowed; // as at capture
    std::optional<ClockAnchor> anchor;                     // capturing reading's boot and uptime with the trusted time
    // The program files of the apps the holds block, as the app saw them run while the holds ran:
    // the watchdog ends processes of these while the app is down. Sorted, without repeats.
    std::optional<std::vector<std::string>> programs;

    // How many programs are kept; later ones are left out.
    static constexpr std::size_t maxPrograms = 64;

    // No holds and no pass; the list and the anchor do not count.
    bool isEmpty() const { return holds.empty() && !emergencyPassUsedAt; }
    Key holdsKey() const;
    void keepOnly(std::vector<Hold> kept) { holds = std::move(kept); }

    // The hardcore rules that hold at `now` (trusted time), each until the end of its window.
    static HoldLedger capture(const AppState& state, const Engine& engine, Date now, const ClockReading& reading);
    // Whether the app is one a hold's rule blocks by name: neither essential nor always allowed,
    // and listed by a rule that blocks what it lists (a rule that allows only its list names no
    // program to end).
    bool blocksApp(std::string_view bundleID) const;
    // Adds a blocked app's program file, unless it is a shell or an interpreter (it would stand for
    // every script it runs) or the list is full; true when the list changed.
    bool addProgram(std::string path);

    // Per rule the hold that lasts longest, the latest pass, every program of the copies, and the
    // list and anchor of the ledger with the newest anchor.
    static HoldLedger merged(const std::vector<HoldLedger>& ledgers);
    // By uptime on the capturing boot; by trusted time after a reboot.
    static bool isRunning(const Hold& hold, Date now, const ClockReading& reading);

    // The latest end of the holds that still run, as an uptime of the reading's boot: by uptime
    // within the capturing boot, by the reading's wall clock after a reboot (the watchdog keeps no
    // trusted clock). None when no hold runs.
    std::optional<double> heldUntil(const ClockReading& reading) const;

    // The anchored trusted time for the reading while one of the holds still runs: a clock.json
    // moved forward cannot carry trusted time past it.
    std::optional<Date> ceiling(const ClockReading& reading) const;
    // Puts every running hold back into a copy of `state`: the rule re-added or repaired (the
    // user may rename it and change its soundscape), its break and suspension taken away, the
    // later pass kept, and an always-allowed list that gained entries reverted.
    Restored restore(const AppState& state, Date now, const ClockReading& reading) const;
    // True only when restore() would give back the state unchanged, found without copying it; false
    // when it would change it or when that is not plain at a glance (then restore() decides).
    bool keptBy(const AppState& state, Date now, const ClockReading& reading) const;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("holds", &HoldLedger::holds),
                          json::optional("emergencyPassUsedAt", &HoldLedger::emergencyPassUsedAt),
                          json::optional("alwaysAllowed", &HoldLedger::alwaysAllowed),
                          json::optional("anchor", &HoldLedger::anchor),
                          json::optional("programs", &HoldLedger::programs)};
    }

    friend bool operator==(const HoldLedger&, const HoldLedger&) = default;
};

// Whether enforcement pauses after a crash loop: never while a hardcore commitment runs.
namespace SafeModePolicy {
constexpr bool shouldPause(bool crashedRecently, bool hardcoreRunning) { return crashedRecently && !hardcoreRunning; }
} // namespace SafeModePolicy

} // namespace corve
