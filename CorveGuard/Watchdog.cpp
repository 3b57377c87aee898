#include "CorveGuard/Watchdog.hpp"

#include "kit/enforcement/CrashLedger.hpp"
#include "kit/enforcement/GuardPolicy.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Json.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>

namespace corve {

namespace {

constexpr std::string_view appPathSuffix = ".app/Contents/MacOS/Corve";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Short waits are precise; longer ones let the system batch the wake-up with others.
double leewayFor(double seconds) { return seconds > 10 ? 2.0 : 0.1; }

// How many programs replaced by updates still count as the application.
constexpr std::size_t kEarlierProgramsKept = 8;

} // namespace

std::string matchablePath(std::string path) {
    if (endsWith(path, deletedExecutableSuffix)) path.resize(path.size() - deletedExecutableSuffix.size());
    return path;
}

Watchdog::Watchdog(GuardPlatform& platform, GuardPaths paths) : Watchdog(platform, std::move(paths), Options{}) {}

Watchdog::Watchdog(GuardPlatform& platform, GuardPaths paths, Options options)
    : platform_(platform), paths_(std::move(paths)), options_(options) {}

Watchdog::~Watchdog() {
    platform_.cancel(timer_);
    platform_.cancel(folderSource_);
    platform_.cancel(exitSource_);
    for (const auto& [id, token] : queued_) platform_.cancel(token);
    if (program_) platform_.closeProgram(*program_);
}

void Watchdog::queue(double seconds, void (Watchdog::*step)()) {
    const std::uint64_t id = nextQueued_++;
    queued_[id] = platform_.schedule(seconds, 0, [this, id, step] {
        queued_.erase(id);
        (this->*step)();
    });
}

void Watchdog::start() {
    platform_.createFolders(paths_.stateFolder);
    holdFolder();
    announce(true);
    // Held from now on, so that renaming or replacing the program cannot keep it from being reopened.
    if (!paths_.appExecutablePath.empty()) program_ = platform_.openProgram(paths_.appExecutablePath);
    platform_.watchSignals({SIGTERM, SIGHUP, recordSignal}, [this](const GuardPlatform::SignalInfo& signal) {
        if (signal.signal == SIGTERM) {
            stop(signal.signal);
        } else if (signal.signal == SIGHUP) {
            reopenProgram();
        } else if (signal.signal == recordSignal) {
            recordChanged(signal);
        } else {
            // A child of ours stopped or ended.
            queue(exitCheckDelay, &Watchdog::check);
        }
    });
    queue(0, &Watchdog::watchFolder);
    queue(0, &Watchdog::check);
}

void Watchdog::reopenProgram() {
    if (paths_.appExecutablePath.empty()) return;
    // Anyone may send the signal: while a hold runs, a program put in the application's place
    // would be taken for it. Updates are swapped in when the application quits, so the new
    // program waits for the hold's end; until then the held one is started.
    if (holding_) {
        reopenPending_ = true;
        return;
    }
    reopenPending_ = false;
    const auto fresh = platform_.openProgram(paths_.appExecutablePath);
    if (!fresh) return; // nothing there to open: the program held so far stays
    if (program_) {
        // The running application may still be the program it replaced.
        if (!(program_->id == fresh->id) &&
            std::find(earlierPrograms_.begin(), earlierPrograms_.end(), program_->id) == earlierPrograms_.end()) {
            if (earlierPrograms_.size() == kEarlierProgramsKept) earlierPrograms_.erase(earlierPrograms_.begin());
            earlierPrograms_.push_back(program_->id);
        }
        platform_.closeProgram(*program_);
    }
    program_ = fresh;
    queue(0, &Watchdog::check);
}

void Watchdog::recordChanged(const GuardPlatform::SignalInfo& signal) {
    // By the file its sender runs: a name or a "(deleted)" path could be anyone's.
    const auto id = signal.sender > 0 && signal.sender != platform_.ownPID()
                        ? platform_.processProgramID(signal.sender)
                        : std::nullopt;
    if (!id || !isKnownProgram(*id)) {
        send("a record signal from process " + std::to_string(signal.sender) + ", not Corve; ignored");
        return;
    }
    if (signal.value < 0) {
        if (recordHeldUntil_) send("Corve ended its hold");
        recordHeldUntil_.reset();
    } else {
        recordHeldUntil_ = static_cast<double>(signal.value);
    }
    // What the file says now is the application's word: taken whole, a shorter hold included.
    lastRecord_.reset();
    queue(0, &Watchdog::check);
}

void Watchdog::stop(int signal) {
    withdraw();
    platform_.endBySignal(signal);
}

void Watchdog::announce(bool always) {
    const std::string own = std::to_string(platform_.ownPID()) + "\n";
    const double now = platform_.monotonicNow();
    if (!always) {
        const auto current = platform_.readFile(paths_.pidURL, 64);
        // Another watchdog's pid stays: two that kept taking the file back would never rest.
        if (current && !current->empty() && current->back() == '\n') return;
        // Each try writes in the watched folder and so leads to another check: a failed one waits.
        if (now < announceRetryAt_) return;
    }
    if (platform_.writeFileAtomically(paths_.pidURL, own)) return;
    // What cannot be renamed over (a folder) is set aside, and the pid written in its place.
    if (platform_.setAside(paths_.pidURL) && platform_.writeFileAtomically(paths_.pidURL, own)) return;
    announceRetryAt_ = now + announceRetry;
}

bool Watchdog::isWatchdog(std::int32_t pid) {
    if (pid <= 0 || pid == platform_.ownPID()) return false;
    const auto own = platform_.processProgramID(platform_.ownPID());
    const auto theirs = platform_.processProgramID(pid);
    return own && theirs && *own == *theirs;
}

void Watchdog::holdFolder() {
    if (paths_.lockURL.empty()) return;
    using Outcome = GuardPlatform::FileLock::Outcome;
    const auto lock = platform_.holdLock(paths_.lockURL);
    holdsFolder_ = lock.outcome == Outcome::held;
    if (holdsFolder_) {
        otherWatchdog_ = 0;
        return;
    }
    if (lock.outcome == Outcome::heldByAnother && isWatchdog(lock.holder)) {
        if (otherWatchdog_ != lock.holder)
            send("the watchdog process " + std::to_string(lock.holder) + " already serves this folder");
        otherWatchdog_ = lock.holder;
        return;
    }
    // Each try renames in the watched folder and so leads to another check: a failed one waits.
    const double now = platform_.monotonicNow();
    if (now < lockRetryAt_) return;
    if (platform_.setAside(paths_.lockURL)) holdsFolder_ = platform_.holdLock(paths_.lockURL).outcome == Outcome::held;
    if (!holdsFolder_) lockRetryAt_ = now + announceRetry;
}

void Watchdog::withdraw() {
    const std::string own = std::to_string(platform_.ownPID()) + "\n";
    if (platform_.readFile(paths_.pidURL, 64) == own) platform_.removeFile(paths_.pidURL);
}

void Watchdog::end(int status) {
    withdraw();
    platform_.exitProcess(status);
}

void Watchdog::watchFolder() {
    platform_.createFolders(paths_.stateFolder);
    const GuardPlatform::Token source = platform_.watchFolder(paths_.stateFolder, [this] { check(); });
    if (source == 0) return; // no folder watch for the rest of the run: timers and exits still check
    platform_.cancel(folderSource_);
    folderSource_ = source;
}

bool Watchdog::isKnownProgram(const GuardPlatform::FileID& id) const {
    if (program_ && program_->id == id) return true;
    return std::find(earlierPrograms_.begin(), earlierPrograms_.end(), id) != earlierPrograms_.end();
}

bool Watchdog::isAppProcess(std::int32_t pid) {
    if (pid <= 0) return false;
    if (const int error = platform_.signalZero(pid); error != 0 && error != EPERM) return false;
    if (program_) {
        // By the file it runs, not by a name any copied program can take.
        if (const auto id = platform_.processProgramID(pid); id && isKnownProgram(*id)) return true;
        // This bundle's program replaced on disk while it runs (an update the watchdog was not
        // told of, or one made before it started).
        const auto path = platform_.executablePath(pid);
        if (!path || !endsWith(*path, deletedExecutableSuffix)) return false;
        return platform_.resolvingSymlinks(matchablePath(*path)) ==
               platform_.resolvingSymlinks(paths_.appExecutablePath);
    }
    const auto path = platform_.executablePath(pid);
    if (!path) return false;
    return endsWith(matchablePath(*path), appPathSuffix);
}

std::optional<std::int32_t> Watchdog::findAppProcess() {
    const auto pids = platform_.listProcesses();
    if (!pids) return std::nullopt;
    if (program_) {
        for (const std::int32_t pid : *pids) {
            if (pid > 0 && pid != platform_.ownPID() && isAppProcess(pid)) return pid;
        }
        return std::nullopt;
    }
    const std::filesystem::path target = platform_.resolvingSymlinks(paths_.appExecutablePath);
    for (const std::int32_t pid : *pids) {
        if (pid <= 0) continue;
        const auto path = platform_.executablePath(pid);
        if (!path) continue;
        if (platform_.resolvingSymlinks(matchablePath(*path)) == target) return pid;
    }
    return std::nullopt;
}

void Watchdog::readRecord(const ClockReading& reading) {
    const auto text = platform_.readFile(paths_.guardURL, maxRecordBytes);
    // A missing, damaged or foreign file changes nothing: the last record read whole stays.
    if (!text) return;
    try {
        lastRecord_ = json::decodeText<GuardState>(*text);
    } catch (const std::exception&) {
        return;
    }
    // Remembered until its end: a later record without it (which anyone could write) ends nothing.
    if (const auto left = GuardPolicy::holdLeft(*lastRecord_, reading); left && *left > 0) {
        const double until = reading.uptime + *left;
        if (!recordHeldUntil_ || until > *recordHeldUntil_) recordHeldUntil_ = until;
    }
    if (recordHeldUntil_ && !(*recordHeldUntil_ > reading.uptime)) recordHeldUntil_.reset();
}

void Watchdog::readLedgers(const ClockReading& reading) {
    for (const auto& url : paths_.ledgerURLs) {
        const auto text = platform_.readFile(url, maxLedgerBytes);
        if (!text) continue;
        try {
            const auto ledger = json::decodeText<HoldLedger>(*text);
            const auto until = ledger.heldUntil(reading);
            if (until && (!commitmentUntil_ || *until > *commitmentUntil_)) commitmentUntil_ = until;
            // Kept like the hold: a copy that later names fewer programs takes none away.
            if (until && ledger.programs) {
                for (const auto& program : *ledger.programs) {
                    if (blockedPrograms_.size() >= HoldLedger::maxPrograms) break;
                    if (std::find(blockedPrograms_.begin(), blockedPrograms_.end(), program) == blockedPrograms_.end())
                        blockedPrograms_.push_back(program);
                }
            }
        } catch (const std::exception&) {
            // A damaged copy: the other copy and the memory still hold.
        }
    }
    if (commitmentUntil_ && !(*commitmentUntil_ > reading.uptime)) commitmentUntil_.reset();
    if (!commitmentUntil_) {
        blockedPrograms_.clear();
        endingSince_.clear();
    }
}

double Watchdog::endBlockedPrograms(double now) {
    const auto pids = platform_.listProcesses();
    if (!pids) return options_.stopPollInterval;
    std::map<std::int32_t, double> ending;
    for (const std::int32_t pid : *pids) {
        if (pid <= 0 || pid == platform_.ownPID()) continue;
        const auto path = platform_.executablePath(pid);
        if (!path) continue;
        const std::string program = matchablePath(*path);
        if (std::find(blockedPrograms_.begin(), blockedPrograms_.end(), program) == blockedPrograms_.end()) continue;
        // Never our own programs, whatever a forged ledger names.
        if (program == paths_.ownPath || program == paths_.appExecutablePath.string() || isAppProcess(pid) ||
            isWatchdog(pid))
            continue;
        const char state = platform_.processState(pid);
        if (state == 'Z' || state == 0) continue;
        const auto asked = endingSince_.find(pid);
        if (asked == endingSince_.end()) {
            send("ending " + program + " (process " + std::to_string(pid) + "), blocked while Corve is down");
            (void)platform_.sendSignal(pid, SIGTERM);
            ending[pid] = now;
        } else if (now - asked->second >= options_.stopGrace) {
            (void)platform_.sendSignal(pid, SIGKILL);
            ending[pid] = asked->second;
        } else {
            ending[pid] = asked->second;
        }
    }
    endingSince_ = std::move(ending);
    return options_.stopPollInterval;
}

double Watchdog::tendStopped(std::int32_t pid, double now) {
    const char state = platform_.processState(pid);
    if (state != 'T' && state != 't') {
        stoppedSince_.reset();
        return options_.stopPollInterval;
    }
    if (!stoppedSince_ || stoppedSince_->first != pid) {
        stoppedSince_ = std::pair{pid, now};
        send("Corve was stopped; continuing it");
        (void)platform_.sendSignal(pid, SIGCONT);
        return options_.stopGrace;
    }
    const double left = stoppedSince_->second + options_.stopGrace - now;
    if (left > 0) {
        (void)platform_.sendSignal(pid, SIGCONT);
        return left;
    }
    // Held by a tracer, or stopped again at once: only a new process helps.
    send("Corve stayed stopped; ending it");
    (void)platform_.sendSignal(pid, SIGKILL);
    stoppedSince_.reset();
    return options_.stopPollInterval;
}

void Watchdog::check() {
    const ClockReading reading = platform_.clockReading();
    readRecord(reading);
    readLedgers(reading);
    holdFolder();
    announce(false);
    std::optional<double> heldUntil = commitmentUntil_;
    if (recordHeldUntil_ && (!heldUntil || *recordHeldUntil_ > *heldUntil)) heldUntil = recordHeldUntil_;
    const std::optional<GuardState> state = GuardPolicy::extended(lastRecord_, heldUntil, reading);
    const bool holding = GuardPolicy::isHolding(state, reading);
    holding_ = holding;
    if (reopenPending_ && !holding) reopenProgram();

    // While a hold runs the program held open still starts it, wherever its path went.
    const bool startable = platform_.fileExists(paths_.appExecutablePath) || (holding && program_);
    if (paths_.appExecutablePath.empty() || !startable) {
        send("Corve.app is gone; exiting");
        end(0);
        return;
    }

    std::int32_t candidate = state && state->pid ? *state->pid : 0;
    if (!isAppProcess(candidate)) {
        if (isAppProcess(lastChild_)) {
            candidate = lastChild_;
        } else if (const auto found = findAppProcess()) {
            candidate = *found;
        }
    }
    const bool running = isAppProcess(candidate);
    const double now = platform_.monotonicNow();

    if (running) {
        watch(candidate);
        tracker_.sawRunning(candidate);
        loggedGiveUp_ = false;
        if (!runningSince_) runningSince_ = Run{now, reading.wall, candidate};
        runningSince_->pid = candidate;
    } else if (runningSince_) {
        const std::string crashes = platform_.readFile(paths_.crashesURL, maxCrashLogBytes).value_or(std::string());
        const bool recorded = CrashLedger::crashed(std::string_view(crashes), runningSince_->wall);
        const AppEnd how = classifyEnd(platform_.childExit(runningSince_->pid), recorded);
        const double ranFor = now - runningSince_->uptime;
        tracker_.ended(how, ranFor);
        // Only kills from outside soon after our own relaunch count; a run that lasted, a crash or
        // a quit starts the count over. A slow machine only makes runs look longer.
        if (runningSince_->relaunched && how == AppEnd::killed && ranFor < options_.stayUpTime)
            ++shortKills_;
        else
            shortKills_ = 0;
        // Quitting by itself during a hold is what the application does when the session ends.
        relaunchNotBefore_ = how == AppEnd::clean ? now + options_.sessionGrace : now;
        runningSince_.reset();
        stoppedSince_.reset();
    }

    // Nothing covers the blocked apps while the application cannot stay up (killed again soon after
    // each of several relaunches, or given up on): the watchdog ends them itself whenever it finds
    // it down, until a run lasts. A single kill, or a relaunch however slow, ends nothing.
    const bool cannotStayUp = shortKills_ >= options_.shortKillsInARow || tracker_.hasGivenUp();
    if (!cannotStayUp) endingSince_.clear();
    double sweep = std::numeric_limits<double>::infinity();
    if (!running && cannotStayUp && commitmentUntil_ && !blockedPrograms_.empty()) sweep = endBlockedPrograms(now);

    const GuardDecision decision = GuardPolicy::decide(state, reading, running);
    if (decision.kind == GuardDecision::Kind::wait) {
        double seconds = std::min(decision.seconds, sweep);
        if (running && holding) seconds = std::min(seconds, tendStopped(candidate, now));
        schedule(seconds);
        return;
    }

    if (tracker_.hasGivenUp()) {
        if (!loggedGiveUp_) {
            send("Corve didn't come up after " + std::to_string(tracker_.unhealthy) +
                 " launches; not opening it again until it runs");
        }
        loggedGiveUp_ = true;
        schedule(std::min(GuardPolicy::maxSleep, sweep));
        return;
    }
    const double earliest =
        std::max(lastRelaunch_ + std::max(tracker_.delay(), options_.relaunchFloor), relaunchNotBefore_);
    const double remaining = earliest - now;
    if (remaining <= 0) {
        relaunch(now);
        schedule(std::min(RelaunchBackoff::delays[0], sweep));
    } else if (tracker_.delay() > options_.relaunchFloor) {
        // Backing off after crashes: no sooner than a second.
        schedule(std::min(std::max(remaining, 1.0), sweep));
    } else {
        // Only the floor or the session grace holds it back: to the moment.
        schedule(std::min(remaining, sweep));
    }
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
    relaunchNotBefore_ = -std::numeric_limits<double>::infinity();
    tracker_.relaunched();
    send("opening Corve (attempt " + std::to_string(tracker_.attempts) + ")");
    // From the held program when the path is gone or holds another file.
    const auto atPath = platform_.fileID(paths_.appExecutablePath);
    const bool fromHeld = program_ && !(atPath && *atPath == program_->id);
    const std::int32_t child =
        platform_.spawn(paths_.appExecutablePath, {std::string(relaunchArgument)}, fromHeld ? &*program_ : nullptr);
    // A failure to start is not reported: the attempt counts all the same.
    if (child <= 0) return;
    // Its run starts now: a kill before the next check is still seen, and told from a crash.
    lastChild_ = child;
    runningSince_ = Run{now, platform_.clockReading().wall, child, true};
    watch(child);
}

void Watchdog::send(std::string_view text) {
    std::string line(logPrefix);
    line += text;
    platform_.log(line);
}

} // namespace corve
