#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// The desktop's own settings pages the application opens.
enum class SettingsPage { notifications };

// The fixed argument vector that opens `page` in the settings program of the desktop named by
// XDG_CURRENT_DESKTOP (a colon-separated list, compared without regard to case); none for a
// desktop whose settings program is not known.
std::optional<std::vector<std::string>> settingsPanelCommand(SettingsPage page, std::string_view currentDesktop);

// Whether this desktop's settings program for `page` is known and installed (found on PATH).
bool settingsPanelInstalled(SettingsPage page);

// Starts that program, without a shell and without waiting for it; false when the desktop is not
// known or the program could not be started.
bool openSettingsPanel(SettingsPage page);

} // namespace platform::linux_backend
