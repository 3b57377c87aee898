#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_backend {

// A connected Unix stream socket to a compositor's IPC, with blocking reads and writes that give
// up after the time-out. Closes itself when destroyed.
class IpcSocket {
public:
    static constexpr double kTimeout = 1.0;

    // None (and why, in `error`) when the path cannot be reached.
    static std::optional<IpcSocket> connect(const std::string& path, std::string* error = nullptr);
    IpcSocket(IpcSocket&& other) noexcept;
    IpcSocket& operator=(IpcSocket&& other) noexcept;
    ~IpcSocket();

    int fd() const { return fd_; }
    bool writeAll(std::string_view bytes);
    // Exactly `size` bytes, or none on a time-out, an error or the end.
    std::optional<std::string> readExactly(std::size_t size);
    // Everything until the peer closes (at most `limit` bytes).
    std::optional<std::string> readToEnd(std::size_t limit);
    // What can be read now without waiting (non-blocking sockets); none at the end or on error.
    std::optional<std::string> readAvailable();
    void setNonBlocking();

private:
    explicit IpcSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace platform::linux_backend
