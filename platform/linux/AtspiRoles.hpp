#pragma once
// The roles other programs give their accessible elements over AT-SPI, in the names the readers of
// browsers look for. Qt-free.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// "document web" → "AXWebArea" (only while it is showing: a background tab's document is not the
// page in front), entries → "AXTextField", combo boxes → "AXComboBox", frames, windows and dialogs
// → "AXWindow", "application" → "AXApplication"; any other role as given.
std::string mappedRole(const std::string& atspiRole, bool showing);

// Which of a process's frames (by accessible name) is its active X window (by title), for
// toolkits that never mark a frame active. A browser's frame may name more than its window title
// does: Chromium's frame over an error page is "site - Network error - Chromium" while the window
// is titled "site - Chromium". So: the frame named exactly like the window; else the one frame
// that keeps the title's page part and its browser part with more between; else a lone frame;
// otherwise none.
std::optional<std::size_t> frameOfWindowTitle(const std::vector<std::string>& frameNames, std::string_view title);

} // namespace platform::linux_backend
