#include "Corve/enforcement/GuardAgent.hpp"
#include "Corve/settings/UninstallerFlag.hpp"

#include "kit/enforcement/GuardPolicy.hpp"
#include "kit/foundation/Json.hpp"

#include <cmath>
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
    if (last_ && *last_ == state) {
        // Deleting the file during a hold and then killing the app would leave the watchdog blind.
        std::error_code ec;
        if (std::filesystem::exists(url_, ec) || ec) return true;
    }
    return write(state);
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
    if (!bytes.empty() && files_.writeAtomically(url_, bytes)) return true;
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
