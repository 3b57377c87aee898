#include "platform/linux/kwin/KWinDesktop.hpp"

namespace platform::linux_backend {

DesktopOpening makeKWinDesktop(const DesktopContext&) {
    return {nullptr, "KDE Plasma on Wayland is not supported yet: it lets no program see other applications' windows"};
}

} // namespace platform::linux_backend
