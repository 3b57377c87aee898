/*
 * Runs the watchdog's events on one epoll loop and answers its file and process questions
 * directly. Timers share one timerfd; folder watches, signals and pidfds have descriptors of their
 * own, and each is a source found by the token that its epoll event carries. turn() first runs the
 * callbacks queued in ready_, then waits and hands each event to dispatch(). Children started by
 * spawn() are reaped through a pidfd or, without one, on every turn, and how they ended is kept
 * for childExit(). Callbacks may add or cancel sources, so entries are looked up again or moved
 * out before a callback runs.
 */
#include "CorveGuard/LinuxGuardPlatform.hpp"

#include "kit/model/OwnFiles.hpp"
#include "posix/Clocks.hpp"
#include "posix/FolderWatch.hpp"
#include "posix/ProcFiles.hpp"
#include "posix/Processes.hpp"
#include "posix/ReadFile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace corve {

namespace {

// Marks the shared timer descriptor in epoll events. It stands for no entry of sources_, and
// cancel() refuses it.
constexpr GuardPlatform::Token timerFdToken = 1;

int pidfdOpen(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    // watchExit() reads errno: ENOSYS sends it on to polling, while ESRCH would mean that the
    // process is gone.
    errno = ENOSYS;
    return -1;
#endif
}

// Bounds childExits_: at this size the first entry in the container's order makes room for a new
// one.
constexpr std::size_t kKeptChildExits = 16;

// The state letter of /proc/<pid>/stat; 0 when it cannot be read, '?' when the process is gone.
char procState(std::int32_t pid) {
    const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? '?' : 0;
    std::array<char, 1024> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (n <= 0) return 0;
    // The state letter follows the command name in parentheses, which may itself hold ") ".
    const std::string_view text(buffer.data(), static_cast<std::size_t>(n));
    // Searching from the end finds the real closing parenthesis: "7 (a) b) S 1" gives 'S', two
    // characters after the last one.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size()) return 0;
    return text[close + 2];
}

// Gone, or only a zombie waiting for its parent: either way the program has ended.
bool hasEnded(std::int32_t pid) {
    // EPERM still proves that the process exists; it only belongs to someone else.
    if (::kill(pid, 0) != 0 && errno != EPERM) return true;
    const char state = procState(pid);
    return state == '?' || state == 'Z';
}

// The exit status a process that is not our child left for its parent, readable from
// /proc/<pid>/stat until the parent reaps it (its 52nd field, in the form waitpid reports). The
// status is set before the process becomes a zombie, so right after its exit was seen it may be
// read in any state; otherwise only from a zombie, as the pid may since name another process.
std::optional<ChildExit> unreapedExit(std::int32_t pid, bool justEnded) {
    const auto read = posix::readRegularFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!read) return std::nullopt;
    const std::string_view text = read.content;
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    // Fields from the state (the 3rd) on, separated by single spaces.
    std::size_t at = close + 2;
    if (at >= text.size() || (!justEnded && text[at] != 'Z')) return std::nullopt;
    // Each pass moves from the start of one field to the start of the next, so 49 passes lead from
    // the 3rd to the 52nd. Counting starts behind the command name because that may contain
    // spaces.
    for (int field = 3; field < 52; ++field) {
        at = text.find(' ', at);
        if (at == std::string_view::npos) return std::nullopt;
        ++at;
    }
    int status = 0;
    const auto end = text.find_first_of(" \n", at);
    const std::string_view digits = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    // Nine digits at most keep the sum below within an int.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        status = status * 10 + (c - '0');
    }
    // The number is a wait status, not an exit code: 256 means exit code 1, and 9 means ended by
    // signal 9.
    if (WIFEXITED(status)) return ChildExit{false, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return ChildExit{true, WTERMSIG(status)};
    return std::nullopt;
}

