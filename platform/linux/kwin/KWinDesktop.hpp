#pragma once

#include "platform/linux/DesktopBackend.hpp"

namespace platform::linux_backend {

// KDE Plasma's (KWin's) desktop backend: none yet, with the reason.
DesktopOpening makeKWinDesktop(const DesktopContext& context);

} // namespace platform::linux_backend
