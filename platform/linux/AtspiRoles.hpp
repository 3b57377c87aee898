#pragma once
// The roles other programs give their accessible elements over AT-SPI, in the names the readers of
// browsers look for. Qt-free.

#include <string>

namespace platform::linux_backend {

// "document web" → "AXWebArea" (only while it is showing: a background tab's document is not the
// page in front), entries → "AXTextField", combo boxes → "AXComboBox", frames, windows and dialogs
// → "AXWindow", "application" → "AXApplication"; any other role as given.
std::string mappedRole(const std::string& atspiRole, bool showing);

} // namespace platform::linux_backend
