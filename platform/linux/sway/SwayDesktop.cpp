#include "platform/linux/sway/SwayDesktop.hpp"

namespace platform::linux_backend {

DesktopOpening openSwayDesktop(const DesktopContext&) { return {nullptr, "not built yet"}; }

} // namespace platform::linux_backend
