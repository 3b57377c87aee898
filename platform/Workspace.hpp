#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Date.hpp"
#include "platform/Cancellation.hpp"

namespace platform {

enum class ActivationPolicy {
    regular,    // an ordinary application with windows
    accessory,  // no main presence (menu-bar or panel helpers)
    prohibited, // background only
};

// One running application as the workspace saw it when asked.
struct RunningApp {
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;
    std::string name;
    std::optional<corve::Date> launchDate;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isHidden = false;
    // Hidden by this program, an earlier run of it included (killed, or crashed): the desktop keeps
    // the record with the windows. Only where the desktop keeps one.
    bool hiddenByUs = false;
    bool isActive = false;
    bool isTerminated = false;

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

enum class WorkspaceEvent { launched, activated, terminated };

// What the desktop still waits for before the session's applications can be seen.
enum class WorkspaceSetup {
    none,     // nothing: available, or nothing the user can do about it
    newLogin, // the desktop takes in what this application installed at the next login
};

// The running applications of the user's session and what may be done to them. Every action
// is a request: its effect shows up later, or not at all. Main thread only.
class Workspace {
public:
    virtual ~Workspace() = default;

    // False when the session's applications cannot be seen at all (then every list is empty).
    virtual bool isAvailable() const = 0;
    // While unavailable: what the user still has to do.
    virtual WorkspaceSetup pendingSetup() const { return WorkspaceSetup::none; }

    virtual std::vector<RunningApp> runningApplications() const = 0;
    virtual std::optional<RunningApp> frontmostApplication() const = 0;
    // The application of a process; none when it is gone.
    virtual std::optional<RunningApp> application(std::int32_t pid) const = 0;
    // This process, as the workspace sees it.
    virtual std::int32_t ownPID() const = 0;

    virtual bool hide(std::int32_t pid) = 0;
    // Shows again what hide() put away, leaving the focus where it is.
    virtual bool unhide(std::int32_t pid) = 0;
    // A polite request to quit; never a signal.
    virtual bool terminate(std::int32_t pid) = 0;
    // Brings the application and all its windows to the front.
    virtual bool activate(std::int32_t pid) = 0;

    // Launches, activations and terminations, delivered on the main loop.
    virtual Subscription observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) = 0;
};

} // namespace platform
