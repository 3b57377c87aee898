#pragma once

#include "platform/Files.hpp"

namespace platform::linux_backend {

// Files on the local disk; folder watches through inotify on Qt's event loop.
// Application data lives in $XDG_DATA_HOME (default ~/.local/share).
class LinuxFiles : public Files {
public:
    std::filesystem::path applicationSupportFolder() const override;
    std::optional<std::string> read(const std::filesystem::path& file,
                                    std::size_t maxBytes = posix::kReadLimit) const override {
        return posix::read(file, maxBytes);
    }
    bool writeAtomically(const std::filesystem::path& file, std::string_view bytes) override {
        return posix::writeAtomically(file, bytes);
    }
    bool append(const std::filesystem::path& file, std::string_view bytes) override {
        return posix::append(file, bytes);
    }
    bool createDirectories(const std::filesystem::path& folder) override { return posix::createDirectories(folder); }
    std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder, std::function<void()> onChange) override;
};

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, with their standard defaults below $HOME.
std::filesystem::path dataHome();
std::filesystem::path configHome();

} // namespace platform::linux_backend
