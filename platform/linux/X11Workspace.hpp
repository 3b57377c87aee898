#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Clocks.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Workspace.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/X11Connection.hpp"

class QSocketNotifier;

namespace platform::linux_backend {

// The session's applications through the window manager (EWMH): an application is a local
// process that owns a window of the client list, named by its desktop entry. The list is kept
// by events; the frontmost application is read fresh. Hiding iconifies, terminating asks each
// window to close (never a signal), activating goes through the window manager as a pager does.
class X11Workspace : public Workspace {
public:
    X11Workspace(X11Connection& connection, RunLoop& runLoop, Clocks& clocks, DesktopEntryIndex& entries);
    ~X11Workspace() override;

    bool isAvailable() const override;
    std::vector<RunningApp> runningApplications() const override;
    std::optional<RunningApp> frontmostApplication() const override;
    std::optional<RunningApp> application(std::int32_t pid) const override;
    std::int32_t ownPID() const override;
    bool hide(std::int32_t pid) override;
    bool unhide(std::int32_t pid) override;
    bool terminate(std::int32_t pid) override;
    bool activate(std::int32_t pid) override;
    Subscription observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) override;

    // The local process that owns a client window; 0 when it is not known or not local.
    std::int32_t processOf(xcb_window_t window) const;

    // The window kinds that matter here, from _NET_WM_WINDOW_TYPE (its first known entry) and
    // WM_TRANSIENT_FOR when the type is missing.
    enum class Kind { normal, dialog, dock, desktop, other };

private:
    struct Window {
        std::int32_t pid = 0;
        std::string windowClass;
        std::string instance;
        std::string gtkApplicationID;
        Kind kind = Kind::normal;
        bool skipTaskbar = false;
        bool iconic = false;
    };
    struct App {
        RunningApp app;
        int pidfd = -1;
        std::unique_ptr<QSocketNotifier> exitWatch;
    };

    void onEvent(const xcb_generic_event_t& event);
    void refreshClients();
    void fetch(const std::vector<xcb_window_t>& ids);
    void regroup();
    void refreshActive();
    // refreshActive() unless the active window was read already in this turn of the main loop.
    void refreshActiveOncePerTurn();
    void addApp(std::int32_t pid, const std::vector<const Window*>& windows);
    void ended(std::int32_t pid);
    void forgetAll();
    RunningApp describe(const App& app) const;
    std::vector<xcb_window_t> windowsOf(std::int32_t pid, bool stackingOrder) const;
    void announce(WorkspaceEvent event, const RunningApp& app);
    void identify(RunningApp& app, const std::vector<const Window*>& windows);
    bool ready() const;

    X11Connection& x_;
    RunLoop& runLoop_;
    Clocks& clocks_;
    DesktopEntryIndex& entries_;
    std::map<xcb_window_t, Window> windows_;
    std::uint64_t hides_ = 0;           // hide requests so far
    std::vector<xcb_window_t> clients_; // _NET_CLIENT_LIST order
    std::map<std::int32_t, App> apps_;
    std::vector<std::int32_t> order_; // pids in the order they were first seen
    std::set<std::int32_t> endedWithWindows_;
    std::optional<std::int32_t> frontmost_;
    bool started_ = false; // applications found at start were not launched now: no event
    bool activeReadThisTurn_ = false;
    ObserverList<WorkspaceEvent, RunningApp> observers_;
    Lifetime lifetime_;
};

} // namespace platform::linux_backend
