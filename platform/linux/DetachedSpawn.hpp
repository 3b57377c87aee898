#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {

// Starts a program without a shell, in a session of its own, with the standard streams on
// /dev/null and default signal handling; the child is reaped off the caller's thread. With an
// environment the first argument is the program's own path and the child gets exactly that
// environment; without one the program is looked up on PATH and inherits ours. False, with the
// reason in `failure`, when it could not be started.
bool spawnDetached(const std::vector<std::string>& args, const std::optional<std::vector<std::string>>& environment,
                   std::string& failure);

} // namespace platform::linux_backend
