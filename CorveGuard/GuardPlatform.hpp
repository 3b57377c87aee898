#pragma once

#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/RelaunchBackoff.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// What the watchdog needs of the operating system: files, processes, starting the application,
// clocks, one-shot timers, the folder watch and the process-exit watch, its log and its exit.
//
// Events are delivered on a later turn of the platform's loop, never inside the call that set them
// up, and all on the one thread that runs the loop, so the watchdog needs no lock.
class GuardPlatform {
public:
    using Callback = std::function<void()>;
    // Names a timer or a watch; 0 names nothing.
    using Token = std::uint64_t;

    // A file as the system knows it, whatever its name: device and inode.
    struct FileID {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const FileID&, const FileID&) = default;
    };
    // An open handle of a program, kept so that it can be started even after its path was renamed,
    // removed or given another file.
    struct Program {
        int handle = -1;
        FileID id;
    };

    // A signal as it arrived: who sent it (0 when the kernel did, or for a child's change) and the
    // value a sender may queue with it.
    struct SignalInfo {
        int signal = 0;
        std::int32_t sender = 0;
        int value = 0;
    };

    // How taking the folder's lock went.
    struct FileLock {
        enum class Outcome { held, heldByAnother, unusable };
        Outcome outcome = Outcome::unusable;
        std::int32_t holder = 0; // heldByAnother: the process holding it, when it can be told
    };

    struct ExitWatch {
        Token token = 0;
        // The process was gone before the watch could be made; no event will come for it.
        bool alreadyExited = false;
    };

    virtual ~GuardPlatform() = default;

    // Files.
    // The path of the running program's executable; `fallback` (the first command-line argument)
    // when the system cannot tell, made absolute.
    virtual std::string ownExecutablePath(std::string_view fallback) = 0;
    // Whether anything exists at the path, following symbolic links.
    virtual bool fileExists(const std::filesystem::path& path) = 0;
    // The whole file when it is a regular file of at most `maxBytes`; none otherwise. Never waits
    // (a FIFO in its place answers at once) and follows no symbolic link in the last component.
    virtual std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) = 0;
    // Replaces the file by renaming a complete temporary copy over it, readable by the user only.
    virtual bool writeFileAtomically(const std::filesystem::path& path, std::string_view content) = 0;
    virtual void removeFile(const std::filesystem::path& path) = 0;
    // Moves what is at the path (a folder, a FIFO, a link: nothing is followed or opened) aside to
    // stem + ".damaged-" + seconds + the extension in the same folder; false when nothing was moved.
    virtual bool setAside(const std::filesystem::path& path) = 0;
    // The file at the path, following symbolic links; none when there is none.
    virtual std::optional<FileID> fileID(const std::filesystem::path& path) = 0;
    // Takes, and from then on keeps, a write lock on the whole of the regular file at the path
    // (created when missing; a link is not followed, a FIFO never waited on), which any process can
    // ask the holder of. Called again, it answers `held` while the locked file is still the one at
    // the path, and otherwise locks the one there now. One such lock per process.
    virtual FileLock holdLock(const std::filesystem::path& path) = 0;
    // Opens the program for starting it later; none when it cannot be opened.
    virtual std::optional<Program> openProgram(const std::filesystem::path& path) = 0;
    virtual void closeProgram(const Program& program) = 0;
    // With intermediate folders; failures are ignored.
    virtual void createFolders(const std::filesystem::path& path) = 0;
    // The path with every symbolic link resolved; the path unchanged when that fails.
    virtual std::filesystem::path resolvingSymlinks(const std::filesystem::path& path) = 0;

    // Processes.
    // Signal 0 to the process: 0 when it may be signalled, else the error number (ESRCH, EPERM …).
    virtual int signalZero(std::int32_t pid) = 0;
    // The process's executable path as the system reports it; none when it cannot be read.
    virtual std::optional<std::string> executablePath(std::int32_t pid) = 0;
    // The file the process runs, even when it was renamed or removed since; none when unknown.
    virtual std::optional<FileID> processProgramID(std::int32_t pid) = 0;
    // The state letter of the process ('R', 'S', 'T' stopped, 't' stopped by a tracer, 'Z' …); 0
    // when it cannot be read.
    virtual char processState(std::int32_t pid) = 0;
    // 0, or the error number.
    virtual int sendSignal(std::int32_t pid, int signal) = 0;
    virtual std::int32_t ownPID() = 0;
    // Every process id; none when the list cannot be read.
    virtual std::optional<std::vector<std::int32_t>> listProcesses() = 0;
    // Starts the executable directly (no shell) with `arguments` after its own path, without
    // waiting for it, in a session of its own with no signal blocked or ignored; from `program`
    // when given (the path is then only its name). The child is reaped when it ends. Its pid, or 0
    // when it could not be started.
    virtual std::int32_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                               const Program* program = nullptr) = 0;
    // How a child started by spawn() ended, once it has; for a process of another parent, how it
    // ended when its exit watch saw that before the parent reaped it; none otherwise.
    virtual std::optional<ChildExit> childExit(std::int32_t pid) = 0;

    // Clocks.
    // Seconds of the clock of ClockReading::uptime.
    virtual double monotonicNow() = 0;
    virtual ClockReading clockReading() = 0;

    // Events.
    // Runs `fn` once, `seconds` from now (0: on the next turn). `leeway` is how late it may run so
    // that the system can batch wake-ups.
    virtual Token schedule(double seconds, double leeway, Callback fn) = 0;
    // Stops a timer or a watch; nothing for 0 or a token that already ended.
    virtual void cancel(Token token) = 0;
    // Calls `fn` when entries of the folder are created, removed or renamed, and when the folder
    // itself is moved or deleted (after which no more events come). 0 when the folder cannot be
    // watched.
    virtual Token watchFolder(const std::filesystem::path& folder, Callback fn) = 0;
    // Calls `fn` once when the process ends.
    virtual ExitWatch watchExit(std::int32_t pid, Callback fn) = 0;
    // Calls `fn` with the signal whenever one of `signals` arrives (instead of its usual action), and
    // with SIGCHLD when a child started by spawn() stops or ends.
    virtual void watchSignals(const std::vector<int>& signals, std::function<void(const SignalInfo&)> fn) = 0;

    // Output.
    // One write of the line and a line feed to standard error.
    virtual void log(std::string_view line) = 0;
    // Ends the program with the status. The simulation only records it and runs nothing more, so
    // callers return right after.
    virtual void exitProcess(int status) = 0;
    // Ends the program by the signal's usual action, as if it had never been watched.
    virtual void endBySignal(int signal) = 0;
};

} // namespace corve
