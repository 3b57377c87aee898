#pragma once
// The fifty rules the model's benchmarks step over: scheduled sessions (some running now, some
// hardcore), one-off sessions, time limits and open limits, each over one app.
#include "kit/model/AppState.hpp"

#include <string>

namespace corve::bench {

// Rule i targets "com.example.app<i × appStride>"; the one-off sessions end 600 s × (i + endOffset)
// after now.
inline AppState fiftyRules(Date now, int appStride = 1, int endOffset = 0) {
    AppState state;
    for (int i = 0; i < 50; ++i) {
        Rule rule;
        rule.id = UUID::random();
        rule.name = "Rule " + std::to_string(i);
        rule.targets.apps.push_back(AppRule{"com.example.app" + std::to_string(i * appStride), AppRule::Level::block});
        switch (i % 4) {
        case 0:
            rule.kind = RuleKind::session;
            rule.difficulty = i % 8 == 0 ? Difficulty::hardcore : Difficulty::harder;
            rule.schedule =
                Schedule{Schedule::everyDay(), TimeOfDay{(i / 4) % 24, 0}, TimeOfDay{((i / 4) + 3) % 24, 30}};
            break;
        case 1:
            rule.kind = RuleKind::session;
            rule.difficulty = Difficulty::easy;
            rule.endsAt = now.adding(600.0 * (i + endOffset));
            rule.startedAt = now;
            break;
        case 2:
            rule.kind = RuleKind::timeLimit;
            rule.difficulty = Difficulty::harder;
            rule.dailyMinutes = 30;
            break;
        default:
            rule.kind = RuleKind::openLimit;
            rule.difficulty = Difficulty::easy;
            rule.opensPerDay = 3;
            rule.minutesPerOpen = 5;
            break;
        }
        state.rules.push_back(rule);
    }
    return state;
}

} // namespace corve::bench
