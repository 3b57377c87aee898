#pragma once

#include <filesystem>

#include "platform/RunLoop.hpp"
#include "platform/ServiceRegistration.hpp"

namespace platform::linux_backend {

// The application as a login item: an XDG autostart entry that desktop sessions start at login,
// by default $XDG_CONFIG_HOME/autostart/com.tembrook.corve.mac.desktop. Main thread only.
class AutostartLoginItem : public ServiceRegistration {
public:
    AutostartLoginItem(RunLoop& runLoop, std::filesystem::path entryFile, std::filesystem::path executable);

    static std::filesystem::path defaultEntryFile();

    ServiceStatus status() const override;
    std::optional<std::string> registerService() override;
    void unregisterService(std::function<void(std::optional<std::string>)> completion) override;
    // Desktops have no common settings page for autostart entries: does nothing.
    void openSystemSettings() override {}

    // The Exec line of an entry that starts this program, quoted as desktop entries require when
    // it holds a reserved character;
    // none when the path cannot be written there (it holds a line break).
    static std::optional<std::string> execLine(const std::filesystem::path& executable);

private:
    RunLoop& runLoop_;
    std::filesystem::path entryFile_;
    std::filesystem::path executable_;
};

} // namespace platform::linux_backend
