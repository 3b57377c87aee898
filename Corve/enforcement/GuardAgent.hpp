#pragma once

#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/foundation/Date.hpp"
#include "platform/Clocks.hpp"
#include "platform/Files.hpp"
#include "platform/Lifetime.hpp"
#include "platform/Logger.hpp"
#include "platform/ServiceRegistration.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace corve {

// The application's side of the watchdog: guard.json (the hold, the next scheduled start and this
// process's id), the watchdog's per-user service, and, while a hold runs, a check that the watchdog
// process is alive and not stopped. Main loop only.
class GuardAgent {
public:
    static constexpr std::string_view kAgentName = "com.tembrook.corve.mac.guard.plist";
    static constexpr double kAliveCheckInterval = 15;
    // Hold ends are stored rounded up to this many seconds, so the file changes rarely.
    static constexpr double kHoldRounding = 5;

    // `print` receives the one diagnostic line (standard output by default); a failed write of
    // guard.json goes to `logger`.
    GuardAgent(platform::Files& files, platform::Clocks& clocks, platform::ServiceRegistration& agent, std::int32_t pid,
               const std::filesystem::path& folder, platform::Logger& logger,
               std::function<void(std::string_view line)> print = {});
    GuardAgent(const GuardAgent&) = delete;
    GuardAgent& operator=(const GuardAgent&) = delete;

    // Writes guard.json when the resulting state differs from the last one written, or when the
    // file has gone missing or was changed by anyone else. After each write the watchdog is told
    // the hold's end: the file alone can only lengthen a hold in its eyes. False only when a write
    // was due and failed (logged; the flow goes on).
    bool update(std::optional<Date> holdUntil, std::optional<Date> nextStart, Date trustedNow,
                const ClockReading& reading);
    // Writes a state without a hold at once; false when the write failed (logged).
    bool writeIdle(std::optional<Date> nextStart);
    // At most every 15 s of uptime: continues a stopped watchdog, and registers the service again
    // (which starts a new watchdog) when none runs. The watchdog is known by the lock it holds on
    // this state folder's lock file and by the program it runs, never by a name: a look-alike, or
    // the watchdog of another state folder, counts for nothing.
    void checkAlive(double uptime);
    // Registers the service unless it is enabled; a failure is printed and otherwise ignored.
    void install();
    // Unregisters the service; `done` runs afterwards on the main loop, whatever the outcome.
    void uninstall(std::function<void()> done = {});
    // Whether the watchdog's process runs (stopped or not); true when that cannot be told.
    bool isGuardRunning() const;

    const std::filesystem::path& url() const { return url_; }
    const std::optional<GuardState>& last() const { return last_; }
    bool isReloading() const { return reloading_; }

private:
    bool write(const GuardState& state);
    // The file as the system knows it: device, inode, size and change time (which no one can set).
    struct Stamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t changedSeconds = 0, changedNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    // The file's stamp; none when it is missing. `unreadable` is set when it cannot be told.
    std::optional<Stamp> stamp(bool& unreadable) const;
    // Whether the file is still the one last written.
    bool isUntouched() const;
    void tellWatchdog(const GuardState& state);

    platform::Files& files_;
    platform::Clocks& clocks_;
    platform::ServiceRegistration& agent_;
    std::int32_t pid_;
    std::filesystem::path url_;
    platform::Logger& logger_;
    std::function<void(std::string_view)> print_;
    std::optional<GuardState> last_;
    std::optional<Stamp> written_;
    double lastAliveCheck_ = -std::numeric_limits<double>::infinity();
    bool reloading_ = false;
    platform::Lifetime lifetime_;
};

} // namespace corve
