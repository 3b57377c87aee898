#pragma once

#include "kit/foundation/Json.hpp"
#include "kit/foundation/RawValues.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/DayKey.hpp"

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>

namespace corve {

struct Rule;
struct RuleState;
struct Usage;

// How much of a daily allowance a limit block has used: the levels the user is told of, ordered.
enum class LimitAlert : std::int64_t { warning = 80, reached = 100 };
inline constexpr RawValueTable<LimitAlert, 2, std::int64_t> kLimitAlerts{{{
    {LimitAlert::warning, 80},
    {LimitAlert::reached, 100},
}}};

constexpr std::int64_t rawValue(LimitAlert alert) { return kLimitAlerts.rawValue(alert); }
// 80 and 100 only.
constexpr std::optional<LimitAlert> fromRawValue(std::int64_t raw, std::type_identity<LimitAlert>) {
    return kLimitAlerts.fromRawValue(raw);
}

// reached when the use is at least the allowance, warning from 80 % of it, none below or when the
// allowance is not above 0.
std::optional<LimitAlert> limitAlertLevel(double used, double limit);

// Which alert each block was already given today, so each goes out at most once per block and day
// and no warning follows the limit.
class LimitAlertLedger {
public:
    LimitAlertLedger() = default;

    const std::optional<DayKey>& day() const { return day_; }
    const std::unordered_map<UUID, LimitAlert>& sent() const { return sent_; }

    // The level to announce now for the rule, or none; records what it returns. A new day clears
    // the previous day's entries first.
    std::optional<LimitAlert> due(const Rule& rule, double used, double limit, const DayKey& today);
    // The same with the use and allowance of the rule's kind: seconds of a time limit, opens of an
    // open limit. A session gets none and leaves the ledger untouched.
    std::optional<LimitAlert> due(const Rule& rule, const RuleState& state, const Usage& usage, const DayKey& today);

    // {"day": DayKey (left out when none), "sent": [id, 80|100, …]}; "sent" is required.
    static constexpr auto jsonFields() {
        return std::tuple{json::optional("day", &LimitAlertLedger::day_),
                          json::field("sent", &LimitAlertLedger::sent_)};
    }

    friend bool operator==(const LimitAlertLedger&, const LimitAlertLedger&) = default;

private:
    std::optional<DayKey> day_;
    std::unordered_map<UUID, LimitAlert> sent_;
};

} // namespace corve

// A level is stored as its number, 80 or 100.
template <>
struct corve::json::Coder<corve::LimitAlert> {
    static corve::LimitAlert decode(const Decoder& d);
    static Json encode(corve::LimitAlert alert) { return rawValue(alert); }
};
