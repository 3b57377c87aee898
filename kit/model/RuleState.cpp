#include "kit/model/RuleState.hpp"

namespace corve {

RuleState RuleState::fromJson(const json::Decoder& d) {
    RuleState s;
    s.breakUntil = d.optional<Date>("breakUntil");
    s.breaksTaken = d.required<std::int64_t>("breaksTaken");
    s.breaksDay = d.optional<DayKey>("breaksDay");
    s.suspendedUntil = d.optional<Date>("suspendedUntil");
    s.limitReachedDay = d.optional<DayKey>("limitReachedDay");
    s.opensUsed = d.required<std::int64_t>("opensUsed");
    s.opensDay = d.optional<DayKey>("opensDay");
    s.unlockedUntil = d.optional<Date>("unlockedUntil");
    return s;
}

json::Json RuleState::toJson() const {
    json::ObjectEncoder e;
    e.set("breakUntil", breakUntil);
    e.set("breaksTaken", breaksTaken);
    e.set("breaksDay", breaksDay);
    e.set("suspendedUntil", suspendedUntil);
    e.set("limitReachedDay", limitReachedDay);
    e.set("opensUsed", opensUsed);
    e.set("opensDay", opensDay);
    e.set("unlockedUntil", unlockedUntil);
    return e.take();
}

} // namespace corve
