/*
 * Folds the eight fields of a rule's run-time record into one hash in a fixed order, passing the
 * optional dates through dateHashValue first.
 */
#include "kit/model/RuleState.hpp"

#include "kit/model/Hashing.hpp"

namespace corve {} // namespace corve

// Leaving a field out would only cause more collisions.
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
