#pragma once

#include "CorveGuard/GuardPlatform.hpp"

#include <map>
#include <set>

namespace corve {

// A deterministic stand-in for the operating system: virtual time that moves only in advance(),
// an in-memory file system and process table, and records of everything the watchdog did.
class SimGuardPlatform final : public GuardPlatform {
public:
    struct Process {
        std::string exe; // as the system would report it
        bool alive = true;
        bool foreign = false; // another user's: signal 0 fails with EPERM
        bool exeReadable = true;
        bool diesBeforeWatch = false; // ends in the moment between a check and its exit watch
        // The file it runs; when not given, the file at its path (without " (deleted)") at start.
        std::optional<FileID> program = std::nullopt;
        char state = 'S';
        bool staysStopped = false; // a tracer holds it: SIGCONT does not continue it
        bool child = false;        // started by spawn()
        std::optional<ChildExit> exit = std::nullopt;
    };
    struct Spawn {
        double at = 0;
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        bool started = false;
        std::optional<FileID> fromProgram = std::nullopt; // started from a held program, not from its path
    };
    struct Signal {
        double at = 0;
        std::int32_t pid = 0;
        int signal = 0;
    };
    struct Line {
        double at = 0;
        std::string text;
    };
    struct Timer {
        double armedAt = 0;
        double seconds = 0;
        double leeway = 0;
    };

    // Virtual seconds since the simulation began.
    double now() const { return now_; }
    // Runs everything due up to now + seconds, in time order (first scheduled first on ties).
    void advance(double seconds);
    // Runs what is due now.
    void settle() { advance(0); }

    // Clocks: the monotonic clock and the wall clock both start at these values and move with
    // advance().
    double uptimeBase = 1000.0;
    Date wallBase = Date{800'000'000.0};
    std::string boot = "sim-boot";
    Date wallNow() const { return wallBase.adding(now_); }
    double uptimeNow() const { return uptimeBase + now_; }

    // Files. Writes and removals inside a watched folder raise a folder event.
    void addFolder(const std::filesystem::path& folder);
    void writeFile(const std::filesystem::path& path, std::string content);
    // Removes the folder with its files; its watch fires once and then ends.
    void removeFolder(const std::filesystem::path& folder);
    void addSymlink(const std::filesystem::path& link, const std::filesystem::path& target);
    // Moves the file, which keeps its identity, as a rename does.
    void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
    // Something that is not a regular file (a FIFO, a folder) in the file's place.
    void placeNonRegular(const std::filesystem::path& path);
    // Reads of the file so far.
    int reads(const std::filesystem::path& path) const;

    // Processes.
    std::int32_t startProcess(Process process);
    std::int32_t startProcess(std::string exe) { return startProcess(Process{std::move(exe)}); }
    // Ends the process; its exit watches fire on the next turn. A child of the watchdog leaves
    // `exit` for it to see.
    void endProcess(std::int32_t pid, ChildExit exit = ChildExit{true, 9});
    // Delivers a watched signal on the next turn, as sent by `sender` with `value` queued.
    void raiseSignal(int signal, std::int32_t sender = 0, int value = 0);
    const Process* process(std::int32_t pid) const;
    bool listingFails = false;
    // What holdLock() answers, and the paths it was asked for.
    FileLock lockAnswer{FileLock::Outcome::held, 0};
    std::vector<std::filesystem::path> lockRequests;
    int listings = 0;
    // Runs after each spawn; the test decides whether the program comes up: the pid of the
    // process started, 0 for none.
    std::function<std::int32_t(const Spawn&)> onSpawn;
    bool spawnFails = false;

    // Records.
    std::vector<Spawn> spawns;
    std::vector<Line> lines;
    std::vector<Timer> timers; // every schedule() call, in order
    std::vector<Signal> signalsSent;
    std::optional<int> exitStatus;
    std::optional<int> endedBySignal;
    std::int32_t ownProcessID = 42;
    // Open program handles.
    std::size_t openPrograms() const { return programs_.size(); }
    std::size_t exitWatchesMade = 0;
    // Pending timers and watches.
    std::size_t pendingTimers() const { return timers_.size(); }
    bool folderWatchFails = false;

    // GuardPlatform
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
    std::int32_t ownPID() override { return ownProcessID; }
    std::optional<std::vector<std::int32_t>> listProcesses() override;
    std::int32_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       const Program* program = nullptr) override;
    std::optional<ChildExit> childExit(std::int32_t pid) override;
    double monotonicNow() override { return uptimeNow(); }
    ClockReading clockReading() override { return ClockReading(wallNow(), uptimeNow(), boot); }
    Token schedule(double seconds, double leeway, Callback fn) override;
    void cancel(Token token) override;
    Token watchFolder(const std::filesystem::path& folder, Callback fn) override;
    ExitWatch watchExit(std::int32_t pid, Callback fn) override;
    void watchSignals(const std::vector<int>& signals, std::function<void(const SignalInfo&)> fn) override;
    void log(std::string_view line) override;
    void exitProcess(int status) override;
    void endBySignal(int signal) override;

    std::string ownPath = "/Applications/Corve.app/Contents/MacOS/CorveGuard";

private:
    struct Item {
        double due = 0;
        std::uint64_t order = 0;
        Token token = 0;
        Callback fn;
    };
    struct FolderWatch {
        Token token = 0;
        std::filesystem::path folder;
        Callback fn;
    };

    Token post(double due, Callback fn);
    void folderChanged(const std::filesystem::path& path);

    double now_ = 0;
    std::uint64_t order_ = 0;
    Token nextToken_ = 1;
    std::map<Token, Item> timers_;
    std::optional<FolderWatch> folderWatch_;
    bool folderEventPending_ = false;
    std::map<Token, std::pair<std::int32_t, Callback>> exitWatches_;
    std::set<std::filesystem::path> folders_;
    std::map<std::filesystem::path, std::string> files_;
    std::map<std::filesystem::path, std::filesystem::path> links_;
    std::map<std::filesystem::path, int> reads_;
    std::map<std::filesystem::path, FileID> ids_;
    std::set<std::filesystem::path> nonRegular_;
    std::uint64_t nextInode_ = 100;
    std::map<int, FileID> programs_;
    int nextHandle_ = 3;
    std::vector<int> watchedSignals_;
    std::function<void(const SignalInfo&)> onSignal_;
    std::map<std::int32_t, Process> processes_;
    std::int32_t nextPid_ = 500;
};

} // namespace corve
