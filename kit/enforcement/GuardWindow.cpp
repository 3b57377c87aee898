/*
 * Scans the rules once and folds them into two dates; either stays empty when no rule supplies it.
 */
#include "kit/enforcement/GuardWindow.hpp"

namespace corve {

GuardWindow guardWindow(const Engine& engine, const AppState& state, Date now) {
    GuardWindow out;
    for (const Rule& rule : state.rules) {
        if (rule.kind == RuleKind::session && engine.status(rule, state.state(rule.id), now).isEngaged()) {
            if (const auto window = engine.activeWindow(rule, now);
                window && (!out.holdUntil || window->end >= *out.holdUntil))
                out.holdUntil = window->end;
        }
        // Asked of engaged rules too, so the next start is known while a block still runs.
        if (const auto next = engine.nextStart(rule, now, guardStartHorizon);
            next && (!out.nextStart || next->start < *out.nextStart))
            out.nextStart = next->start;
    }
    return out;
}

} // namespace corve