std::optional<GuardPlatform::FileID> idOf(const struct stat& st) {
    return GuardPlatform::FileID{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

LinuxGuardPlatform::LinuxGuardPlatform() : LinuxGuardPlatform(Options{}) {}

LinuxGuardPlatform::LinuxGuardPlatform(Options options) : options_(options) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    // This clock also counts time spent suspended. rearm() sets absolute times taken from
    // posix::uptime(), so the two must stay on the same clock. Non-blocking, because dispatch()
    // reads until nothing is left.
    timerFd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (epoll_ >= 0 && timerFd_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = timerFdToken;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, timerFd_, &ev);
    }
}

LinuxGuardPlatform::~LinuxGuardPlatform() {
    for (auto& [token, source] : sources_) {
        if (source.fd >= 0) ::close(source.fd);
    }
    if (timerFd_ >= 0) ::close(timerFd_);
    if (epoll_ >= 0) ::close(epoll_);
    if (lockFd_ >= 0) ::close(lockFd_);
    // Signals still pending are delivered once the old mask is back, so this comes after the
    // descriptors are closed.
    if (signalsBlocked_) ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

void LinuxGuardPlatform::run() {
    stopped_ = false;
    while (!stopped_) turn(-1);
}

bool LinuxGuardPlatform::runUntil(const std::function<bool()>& done, double timeout) {
    stopped_ = false;
    const double end = posix::uptime() + timeout;
    while (!stopped_ && !done()) {
        const double left = end - posix::uptime();
        if (left <= 0) break;
        // Rounded up to whole milliseconds, so that a remainder of 0.0004 s waits 1 ms instead of
        // spinning with 0. The cap of 60 s keeps the number within an int; a longer wait just
        // takes several turns.
        turn(static_cast<int>(std::ceil(std::min(left, 60.0) * 1000)));
    }
    return done();
}

void LinuxGuardPlatform::turn(int timeoutMs) {
    // Children without a pidfd have no descriptor of their own to wake the loop, so they are
    // looked at before the wait and again after it.
    reapUnwatched();
    // Only what was ready when the turn began: work queued now waits for the next turn.
    for (std::size_t n = ready_.size(); n > 0 && !stopped_; --n) {
        const Token token = ready_.front();
        ready_.pop_front();
        const auto it = sources_.find(token);
        // A timer cancelled while queued leaves its token in ready_; it is dropped here.
        if (it == sources_.end()) continue;
        // The callback is moved out and its entry erased first, so that it can cancel its own
        // token or add sources, which could invalidate the iterator.
        Callback fn = std::move(it->second.fn);
        sources_.erase(it);
        fn();
    }
    if (stopped_) return;
    std::array<epoll_event, 16> events{};
    // With callbacks queued the wait is 0: descriptors are still polled, so timers that keep
    // queueing new ones cannot starve them. A failed wait, such as one interrupted by a signal,
    // gives -1 and dispatches nothing.
    const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), ready_.empty() ? timeoutMs : 0);
    for (int i = 0; i < n && !stopped_; ++i) dispatch(events[static_cast<std::size_t>(i)].data.u64);
    reapUnwatched();
}

