#pragma once

#include "CorveGuard/GuardPaths.hpp"
#include "CorveGuard/GuardPlatform.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/enforcement/RelaunchBackoff.hpp"
#include "kit/foundation/Date.hpp"

#include <csignal>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// The text of "/proc/<pid>/exe" for a process whose executable was replaced or removed while it
// runs (an update) ends in this; the process is still the program at the path before it.
inline constexpr std::string_view deletedExecutableSuffix = " (deleted)";
// The executable path of a process as it is to be matched: without the suffix above.
std::string matchablePath(std::string path);

// Keeps the application running while a block holds or once a scheduled block is due. While the
// application is down during a commitment, it ends the blocked apps the ledger names itself. It reads
// guard.json, both copies of the commitment ledger and crashes.log, watches the state folder and
// the application's process, and reopens the application with a back-off and a give-up rule that
// count only the application's own crashes. Every hold it has seen stays in its memory until its
// end, so a deleted or damaged file ends none. It holds the application's program open and starts
// it from there when its path is gone or holds another file, continues a stopped application, and
// announces its own pid in guard.pid. Everything runs on the platform's loop; it reports only by
// its log lines.
class Watchdog {
public:
    static constexpr std::string_view logPrefix = "CorveGuard: ";
    static constexpr std::string_view relaunchArgument = "--relaunched-by-guard";
    // How long after the application's exit the check runs, so that its crash record is written.
    static constexpr double exitCheckDelay = 0.5;
    // Bounds of the files it reads: anything larger is damage.
    static constexpr std::size_t maxRecordBytes = 64 * 1024;
    static constexpr std::size_t maxLedgerBytes = 8 * 1024 * 1024;
    static constexpr std::size_t maxCrashLogBytes = 1024 * 1024;
    // Sent by the application after each write of guard.json, with the hold's end it wrote queued
    // as its value: whole seconds of this boot's uptime, or -1 for none. Only this, from the
    // application's own process, can shorten or end a hold; the file alone can only lengthen one,
    // since anyone who may write the file could otherwise end a hold with it.
    static constexpr int recordSignal = SIGUSR1;
    // Seconds before guard.pid is written again after a write failed.
    static constexpr double announceRetry = 30;

    struct Options {
        // The least time between two relaunches, whatever ended the application: a loop of kills
        // cannot make it start the application more often than this.
        double relaunchFloor = 1.0;
        // After the application quit by itself during a hold (as for the session ending), how long
        // the watchdog waits before reopening it: a real logout ends the watchdog too by then.
        double sessionGrace = 3.0;
        // While a hold runs: how often the application is looked at for being stopped, and how
        // long it may stay stopped after being continued before it is ended and reopened.
        double stopPollInterval = 1.0;
        double stopGrace = 2.0;
        // During a commitment the blocked programs are ended while the application is down once it
        // cannot stay up: `shortKillsInARow` runs in a row, each started by a relaunch, were killed
        // from outside within `stayUpTime` of their start, or the relaunches were given up.
        double stayUpTime = 3.0;
        int shortKillsInARow = 3;
    };

    Watchdog(GuardPlatform& platform, GuardPaths paths);
    Watchdog(GuardPlatform& platform, GuardPaths paths, Options options);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Announces the pid, opens the application's program, then queues the folder watch and the
    // first check.
    void start();
    void watchFolder();
    // The one step every event leads to; it always ends by scheduling the next one (or the exit).
    void check();
    void watch(std::int32_t pid);
    void schedule(double seconds);
    void relaunch(double now);
    // SIGHUP: an update replaced the application's program; it is opened again from its path, at
    // once when no hold runs, else once the hold has ended.
    void reopenProgram();
    // SIGTERM: withdraws the pid it announced and ends.
    void stop(int signal);
    // The record signal: the hold ends where the application says, when the application sent it.
    void recordChanged(const GuardPlatform::SignalInfo& signal);

    // A live process running the application's program as the watchdog holds it (or held it before
    // an update), or this bundle's copy replaced on disk since it started. Without a held program,
    // any process whose executable ends in ".app/Contents/MacOS/Corve".
    bool isAppProcess(std::int32_t pid);
    // This bundle's copy of the application among all processes.
    std::optional<std::int32_t> findAppProcess();

