/*
 * Grades a rule's use against its daily allowance and passes on only levels not yet announced that
 * day. The overload taking a state picks the numbers by rule kind and hands them to the other,
 * which does the recording.
 */
#include "kit/enforcement/LimitAlerts.hpp"

#include "kit/engine/Usage.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"

namespace corve {

std::optional<LimitAlert> limitAlertLevel(double used, double limit) {
    // The negated test also rejects a NaN limit.
    if (!(limit > 0)) return std::nullopt;
    if (used >= limit) return LimitAlert::reached;
    // A limit of 30 minutes is 1800 seconds, so the warning starts at 1440.
    if (used >= limit * 80 / 100) return LimitAlert::warning;
    return std::nullopt;
}

std::optional<LimitAlert> LimitAlertLedger::due(const Rule& rule, double used, double limit, const DayKey& today) {
    if (!day_ || *day_ != today) {
        day_ = today;
        sent_.clear();
    }
    const auto level = limitAlertLevel(used, limit);
    if (!level) return std::nullopt;
    if (const auto it = sent_.find(rule.id); it != sent_.end()) {
        // Only the limit after a warning still goes out; a warning never follows any alert.
        if (*level == LimitAlert::warning || it->second == LimitAlert::reached) return std::nullopt;
    }
    // Replaces an earlier warning, after which the rule stays silent until the day changes.
    sent_[rule.id] = *level;
    return level;
}

std::optional<LimitAlert> LimitAlertLedger::due(const Rule& rule, const RuleState& state, const Usage& usage,
                                                const DayKey& today) {
    switch (rule.kind) {
    case RuleKind::session: return std::nullopt;
    case RuleKind::timeLimit: return due(rule, usage.used(rule), static_cast<double>(rule.dailyMinutes) * 60, today);
    case RuleKind::openLimit: {
        // A count left over from another day is worth 0 today.
        const double opens = state.opensDay == today ? static_cast<double>(state.opensUsed) : 0;
        return due(rule, opens, static_cast<double>(rule.opensPerDay), today);
    }
    }
    return std::nullopt;
}

} // namespace corve

corve::LimitAlert corve::json::Coder<corve::LimitAlert>::decode(const Decoder& d) {
    const auto level = fromRawValue(d.get<std::int64_t>(), std::type_identity<LimitAlert>{});
    if (!level) d.fail("expected 80 or 100");
    return *level;
}
