#pragma once
// The text of the defaults file (defaults.json), which the user, other programs or a damaged disk
// may have changed: read as one JSON object.

#include <nlohmann/json.hpp>

#include <string_view>

namespace platform::linux_backend {

// The file's object; an empty one when the text is not JSON or not an object.
nlohmann::json readDefaults(std::string_view text);

} // namespace platform::linux_backend
