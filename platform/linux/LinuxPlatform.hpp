#pragma once

#include <memory>

#include "platform/PanelHost.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/DesktopBackend.hpp"

namespace platform::linux_backend {

// Every Linux backend, owned in one place. Create it on the Qt main thread after the
// QCoreApplication exists; destroy it before that.
class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    Platform platform();

    // Which desktop backend the session probe chose at start, and why.
    SessionKind sessionKind() const;
    const std::string& sessionReason() const;
    // Where the desktop places and focuses this application's full-screen panel; none where the
    // panel does so itself (X11) or no backend serves.
    PanelHost* panelHost();

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

} // namespace platform::linux_backend
