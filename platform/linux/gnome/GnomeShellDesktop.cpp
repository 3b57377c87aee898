#include "platform/linux/gnome/GnomeShellDesktop.hpp"

namespace platform::linux_backend {

DesktopOpening makeGnomeShellDesktop(const DesktopContext&) {
    return {nullptr, "GNOME Shell on Wayland is not supported yet: it lets no program see other applications' windows"};
}

} // namespace platform::linux_backend
