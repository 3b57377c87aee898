#pragma once

#include "kit/enforcement/CrashLedger.hpp"
#include "kit/foundation/Date.hpp"
#include "platform/Files.hpp"
#include "platform/Logger.hpp"

#include <array>
#include <csignal>
#include <filesystem>
#include <string_view>

namespace corve {

// Notes the time of every fatal signal in crashes.log (8-byte records: whole seconds since 1970 as
// a little-endian signed 64-bit integer, mode 0600) with calls that are safe in a signal handler;
// a signal another process sent is no crash of ours and is not recorded. At the next start the
// records are folded into crashes.json, from which the model decides safe mode.
inline constexpr std::string_view kCrashLogName = "crashes.log";
inline constexpr std::string_view kCrashLedgerName = "crashes.json";
// In the order their handlers are installed.
inline constexpr std::array<int, 6> kRecordedSignals{SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT, SIGFPE};

// crashes.json of the folder; missing, unreadable or undecodable gives the empty ledger.
CrashLedger readCrashLedger(const platform::Files& files, const std::filesystem::path& folder);
// Writes crashes.json atomically; false (and a line in the log) when it could not be encoded or written.
bool writeCrashLedger(platform::Files& files, const CrashLedger& ledger, const std::filesystem::path& folder,
                      platform::Logger& logger);

// Folds crashes.log into crashes.json and empties the log. crashes.json is written before the log
// is emptied, so a crash in between loses nothing; records the ledger already holds (a log that
// could not be emptied last time) are not counted again. Returns the ledger as written.
CrashLedger foldCrashLog(platform::Files& files, const std::filesystem::path& folder, platform::Logger& logger);

// Process-wide, once: folds the log, opens crashes.log for appending and installs the handlers of
// kRecordedSignals. Returns the ledger with the crashes just folded in; whether they make a crash
// loop is the caller's to decide, once the trusted clock has been read (CrashLedger::isCrashLoop).
// A call after a successful one folds nothing and returns the same ledger; when the log cannot be
// opened the next call repeats the whole installation.
CrashLedger installCrashRecorder(platform::Files& files, const std::filesystem::path& folder, platform::Logger& logger);

// The handler's body: records the signal unless another process sent it, then lets the process die
// by the same signal with its default action.
void recordCrashSignal(int signal, const siginfo_t* info) noexcept;

} // namespace corve
