#include "kit/engine/Milestones.hpp"

#include <algorithm>

namespace corve {

std::string_view name(Milestone::Kind kind) {
    switch (kind) {
    case Milestone::Kind::streak: return "streak";
    case Milestone::Kind::focusHours: return "focusHours";
    }
    return "streak";
}

std::string Milestone::id() const { return std::string(name(kind)) + "-" + std::to_string(threshold); }

std::vector<Milestone> Milestones::streaks(const History& history, const Usage& today, const Calendar& calendar) {
    const std::vector<StreakRun> runs = history.streakRuns(today, calendar);
    const auto current = static_cast<double>(history.currentStreak(today, calendar));
    std::vector<Milestone> out;
    out.reserve(streakDays.size());
    for (const std::int64_t n : streakDays) {
        Milestone m{Milestone::Kind::streak, n, std::nullopt, current / static_cast<double>(n)};
        const auto reached = std::find_if(runs.begin(), runs.end(), [&](const StreakRun& r) { return r.length >= n; });
        if (reached != runs.end()) {
            m.earnedOn = reached->day;
            m.progress = 1;
        }
        out.push_back(m);
    }
    return out;
}

std::vector<Milestone> Milestones::focus(const History& history, const Usage& today) {
    // Running focus after each day, history first, today last.
    std::vector<std::pair<double, DayKey>> running;
    running.reserve(history.days().size() + 1);
    double sum = 0;
    for (const Usage& u : history.days()) {
        sum += u.focus;
        running.emplace_back(sum, u.day);
    }
    sum += today.focus;
    running.emplace_back(sum, today.day);
    const double total = sum;

    std::vector<Milestone> out;
    out.reserve(focusHours.size());
    for (const std::int64_t h : focusHours) {
        const double goal = static_cast<double>(h) * 3600;
        Milestone m{Milestone::Kind::focusHours, h, std::nullopt, std::min(total / goal, 1.0)};
        const auto reached =
            std::find_if(running.begin(), running.end(), [&](const auto& entry) { return entry.first >= goal; });
        if (reached != running.end()) m.earnedOn = reached->second;
        out.push_back(m);
    }
    return out;
}

std::optional<Milestone> Milestones::next(const std::vector<Milestone>& milestones) {
    const auto it =
        std::find_if(milestones.begin(), milestones.end(), [](const Milestone& m) { return !m.isEarned(); });
    if (it == milestones.end()) return std::nullopt;
    return *it;
}

} // namespace corve

std::size_t std::hash<corve::Milestone>::operator()(const corve::Milestone& m) const noexcept {
    const auto mix = [](std::size_t& seed, std::size_t h) {
        seed ^= h + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    };
    std::size_t seed = static_cast<std::size_t>(m.kind);
    mix(seed, std::hash<std::int64_t>{}(m.threshold));
    mix(seed, m.earnedOn ? std::hash<corve::DayKey>{}(*m.earnedOn) : std::size_t{0x5A5A5A5A});
    mix(seed, std::hash<double>{}(m.progress));
    return seed;
}
