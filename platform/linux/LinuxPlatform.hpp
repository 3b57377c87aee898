#pragma once

#include <memory>

#include "platform/Platform.hpp"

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

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

} // namespace platform::linux_backend
