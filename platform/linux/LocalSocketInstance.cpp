#include "platform/linux/LocalSocketInstance.hpp"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace platform::linux_backend {

namespace {

// A later start's arguments are a few links at most.
constexpr std::size_t kMaxMessage = 64 * 1024;
// A peer that neither finishes nor closes is dropped after this long.
constexpr int kPeerTimeoutMs = 5000;
// Connections held at once: a later start sends at once, so beyond this the oldest that has sent
// nothing goes (a flood of connections neither fills the descriptor table nor delays a real start).
constexpr std::size_t kMaxPeers = LocalSocketInstance::maxConnections;
// Connections taken per turn of the main loop, so that a flood does not hold the loop.
constexpr int kAcceptsPerTurn = 64;
// How long a later start waits for the holder to say it took the arguments; a holder that does not
// (dying, stopped, hung) is taken over.
constexpr auto kAnswerTimeout =
    std::chrono::milliseconds(static_cast<int>(LocalSocketInstance::answerTimeout * 1000));
// The holder's answer: the arguments were read whole and will be acted on.
constexpr char kTaken = '\x06';

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

Fd newSocket(int flags = 0) { return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0)); }

// A private folder: a real directory (no link), ours, no access for group or others.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool writeAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, millisecondsLeft(deadline)) <= 0) return false;
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the holder answers that it took the arguments before the deadline.
bool awaitTaken(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n == 1) return answer == kTaken;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false; // closed without an answer: the holder is going
    }
}

// Connects without blocking on a holder whose queue of connections is full (it does not accept):
// tried again until the deadline. 0, or the errno of the last try.
int connectBefore(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
        const int error = errno;
        if (error != EAGAIN && error != EINTR) return error;
        if (millisecondsLeft(deadline) == 0) return ETIMEDOUT;
        ::poll(nullptr, 0, 10);
    }
}

} // namespace

struct LocalSocketInstance::Impl {
    struct Peer {
        Fd fd;
        std::uint64_t order = 0; // when it was accepted, among the peers
        std::string bytes;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> timeout;
    };

    Fd listener;
    std::unique_ptr<QSocketNotifier> accepting;
    std::map<int, std::unique_ptr<Peer>> peers;
    std::uint64_t accepted = 0;
    std::function<void(std::vector<std::string>)> handler;
    std::optional<std::filesystem::path> boundPath;
    ino_t boundInode = 0;

    void listen(Fd fd, const std::filesystem::path& path) {
        listener = std::move(fd);
        boundPath = path;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) boundInode = info.st_ino;
        accepting = std::make_unique<QSocketNotifier>(listener.get(), QSocketNotifier::Read);
        QObject::connect(accepting.get(), &QSocketNotifier::activated, accepting.get(), [this] { acceptAll(); });
    }

    void acceptAll() {
        for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
            Fd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd) return;
            // Only this user's processes may hand over.
            ucred credentials{};
            socklen_t length = sizeof credentials;
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
                credentials.uid != ::getuid())
                continue;
            if (peers.size() >= kMaxPeers) dropOldest();
            auto peer = std::make_unique<Peer>();
            const int key = fd.get();
            peer->fd = std::move(fd);
            peer->order = ++accepted;
            peer->notifier = std::make_unique<QSocketNotifier>(key, QSocketNotifier::Read);
            QObject::connect(peer->notifier.get(), &QSocketNotifier::activated, peer->notifier.get(),
                             [this, key] { readPeer(key); });
            peer->timeout = std::make_unique<QTimer>();
            peer->timeout->setSingleShot(true);
            QObject::connect(peer->timeout.get(), &QTimer::timeout, peer->timeout.get(), [this, key] { drop(key); });
            peer->timeout->start(kPeerTimeoutMs);
            peers[key] = std::move(peer);
            // A later start has written before it was accepted: served now, not after the flood.
            readPeer(key);
        }
    }

    // The peer accepted first among those that have sent nothing, else the first of all.
    void dropOldest() {
        const Peer* oldest = nullptr;
        int key = -1;
        for (const auto& [candidate, peer] : peers) {
            const bool better = !oldest || (peer->bytes.empty() && !oldest->bytes.empty()) ||
                                (peer->bytes.empty() == oldest->bytes.empty() && peer->order < oldest->order);
            if (better) {
                oldest = peer.get();
                key = candidate;
            }
        }
        if (oldest) drop(key);
    }

    void readPeer(int key) {
        auto found = peers.find(key);
        if (found == peers.end()) return;
        Peer& peer = *found->second;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(key, buffer, sizeof buffer, 0);
            if (n > 0) {
                peer.bytes.append(buffer, static_cast<std::size_t>(n));
                if (peer.bytes.size() > kMaxMessage) return drop(key);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            break; // end of the message, or an error
        }
        auto arguments = decode(peer.bytes);
        // Told before the handler runs: the later start may exit now.
        ::send(key, &kTaken, 1, MSG_NOSIGNAL);
        // Delete the notifier on a later turn: this runs inside its own signal.
        drop(key);
        if (handler) handler(std::move(arguments));
    }

    void drop(int key) {
        auto found = peers.find(key);
        if (found == peers.end()) return;
        auto peer = std::move(found->second);
        peers.erase(found);
        peer->notifier->setEnabled(false);
        QObject::disconnect(peer->notifier.get(), nullptr, nullptr, nullptr);
        if (peer->timeout) peer->timeout->stop();
        peer->notifier.release()->deleteLater();
        peer->timeout.release()->deleteLater();
    }

    void stop() {
        if (accepting) {
            accepting->setEnabled(false);
            accepting.release()->deleteLater();
        }
        // Unlink only the socket this process made, not one a newer holder made since.
        if (boundPath) {
            struct stat info {};
            if (::lstat(boundPath->c_str(), &info) == 0 && info.st_ino == boundInode && S_ISSOCK(info.st_mode))
                ::unlink(boundPath->c_str());
        }
        boundPath.reset();
        listener.reset();
        std::vector<int> keys;
        for (const auto& entry : peers) keys.push_back(entry.first);
        for (int key : keys) drop(key);
    }
};

