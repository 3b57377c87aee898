#pragma once
// GNOME Shell's desktop backend: the session's windows through our own Shell extension
// (platform/linux/gnome-shell/), which answers only this application's programs over the session
// bus. The state is kept from the extension's signals (sent to us alone) and every answer comes
// from it; idle time comes from Mutter's idle monitor.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/DesktopEntries.hpp"

namespace platform::linux_backend {

class DBusSignal;

class GnomeShellDesktop final : public DesktopBackend, public Workspace, public WindowServer, public PanelHost {
public:
    // What is waited for while the backend opens, and for a call whose answer nothing waits on.
    static constexpr int kCallTimeoutMs = 1000;
    // A question asked again of a Shell that did not answer in time: its answer is taken whenever
    // it comes, up to this long before it is asked once more.
    static constexpr int kAwaitTimeoutMs = 25000;

    // What opening does once it knows the Shell's version: the extension's files and settings put in
    // place. Whether a file changed (the Shell loads it only at the next login), or why not.
    struct Installed {
        bool changed = false;
        std::optional<std::string> error;
    };
    using Install = std::function<Installed(const std::string& shellVersion)>;

    // One window as the extension describes it.
    struct Window {
        std::uint64_t id = 0;
        std::int32_t pid = 0;
        std::string appID; // the Shell's app id: a desktop entry file name, or "window:…"
        std::string appName;
        std::string windowClass;
        std::string title;
        Rect frame;
        int monitor = -1;
        std::string kind; // "normal", "dialog", "dock", "desktop", "other"
        bool minimized = false;
        bool onScreen = false;
        bool above = false;
        bool skipTaskbar = false;
    };

    // `pendingSetup`: what the extension waits for until it answers (newLogin: a Shell that has
    // not loaded it yet). With `install`, opening goes on here: the Shell was too busy to tell its
    // version in time (as at a loaded login), so it is asked again while it is there and the
    // extension is installed once it answers; the workspace is unavailable until then.
    GnomeShellDesktop(QDBusConnection bus, RunLoop& runLoop, Clocks& clocks, Logger& logger, DesktopEntryIndex& entries,
                      WorkspaceSetup pendingSetup, Install install = {});
    ~GnomeShellDesktop() override;

    Workspace& workspace() override { return *this; }
    WindowServer& windowServer() override { return *this; }
    InputIdle& inputIdle() override { return *idle_; }
    PanelHost* panelHost() override { return this; }

    bool isAvailable() const override { return ready_; }
    WorkspaceSetup pendingSetup() const override { return ready_ ? WorkspaceSetup::none : pendingSetup_; }
    std::vector<RunningApp> runningApplications() const override;
    std::optional<RunningApp> frontmostApplication() const override;
    std::optional<RunningApp> application(std::int32_t pid) const override;
    std::int32_t ownPID() const override;
    bool hide(std::int32_t pid) override;
    bool unhide(std::int32_t pid) override;
    bool terminate(std::int32_t pid) override;
    bool activate(std::int32_t pid) override;
    Subscription observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) override;

    std::optional<std::vector<WindowInfo>> windows(bool onScreenOnly) const override;
    std::vector<ScreenInfo> screens() const override;
    std::optional<Point> mouseLocation() const override;

    bool present(const std::string& title, const Rect& frame) override;
    void withdraw() override;

    // The windows front to back, as last heard.
    const std::vector<Window>& shellWindows() const { return windows_; }

    // Opening could not learn in time which revision of the extension the Shell runs: it is asked
    // again while the Shell is there, and `pendingSetup()` follows the answer (`changed`: opening
    // wrote a file the Shell has not loaded yet).
    void awaitRevision(bool changed);

    // From now on, once a second: our extension switched off (disabled, or user extensions turned
    // off) is switched on again, each with one line in the log.
    void keepExtensionOn();

private:
    struct Reading;

    void askVersion();
    void connectExtension(bool now);
    bool take(const Reading& reading);
    void lost();
    void refresh();
    void applyWindows(std::vector<Window> windows);
    void applyFocus(std::int32_t pid);
    void regroup();
    void identify(RunningApp& app, const std::vector<const Window*>& windows) const;
    RunningApp describe(std::int32_t pid) const;
    bool request(const char* method, std::int32_t pid);
    bool sendPresent();
    void announce(WorkspaceEvent event, const RunningApp& app);

    QDBusConnection bus_;
    RunLoop& runLoop_;
    Clocks& clocks_;
    Logger& logger_;
    DesktopEntryIndex& entries_;
    WorkspaceSetup pendingSetup_;
    Install install_;                // set while the Shell's version is awaited: nothing is asked of the extension
    std::unique_ptr<QObject> calls_; // the watchers of unanswered calls, which go with the backend
    std::unique_ptr<InputIdle> idle_;
    std::unique_ptr<DBusSignal> ownerChanged_, frontmostChanged_, windowsChanged_;
    bool ready_ = false;
    bool shellLeft_ = false; // the Shell's extension left the bus: its return is told
    bool started_ = false;   // applications found at the first reading were not launched now: no event
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::vector<Window> windows_;
    std::vector<ScreenInfo> screens_;
    std::map<std::int32_t, RunningApp> apps_;
    std::vector<std::int32_t> order_;
    std::int32_t focusPid_ = 0;
    std::optional<std::int32_t> frontmost_;
    std::optional<std::pair<std::string, Rect>> presented_;
    ObserverList<WorkspaceEvent, RunningApp> observers_;
    TimerHandle keeper_;
    Lifetime lifetime_;
};

// The GNOME Shell backend for the session probe. Under a GNOME Wayland session it writes and
// enables our extension when it is missing or outdated; it serves once the extension answers, and
// until then (the Shell loads a new extension only at the next login) answers "unavailable" with
// the pending log-out as its reason.
DesktopOpening makeGnomeShellDesktop(const DesktopContext& context);

} // namespace platform::linux_backend
