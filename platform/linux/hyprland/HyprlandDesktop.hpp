#pragma once

#include "platform/linux/DesktopBackend.hpp"

namespace platform::linux_backend {

DesktopOpening openHyprlandDesktop(const DesktopContext& context);

} // namespace platform::linux_backend
