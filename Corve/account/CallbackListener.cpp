#include "Corve/account/CallbackListener.hpp"

#include "Corve/account/CallbackRequest.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace corve {

namespace {

constexpr std::size_t kMaxRequest = 16 * 1024;
constexpr int kPollMilliseconds = 100;
constexpr double kReadSeconds = 5;

void writeAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void reply(int fd, int status, const std::string& reason, const std::string& page) {
    writeAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                     "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
                     "Content-Length: " +
                     std::to_string(page.size()) + "\r\n\r\n" + page);
}

// The request head, up to the blank line; none when the peer is too slow or says too much.
std::optional<std::string> readHead(int fd, const std::atomic<bool>& stopping) {
    std::string head;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReadSeconds);
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (stopping || head.size() > kMaxRequest || std::chrono::steady_clock::now() > until) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMilliseconds) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return head;
}

} // namespace

struct CallbackListener::Impl {
    platform::RunLoop* runLoop = nullptr;
    std::string state;
    int fd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
    // Cleared when the listener goes, so that a callback posted just before finds nobody.
    std::mutex mutex;
    std::shared_ptr<std::function<void(Callback)>> onCallback;

    // True when this request was the awaited callback.
    bool serve(int client) {
        const auto head = readHead(client, stopping);
        if (!head) return false;
        const auto request = CallbackRequest::read(*head, state);
        switch (request.answer) {
        case CallbackRequest::Answer::methodNotAllowed: reply(client, 405, "Method Not Allowed", ""); return false;
        case CallbackRequest::Answer::notFound: reply(client, 404, "Not Found", ""); return false;
        case CallbackRequest::Answer::wrongState:
            reply(client, 400, "Bad Request", "<p>This sign-in link is not the one Stillwend is waiting for.</p>");
            return false;
        case CallbackRequest::Answer::callback: break;
        }
        const Callback callback{request.code, request.error};
        reply(client, 200, "OK", "<p>You're signed in to Stillwend. You can close this window.</p>");
        std::shared_ptr<std::function<void(Callback)>> handler;
        {
            std::lock_guard lock(mutex);
            handler = onCallback;
        }
        if (handler) {
            runLoop->post([weak = std::weak_ptr(handler), callback] {
                if (auto fn = weak.lock(); fn && *fn) (*fn)(callback);
            });
        }
        return true;
    }

    void run() {
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kPollMilliseconds) <= 0) continue;
            const int client = ::accept(fd, nullptr, nullptr);
            if (client < 0) continue;
            const bool done = serve(client);
            ::close(client);
            if (done) break;
        }
    }
};

std::unique_ptr<CallbackListener> CallbackListener::start(platform::RunLoop& runLoop, std::string state,
                                                          std::function<void(Callback)> onCallback) {
    auto impl = std::make_shared<Impl>();
    impl->runLoop = &runLoop;
    impl->state = std::move(state);
    impl->onCallback = std::make_shared<std::function<void(Callback)>>(std::move(onCallback));
    impl->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl->fd < 0) return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(impl->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(impl->fd, 8) != 0 ||
        ::getsockname(impl->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(impl->fd);
        return nullptr;
    }
    impl->port = ntohs(address.sin_port);
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
    return std::unique_ptr<CallbackListener>(new CallbackListener(std::move(impl)));
}

CallbackListener::CallbackListener(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

CallbackListener::~CallbackListener() {
    impl_->stopping = true;
    if (impl_->thread.joinable()) impl_->thread.join();
    // After the thread: the callback and what it holds go here, on the main loop.
    {
        std::lock_guard lock(impl_->mutex);
        impl_->onCallback.reset();
    }
    ::close(impl_->fd);
}

int CallbackListener::port() const { return impl_->port; }

} // namespace corve
