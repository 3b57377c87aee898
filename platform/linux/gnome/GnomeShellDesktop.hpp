#pragma once

#include "platform/linux/DesktopBackend.hpp"

namespace platform::linux_backend {

// GNOME Shell's desktop backend: none yet, with the reason.
DesktopOpening makeGnomeShellDesktop(const DesktopContext& context);

} // namespace platform::linux_backend
