#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cancellation.hpp"

namespace platform {

// Small per-user settings under "corve.*" keys. A key holds a Bool, a string, a list of
// strings or a number; reading a key as another type gives none. Main thread only.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<bool> boolValue(std::string_view key) const = 0;
    virtual std::optional<std::string> stringValue(std::string_view key) const = 0;
    virtual std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const = 0;
    virtual std::optional<double> floatValue(std::string_view key) const = 0;

    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void setStringArray(std::string_view key, const std::vector<std::string>& value) = 0;
    // A number that is not finite is refused and leaves the key as it was.
    virtual void setFloat(std::string_view key, double value) = 0;

    virtual void remove(std::string_view key) = 0;
    // Removes every key of this application.
    virtual void removeAll() = 0;

    // Calls the observer on a later main-loop turn after the key's value changed (set to a
    // different value, or removed). Several changes before that turn may arrive as one call.
    virtual Subscription observe(std::string_view key, std::function<void()> observer) = 0;
};

} // namespace platform
