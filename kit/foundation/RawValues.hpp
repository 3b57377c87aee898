#pragma once

// One constant table per enumeration with raw values: each case with its stored raw value and, where
// the case has one, its title. rawValue, fromRawValue and title are read from the table, so a case
// is named once.
//
//   inline constexpr RawValueTable<RuleKind, 3> kRuleKinds{{
//       {RuleKind::session, "session", "Session"},
//       ...
//   }};
//   constexpr std::string_view rawValue(RuleKind k) { return kRuleKinds.rawValue(k); }

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corve {

template <class E, class Raw = std::string_view>
struct RawValueCase {
    E value;
    Raw raw;
    std::string_view title{};
};

template <class E, std::size_t N, class Raw = std::string_view>
struct RawValueTable {
    std::array<RawValueCase<E, Raw>, N> cases;

    // The cases in table order.
    constexpr std::array<E, N> values() const {
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = cases[i].value;
        return out;
    }
    // A value outside the table (only a cast can make one) reads as the first case.
    constexpr Raw rawValue(E value) const {
        for (const auto& c : cases)
            if (c.value == value) return c.raw;
        return cases[0].raw;
    }
    // Exact match of the raw value.
    constexpr std::optional<E> fromRawValue(Raw raw) const {
        for (const auto& c : cases)
            if (c.raw == raw) return c.value;
        return std::nullopt;
    }
    // Empty for a value outside the table.
    constexpr std::string_view title(E value) const {
        for (const auto& c : cases)
            if (c.value == value) return c.title;
        return {};
    }
};

} // namespace corve
