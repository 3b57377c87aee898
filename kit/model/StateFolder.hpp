#pragma once

#include <filesystem>

namespace corve {

// The current user's state folder: $XDG_DATA_HOME/Corve, or ~/.local/share/Corve when the variable
// is unset or not absolute. Creates it, and missing parents (mode 0700), on every call, ignoring
// failures, so a folder deleted while the program runs comes back; an existing folder of ours that
// others may read is made 0700.
// Kept apart from the store so that small programs (the watchdog) can find the folder without
// linking the whole state model.
std::filesystem::path stateFolder();

} // namespace corve
