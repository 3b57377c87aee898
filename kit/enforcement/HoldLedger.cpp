/*
 * Records the hardcore rules that hold and later puts them back into a state that has lost or
 * weakened them. capture() notes each hold's end both as a date and as an uptime, merged() joins
 * several copies into one ledger, and restore() applies the result to a state. keptBy() asks
 * restore()'s questions without the copy, so a change to one needs the matching change in the
 * other. Uptime decides whenever the hold's boot is the reading's; the date is used only across
 * boots.
 */
#include "kit/enforcement/HoldLedger.hpp"

#include "kit/enforcement/AppVerdict.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace corve {

namespace {

// Orders by end, earliest first. A NaN end can only come from a damaged file; it sorts last so
// that the ordering stays a strict weak one.
bool endsEarlier(const HoldLedger::Hold& a, const HoldLedger::Hold& b) {
    const double x = a.until.secondsSinceReferenceDate;
    const double y = b.until.secondsSinceReferenceDate;
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return x < y;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A program that runs what it is given: ending it would end every script, not the one app.
bool isSharedRuntime(std::string_view path) {
    // Only the last path component counts: "/usr/bin/python3.11" gives "python3.11", which the
    // loop below shortens to "python". Because trailing digits and dots are cut first, an entry of
    // the table that ended in one could not match.
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "python3.11" is python, "perl5.36" perl.
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) != 0 || name.back() == '.'))
        name.remove_suffix(1);
    // Each name between spaces.
    constexpr std::string_view kRuntimes =
        " sh bash dash zsh fish ksh csh tcsh env python pypy perl ruby node nodejs "
        "java mono gjs lua luajit php tclsh wish Rscript wine wine-preloader "
        "wine64-preloader bwrap flatpak snap electron ld-linux-x86-64.so ";
    // The added spaces force a whole-name match, so "as" is not found inside "bash". A new entry
    // needs a space on both sides, also where two literals join.
    return !name.empty() && kRuntimes.find(" " + std::string(name) + " ") != std::string_view::npos;
}

} // namespace

HoldLedger::Key HoldLedger::holdsKey() const {
    Key key;
    key.holds.reserve(holds.size());
    for (const Hold& h : holds) {
        // Cut toward zero; an end from a damaged file that is not finite or beyond the 64-bit
        // range saturates instead of overflowing.
        const auto seconds = json::saturatingCast<std::int64_t>(h.until.unixTime());
        // Ends of 100.2 and 100.9 seconds both become 100, so a difference within one second does
        // not count as a new commitment.
        key.holds.push_back(h.rule.id.uuidString() + "@" + std::to_string(seconds));
    }
    // Sorted so that ledgers listing the same holds in a different order give equal keys.
    std::sort(key.holds.begin(), key.holds.end());
    key.pass = emergencyPassUsedAt;
    key.allowed = alwaysAllowed;
    key.programs = programs;
    return key;
}

// `now` and `reading` must describe the same moment, since the time left is measured from one and
// added to the uptime of the other.
HoldLedger HoldLedger::capture(const AppState& state, const Engine& engine, Date now, const ClockReading& reading) {
    HoldLedger ledger;
    // Taken before any rule is looked at: a used pass is recorded even when nothing holds.
    ledger.emergencyPassUsedAt = state.emergencyPassUsedAt;
    for (const Rule& rule : state.rules) {
        if (rule.difficulty != Difficulty::hardcore) continue;
        const RuleState ruleState = state.state(rule.id);
        if (!engine.isHolding(rule, ruleState, now)) continue;
        const auto window = engine.activeWindow(rule, now);
        if (!window) continue;
        // With 600 seconds left and an uptime of 5000, the hold ends at uptime 5600.
        const double left = window->end.timeIntervalSince(now);
        ledger.holds.push_back(Hold{rule, ruleState, window->end, reading.uptime + left, reading.boot});
    }
    // Without holds the ledger gets no anchor, and merged() takes an always-allowed list only from
    // a ledger that has one.
    if (!ledger.holds.empty()) {
        ledger.alwaysAllowed = state.settings.alwaysAllowed;
        // Trusted time, not the reading's wall: the anchor bounds the clock later on.
        ledger.anchor = ClockAnchor(reading.boot, reading.uptime, now);
    }
    return ledger;
}

