#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Whether a process keeps the display awake (a video player, a presentation). Main thread only.
class PowerAssertions {
public:
    virtual ~PowerAssertions() = default;
    // None when the system cannot be asked.
    virtual std::optional<bool> preventsIdleDisplaySleep(std::int32_t pid) const = 0;
};

} // namespace platform
