/*
 * Carries crash times from a dying process to the next start. A signal handler may do very little,
 * so it appends a raw time to a descriptor opened beforehand, and the parsing, counting and JSON
 * are left to foldCrashLog in the next run. installCrashRecorder ties this together, and its order
 * matters: fold the old log, open the log for appending, then install the handlers, which read the
 * shared descriptor.
 */
#include "Corve/enforcement/CrashRecorder.hpp"

#include "kit/foundation/Json.hpp"
#include "platform/RecordFile.hpp"
#include "platform/SetAside.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <map>
#include <optional>
#include <string>

namespace corve {

namespace {

// Written once before the handlers go in; only read inside them.
volatile int gLogDescriptor = -1;

CrashLedger& foldedLedger() {
    static CrashLedger ledger;
    return ledger;
}

extern "C" void crashSignalHandler(int signal, siginfo_t* info, void*) { recordCrashSignal(signal, info); }

void setAsideLog(platform::Files& files, const std::filesystem::path& log, platform::Logger& logger) {
    const auto moved = files.moveAside(log, ".log");
    // No log to move is normal, for instance on a first start, so nothing is reported.
    if (moved.outcome == platform::posix::MovedAside::Outcome::missing) return;
    if (moved.outcome == platform::posix::MovedAside::Outcome::moved) platform::noteSetAside(files, log, moved.to);
    logger.log(platform::LogLevel::error, "enforcement",
               moved.outcome == platform::posix::MovedAside::Outcome::moved
                   ? "Corve: " + log.filename().string() + " was damaged and is kept as " + moved.to.filename().string()
                   : "Corve: " + log.filename().string() + " was damaged and could not be moved aside");
}

// The crash log, appended to by the signal handler: a regular file of ours, never a FIFO or a link
// (whose open would wait or write elsewhere). -1 when there is none.
int openCrashLog(platform::Files& files, const std::filesystem::path& log, platform::Logger& logger) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // With O_NONBLOCK a FIFO without a reader fails at once instead of waiting, and O_NOFOLLOW
        // refuses a link. The check below looks at the open descriptor, so it judges the very file
        // that will be written. Whatever does not pass is moved aside, and the second attempt can
        // then create a fresh log.
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
        if (fd >= 0) ::close(fd);
        setAsideLog(files, log, logger);
    }
    return -1;
}

} // namespace

CrashLedger readCrashLedger(const platform::Files& files, const std::filesystem::path& folder) {
    const auto bytes = files.read(folder / kCrashLedgerName);
    if (!bytes) return {};
    try {
        return json::decodeText<CrashLedger>(*bytes);
    } catch (const std::exception&) {
        return {};
    }
}

bool writeCrashLedger(platform::Files& files, const CrashLedger& ledger, const std::filesystem::path& folder,
                      platform::Logger& logger) {
    std::string bytes;
    try {
        bytes = json::encodeText(ledger);
    } catch (const std::exception&) {
        bytes.clear();
    }
    // A failed encoding arrives here as empty bytes and takes the same way out as a failed write.
    if (!bytes.empty() && files.writeAtomically(folder / kCrashLedgerName, bytes)) return true;
    logger.log(platform::LogLevel::error, "enforcement", "Corve: could not write " + std::string(kCrashLedgerName));
    return false;
}

CrashLedger foldCrashLog(platform::Files& files, const std::filesystem::path& folder, platform::Logger& logger) {
    // A damaged ledger or log is moved aside before either is written again.
    CrashLedger ledger =
        platform::readRecord<CrashLedger>(files, logger, folder / kCrashLedgerName).value_or(CrashLedger{});
    const auto log = files.read(folder / kCrashLogName);
    // A null read means missing or unreadable; setAsideLog tells the two apart.
    if (!log) setAsideLog(files, folder / kCrashLogName, logger);
    if (!log || log->empty()) {
        writeCrashLedger(files, ledger, folder, logger);
        return ledger;
    }

    // Times already in the ledger, by count: a log left behind by a fold that could not empty it
    // holds records that were folded then.
    std::map<double, int> held;
    for (const Date& date : ledger.crashes) ++held[date.secondsSinceReferenceDate];
    for (const double seconds : CrashLedger::entries(std::string_view(*log))) {
        const Date date = Date::fromUnix(seconds);
        // Each time the ledger holds cancels one equal record. If it holds 100 once and the log
        // has 100, 100 and 105, the first 100 is skipped, and the second 100 and the 105 are
        // recorded as new crashes.
        if (auto found = held.find(date.secondsSinceReferenceDate); found != held.end() && found->second > 0) {
            --found->second;
            continue;
        }
        ledger.record(date);
    }
    // Only once the ledger is safely written may the log lose its records.
    if (writeCrashLedger(files, ledger, folder, logger) && !files.writeAtomically(folder / kCrashLogName, ""))
        logger.log(platform::LogLevel::error, "enforcement", "Corve: could not write " + std::string(kCrashLogName));
    return ledger;
}

CrashLedger installCrashRecorder(platform::Files& files, const std::filesystem::path& folder,
                                 platform::Logger& logger) {
    if (gLogDescriptor >= 0) return foldedLedger();
    foldedLedger() = foldCrashLog(files, folder, logger);

    gLogDescriptor = openCrashLog(files, folder / kCrashLogName, logger);

    struct sigaction action {};
    action.sa_sigaction = crashSignalHandler;
    // SA_RESETHAND puts the default action back on entry, so a second fault of the same kind
    // inside the handler ends the process instead of entering it again.
    action.sa_flags = SA_SIGINFO | static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal : kRecordedSignals) ::sigaction(signal, &action, nullptr);
    return foldedLedger();
}

// Raising the signal from within its handler leaves it pending, since a signal is blocked while
// its own handler runs; the default action takes the process down once the handler returns.
void recordCrashSignal(int signal, const siginfo_t* info) noexcept {
    const pid_t pid = ::getpid();
    const bool own = !info || CrashLedger::isOwnCrash(signal, info->si_code, info->si_pid, pid);
    const int fd = gLogDescriptor;
    if (own && fd >= 0) {
        const auto t = static_cast<std::int64_t>(::time(nullptr));
        unsigned char bytes[8];
        // Shifting fixes the byte order whatever the machine's own: 258 is written as 2, 1 and six
        // zeros.
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>((static_cast<std::uint64_t>(t) >> (8 * i)) & 0xffu);
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes, sizeof bytes);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace corve
