/*
 * Decodes a process id from JSON into 32 bits, with a range test for each form a JSON number can
 * take.
 */
#include "kit/enforcement/GuardState.hpp"

#include <cmath>
#include <limits>

namespace corve {

std::int32_t GuardState::ProcessID::decode(const json::Decoder& d) {
    const json::Json& j = d.json();
    // Tested first because `is_number_integer` is true for unsigned values too, and a huge one
    // read as signed could change before its range test.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) d.fail("process id out of range");
        return static_cast<std::int32_t>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            d.fail("process id out of range");
        return static_cast<std::int32_t>(v);
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        // 12.0 passes and 12.5 fails; infinity needs its own test because `trunc` leaves it
        // unchanged.
        if (!std::isfinite(v) || std::trunc(v) != v) d.fail("expected an integer");
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            d.fail("process id out of range");
        return static_cast<std::int32_t>(v);
    }
    d.fail("expected an integer");
}

} // namespace corve