void LinuxGuardPlatform::dispatch(Token token) {
    if (token == timerFdToken) {
        std::uint64_t expirations = 0;
        while (::read(timerFd_, &expirations, sizeof expirations) > 0) {
        }
        // The timer has fired and is no longer set. No wake-up time equals -1, so rearm() cannot
        // mistake the old setting for a current one and skip setting it.
        armedFor_ = -1;
        fireDueTimers();
        rearm();
        return;
    }
    const auto it = sources_.find(token);
    if (it == sources_.end()) return; // cancelled earlier in this batch
    Source& source = it->second;
    switch (source.kind) {
    case Kind::folder: {
        // Many changes read at once make one event, as a batch of writes does on other systems.
        const bool ended = posix::drainFolderWatch(source.fd).ended;
        // Copied rather than moved, since the watch stays for later events. When the folder itself
        // has gone, the watch is removed before the call, so that the callback can set up a new
        // one; `source` must not be used after that.
        Callback fn = source.fn;
        if (ended) remove(token);
        fn();
        break;
    }
    case Kind::exit: {
        // Done before the callback, so that childExit() can answer when called from it, and right
        // at the exit, before the parent has had much time to reap the process.
        noteExit(source.pid);
        Callback fn = std::move(source.fn);
        remove(token);
        fn();
        break;
    }
    case Kind::child: {
        // False leaves the source in place, and the pidfd will report again.
        if (reap(source.pid)) remove(token);
        break;
    }
    case Kind::signals: {
        const int fd = source.fd;
        signalfd_siginfo info{};
        bool child = false;
        std::vector<SignalInfo> received;
        // Everything pending is read before any handler runs. SIGCHLD is only noted, to be passed
        // on once and after the others.
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGCHLD) {
                child = true;
            } else {
                received.push_back(SignalInfo{static_cast<int>(info.ssi_signo),
                                              static_cast<std::int32_t>(info.ssi_pid), info.ssi_int});
            }
        }
        if (child) {
            // One SIGCHLD may stand for several children, since equal pending signals merge, so
            // each child is tried. reap() erases the child's entry from children_; the token is
            // copied and the iterator advanced before that.
            for (auto c = children_.begin(); c != children_.end();) {
                const std::int32_t pid = c->first;
                const Token childToken = c->second;
                ++c;
                if (reap(pid)) remove(childToken);
            }
            reapUnwatched();
            received.push_back(SignalInfo{SIGCHLD, 0, 0});
        }
        // The handler may end the program: what it does comes last.
        const auto fn = onSignal_;
        for (const SignalInfo& signal : received) {
            if (fn && !stopped_) fn(signal);
        }
        break;
    }
    // These have no descriptor in the epoll set: timers run from fireDueTimers() or ready_, and
    // polled exits from their timer.
    case Kind::timer:
    case Kind::exitPoll: break;
    }
}

void LinuxGuardPlatform::fireDueTimers() {
    // Read once for the whole pass, so that timers set by the callbacks with a real delay fall
    // after it and wait for a later one.
    const double now = posix::uptime();
    while (!timers_.empty() && !stopped_) {
        // Taken by deadline and not by wake-up time, so one wake-up runs every timer whose
        // deadline has passed, even if its own wake-up would come later.
        const auto [deadline, order, token] = *timers_.begin();
        if (deadline > now) break;
        timers_.erase(timers_.begin());
        const auto it = sources_.find(token);
        if (it == sources_.end()) continue;
        Callback fn = std::move(it->second.fn);
        sources_.erase(it);
        fn();
    }
}

void LinuxGuardPlatform::rearm() {
    if (timerFd_ < 0) return;
    double next = 0;
    for (const auto& [deadline, order, token] : timers_) {
        // All timers are looked at because the first deadline need not have the first wake-up:
        // 12.3 may wake at 15 while 13 wakes at 13. at() throws for an unknown token, so a timer
        // must leave timers_ and sources_ together, as remove() and fireDueTimers() see to.
        const double wake = sources_.at(token).wake;
        if (next == 0 || wake < next) next = wake;
    }
    if (next == armedFor_) return;
    // Left at zero, which disarms the timer, when no timer is waiting.
    itimerspec spec{};
    if (next > 0) {
        // Rounded up, so that the timer never fires before the deadline it stands for.
        const double whole = std::floor(next);
        spec.it_value.tv_sec = static_cast<time_t>(whole);
        spec.it_value.tv_nsec = static_cast<long>(std::ceil((next - whole) * 1e9));
        // Rounding up a fraction just below one can give a full 1,000,000,000 ns, which the system
        // call refuses; it is carried into the seconds.
        if (spec.it_value.tv_nsec >= 1'000'000'000L) {
            spec.it_value.tv_sec += 1;
            spec.it_value.tv_nsec -= 1'000'000'000L;
        }
    }
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &spec, nullptr);
    armedFor_ = next;
}

// Takes over the source's descriptor: on failure it is closed here and the result is 0, so callers
// must not close it themselves. Sources without a descriptor are only recorded.
GuardPlatform::Token LinuxGuardPlatform::add(Source source) {
    const Token token = nextToken_++;
    if (source.fd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = token;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, source.fd, &ev) != 0) {
            ::close(source.fd);
            return 0;
        }
    }
    sources_.emplace(token, std::move(source));
    return token;
}

