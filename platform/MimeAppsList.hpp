#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::mimeapps {

// The desktop's list of default applications ($XDG_CONFIG_HOME/mimeapps.list), edited one line at a
// time: every other line, group and comment stays as it was.

// `current` (possibly empty) with "x-scheme-handler/<scheme>=<desktopId>;" as the scheme's line in
// [Default Applications]: the key's line replaced, or one added at the group's end (the group made
// when missing).
std::string withDefault(std::string_view current, std::string_view scheme, std::string_view desktopId);

// `current` with desktopId taken out of the scheme's line in [Default Applications]; the line goes
// when nothing else is left in it.
std::string withoutDefault(std::string_view current, std::string_view scheme, std::string_view desktopId);

// Rewrites the file as `edit` gives it from the current text (empty when there is none), only when
// that differs. A link stays a link: the file it leads to is replaced atomically, keeping its mode.
// A file that is there but cannot be read (not a regular file, too large, a loop of links) is left
// alone. None on success (`changed` tells whether anything was written), else why not.
std::optional<std::string> rewrite(const std::filesystem::path& file,
                                   const std::function<std::string(std::string_view current)>& edit,
                                   bool* changed = nullptr);

} // namespace platform::mimeapps
