#pragma once

#include <optional>

namespace platform {

// How long the user has left keyboard and pointer alone. Main thread only.
class InputIdle {
public:
    virtual ~InputIdle() = default;
    // Seconds since the last input event of any kind; none when it cannot be read.
    virtual std::optional<double> secondsSinceLastInput() const = 0;
    // Seconds since the last key press; none when it cannot be read.
    virtual std::optional<double> secondsSinceLastKeyDown() const = 0;
};

} // namespace platform