HoldLedger HoldLedger::merged(const std::vector<HoldLedger>& ledgers) {
    HoldLedger out;
    // Maps a rule to its index in out.holds; an index stays valid when push_back moves the
    // elements. The sort below ends its use.
    std::unordered_map<UUID, std::size_t> byRule;
    const HoldLedger* newest = nullptr;
    for (const HoldLedger& ledger : ledgers) {
        for (const Hold& h : ledger.holds) {
            // The index offered is the one the hold gets if its rule is new. For a known rule only
            // a strictly later end replaces the hold, so the first copy wins a tie.
            const auto [it, inserted] = byRule.try_emplace(h.rule.id, out.holds.size());
            if (inserted)
                out.holds.push_back(h);
            else if (h.until > out.holds[it->second].until)
                out.holds[it->second] = h;
        }
        if (ledger.emergencyPassUsedAt &&
            (!out.emergencyPassUsedAt || *ledger.emergencyPassUsedAt > *out.emergencyPassUsedAt))
            out.emergencyPassUsedAt = ledger.emergencyPassUsedAt;
        if (ledger.anchor && (!newest || ledger.anchor->wall > newest->anchor->wall)) newest = &ledger;
    }
    std::stable_sort(out.holds.begin(), out.holds.end(), endsEarlier);
    // Going through addProgram() keeps the list sorted and without repeats, and applies the path
    // checks to stored entries too. Once maxPrograms is reached, programs of the earlier ledgers
    // stay and later ones are dropped.
    for (const HoldLedger& ledger : ledgers)
        if (ledger.programs)
            for (const std::string& program : *ledger.programs) out.addProgram(program);
    if (newest) {
        out.anchor = newest->anchor;
        out.alwaysAllowed = newest->alwaysAllowed;
    }
    return out;
}

// No clock is consulted: each hold in the ledger counts, whether or not its end has passed.
bool HoldLedger::blocksApp(std::string_view bundleID) const {
    std::vector<Rule> listing;
    for (const Hold& h : holds)
        if (!h.rule.allowOnly) listing.push_back(h.rule);
    std::unordered_set<std::string> allowed;
    if (alwaysAllowed) allowed.insert(alwaysAllowed->begin(), alwaysAllowed->end());
    return AppVerdict::isBlocked(bundleID, BrowserKind::notBrowser(), listing, allowed);
}

bool HoldLedger::addProgram(std::string path) {
    if (path.empty() || path.front() != '/' || isSharedRuntime(path)) return false;
    // Works on a copy, so a refused path leaves `programs` as it was, unset included.
    std::vector<std::string> list = programs.value_or(std::vector<std::string>{});
    // One search serves both the duplicate check and the insertion point; it relies on the list
    // being sorted already.
    const auto at = std::lower_bound(list.begin(), list.end(), path);
    if (at != list.end() && *at == path) return false;
    if (list.size() >= maxPrograms) return false;
    list.insert(at, std::move(path));
    programs = std::move(list);
    return true;
}

// Within the capturing boot `now` is ignored, so moving the date neither ends nor extends a hold.
// An end equal to the present counts as over.
bool HoldLedger::isRunning(const Hold& hold, Date now, const ClockReading& reading) {
    if (hold.boot == reading.boot) return hold.untilUptime > reading.uptime;
    return hold.until > now;
}

std::optional<double> HoldLedger::heldUntil(const ClockReading& reading) const {
    std::optional<double> latest;
    for (const Hold& h : holds) {
        const double left =
            h.boot == reading.boot ? h.untilUptime - reading.uptime : h.until.timeIntervalSince(reading.wall);
        // Written as a negation so that a NaN from a damaged end is skipped along with ended
        // holds.
        if (!(left > 0)) continue;
        // At uptime 1000 with 300 seconds left the result is 1300, also for a hold captured in an
        // earlier boot.
        if (!latest || reading.uptime + left > *latest) latest = reading.uptime + left;
    }
    return latest;
}

std::optional<Date> HoldLedger::ceiling(const ClockReading& reading) const {
    // Uptimes of different boots cannot be subtracted, so the anchor serves its own boot only. The
    // negated comparison also turns away a NaN.
    if (!anchor || anchor->boot != reading.boot || !(reading.uptime >= anchor->uptime)) return std::nullopt;
    const bool running = std::any_of(holds.begin(), holds.end(), [&](const Hold& h) {
        // A hold of an earlier boot is judged at the anchor's time: the current time is what the
        // ceiling bounds, so it cannot be the measure.
        return h.boot == reading.boot ? h.untilUptime > reading.uptime : h.until > anchor->wall;
    });
    if (!running) return std::nullopt;
    // An anchor taken at uptime 1000 and read at 1600 gives its trusted time plus 600 seconds.
    return anchor->wall.adding(reading.uptime - anchor->uptime);
}

