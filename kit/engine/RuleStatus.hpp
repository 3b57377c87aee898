#pragma once

#include "kit/foundation/Date.hpp"

#include <optional>
#include <string>

namespace corve {

// What a rule is doing at one moment, and until when.
struct RuleStatus {
    enum class Kind {
        paused,    // the rule's own pause runs until `until`
        suspended, // stopped, or suspended by the emergency pass, until `until`
        blocking,  // blocks its targets now, until `until`
        onBreak,   // a session's break runs until `until`
        unlocked,  // an open of an open limit runs until `until`
        off,       // not active now
        watching,  // a time limit counting today, its limit not yet reached
    };

    Kind kind = Kind::off;
    Date until; // meaningful for the first five kinds only

    static constexpr RuleStatus paused(Date until) { return {Kind::paused, until}; }
    static constexpr RuleStatus suspended(Date until) { return {Kind::suspended, until}; }
    static constexpr RuleStatus blocking(Date until) { return {Kind::blocking, until}; }
    static constexpr RuleStatus onBreak(Date until) { return {Kind::onBreak, until}; }
    static constexpr RuleStatus unlocked(Date until) { return {Kind::unlocked, until}; }
    static constexpr RuleStatus off() { return {Kind::off, Date{}}; }
    static constexpr RuleStatus watching() { return {Kind::watching, Date{}}; }

    constexpr bool hasEnd() const { return kind != Kind::off && kind != Kind::watching; }
    // When the status changes by itself; none for off and watching.
    constexpr std::optional<Date> changesAt() const { return hasEnd() ? std::optional<Date>(until) : std::nullopt; }
    constexpr bool isBlocking() const { return kind == Kind::blocking; }
    // Blocking, on a break or unlocked: the rule is running now.
    constexpr bool isEngaged() const {
        return kind == Kind::blocking || kind == Kind::onBreak || kind == Kind::unlocked;
    }

    // The one-line label the screens show ("Blocking until 17:30"), in the user's current calendar;
    // made with the other status texts (StatusTexts.hpp).
    std::string label(Date now) const;

    // Same kind and, where the kind has one, the same end.
    friend constexpr bool operator==(const RuleStatus& a, const RuleStatus& b) {
        return a.kind == b.kind && (!a.hasEnd() || a.until == b.until);
    }
};

} // namespace corve
