#pragma once

#include "platform/SingleInstance.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::linux_backend {

// One running copy per state folder, over a Unix socket named after the folder: in
// $XDG_RUNTIME_DIR, or without it in a private folder of this user (/tmp/corve-<uid>, 0700). A
// later start connects and writes its arguments; the holder reads them, accepting only peers of
// its own user. A stale socket (its holder died) is replaced. Runs on the Qt main loop.
class LocalSocketInstance final : public SingleInstance {
public:
    explicit LocalSocketInstance(const std::filesystem::path& stateFolder);
    ~LocalSocketInstance() override;
    LocalSocketInstance(const LocalSocketInstance&) = delete;
    LocalSocketInstance& operator=(const LocalSocketInstance&) = delete;

    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnHandOver(std::function<void(std::vector<std::string>)> handler) override;
    void release() override;

    // The socket's path, or none when no private folder could be had.
    const std::optional<std::filesystem::path>& socketPath() const { return socketPath_; }

    // The folder the socket lives in for this environment: $XDG_RUNTIME_DIR when set, else
    // /tmp/corve-<uid>, made 0700 and checked to be ours and private. None when it is not.
    static std::optional<std::filesystem::path> socketFolder(const char* runtimeDir);
    // The socket's file name for a state folder.
    static std::string socketName(const std::filesystem::path& stateFolder);
    // Arguments as written on the socket: each followed by a NUL byte.
    static std::string encode(const std::vector<std::string>& arguments);
    static std::vector<std::string> decode(const std::string& bytes);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::optional<std::filesystem::path> socketPath_;
};

} // namespace platform::linux_backend