    const RelaunchTracker& tracker() const { return tracker_; }
    std::int32_t watchedPID() const { return watchedPID_; }
    const GuardPaths& paths() const { return paths_; }
    // Whether it holds this folder's lock, as the last look found.
    bool holdsFolder() const { return holdsFolder_; }
    // The hold the watchdog knows of, from every source it has read: guard.json as last read
    // whole, and the commitments, as an uptime of this boot.
    const std::optional<GuardState>& lastRecord() const { return lastRecord_; }
    std::optional<double> commitmentUntil() const { return commitmentUntil_; }
    // The program files of the apps the running commitments block, as the ledger names them.
    const std::vector<std::string>& blockedPrograms() const { return blockedPrograms_; }
    // The latest hold end any record has named, as an uptime of this boot, until the application
    // itself says otherwise.
    std::optional<double> recordHeldUntil() const { return recordHeldUntil_; }

private:
    struct Run {
        double uptime = 0;
        Date wall;
        std::int32_t pid = 0;
        bool relaunched = false; // started by this watchdog: its length is known from its start
    };

    void exitSeen();
    void readRecord(const ClockReading& reading);
    void readLedgers(const ClockReading& reading);
    // Writes guard.pid when `always` or when it is missing or damaged.
    void announce(bool always);
    // Takes or keeps the lock of guard.lock. Another watchdog of this folder keeps the lock it
    // holds; a lock held by any other program, or anything but a file there, is set aside.
    void holdFolder();
    // Whether the process runs the very file this watchdog runs.
    bool isWatchdog(std::int32_t pid);
    void withdraw();
    bool isKnownProgram(const GuardPlatform::FileID& id) const;
    // Continues a stopped application, and ends it when it stays stopped; the seconds until it
    // should be looked at again.
    double tendStopped(std::int32_t pid, double now);
    // While the application cannot stay up during a commitment: ends the processes of the programs
    // the commitment blocks (asked to terminate, killed when still there after the stop grace); the
    // seconds until it should look again.
    double endBlockedPrograms(double now);
    void end(int status);
    // Runs `step` on a later turn, `seconds` from now.
    void queue(double seconds, void (Watchdog::*step)());
    void send(std::string_view text);

    GuardPlatform& platform_;
    const GuardPaths paths_;
    const Options options_;

    GuardPlatform::Token timer_ = 0;
    GuardPlatform::Token folderSource_ = 0;
    GuardPlatform::Token exitSource_ = 0;
    std::int32_t watchedPID_ = 0;
    double lastRelaunch_ = -std::numeric_limits<double>::infinity();
    RelaunchTracker tracker_;
    bool loggedGiveUp_ = false;
    std::optional<Run> runningSince_;
    std::optional<GuardState> lastRecord_;
    std::optional<double> commitmentUntil_;
    std::vector<std::string> blockedPrograms_;
    std::map<std::int32_t, double> endingSince_; // blocked processes asked to terminate, and when
    int shortKills_ = 0; // runs in a row killed from outside within stayUpTime of their relaunch
    std::optional<double> recordHeldUntil_;
    std::optional<GuardPlatform::Program> program_;
    std::vector<GuardPlatform::FileID> earlierPrograms_; // replaced by updates
    std::int32_t lastChild_ = 0;
    bool holding_ = true; // as the last check found; assumed until the first
    bool reopenPending_ = false;
    bool holdsFolder_ = false;
    double announceRetryAt_ = -std::numeric_limits<double>::infinity();
    double lockRetryAt_ = -std::numeric_limits<double>::infinity();
    std::int32_t otherWatchdog_ = 0; // the one last seen holding this folder's lock
    // Not before this (monotonic seconds) after the application quit by itself.
    double relaunchNotBefore_ = -std::numeric_limits<double>::infinity();
    std::optional<std::pair<std::int32_t, double>> stoppedSince_; // pid, when first seen stopped
    // Start work and checks queued after an exit; kept only so that they can be cancelled when the
    // watchdog goes away first.
    std::map<std::uint64_t, GuardPlatform::Token> queued_;
    std::uint64_t nextQueued_ = 1;
};

} // namespace corve
