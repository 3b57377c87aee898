#include "kit/engine/UsageLedger.hpp"

#include <cmath>
#include <utility>

namespace corve {

const std::unordered_set<std::string>& UsageMeter::ignoredApps() {
    static const std::unordered_set<std::string> apps{"com.apple.loginwindow", "com.apple.ScreenSaver.Engine"};
    return apps;
}

std::optional<std::string> UsageMeter::countedApp(const ActivitySample& sample) {
    if (sample.screenLocked) return std::nullopt;
    // `!(idle < cutoff)` also turns away an idle time that is not a number.
    if (!(sample.idleSeconds < idleCutoff) && !sample.isWatching) return std::nullopt;
    if (!sample.frontmost || ignoredApps().count(*sample.frontmost)) return std::nullopt;
    return sample.frontmost;
}

namespace {

struct Tick {
    std::vector<UsageMeter::Piece> pieces;
    Date dayStart; // start of the end instant's day
};

Tick cut(double elapsed, Date end, const Calendar& calendar) {
    Tick tick;
    double t = std::isnan(elapsed) || elapsed < 0 ? 0 : elapsed;
    if (t > UsageMeter::maxTick) t = UsageMeter::maxTick;
    if (t == 0) return tick;
    const auto midnight = calendar.startOfDay(end);
    if (!midnight) return tick; // an instant the calendar cannot place belongs to no day
    tick.dayStart = *midnight;
    const Date start = end.adding(-t);
    if (start < *midnight) {
        tick.pieces.push_back({DayKey(start, calendar), midnight->timeIntervalSince(start)});
        tick.pieces.push_back({DayKey(end, calendar), end.timeIntervalSince(*midnight)});
    } else {
        tick.pieces.push_back({DayKey(end, calendar), t});
    }
    return tick;
}

} // namespace

std::vector<UsageMeter::Piece> UsageMeter::split(double elapsed, Date end, const Calendar& calendar) {
    return cut(elapsed, end, calendar).pieces;
}

bool UsageMeter::shouldSave(double lastSave, double now) { return now < lastSave || now - lastSave >= saveInterval; }

std::vector<Usage> UsageLedger::rollOver(Date t, const Calendar& calendar) {
    const DayKey day(t, calendar);
    if (today.day >= day) return {};
    std::vector<Usage> finished;
    finished.push_back(std::exchange(today, Usage(day)));
    return finished;
}

std::vector<Usage> UsageLedger::record(const ActivitySample& sample, double elapsed, Date at, const Calendar& calendar,
                                       const DistractingPredicate& isDistracting) {
    std::vector<Usage> finished = rollOver(at, calendar);
    const auto app = UsageMeter::countedApp(sample);
    if (!app) return finished;
    const bool distracting = isDistracting && isDistracting(*app, sample.host);
    const Tick tick = cut(elapsed, at, calendar);
    for (const auto& piece : tick.pieces) {
        if (piece.day == today.day) {
            today.add(piece.seconds, *app, sample.host, distracting, at, calendar);
        } else if (!finished.empty() && piece.day == finished.front().day) {
            // The last second of the finished day puts these seconds in its final hour.
            finished.front().add(piece.seconds, *app, sample.host, distracting, tick.dayStart.adding(-1), calendar);
        }
        // Any other day (the clock went back) is neither recorded nor kept: the time is dropped.
    }
    return finished;
}

} // namespace corve