void LinuxGuardPlatform::remove(Token token) {
    const auto it = sources_.find(token);
    if (it == sources_.end()) return;
    Source& source = it->second;
    if (source.fd >= 0) ::close(source.fd); // closing also takes it out of the epoll set
    // A timer without a delay has no deadline and was put into ready_ instead, where turn() skips
    // its token.
    if (source.kind == Kind::timer && source.deadline > 0) {
        timers_.erase({source.deadline, source.order, token});
    }
    // A polled exit watch owns the timer of its next check, which has to go with it. The token is
    // read before the entry that holds it is erased.
    const Token poll = source.poll;
    sources_.erase(it);
    if (poll != 0) remove(poll);
}

GuardPlatform::Token LinuxGuardPlatform::addTimer(double seconds, double leeway, Callback fn) {
    Source source;
    source.kind = Kind::timer;
    source.fn = std::move(fn);
    source.order = order_++;
    // Written as a negation so that NaN also counts as no delay. The callback still waits for a
    // later turn and is not called from here.
    if (!(seconds > 0)) {
        const Token token = add(std::move(source));
        ready_.push_back(token);
        return token;
    }
    // With a deadline of 12.3 and a leeway of 5 the wake-up is set to 15. The deadline stays what
    // the timer is ordered by, so another timer's wake-up at 13 runs it too.
    source.deadline = posix::uptime() + seconds;
    // The wake-up goes to the next multiple of the leeway, so that timers of this and other
    // programs that allow the same leeway fall due together rather than one after another.
    source.wake =
        leeway > 0 ? std::max(source.deadline, std::ceil(source.deadline / leeway) * leeway) : source.deadline;
    // Copied because the source is moved away before timers_ needs them.
    const double deadline = source.deadline;
    const std::uint64_t order = source.order;
    const Token token = add(std::move(source));
    timers_.emplace(deadline, order, token);
    rearm();
    return token;
}

GuardPlatform::Token LinuxGuardPlatform::schedule(double seconds, double leeway, Callback fn) {
    return addTimer(seconds, leeway, std::move(fn));
}

void LinuxGuardPlatform::cancel(Token token) {
    if (token == 0 || token == timerFdToken) return;
    remove(token);
    rearm();
}

GuardPlatform::Token LinuxGuardPlatform::watchFolder(const std::filesystem::path& folder, Callback fn) {
    // Writes into a file are not the folder's change: files are written by renaming over them.
    const int fd = posix::openFolderWatch(folder, posix::FolderChanges::entries);
    if (fd < 0) return 0;
    Source source;
    source.kind = Kind::folder;
    source.fd = fd;
    source.fn = std::move(fn);
    return add(std::move(source));
}

GuardPlatform::ExitWatch LinuxGuardPlatform::watchExit(std::int32_t pid, Callback fn) {
    // To kill() such numbers mean process groups, so they must not reach the checks below.
    if (pid <= 0) return ExitWatch{0, true};
    if (options_.usePidfd) {
        const int fd = pidfdOpen(pid);
        if (fd >= 0) {
            Source source;
            source.kind = Kind::exit;
            source.fd = fd;
            source.pid = pid;
            source.fn = std::move(fn);
            const Token token = add(std::move(source));
            if (token != 0) return ExitWatch{token, false};
        } else if (errno == ESRCH) {
            // There is no such process. Other errors of pidfdOpen(), such as ENOSYS on a kernel
            // without the call, lead on to polling.
            return ExitWatch{0, true};
        }
    }
    if (hasEnded(pid)) return ExitWatch{0, true};
    Source source;
    source.kind = Kind::exitPoll;
    source.pid = pid;
    source.fn = std::move(fn);
    const Token token = add(std::move(source));
    pollExit(token);
    return ExitWatch{token, false};
}

