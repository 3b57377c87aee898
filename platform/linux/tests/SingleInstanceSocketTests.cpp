// The single-instance socket against a flood of connections and against a holder that never reads:
// the holder on this test's Qt loop, each later start on a thread of its own (a start waits for the
// holder's answer, which the loop gives).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/LocalSocketInstance.hpp"
#include "platform/linux/tests/QtWait.hpp"

namespace platform::testing {
namespace {

using linux_backend::LocalSocketInstance;
namespace fs = std::filesystem;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The count includes the descriptor the directory iterator itself has open. Callers subtract one
// count from another, which cancels it out.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

sockaddr_un addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zeroed struct supplies the
    // terminator. A longer path would be cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Gives each test a fresh runtime directory, so its sockets cannot meet those of a running
// instance or of another test.
class SingleInstanceSocket : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/corve-instance-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        // Copied now, because the setenv below may invalidate the pointer getenv returned.
        if (previous) savedRuntime = previous;
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        state = root / "state";
    }
    void TearDown() override {
        // An empty optional means the variable was not set at all, which is different from being
        // set to an empty string.
        if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code error;
        // The overload with an error code reports a failed removal without throwing out of the
        // teardown.
        fs::remove_all(root, error);
    }

    // A later start on its own thread while this loop turns; its claim and how long it took.
    std::pair<SingleInstance::Claim, double> laterStart(const std::vector<std::string>& arguments) {
        // Only this flag is read while the thread runs. The claim and the time are plain
        // variables, read after the join, which makes the thread's writes visible.
        std::atomic<bool> done{false};
        SingleInstance::Claim claim = SingleInstance::Claim::failed;
        double seconds = 0;
        std::thread start([&] {
            LocalSocketInstance later(state);
            const auto started = std::chrono::steady_clock::now();
            claim = later.claim(arguments);
            // Covers the claim alone, without starting the thread or constructing the instance.
            seconds = secondsSince(started);
            done = true;
        });
        waitUntil([&] { return done.load(); }, 30);
        start.join();
        return {claim, seconds};
    }

    fs::path root;
    fs::path state;
    std::optional<std::string> savedRuntime;
};

TEST_F(SingleInstanceSocket, AFloodOfConnectionsIsBoundedAndARealSecondStartStillHandsOver) {
    LocalSocketInstance holder(state);
    ASSERT_EQ(holder.claim({}), SingleInstance::Claim::first);
    std::vector<std::vector<std::string>> received;
    holder.setOnHandOver([&](std::vector<std::string> arguments) { received.push_back(std::move(arguments)); });
    const auto address = addressOf(*holder.socketPath());

    // 20,000 connections that never send, as fast as the holder takes them; the flood keeps the
    // newest 8,000 open (the descriptors this process may have are limited too).
    const std::size_t before = openDescriptors();
    // The count above was taken after the holder claimed the name, so its listening socket is part
    // of the baseline. Both ends of every connection live in this process, so whatever exceeds the
    // baseline and the flood's own sockets is what the holder keeps.
    std::deque<int> flood;
    std::size_t mostHeld = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int made = 0; made < 20000;) {
        // Non-blocking, because this thread also runs the holder's loop: a connect that waited for
        // room in the queue would wait for itself.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            // On a Unix socket EAGAIN means the listener's queue is full. Turning the loop lets
            // the holder accept, and the attempt is repeated without being counted.
            ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
            ::close(fd);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            continue;
        }
        ++made;
        flood.push_back(fd);
        if (flood.size() > 8000) {
            ::close(flood.front());
            flood.pop_front();
        }
        // Listing the descriptors thousands of times would be slow, so it is done on every 512th
        // connection, 39 times in all.
        if (made % 512 == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // With 20 descriptors before, 1024 in the flood and 1100 open now, the holder would be
            // keeping 56.
            mostHeld = std::max(mostHeld, openDescriptors() - before - flood.size());
        }
    }
    // Takes in the 32 connections made after the last sample at 19968.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    mostHeld = std::max(mostHeld, openDescriptors() - before - flood.size());
    std::printf("20000 connections in %.2f s; the holder kept at most %zu at once\n", secondsSince(started), mostHeld);
    EXPECT_LE(mostHeld, LocalSocketInstance::maxConnections);

    // The newest 8,000 connections are still open on the flood's side, so this start has to get
    // through among them.
    const auto [claim, seconds] = laterStart({"corve://open"});
    std::printf("the second start handed over in %.3f s\n", seconds);
    EXPECT_EQ(claim, SingleInstance::Claim::handedOver);
    EXPECT_LT(seconds, 1.0);
    EXPECT_TRUE(waitUntil([&] { return !received.empty(); }, 10));
    // Exactly one hand-over: the silent connections must not have produced any, not even an empty
    // one.
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"corve://open"}}));
    for (int fd : flood) ::close(fd);
}

// A holder that never reads (a stopped or hung process still holding its listening socket), with
// room in its queue and with its queue full: the new start takes the name and is then the holder.
TEST_F(SingleInstanceSocket, AHolderThatNeverAnswersIsTakenOver) {
    for (const bool queueFull : {false, true}) {
        SCOPED_TRACE(queueFull ? "queue full" : "queue with room");
        // This temporary instance makes no claim; it only tells which path the socket will have.
        const auto path = *LocalSocketInstance(state).socketPath();
        const auto address = addressOf(path);
        const int stopped = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(stopped, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Listening without ever accepting imitates the hung holder: connections succeed but get
        // no answer. The backlog of 1 lets the loop below fill the queue quickly.
        ASSERT_EQ(::listen(stopped, 1), 0);
        std::vector<int> waiting;
        // Skipped when the queue should have room; otherwise it connects until the first refusal.
        // The sockets stay open in the vector to keep the queue full.
        while (queueFull) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                break;
            }
            waiting.push_back(fd);
        }

        LocalSocketInstance next(state);
        const auto started = std::chrono::steady_clock::now();
        // Can run on this thread, unlike a later start, because the old holder would not answer
        // from this loop anyway.
        ASSERT_EQ(next.claim({"corve://first"}), SingleInstance::Claim::first);
        const double seconds = secondsSince(started);
        std::printf("took over from a holder that never reads in %.2f s\n", seconds);
        EXPECT_LT(seconds, 3.0);
        // The factor leaves a little room for timers that end slightly early.
        EXPECT_GE(seconds, LocalSocketInstance::answerTimeout * 0.9) << "waited for an answer first";

        std::vector<std::string> received;
        next.setOnHandOver([&](std::vector<std::string> arguments) { received = std::move(arguments); });
        // The old socket is still listening, so a hand-over here shows that the path now leads to
        // the new holder.
        EXPECT_EQ(laterStart({"corve://later"}).first, SingleInstance::Claim::handedOver);
        EXPECT_TRUE(waitUntil([&] { return !received.empty(); }, 10));
        EXPECT_EQ(received, std::vector<std::string>{"corve://later"});
        // The second round binds the same path again, which would fail if the name were still
        // taken.
        next.release();
        for (int fd : waiting) ::close(fd);
        ::close(stopped);
    }
}

} // namespace
} // namespace platform::testing
