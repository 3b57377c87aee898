#pragma once

#include <QDBusConnection>

#include <memory>
#include <string>
#include <vector>

#include "platform/FileManager.hpp"
#include "platform/Logger.hpp"

class QObject;

namespace platform::linux_backend {

// Shows items through the session's file manager (org.freedesktop.FileManager1.ShowItems, which
// selects them in their folder); when no file manager answers, the desktop portal opens the first
// item's folder (org.freedesktop.portal.OpenURI). Nothing runs through a shell. Calls never wait
// for an answer; a failure of both is logged. Main thread only.
class DBusFileManager : public FileManager {
public:
    static constexpr int kCallTimeoutMs = 5000;

    DBusFileManager(QDBusConnection sessionBus, Logger& logger);
    ~DBusFileManager() override;
    DBusFileManager(const DBusFileManager&) = delete;
    DBusFileManager& operator=(const DBusFileManager&) = delete;

    void showItems(const std::vector<std::filesystem::path>& items) override;

    // The file URI of an absolute path, every byte outside the unreserved set escaped.
    static std::string fileURI(const std::filesystem::path& path);

private:
    void openWithPortal(const std::filesystem::path& folder, const std::string& why);

    QDBusConnection bus_;
    Logger& logger_;
    std::unique_ptr<QObject> context_;
};

} // namespace platform::linux_backend
