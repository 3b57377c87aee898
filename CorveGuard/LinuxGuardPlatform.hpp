#pragma once

#include "CorveGuard/GuardPlatform.hpp"

#include <signal.h>

#include <deque>
#include <map>
#include <set>
#include <tuple>

namespace corve {

// The watchdog's operating system on Linux: /proc for processes, posix_spawn for starting the
// application, CLOCK_BOOTTIME for time, and one epoll loop on the calling thread over a timerfd,
// an inotify descriptor and pidfds for process exits. Nothing wakes the loop but those events.
class LinuxGuardPlatform final : public GuardPlatform {
public:
    struct Options {
        // Without pidfds (kernels before 5.3, or when told so) process exits are found by looking
        // at the process every `exitPollInterval` seconds.
        bool usePidfd = true;
        double exitPollInterval = 2.0;
    };

    LinuxGuardPlatform();
    explicit LinuxGuardPlatform(Options options);
    ~LinuxGuardPlatform() override;
    LinuxGuardPlatform(const LinuxGuardPlatform&) = delete;
    LinuxGuardPlatform& operator=(const LinuxGuardPlatform&) = delete;

    // Runs the loop until stop() (the program: forever).
    void run();
    void stop() { stopped_ = true; }
    // Runs the loop until `done` holds or `timeout` seconds have passed; returns `done()`.
    bool runUntil(const std::function<bool()>& done, double timeout);
    // Children started and not yet reaped.
    std::size_t unreapedChildren() const { return children_.size() + unwatchedChildren_.size(); }

    std::string ownExecutablePath(std::string_view fallback) override;
    bool fileExists(const std::filesystem::path& path) override;
    std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) override;
    bool writeFileAtomically(const std::filesystem::path& path, std::string_view content) override;
    void removeFile(const std::filesystem::path& path) override;
    bool setAside(const std::filesystem::path& path) override;
    std::optional<FileID> fileID(const std::filesystem::path& path) override;
    FileLock holdLock(const std::filesystem::path& path) override;
    std::optional<Program> openProgram(const std::filesystem::path& path) override;
    void closeProgram(const Program& program) override;
    void createFolders(const std::filesystem::path& path) override;
    std::filesystem::path resolvingSymlinks(const std::filesystem::path& path) override;
    int signalZero(std::int32_t pid) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<FileID> processProgramID(std::int32_t pid) override;
    char processState(std::int32_t pid) override;
    int sendSignal(std::int32_t pid, int signal) override;
    std::int32_t ownPID() override;
    std::optional<std::vector<std::int32_t>> listProcesses() override;
    std::int32_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       const Program* program = nullptr) override;
    std::optional<ChildExit> childExit(std::int32_t pid) override;
    double monotonicNow() override;
    ClockReading clockReading() override;
    Token schedule(double seconds, double leeway, Callback fn) override;
    void cancel(Token token) override;
    Token watchFolder(const std::filesystem::path& folder, Callback fn) override;
    ExitWatch watchExit(std::int32_t pid, Callback fn) override;
    void watchSignals(const std::vector<int>& signals, std::function<void(const SignalInfo&)> fn) override;
    void log(std::string_view line) override;
    void exitProcess(int status) override;
    void endBySignal(int signal) override;

    // When the timer is armed to wake the loop (boot-time seconds), or a negative value when no
    // timer is waiting. Lets tests check the alignment without depending on scheduling latency.
    double armedWake() const { return armedFor_; }

private:
    enum class Kind { timer, folder, exit, exitPoll, child, signals };
    struct Source {
        Kind kind = Kind::timer;
        int fd = -1;
        Callback fn;
        std::int32_t pid = 0;
        double deadline = 0; // timers
        double wake = 0;     // timers: when the loop wakes for it, within its leeway
        std::uint64_t order = 0;
        Token poll = 0; // exit polls: their timer
    };

    // One turn: runs what is ready, waits at most `timeoutMs` (-1: forever) for events and
    // handles them.
    void turn(int timeoutMs);
    void dispatch(Token token);
    void fireDueTimers();
    void rearm();
    Token add(Source source);
    void remove(Token token);
    Token addTimer(double seconds, double leeway, Callback fn);
    void pollExit(Token watch);
    void reapUnwatched();
    // Reaps the child when it has ended, keeping how; true when it has.
    bool reap(std::int32_t pid);
    // Keeps how another parent's process ended, when that can still be seen.
    void noteExit(std::int32_t pid);
    std::int32_t spawnFrom(const Program& program, std::vector<char*>& argv);

    Options options_;
    int epoll_ = -1;
    int timerFd_ = -1;
    int lockFd_ = -1; // the file holdLock() locked; closing any descriptor of it would drop the lock
    bool stopped_ = false;
    Token nextToken_ = 2; // 1 is the timerfd's
    std::uint64_t order_ = 0;
    std::map<Token, Source> sources_;
    std::set<std::tuple<double, std::uint64_t, Token>> timers_; // deadline, order, token
    double armedFor_ = -1;
    std::deque<Token> ready_; // timers due on the next turn
    std::map<std::int32_t, Token> children_;
    std::set<std::int32_t> unwatchedChildren_;     // children without a pidfd, reaped at every turn
    std::map<std::int32_t, ChildExit> childExits_; // the latest few
    std::function<void(const SignalInfo&)> onSignal_;
    bool signalsBlocked_ = false;
    sigset_t previousMask_{};
};

} // namespace corve