// Sets one timer for the next check and, while the process lives, sets another from within it. The
// watch keeps its token throughout, so the caller can cancel it at any time.
void LinuxGuardPlatform::pollExit(Token watch) {
    const auto it = sources_.find(watch);
    if (it == sources_.end()) return;
    it->second.poll = addTimer(options_.exitPollInterval, 0, [this, watch] {
        const auto w = sources_.find(watch);
        if (w == sources_.end()) return;
        // The timer that is running has already been erased, so the watch must no longer refer to
        // it.
        w->second.poll = 0;
        if (!hasEnded(w->second.pid)) {
            pollExit(watch);
            return;
        }
        noteExit(w->second.pid);
        Callback fn = std::move(w->second.fn);
        sources_.erase(w);
        fn();
    });
}

// Collects the child's end without waiting. True means that nothing more will come for this pid,
// because it was reaped now or is no longer ours; the caller then drops its source or its entry in
// unwatchedChildren_. False means that it should be tried again.
bool LinuxGuardPlatform::reap(std::int32_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
        // Not ours to wait for (any more): nothing will come of it.
        if (errno == ECHILD) {
            children_.erase(pid);
            return true;
        }
        return false;
    }
    // waitid() also succeeds when the child has not ended, and then leaves the pid at 0.
    if (info.si_pid == 0) return false; // still running
    ChildExit exit;
    exit.signaled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    // The signal's number when the child was killed, its exit code otherwise.
    exit.status = info.si_status;
    if (childExits_.size() >= kKeptChildExits) childExits_.erase(childExits_.begin());
    childExits_[pid] = exit;
    children_.erase(pid);
    return true;
}

void LinuxGuardPlatform::reapUnwatched() {
    for (auto it = unwatchedChildren_.begin(); it != unwatchedChildren_.end();) {
        const std::int32_t pid = *it;
        // Advanced first, as erasing the pid would invalidate an iterator to it.
        ++it;
        if (reap(pid)) unwatchedChildren_.erase(pid);
    }
}

void LinuxGuardPlatform::noteExit(std::int32_t pid) {
    // The end of our own children comes from reap(), which gets it from the kernel directly.
    if (children_.contains(pid) || unwatchedChildren_.contains(pid)) return;
    // Another parent's process: seen only if it has not reaped it yet.
    if (const auto exit = unreapedExit(pid, true)) {
        if (childExits_.size() >= kKeptChildExits) childExits_.erase(childExits_.begin());
        childExits_[pid] = *exit;
    }
}

std::optional<ChildExit> LinuxGuardPlatform::childExit(std::int32_t pid) {
    if (const auto it = children_.find(pid); it != children_.end()) {
        // Reaping here gives an answer even before the loop has handled the child's end. The token
        // is copied because reap() erases the entry that `it` points to.
        const Token token = it->second;
        if (reap(pid)) remove(token);
    } else if (unwatchedChildren_.contains(pid) && reap(pid)) {
        unwatchedChildren_.erase(pid);
    }
    const auto it = childExits_.find(pid);
    if (it != childExits_.end()) return it->second;
    // Another parent's process its exit watch could not read: its parent may not have reaped it yet.
    if (children_.contains(pid) || unwatchedChildren_.contains(pid)) return std::nullopt;
    return unreapedExit(pid, false);
}

// Starts the program from its open handle, so what now lies at its path does not matter. Returns
// the pid only once the exec has succeeded, and 0 when any step failed.
std::int32_t LinuxGuardPlatform::spawnFrom(const Program& program, std::vector<char*>& argv) {
    // The child reports a failed exec through a pipe that the exec itself closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return 0;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        sigset_t none;
        sigemptyset(&none);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal) {
            // Ignored signals would stay ignored across the exec, so each is put back to its
            // default. The two left out cannot be changed.
            if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &standard, nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setsid();
        ::syscall(SYS_execveat, program.handle, "", argv.data(), environ, AT_EMPTY_PATH);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's write end is closed by now; otherwise the read would not see the pipe end. No
    // bytes mean that the exec closed the child's end and succeeded, while an error number means
    // that it failed.
    int error = 0;
    ssize_t n;
    do n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // The failed child is waited for at once, so that it leaves no zombie and enters no list.
    if (n > 0) {
        ::waitpid(pid, nullptr, 0);
        return 0;
    }
    return pid;
}

