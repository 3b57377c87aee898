#pragma once
// mimeapps.list, the desktop's file of default applications, which the user and other programs
// edit: changed one line at a time, every other line kept as it was. Qt-free.

#include <string>
#include <string_view>

namespace platform::linux_backend {

// `current` (the file's text, possibly empty) with `key` (a MIME type such as
// "x-scheme-handler/corve") set to `desktopId` in [Default Applications]: its first line for the key
// in that group replaced, else a line added at the group's end, else the group added at the file's end.
std::string withDefaultApplication(std::string_view current, std::string_view key, std::string_view desktopId);

} // namespace platform::linux_backend
