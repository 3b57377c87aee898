#pragma once

#include "platform/linux/DesktopBackend.hpp"

namespace platform::linux_backend {

DesktopOpening openSwayDesktop(const DesktopContext& context);

} // namespace platform::linux_backend
