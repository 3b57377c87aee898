#include "kit/enforcement/TrustedClock.hpp"

#include <cmath>

namespace corve {

ClockAnchor ClockAnchor::fromJson(const json::Decoder& d) {
    return ClockAnchor(d.required<std::string>("boot"), d.required<double>("uptime"), d.required<Date>("wall"));
}

json::Json ClockAnchor::toJson() const {
    json::ObjectEncoder e;
    e.set("boot", boot);
    e.set("uptime", uptime);
    e.set("wall", wall);
    return e.take();
}

bool TrustedClock::isAnchorUsable(const ClockReading& reading) const {
    // Written so that a NaN uptime on either side counts as unusable.
    return anchor && anchor->boot == reading.boot && reading.uptime >= anchor->uptime;
}

Date TrustedClock::now(const ClockReading& reading) const {
    if (!isAnchorUsable(reading)) return reading.wall;
    return anchor->wall.adding(reading.uptime - anchor->uptime);
}

double TrustedClock::skew(const ClockReading& reading) const { return reading.wall.timeIntervalSince(now(reading)); }

bool TrustedClock::hasJumped(const ClockReading& reading) const { return std::abs(skew(reading)) > jumpTolerance; }

TrustedClock::Tick TrustedClock::tick(const ClockReading& reading, const std::function<bool(Date)>& isHolding) {
    const Date t = now(reading);
    bool persist = true;
    if (isAnchorUsable(reading)) {
        if (isHolding(t)) return {t, false};
        persist = std::abs(t.timeIntervalSince(reading.wall)) > 1.0;
    }
    anchor = ClockAnchor(reading);
    return {reading.wall, persist};
}

void TrustedClock::adopt(Date date, const ClockReading& reading) { anchor = ClockAnchor(reading.boot, reading.uptime, date); }

TrustedClock TrustedClock::fromJson(const json::Decoder& d) { return TrustedClock(d.optional<ClockAnchor>("anchor")); }

json::Json TrustedClock::toJson() const {
    json::ObjectEncoder e;
    e.set("anchor", anchor);
    return e.take();
}

} // namespace corve
