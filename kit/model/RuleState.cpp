#include "kit/model/RuleState.hpp"

#include "kit/model/Hashing.hpp"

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

std::size_t std::hash<corve::RuleState>::operator()(const corve::RuleState& s) const noexcept {
    std::size_t seed = 0;
    corve::hashCombine(seed, corve::dateHashValue(s.breakUntil));
    corve::hashCombine(seed, s.breaksTaken);
    corve::hashCombine(seed, s.breaksDay);
    corve::hashCombine(seed, corve::dateHashValue(s.suspendedUntil));
    corve::hashCombine(seed, s.limitReachedDay);
    corve::hashCombine(seed, s.opensUsed);
    corve::hashCombine(seed, s.opensDay);
    corve::hashCombine(seed, corve::dateHashValue(s.unlockedUntil));
    return seed;
}