std::int32_t LinuxGuardPlatform::spawn(const std::filesystem::path& executable,
                                       const std::vector<std::string>& arguments, const Program* program) {
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(executable.string());
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers lead into the strings of `args`, which must stay unchanged until the program
    // has been started.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The application starts as the system would start it: its own session, no blocked or
    // ignored signals inherited from the agent.
    pid_t pid = 0;
    if (program) {
        pid = spawnFrom(*program, argv);
        if (pid <= 0) return 0;
    } else {
        posix_spawnattr_t attr;
        if (::posix_spawnattr_init(&attr) != 0) return 0;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr, &none);
        ::posix_spawnattr_setsigdefault(&attr, &all);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
        // The error number is the return value here, not errno.
        const int error = ::posix_spawn(&pid, executable.c_str(), nullptr, &attr, argv.data(), environ);
        ::posix_spawnattr_destroy(&attr);
        if (error != 0) return 0;
    }

    // Reaped when its pidfd says it ended; without one, at every turn of the loop.
    const int fd = options_.usePidfd ? pidfdOpen(pid) : -1;
    if (fd >= 0) {
        Source source;
        source.kind = Kind::child;
        source.fd = fd;
        source.pid = pid;
        // If the descriptor cannot be added, add() has closed it, and the child joins those reaped
        // on every turn. An ended child keeps its pid until it is reaped, so the pidfd cannot name
        // another process.
        if (const Token token = add(std::move(source)); token != 0) {
            children_[pid] = token;
            return pid;
        }
    }
    unwatchedChildren_.insert(pid);
    return pid;
}

std::string LinuxGuardPlatform::ownExecutablePath(std::string_view fallback) {
    if (auto path = posix::readLink("/proc/self/exe")) return *path;
    if (fallback.empty()) return {};
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(fallback), ec);
    return ec ? std::string(fallback) : absolute.string();
}

bool LinuxGuardPlatform::fileExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> LinuxGuardPlatform::readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    auto read = posix::readRegularFile(path, maxBytes);
    if (!read) return std::nullopt;
    return std::move(read.content);
}

bool LinuxGuardPlatform::writeFileAtomically(const std::filesystem::path& path, std::string_view content) {
    // The copy lies beside its target because a rename replaces a file in one step only within one
    // file system.
    std::string temp = path.string() + ".XXXXXX";
    // mkstemp makes it readable and writable by the user only.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the rename, so that a crash does not leave the name on an
    // incomplete file. fsync and close stand left of `ok` so that they run even after a failed
    // write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void LinuxGuardPlatform::removeFile(const std::filesystem::path& path) { ::unlink(path.c_str()); }

bool LinuxGuardPlatform::setAside(const std::filesystem::path& path) {
    return moveAside(path, path.extension().string()).outcome == MovedAside::Outcome::moved;
}

std::optional<GuardPlatform::FileID> LinuxGuardPlatform::fileID(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return idOf(st);
}

GuardPlatform::FileLock LinuxGuardPlatform::holdLock(const std::filesystem::path& path) {
    if (lockFd_ >= 0) {
        struct stat held {}, there {};
        // A record lock belongs to the process and is lost when it closes any descriptor of the
        // file. A lock that is still good must therefore be answered here, before the file is
        // opened again. lstat makes a link put at the path count as a different file.
        if (::fstat(lockFd_, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
            held.st_ino == there.st_ino)
            return {FileLock::Outcome::held, 0};
        // Removed or replaced: the lock on the old file tells no one anything.
        ::close(lockFd_);
        lockFd_ = -1;
    }
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return {};
    struct stat st {};
    // The open flags keep a link from being followed and a FIFO from blocking; what else is not a
    // regular file is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // A record lock, not flock(): its holder's pid is what F_GETLK answers anyone who asks.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
        lockFd_ = fd;
        return {FileLock::Outcome::held, 0};
    }
    FileLock result;
    // POSIX allows either error for a lock held elsewhere.
    if (errno == EAGAIN || errno == EACCES) {
        result.outcome = FileLock::Outcome::heldByAnother;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // The holder may have let go since the attempt. F_GETLK then reports F_UNLCK, and the
        // holder stays 0.
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) result.holder = probe.l_pid;
    }
    ::close(fd); // no lock of ours on it: closing drops nothing
    return result;
}

