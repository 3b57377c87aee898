#include "platform/linux/hyprland/HyprlandDesktop.hpp"

namespace platform::linux_backend {

DesktopOpening openHyprlandDesktop(const DesktopContext&) { return {nullptr, "not built yet"}; }

} // namespace platform::linux_backend
