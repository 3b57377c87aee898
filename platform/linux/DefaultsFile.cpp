/*
 * Parses with exceptions off: malformed text gives a discarded value, replaced by an empty object.
 */
#include "platform/linux/DefaultsFile.hpp"

namespace platform::linux_backend {

nlohmann::json readDefaults(std::string_view text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

} // namespace platform::linux_backend
