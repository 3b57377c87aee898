/*
 * Resolves the user's data and configuration folders from the environment, and turns inotify
 * events into callbacks on Qt's event loop. A watch owns its descriptor and the notifier on it;
 * destroying the watch ends the callbacks.
 */
#include "platform/linux/LinuxFiles.hpp"

#include <QSocketNotifier>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

#include "posix/FolderWatch.hpp"

namespace platform::linux_backend {
namespace {

std::filesystem::path home() {
    // An empty HOME counts as unset; the password entry is then asked, and /tmp is the last
    // resort.
    if (const char* value = std::getenv("HOME"); value && *value) return value;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

std::filesystem::path fromEnvironment(const char* name, const char* fallbackBelowHome) {
    // Only absolute paths count, as the base-directory convention says.
    if (const char* value = std::getenv(name); value && value[0] == '/') return value;
    return home() / fallbackBelowHome;
}

class InotifyWatch : public FolderWatch {
public:
    InotifyWatch(int fd, std::function<void()> onChange) : fd_(fd), onChange_(std::move(onChange)) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
    }
    ~InotifyWatch() override {
        // The notifier goes first, so that Qt is not left watching a descriptor number that is
        // closed or reused.
        notifier_.reset();
        ::close(fd_);
    }

private:
    void drain() {
        // The events are drained even without a callback; left unread, they would keep the
        // descriptor readable and the notifier firing.
        if (corve::posix::drainFolderWatch(fd_).any && onChange_) onChange_();
    }

    int fd_;
    std::function<void()> onChange_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

std::filesystem::path dataHome() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path configHome() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path LinuxFiles::applicationSupportFolder() const { return dataHome(); }

std::unique_ptr<FolderWatch> LinuxFiles::watch(const std::filesystem::path& folder, std::function<void()> onChange) {
    const int fd = corve::posix::openFolderWatch(folder, corve::posix::FolderChanges::entriesAndWrites);
    if (fd < 0) return nullptr;
    return std::make_unique<InotifyWatch>(fd, std::move(onChange));
}

} // namespace platform::linux_backend
