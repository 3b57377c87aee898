/*
 * Waits on a loopback port for the browser to come back from the sign-in page and passes the
 * result to the run loop. start binds the socket and launches a thread, whose run loop gathers
 * request heads and gives each complete one to serve. serve answers the browser and posts the
 * callback for the request that matches; that ends the thread's work. The handler is shared
 * between the thread and the owner under a mutex, and the destructor joins the thread before
 * releasing it.
 */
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
#include <vector>

namespace corve {

namespace {

// Checked after each read of up to 2048 bytes, so a head can reach 18432 bytes before its
// connection is dropped.
constexpr std::size_t kMaxRequest = 16 * 1024;
// Also about the longest time an idle thread takes to notice that it should stop.
constexpr int kPollMilliseconds = 100;
// Counted from the moment of acceptance for the whole head, so sending a byte now and then does
// not extend it.
constexpr double kReadSeconds = 5;
constexpr std::size_t kMaxClients = 32;

// Gives up at the first send that fails, so a peer that has gone costs only the rest of its page.
// MSG_NOSIGNAL makes such a write return an error instead of raising SIGPIPE, which by default
// ends the process.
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

// The words the browser's tab shows for what came back; the issuer's own text is never echoed.
std::string pageFor(const std::optional<std::string>& code, const std::optional<std::string>& error) {
    // Has to come before the general error test, which would show a refusal as a failure.
    if (error && *error == "access_denied")
        return "<p>Signing in to Stillwend was cancelled. You can close this window.</p>";
    if (error || !code || code->empty())
        return "<p>Stillwend couldn't sign you in. You can close this window and try again.</p>";
    return "<p>You're signed in to Stillwend. You can close this window.</p>";
}

// One connection being read: its request head so far and when it must be complete.
struct Client {
    int fd = -1;
    std::string head;
    std::chrono::steady_clock::time_point until;
};

} // namespace

// What the listener's thread and its owner share. Everything but stopping and onCallback is set
// before the thread starts and then only read; the mutex guards onCallback.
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
    bool serve(int client, const std::string& head) {
        const auto request = CallbackRequest::read(head, state);
        // Only the awaited callback returns true. Stray requests, such as one for another path or
        // with the wrong state, get their answer and the listener goes on waiting.
        switch (request.answer) {
        case CallbackRequest::Answer::methodNotAllowed: reply(client, 405, "Method Not Allowed", ""); return false;
        case CallbackRequest::Answer::notFound: reply(client, 404, "Not Found", ""); return false;
        case CallbackRequest::Answer::wrongState:
            reply(client, 400, "Bad Request", "<p>This sign-in link is not the one Stillwend is waiting for.</p>");
            return false;
        case CallbackRequest::Answer::callback: break;
        }
        const Callback callback{request.code, request.error};
        reply(client, 200, "OK", pageFor(callback.code, callback.error));
        std::shared_ptr<std::function<void(Callback)>> handler;
        {
            std::lock_guard lock(mutex);
            handler = onCallback;
        }
        if (handler) {
            runLoop->post([weak = std::weak_ptr(handler), callback] {
                // lock keeps the function alive while it runs: the callback may destroy the
                // listener, and with it the owner's reference.
                if (auto fn = weak.lock(); fn && *fn) (*fn)(callback);
            });
        }
        return true;
    }

    // Reads every connection at once, each against its own deadline, so that idle or slow peers
    // never hold up the browser's callback.
    void run() {
        std::vector<Client> clients;
        std::vector<pollfd> polled;
        bool done = false;
        while (!stopping && !done) {
            // The listening socket takes slot 0, so clients[i] is found at polled[i + 1] below.
            polled.assign(1, pollfd{fd, POLLIN, 0});
            for (const Client& c : clients) polled.push_back(pollfd{c.fd, POLLIN, 0});
            // An interrupted poll leaves nothing to read; the loop's condition is tested again.
            if (::poll(polled.data(), static_cast<nfds_t>(polled.size()), kPollMilliseconds) < 0) continue;
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < clients.size() && !done; ++i) {
                Client& c = clients[i];
                bool finished = now > c.until;
                if (!finished && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                    char buffer[2048];
                    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                    // The peer closed the connection or the read failed, and without a complete
                    // head there is nothing to answer.
                    if (n <= 0) {
                        finished = true;
                    } else {
                        c.head.append(buffer, static_cast<std::size_t>(n));
                        if (c.head.find("\r\n\r\n") != std::string::npos) {
                            done = serve(c.fd, c.head);
                            finished = true;
                        } else if (c.head.size() > kMaxRequest) {
                            finished = true;
                        }
                    }
                }
                if (finished) {
                    ::close(c.fd);
                    // Only marked here and erased after the loop, since removing it now would
                    // shift the clients against their slots in polled.
                    c.fd = -1;
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
            if (done) break;
            // Accepting comes after the clients are served, as a connection added earlier would
            // have no slot in this round's polled.
            if (polled[0].revents & POLLIN) {
                // Non-blocking, so that one connection's read or write cannot stall the others.
                const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client >= 0) {
                    // Past the limit the oldest connection makes room: it has had the most time.
                    if (clients.size() >= kMaxClients) {
                        ::close(clients.front().fd);
                        clients.erase(clients.begin());
                    }
                    clients.push_back(Client{client,
                                             {},
                                             now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(kReadSeconds))});
                }
            }
        }
        for (const Client& c : clients) ::close(c.fd);
    }
};

// Null when the socket cannot be created, bound or listened on. On success the thread is already
// running, and onCallback runs on the run loop, not on that thread.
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
    // Port 0 lets the system pick a free one, which getsockname reads back below. The loopback
    // address keeps other machines from connecting.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(impl->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(impl->fd, 8) != 0 ||
        ::getsockname(impl->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(impl->fd);
        return nullptr;
    }
    impl->port = ntohs(address.sin_port);
    // A raw pointer is enough because the destructor joins the thread before it lets go of impl_.
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
    return std::unique_ptr<CallbackListener>(new CallbackListener(std::move(impl)));
}

CallbackListener::CallbackListener(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

CallbackListener::~CallbackListener() {
    // Nothing wakes the poll, so the join can block the caller for up to about 100 ms.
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
