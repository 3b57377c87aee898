#include "Corve/enforcement/GuardAgent.hpp"
#include "Corve/settings/UninstallerFlag.hpp"

#include "kit/enforcement/GuardPolicy.hpp"
#include "kit/foundation/Json.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace corve {

namespace {

void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

GuardAgent::GuardAgent(platform::Files& files, platform::Clocks& clocks, platform::ServiceRegistration& agent,
                       std::int32_t pid, const std::filesystem::path& folder, platform::Logger& logger,
                       std::function<void(std::string_view)> print)
    : files_(files),
      clocks_(clocks),
      agent_(agent),
      pid_(pid),
      url_(GuardState::url(folder)),
      logger_(logger),
      print_(print ? std::move(print) : std::function<void(std::string_view)>(printLine)) {}

bool GuardAgent::update(std::optional<Date> holdUntil, std::optional<Date> nextStart, Date trustedNow,
                        const ClockReading& reading) {
    GuardState state = GuardPolicy::state(holdUntil, nextStart, trustedNow, reading, pid_);
    if (state.holdUntil) state.holdUntil = std::ceil(*state.holdUntil / kHoldRounding) * kHoldRounding;
    // Deleting or forging the file during a hold and then killing the app would leave the watchdog
    // blind after its own restart: what is there is put right at the next pass.
    if (last_ && *last_ == state && isUntouched()) return true;
    return write(state);
}

std::optional<GuardAgent::Stamp> GuardAgent::stamp(bool& unreadable) const {
    unreadable = false;
    struct stat st {};
    if (::lstat(url_.c_str(), &st) != 0) {
        unreadable = errno != ENOENT && errno != ENOTDIR;
        return std::nullopt;
    }
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_ctim.tv_sec),
                 static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

bool GuardAgent::isUntouched() const {
    bool unreadable = false;
    const auto now = stamp(unreadable);
    // When the folder cannot be looked at, a write would fail as well: nothing is retried on a guess.
    if (unreadable) return true;
    return now && written_ && *now == *written_;
}

void GuardAgent::tellWatchdog(const GuardState& state) {
    const platform::ServiceProcess guard = agent_.process();
    using State = platform::ServiceProcess::State;
    if ((guard.state != State::running && guard.state != State::stopped) || guard.pid <= 0) return;
    int holdEnd = -1;
    if (state.holdUntil) {
        const double end = std::ceil(*state.holdUntil);
        holdEnd = end >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                : std::max(0, static_cast<int>(end));
    }
    (void)agent_.tellRecordChanged(guard.pid, holdEnd);
}

bool GuardAgent::writeIdle(std::optional<Date> nextStart) {
    GuardState state;
    state.boot = clocks_.bootSession();
    state.nextStart = nextStart;
    state.pid = pid_;
    return write(state);
}

bool GuardAgent::write(const GuardState& state) {
    // While the application uninstalls itself the watchdog is gone and the state folder goes too.
    if (isUninstalling()) return true;
    // Kept even when the write fails: the same state is not retried until something changes.
    last_ = state;
    std::string bytes;
    try {
        bytes = json::encodeText(state);
    } catch (const std::exception&) {
        bytes.clear();
    }
    if (!bytes.empty() && files_.writeAtomically(url_, bytes)) {
        bool unreadable = false;
        written_ = stamp(unreadable);
        tellWatchdog(state);
        return true;
    }
    written_.reset();
    logger_.log(platform::LogLevel::error, "enforcement", "Corve: could not write guard.json");
    return false;
}

void GuardAgent::checkAlive(double uptime) {
    if (uptime - lastAliveCheck_ < kAliveCheckInterval) return;
    if (reloading_) return;
    lastAliveCheck_ = uptime;
    const platform::ServiceProcess guard = agent_.process();
    using State = platform::ServiceProcess::State;
    if (guard.state == State::running || guard.state == State::unknown) return;
    if (guard.state == State::stopped) {
        // Stopped, it would watch nothing: it runs on, and reopens the application as before.
        if (agent_.continueProcess(guard.pid))
            logger_.log(platform::LogLevel::info, "enforcement",
                        "the watchdog (process " + std::to_string(guard.pid) + ") was stopped; continued it");
        return;
    }
    reloading_ = true;
    agent_.unregisterService(lifetime_.guard([this](std::optional<std::string>) {
        agent_.registerService();
        reloading_ = false;
    }));
}

void GuardAgent::install() {
    if (agent_.status() == platform::ServiceStatus::enabled) return;
    if (auto failure = agent_.registerService()) print_("Corve: watchdog registration failed: " + *failure);
}

void GuardAgent::uninstall(std::function<void()> done) {
    agent_.unregisterService([done = std::move(done)](std::optional<std::string>) {
        if (done) done();
    });
}

bool GuardAgent::isGuardRunning() const {
    // Without an answer the check cannot be made: nothing is registered again on a guess.
    return agent_.process().state != platform::ServiceProcess::State::none;
}

} // namespace corve
