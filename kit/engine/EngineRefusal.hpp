#pragma once

#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Errors.hpp"

#include <optional>

namespace corve {

// Why an engine action was refused. Thrown before the action changed anything; what() is the text
// shown to the user as it is.
class EngineRefusal : public CorveError {
public:
    enum class Reason {
        passUnavailable, // the weekly emergency pass was used less than a week ago
        hardcore,        // hardcore blocks cannot take breaks or be stopped
        noOpensLeft,     // every open of the day is used
        notRunning,      // no such rule, or it is not in a state that allows the action
    };

    // "Your emergency pass is back in 3 days." — the phrase relative to `now`, in the calendar's locale.
    static EngineRefusal passUnavailable(Date nextAvailable, Date now, const Calendar& calendar);
    static EngineRefusal hardcore();
    static EngineRefusal noOpensLeft();
    static EngineRefusal notRunning();

    Reason reason() const { return reason_; }
    // When the pass is back; only for passUnavailable.
    std::optional<Date> nextAvailable() const { return nextAvailable_; }

    // Same reason and, for the pass, the same date.
    friend bool operator==(const EngineRefusal& a, const EngineRefusal& b) {
        return a.reason_ == b.reason_ && a.nextAvailable_ == b.nextAvailable_;
    }

private:
    EngineRefusal(Reason reason, const std::string& text, std::optional<Date> nextAvailable = std::nullopt)
        : CorveError(text), reason_(reason), nextAvailable_(nextAvailable) {}

    Reason reason_;
    std::optional<Date> nextAvailable_;
};

} // namespace corve