bool HoldLedger::keptBy(const AppState& state, Date now, const ClockReading& reading) const {
    bool anyRunning = false;
    for (const Hold& h : holds) {
        // An ended hold binds nothing; its rule may be edited or removed.
        if (!isRunning(h, now, reading)) continue;
        anyRunning = true;
        const auto current = std::find_if(state.rules.begin(), state.rules.end(),
                                          [&](const Rule& rule) { return rule.id == h.rule.id; });
        if (current == state.rules.end()) return false;
        // A renamed rule or a new soundscape is left to restore(), which keeps them.
        if (current->name != h.rule.name || current->soundscape != h.rule.soundscape || !(*current == h.rule))
            return false;
        const RuleState ruleState = state.state(h.rule.id);
        // A break or suspension whose end has passed is no difference, just as in restore().
        if ((ruleState.breakUntil && *ruleState.breakUntil > now) ||
            (ruleState.suspendedUntil && *ruleState.suspendedUntil > now))
            return false;
    }
    // Checked even when no hold runs, because restore() carries the later pass over in that case
    // too.
    if (emergencyPassUsedAt && (!state.emergencyPassUsedAt || *emergencyPassUsedAt > *state.emergencyPassUsedAt))
        return false;
    if (anyRunning && state.settings.alwaysAllowed) {
        static const std::vector<std::string> none;
        const auto& held = alwaysAllowed ? *alwaysAllowed : none;
        const auto& current = *state.settings.alwaysAllowed;
        if (std::any_of(current.begin(), current.end(), [&](const std::string& id) { return !contains(held, id); }))
            return false;
    }
    return true;
}

HoldLedger::Restored HoldLedger::restore(const AppState& state, Date now, const ClockReading& reading) const {
    AppState out = state;
    bool anyRunning = false;
    for (const Hold& h : holds) {
        if (!isRunning(h, now, reading)) continue;
        anyRunning = true;

        const auto current =
            std::find_if(out.rules.begin(), out.rules.end(), [&](const Rule& rule) { return rule.id == h.rule.id; });
        if (current == out.rules.end()) {
            out.rules.push_back(h.rule);
        } else {
            // Only the name and the soundscape are the user's to change while the hold runs.
            Rule held = h.rule;
            // Copied before the comparison, so a rename alone neither rewrites the rule nor counts
            // as a repair.
            held.name = current->name;
            held.soundscape = current->soundscape;
            if (held != *current) *current = std::move(held);
        }

        const RuleState ruleState = out.state(h.rule.id);
        const bool onBreak = ruleState.breakUntil && *ruleState.breakUntil > now;
        const bool suspended = ruleState.suspendedUntil && *ruleState.suspendedUntil > now;
        if (onBreak || suspended) {
            // The whole run-time state returns to the captured one. A break or suspension recorded
            // at capture is removed as well, or putting it back could pause the block again.
            RuleState held = h.state;
            held.breakUntil.reset();
            held.suspendedUntil.reset();
            out.states[h.rule.id] = held;
        }
    }

    if (emergencyPassUsedAt && (!out.emergencyPassUsedAt || *emergencyPassUsedAt > *out.emergencyPassUsedAt))
        out.emergencyPassUsedAt = emergencyPassUsedAt;

    if (anyRunning) {
        static const std::vector<std::string> none;
        const auto& current = out.settings.alwaysAllowed ? *out.settings.alwaysAllowed : none;
        const auto& held = alwaysAllowed ? *alwaysAllowed : none;
        // Taking apps off the list is allowed; adding one reverts the whole list.
        const bool gained =
            std::any_of(current.begin(), current.end(), [&](const std::string& id) { return !contains(held, id); });
        // With a held list of a and b, a current list of a and c becomes a and b again: c goes and
        // the removed b returns. If the ledger has no list, the setting is cleared.
        if (gained) out.settings.alwaysAllowed = alwaysAllowed;
    }

    // Must be computed before `out` is moved from in the return.
    const bool repaired = !(out == state);
    return {std::move(out), repaired};
}

} // namespace corve
