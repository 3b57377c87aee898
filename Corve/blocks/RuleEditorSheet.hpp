#pragma once
// The sheet in which the user makes or changes one block: name, kind, targets, days, times or
// allowance, and difficulty. It edits a private copy of the rule, checks it as the user types, and
// hands it to the model only on "Save block"; Cancel and Escape drop it. It closes unless the save
// could not be written (a full disk): then it stays open and the alert says why.

#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/Schedule.hpp"
#include "kit/model/TimeOfDay.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace corve {

// "9:05" → 09:05: the text split at every ":" (empty pieces dropped), each piece a whole decimal
// number of ASCII digits with an optional sign (other pieces dropped); exactly two numbers must
// remain, an hour 0-23 and a minute 0-59.
std::optional<TimeOfDay> parseClockTime(std::string_view text);

// The sheet's working copy with its two time texts, and what follows from them.
struct RuleEditorForm {
    Rule rule;
    std::string start = "12:00";
    std::string end = "12:00";

    // The time texts from the rule's schedule ("%02d:%02d"), else both "12:00".
    static RuleEditorForm from(const Rule& rule);

    // The schedule's days, or every day without a schedule.
    std::set<std::int64_t> days() const;
    // Keeps the schedule's times; a rule without one gets 09:00-12:00 with these days.
    void setDays(std::set<std::int64_t> weekdays);
    // The days with both parsed times; none while either does not parse.
    std::optional<Schedule> schedule() const;
    // A new kind keeps the difficulty when the kind offers it, else harder.
    void setKind(RuleKind kind);

    // The first failing check, or none.
    std::optional<std::string> validationMessage() const;
    // The parsed end as "%02d:%02d" when the session runs overnight (start at or after end).
    std::optional<std::string> overnightEnd() const;
    // The footer line: the count and the days, then the times as typed or the allowance.
    std::string summaryPrefix() const;
    std::string summaryTail() const;
    std::string summary() const { return summaryPrefix() + summaryTail(); }

    // What the save hands to the model: the name trimmed of spaces and tabs, the session's parsed
    // schedule, or for a limit its days with 00:00-00:00.
    Rule finalRule() const;
};

// The name with spaces and tabs (only) trimmed from both ends.
std::string trimmedName(std::string_view name);

// Creating (no stored rule has the id) or editing.
bool isNewRule(const AppState& state, const UUID& id);

struct RuleEditorSheet {
    Rule original;
    std::function<void()> dismiss;

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