LocalSocketInstance::LocalSocketInstance(const std::filesystem::path& stateFolder) : impl_(std::make_unique<Impl>()) {
    if (auto folder = socketFolder(std::getenv("XDG_RUNTIME_DIR"), stateFolder, &refusals_))
        socketPath_ = *folder / socketName(stateFolder);
}

LocalSocketInstance::~LocalSocketInstance() { impl_->stop(); }

std::vector<std::filesystem::path> LocalSocketInstance::fallbackFolders(const std::filesystem::path& tmp,
                                                                        const std::filesystem::path& stateFolder) {
    std::string name = socketName(stateFolder);
    name = name.substr(0, name.size() - std::string_view(".sock").size());
    const std::string first = name + "-" + std::to_string(::getuid());
    return {tmp / first, tmp / (first + "-2")};
}

std::optional<std::filesystem::path> LocalSocketInstance::socketFolder(const char* runtimeDir,
                                                                       const std::filesystem::path& stateFolder,
                                                                       std::vector<std::string>* refusals,
                                                                       const std::filesystem::path& tmp) {
    auto refuse = [refusals](std::string why) {
        if (refusals) refusals->push_back(std::move(why));
    };
    if (runtimeDir && *runtimeDir) {
        std::filesystem::path folder(runtimeDir);
        if (folder.is_absolute() && isPrivateFolder(folder)) return folder;
        refuse("XDG_RUNTIME_DIR " + folder.string() + " is not a private folder of this user");
        return std::nullopt;
    }
    // Made here, by this user, for this state folder: one that someone else made first is not used.
    for (const auto& folder : fallbackFolders(tmp, stateFolder)) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            refuse(folder.string() + " cannot be made: " + std::strerror(errno));
            continue;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        const bool ours = fd >= 0 && ::fstat(fd, &info) == 0 && info.st_uid == ::getuid();
        // Ours but opened up since (by hand): nobody else could have put anything in it.
        if (ours && (info.st_mode & 077) != 0) ::fchmod(fd, 0700);
        if (fd >= 0) ::close(fd);
        if (ours && isPrivateFolder(folder)) return folder;
        refuse(folder.string() + " belongs to someone else or is not a folder");
    }
    return std::nullopt;
}

std::string LocalSocketInstance::socketName(const std::filesystem::path& stateFolder) {
    // FNV-1a over the folder's path: socket paths are short, state folders need not be.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : stateFolder.lexically_normal().string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("corve-") + text + ".sock";
}

std::string LocalSocketInstance::encode(const std::vector<std::string>& arguments) {
    std::string bytes;
    for (const auto& argument : arguments) {
        bytes += argument;
        bytes.push_back('\0');
    }
    return bytes;
}

std::vector<std::string> LocalSocketInstance::decode(const std::string& bytes) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') {
            arguments.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    // An unterminated tail is a message cut short: dropped.
    return arguments;
}

SingleInstance::Claim LocalSocketInstance::claim(const std::vector<std::string>& arguments) {
    if (impl_->listener) return Claim::first;
    if (!socketPath_) return Claim::failed;
    sockaddr_un address{};
    if (!fillAddress(*socketPath_, address)) return Claim::failed;

    // One claim at a time for this name, so that two starts do not both replace a stale socket.
    const std::filesystem::path lockPath = socketPath_->string() + ".lock";
    Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return Claim::failed;

    // The socket as it was before connecting: only that one is replaced when its holder does not
    // answer (not one a newer holder made since).
    struct stat before {};
    const bool existed = ::lstat(socketPath_->c_str(), &before) == 0;
    if (existed && !S_ISSOCK(before.st_mode)) return Claim::failed;
    if (existed) {
        const auto deadline = Clock::now() + kAnswerTimeout;
        Fd client = newSocket(SOCK_NONBLOCK);
        if (!client) return Claim::failed;
        const int error = connectBefore(client.get(), address, deadline);
        if (error == 0) {
            if (writeAll(client.get(), encode(arguments), deadline)) {
                ::shutdown(client.get(), SHUT_WR);
                if (awaitTaken(client.get(), deadline)) return Claim::handedOver;
            }
        } else if (error != ECONNREFUSED && error != ENOENT && error != ETIMEDOUT) {
            return Claim::failed;
        }
        // Nobody listens (the holder died), or the holder did not take the arguments in time
        // (dying, stopped, hung): this start takes the name and runs.
        struct stat now {};
        if (::lstat(socketPath_->c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_dev == before.st_dev)
            ::unlink(socketPath_->c_str());
    }
    Fd server = newSocket();
    if (!server) return Claim::failed;
    const mode_t mask = ::umask(077);
    const bool bound = ::bind(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(server.get(), 64) != 0) return Claim::failed;
    ::fcntl(server.get(), F_SETFL, ::fcntl(server.get(), F_GETFL) | O_NONBLOCK);
    impl_->listen(std::move(server), *socketPath_);
    return Claim::first;
}

void LocalSocketInstance::setOnHandOver(std::function<void(std::vector<std::string>)> handler) {
    impl_->handler = std::move(handler);
}

void LocalSocketInstance::release() { impl_->stop(); }

} // namespace platform::linux_backend
