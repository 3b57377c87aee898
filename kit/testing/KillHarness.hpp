#pragma once

// A writer killed at any moment. A forked child writes one file over and over, numbering its writes
// (generations) and telling the parent through a pipe after each one returns; the parent kills it
// at a random instant, or the child kills itself at a chosen write point. Afterwards the file must
// hold the last generation the child reported or the one it was writing: whole old or whole new.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corve::kittest {

struct KillTarget {
    std::string name;
    // In the child, before its first write: what a writer does at start-up.
    std::function<void()> start;
    // Writes generation g (in the child; the parent's own setup may call it too).
    std::function<void(std::uint64_t g)> write;
    // The generation the file holds now; none when it is torn or cannot be read.
    std::function<std::optional<std::uint64_t>()> read;
    // The number of write points one write passes, and how the child arms a kill at the k-th (1-based).
    int writePoints = 0;
    std::function<void(int k)> armKill;
};

inline int killsFromEnvironment(int fallback) {
    const char* given = std::getenv("CORVE_KILLS");
    return given ? std::max(1, std::atoi(given)) : fallback;
}

struct KillOptions {
    // CORVE_KILLS overrides it for longer runs by hand.
    int randomKills = killsFromEnvironment(100);
    // Random instants are spread over this many writes' time after the child's start (one write
    // timed in the parent sets the scale).
    int writesPerWindow = 3;
};

// The seed of this run: CORVE_KILL_SEED when set, else a fresh one, printed so that a failure can be replayed.
inline unsigned killSeed() {
    static const unsigned seed = [] {
        const char* given = std::getenv("CORVE_KILL_SEED");
        const unsigned value = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
        std::printf("[ kill seed ] %u (replay with CORVE_KILL_SEED=%u)\n", value, value);
        return value;
    }();
    return seed;
}

// A folder of its own for a kill run, on a memory file system where there is one: the guarantee
// rests on the order of renames, not on the disk, and syncs there cost nothing.
inline std::filesystem::path killFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "corve-kill-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

namespace detail {

inline bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline void tell(int fd, std::uint64_t value) {
    ssize_t n;
    do {
        n = ::write(fd, &value, sizeof value);
    } while (n < 0 && errno == EINTR);
}

// One child: arms a write-point kill when point > 0, starts, then writes from `first` on, `writes`
// times (0: until killed). With killAfter, the parent waits for the first write (a fresh child is
// slow until it has copied the pages it touches), then kills the child that long after. Returns the
// last generation the child reported (first - 1 for none) and how it ended; `second` is the time the
// second write took.
inline std::uint64_t runChild(const KillTarget& target, std::uint64_t first, int point, int writes,
                              std::optional<std::chrono::microseconds> killAfter, int& status,
                              std::chrono::microseconds* second = nullptr) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
        return first - 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (point > 0) target.armKill(point);
        if (target.start) target.start();
        tell(pipeFds[1], 0);
        for (std::uint64_t g = first; writes == 0 || g < first + static_cast<std::uint64_t>(writes); ++g) {
            target.write(g);
            tell(pipeFds[1], g);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::uint64_t reported = 0;
    std::uint64_t acknowledged = first - 1;
    if (readAll(pipeFds[0], &reported, sizeof reported) && killAfter) {
        if (readAll(pipeFds[0], &reported, sizeof reported)) acknowledged = reported;
        std::this_thread::sleep_for(*killAfter);
        ::kill(child, SIGKILL);
    }
    auto last = std::chrono::steady_clock::now();
    while (readAll(pipeFds[0], &reported, sizeof reported)) {
        const auto now = std::chrono::steady_clock::now();
        if (second && reported == first + 1)
            *second = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
        last = now;
        acknowledged = reported;
    }
    ::close(pipeFds[0]);
    ::waitpid(child, &status, 0);
    return acknowledged;
}

} // namespace detail

// Kills writers of one file: randomKills times at random instants, then once at each write point.
// `generation` is what the file holds on entry (written by the caller) and on return.
inline void tortureWrites(const KillTarget& target, std::uint64_t& generation, KillOptions options = {}) {
    SCOPED_TRACE(target.name);
    std::mt19937 random(killSeed() ^ static_cast<unsigned>(std::hash<std::string>{}(target.name)));
    const std::uint64_t first = generation;
    // The scale of the random instants: a child's second write (its first is slower).
    int calibration = 0;
    std::chrono::microseconds took{0};
    generation = detail::runChild(target, generation + 1, 0, 2, std::nullopt, calibration, &took);
    std::uniform_int_distribution<long> delay(0, std::max<long>(100, took.count() * options.writesPerWindow));
    auto check = [&](std::uint64_t acknowledged, const std::string& when) {
        const auto held = target.read();
        if (!held || (*held != acknowledged && *held != acknowledged + 1)) {
            ADD_FAILURE() << target.name << " after a kill " << when << ": holds "
                          << (held ? std::to_string(*held) : std::string("a torn file")) << ", expected "
                          << acknowledged << " or " << acknowledged + 1 << " (seed " << killSeed() << ")";
            return false;
        }
        generation = *held;
        return true;
    };
    for (int round = 0; round < options.randomKills; ++round) {
        int status = 0;
        const auto after = std::chrono::microseconds(delay(random));
        const std::uint64_t acknowledged = detail::runChild(target, generation + 1, 0, 0, after, status);
        if (!check(acknowledged, "at " + std::to_string(after.count()) + " µs in round " + std::to_string(round)))
            return;
    }
    for (int point = 1; point <= target.writePoints; ++point) {
        int status = 0;
        const std::uint64_t acknowledged = detail::runChild(target, generation + 1, point, 1, std::nullopt, status);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << target.name << " point " << point;
        if (!check(acknowledged, "at write point " + std::to_string(point))) return;
    }
    std::printf("[ kills ] %s: %d at random instants within %ld µs, %d at write points; %llu writes done\n",
                target.name.c_str(), options.randomKills, static_cast<long>(delay.max()), target.writePoints,
                static_cast<unsigned long long>(generation - first));
}

} // namespace corve::kittest
