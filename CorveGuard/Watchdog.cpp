#include "CorveGuard/Watchdog.hpp"

#include "kit/enforcement/CrashLedger.hpp"
#include "kit/enforcement/GuardPolicy.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/foundation/Json.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>

namespace corve {

namespace {

constexpr std::string_view appPathSuffix = ".app/Contents/MacOS/Corve";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Short waits are precise; longer ones let the system batch the wake-up with others.
double leewayFor(double seconds) { return seconds > 10 ? 2.0 : 0.1; }

} // namespace

std::string matchablePath(std::string path) {
    if (endsWith(path, deletedExecutableSuffix)) path.resize(path.size() - deletedExecutableSuffix.size());
    return path;
}

Watchdog::Watchdog(GuardPlatform& platform, GuardPaths paths) : platform_(platform), paths_(std::move(paths)) {}

Watchdog::~Watchdog() {
    platform_.cancel(timer_);
    platform_.cancel(folderSource_);
    platform_.cancel(exitSource_);
    for (const auto& [id, token] : queued_) platform_.cancel(token);
}

void Watchdog::queue(double seconds, void (Watchdog::*step)()) {
    const std::uint64_t id = nextQueued_++;
    queued_[id] = platform_.schedule(seconds, 0, [this, id, step] {
        queued_.erase(id);
        (this->*step)();
    });
}

void Watchdog::start() {
    queue(0, &Watchdog::watchFolder);
    queue(0, &Watchdog::check);
}

void Watchdog::watchFolder() {
    platform_.createFolders(paths_.stateFolder);
    const GuardPlatform::Token source = platform_.watchFolder(paths_.stateFolder, [this] { check(); });
    if (source == 0) return; // no folder watch for the rest of the run: timers and exits still check
    platform_.cancel(folderSource_);
    folderSource_ = source;
}

bool Watchdog::isAppProcess(std::int32_t pid) {
    if (pid <= 0) return false;
    if (const int error = platform_.signalZero(pid); error != 0 && error != EPERM) return false;
    const auto path = platform_.executablePath(pid);
    if (!path) return false;
    return endsWith(matchablePath(*path), appPathSuffix);
}

std::optional<std::int32_t> Watchdog::findAppProcess() {
    const std::filesystem::path target = platform_.resolvingSymlinks(paths_.appExecutablePath);
    const auto pids = platform_.listProcesses();
    if (!pids) return std::nullopt;
    for (const std::int32_t pid : *pids) {
        if (pid <= 0) continue;
        const auto path = platform_.executablePath(pid);
        if (!path) continue;
        if (platform_.resolvingSymlinks(matchablePath(*path)) == target) return pid;
    }
    return std::nullopt;
}

void Watchdog::check() {
    if (paths_.appExecutablePath.empty() || !platform_.fileExists(paths_.appExecutablePath)) {
        send("Corve.app is gone; exiting");
        platform_.exitProcess(0);
        return;
    }

    std::optional<GuardState> state;
    if (const auto text = platform_.readFile(paths_.guardURL)) {
        try {
            state = json::decodeText<GuardState>(*text);
        } catch (const std::exception&) {
            // A missing, half-written or foreign file is no state; the process search still runs.
        }
    }

    std::int32_t candidate = state && state->pid ? *state->pid : 0;
    if (!isAppProcess(candidate)) {
        if (const auto found = findAppProcess()) candidate = *found;
    }
    const bool running = isAppProcess(candidate);
    const double now = platform_.monotonicNow();

    if (running) {
        watch(candidate);
        tracker_.sawRunning(candidate);
        loggedGiveUp_ = false;
        if (!runningSince_) runningSince_ = Run{now, platform_.clockReading().wall};
    } else if (runningSince_) {
        const std::string crashes = platform_.readFile(paths_.crashesURL).value_or(std::string());
        const bool crashed = CrashLedger::crashed(std::string_view(crashes), runningSince_->wall);
        tracker_.exited(crashed, now - runningSince_->uptime);
        runningSince_.reset();
    }

    const GuardDecision decision = GuardPolicy::decide(state, platform_.clockReading(), running);
    if (decision.kind == GuardDecision::Kind::wait) {
        schedule(decision.seconds);
        return;
    }

    if (tracker_.hasGivenUp()) {
        if (!loggedGiveUp_) {
            send("Corve didn't come up after " + std::to_string(tracker_.unhealthy) +
                 " launches; not opening it again until it runs");
        }
        loggedGiveUp_ = true;
        schedule(GuardPolicy::maxSleep);
        return;
    }
    const double remaining = tracker_.delay() - (now - lastRelaunch_);
    if (remaining <= 0) relaunch(now);
    const double wait = remaining > 0 ? remaining : RelaunchBackoff::delays[0];
    schedule(std::max(wait, 1.0));
}

void Watchdog::watch(std::int32_t pid) {
    if (pid == watchedPID_) return;
    platform_.cancel(exitSource_);
    exitSource_ = 0;
    watchedPID_ = pid;
    const GuardPlatform::ExitWatch w = platform_.watchExit(pid, [this] { exitSeen(); });
    if (w.alreadyExited) {
        // It died between the check and the watch: look again now rather than at the next timer,
        // which during a hold may be an hour away.
        watchedPID_ = 0;
        queue(0, &Watchdog::check);
        return;
    }
    exitSource_ = w.token;
}

void Watchdog::exitSeen() {
    watchedPID_ = 0;
    platform_.cancel(exitSource_);
    exitSource_ = 0;
    queue(exitCheckDelay, &Watchdog::check);
}

void Watchdog::schedule(double seconds) {
    platform_.cancel(timer_);
    timer_ = platform_.schedule(seconds, leewayFor(seconds), [this] {
        timer_ = 0;
        check();
    });
}

void Watchdog::relaunch(double now) {
    lastRelaunch_ = now;
    tracker_.relaunched();
    send("opening Corve (attempt " + std::to_string(tracker_.attempts) + ")");
    // A failure to start is not reported: the attempt counts all the same.
    (void)platform_.spawn(paths_.appExecutablePath, {std::string(relaunchArgument)});
}

void Watchdog::send(std::string_view text) {
    std::string line(logPrefix);
    line += text;
    platform_.log(line);
}

} // namespace corve
