#pragma once

#include "kit/foundation/Date.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace corve {

// Folds the hash of one more field into a running hash (boost's mixing constant).
template <class T>
void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

// Absent hashes apart from every present value's usual neighbours.
template <class T>
void hashCombine(std::size_t& seed, const std::optional<T>& value) {
    if (value) {
        hashCombine(seed, *value);
    } else {
        hashCombine(seed, std::size_t{0x5A5A5A5A});
    }
}

// Ordered ranges (vectors, ordered sets): element by element.
template <class Range>
std::size_t hashRange(const Range& range) {
    std::size_t seed = range.size();
    for (const auto& item : range) hashCombine(seed, item);
    return seed;
}

// A date's hash input: its seconds, or none.
inline std::optional<double> dateHashValue(const std::optional<Date>& date) {
    if (!date) return std::nullopt;
    return date->secondsSinceReferenceDate;
}

} // namespace corve
