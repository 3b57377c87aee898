#include "kit/foundation/Date.hpp"

#include <cmath>
#include <limits>

namespace corve {

std::int64_t Date::unixSecondsSaturated() const {
    const double t = std::floor(unixTime());
    if (std::isnan(t)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (t >= limit) return std::numeric_limits<std::int64_t>::max();
    if (t < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

} // namespace corve
