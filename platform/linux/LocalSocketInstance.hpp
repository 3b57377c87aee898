#pragma once

#include "platform/SingleInstance.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {

// One running copy per state folder, over a Unix socket named after the folder: in
// $XDG_RUNTIME_DIR, or without it in a private folder this user makes in /tmp for this state folder
// (0700, checked to be ours; a second name when someone else took the first). A later start
// connects and writes its arguments; the holder reads them, accepting only peers of its own user,
// and answers that it took them. A later start hands over only on that answer: a socket nobody
// listens on (its holder died), or whose holder does not answer within 2 s (dying, stopped, hung),
// is replaced and the later start runs. The holder keeps a bounded number of connections at once,
// dropping the oldest that have sent nothing. Runs on the Qt main loop.
class LocalSocketInstance final : public SingleInstance {
public:
    explicit LocalSocketInstance(const std::filesystem::path& stateFolder);
    ~LocalSocketInstance() override;
    LocalSocketInstance(const LocalSocketInstance&) = delete;
    LocalSocketInstance& operator=(const LocalSocketInstance&) = delete;

    // Connections the holder keeps at once.
    static constexpr std::size_t maxConnections = 32;
    // How long a later start waits for the holder's answer before taking over.
    static constexpr double answerTimeout = 2.0;

    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnHandOver(std::function<void(std::vector<std::string>)> handler) override;
    void release() override;

    // The socket's path, or none when no private folder could be had.
    const std::optional<std::filesystem::path>& socketPath() const { return socketPath_; }

    // Why a folder for the socket was refused, for the log; empty when none was.
    const std::vector<std::string>& refusals() const { return refusals_; }

    // The folder the socket lives in for this environment: $XDG_RUNTIME_DIR when set (none unless it
    // is a private folder of ours), else the first of fallbackFolders() that is ours and private once
    // made 0700. None when no folder is; each refused folder adds its reason to `refusals`.
    static std::optional<std::filesystem::path> socketFolder(const char* runtimeDir,
                                                             const std::filesystem::path& stateFolder,
                                                             std::vector<std::string>* refusals = nullptr,
                                                             const std::filesystem::path& tmp = "/tmp");
    // The two folders tried in `tmp`, named after the state folder and this user:
    // corve-<hash>-<uid> and corve-<hash>-<uid>-2.
    static std::vector<std::filesystem::path> fallbackFolders(const std::filesystem::path& tmp,
                                                              const std::filesystem::path& stateFolder);
    // The socket's file name for a state folder.
    static std::string socketName(const std::filesystem::path& stateFolder);
    // Arguments as written on the socket: each followed by a NUL byte.
    static std::string encode(const std::vector<std::string>& arguments);
    static std::vector<std::string> decode(const std::string& bytes);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::optional<std::filesystem::path> socketPath_;
    std::vector<std::string> refusals_;
};

} // namespace platform::linux_backend