std::optional<GuardPlatform::Program> LinuxGuardPlatform::openProgram(const std::filesystem::path& path) {
    // An O_PATH handle needs no read permission on the file and is enough for execveat() and
    // fstat().
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // The handle now belongs to the caller, who gives it back through closeProgram().
    return Program{fd, *idOf(st)};
}

void LinuxGuardPlatform::closeProgram(const Program& program) {
    if (program.handle >= 0) ::close(program.handle);
}

std::optional<GuardPlatform::FileID> LinuxGuardPlatform::processProgramID(std::int32_t pid) {
    // The link leads to the file the process runs even once it was renamed or removed.
    struct stat st {};
    if (::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) != 0) return std::nullopt;
    return idOf(st);
}

char LinuxGuardPlatform::processState(std::int32_t pid) {
    const char state = procState(pid);
    // Callers know only 0 for a state that cannot be read; '?' is used within this file.
    return state == '?' ? 0 : state;
}

int LinuxGuardPlatform::sendSignal(std::int32_t pid, int signal) { return ::kill(pid, signal) == 0 ? 0 : errno; }

std::int32_t LinuxGuardPlatform::ownPID() { return ::getpid(); }

void LinuxGuardPlatform::watchSignals(const std::vector<int>& signals, std::function<void(const SignalInfo&)> fn) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) sigaddset(&set, signal);
    sigaddset(&set, SIGCHLD);
    sigset_t previous;
    // Blocked first, because a signalfd receives only signals that are not delivered in the usual
    // way.
    if (::sigprocmask(SIG_BLOCK, &set, &previous) != 0) return;
    // Only the first call saves the mask, since a later one would find our own blocked signals in
    // it.
    if (!signalsBlocked_) {
        previousMask_ = previous;
        signalsBlocked_ = true;
    }
    const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return;
    onSignal_ = std::move(fn);
    Source source;
    source.kind = Kind::signals;
    source.fd = fd;
    add(std::move(source));
}

// The order matters: the default action is restored and the signal unblocked before it is raised,
// or it would stay pending. The exit is reached only if the default action does not end the
// program, and then follows the shells' habit: 15 gives 143.
void LinuxGuardPlatform::endBySignal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void LinuxGuardPlatform::createFolders(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

std::filesystem::path LinuxGuardPlatform::resolvingSymlinks(const std::filesystem::path& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::filesystem::path result(resolved);
    // realpath() allocated the buffer with malloc, so it is released with free.
    std::free(resolved);
    return result;
}

int LinuxGuardPlatform::signalZero(std::int32_t pid) { return ::kill(pid, 0) == 0 ? 0 : errno; }

std::optional<std::string> LinuxGuardPlatform::executablePath(std::int32_t pid) {
    return posix::readLink("/proc/" + std::to_string(pid) + "/exe");
}

std::optional<std::vector<std::int32_t>> LinuxGuardPlatform::listProcesses() { return posix::processIDs(); }

double LinuxGuardPlatform::monotonicNow() { return posix::uptime(); }

ClockReading LinuxGuardPlatform::clockReading() { return posix::clockReading(); }

void LinuxGuardPlatform::log(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    // One write, so that lines of several writers never interleave; only a cut-short write goes on.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A line that cannot be written is dropped, as there is nowhere else to report it.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Does not return and does not unwind the stack, so destructors of the callers' local objects do
// not run.
void LinuxGuardPlatform::exitProcess(int status) { std::exit(status); }

} // namespace corve
