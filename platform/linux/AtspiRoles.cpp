#include "platform/linux/AtspiRoles.hpp"

namespace platform::linux_backend {

std::string mappedRole(const std::string& atspiRole, bool showing) {
    if (atspiRole == "document web") return showing ? "AXWebArea" : atspiRole;
    if (atspiRole == "entry") return "AXTextField";
    if (atspiRole == "combo box") return "AXComboBox";
    if (atspiRole == "frame" || atspiRole == "window" || atspiRole == "dialog") return "AXWindow";
    if (atspiRole == "application") return "AXApplication";
    return atspiRole;
}

} // namespace platform::linux_backend
