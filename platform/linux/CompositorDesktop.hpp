#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/linux/DesktopBackend.hpp"
#include "platform/linux/DesktopEntries.hpp"

namespace platform::linux_backend {

// Where a window was when this program put it out of sight, and how it looked there: what puts
// it back as it was.
struct StashRecord {
    std::string workspace;
    bool floating = false;
    Rect bounds; // the window's frame as the compositor's move and resize commands take it
    // The window its workspace had focused: the one focused there when the user comes back.
    bool workspaceFocus = false;
    friend bool operator==(const StashRecord&, const StashRecord&) = default;
};

// One toplevel window as a compositor's IPC describes it.
struct CompositorWindow {
    std::string id;    // the compositor's own handle (sway's container id, Hyprland's address)
    std::string appID; // the Wayland app id, or the X11 class of an Xwayland window
    std::string title;
    std::int32_t pid = 0; // from the compositor, which knows the client's socket peer
    bool focused = false;
    bool stashed = false; // in the scratchpad or a special workspace: out of sight
    // Put out of sight by this program (by any of its processes, a killed one too): where it was,
    // as the compositor keeps it with the window (a sway mark, a Hyprland tag). Under sway also on a
    // window shown since by other means, which still carries the mark.
    std::optional<StashRecord> stashedByUs;
    std::string stashMark; // the compositor's own form of that record, taken off when it comes back
    bool onScreen = false; // on a workspace an output shows
    bool floating = false;
    bool fullscreen = false; // where the connection tells it
    // The one its workspace has focused (or had last, on a workspace not shown).
    bool workspaceFocus = false;
    std::string output;
    std::string workspace;
    Rect bounds;
    // With the title bar the compositor draws above `bounds`, where it draws one: what its move and
    // resize commands take.
    Rect frame;
    friend bool operator==(const CompositorWindow&, const CompositorWindow&) = default;
};

struct CompositorOutput {
    std::string name;
    Rect frame;
    Rect visibleFrame; // without the bars
    friend bool operator==(const CompositorOutput&, const CompositorOutput&) = default;
};

// The windows front to back (as near as the compositor tells) and the outputs.
struct CompositorState {
    std::vector<CompositorWindow> windows;
    std::vector<CompositorOutput> outputs;
};

// One compositor's IPC: reading its windows, hearing of changes and its commands. Main thread.
class CompositorConnection {
public:
    virtual ~CompositorConnection() = default;
    // The whole state now; none once the compositor stopped answering.
    virtual std::optional<CompositorState> read() = 0;
    // False while a compositor too busy at start to answer in time has not answered yet; `changed`
    // runs once it has.
    virtual bool isReady() const { return true; }
    // `changed` runs on the main loop whenever windows, focus or outputs may have changed.
    virtual void subscribe(std::function<void()> changed) = 0;
    // Out of sight without closing: the scratchpad or a special workspace; the compositor keeps
    // `record` with the window where it can, for any later process of this program.
    virtual bool stash(const CompositorWindow& window, const StashRecord& record) = 0;
    // Back as `record` says: its workspace, tiled or floating, its size (some compositors focus it too).
    virtual bool restore(const CompositorWindow& window, const StashRecord& record) = 0;
    // True when the compositor's side keeps which windows it put away for us, in order with our
    // requests, and restores only those: then every window is asked for, whatever the state we last read.
    virtual bool restoresOnlyItsOwn() const { return false; }
    // True when the windows read say whether they are full screen.
    virtual bool tellsFullscreen() const { return false; }
    virtual bool focus(const CompositorWindow& window) = 0;
    // The compositor's polite close.
    virtual bool close(const CompositorWindow& window) = 0;
    // Floating above the rest, on every workspace, full screen on the output, focused.
    virtual bool present(const CompositorWindow& window, const CompositorOutput& output) = 0;
};

// The workspace, window list and panel placement of a compositor reached through its IPC. The
// state is kept from the compositor's events (no polling) and every answer comes from it;
// unavailable until the connection is ready and once the compositor stops answering. An
// application is a process that owns a window, listed while it has one, named by its desktop
// entry (the app id as entry id, else as window class, else the program file's name).
class CompositorDesktop final : public DesktopBackend, public Workspace, public WindowServer, public PanelHost {
public:
    // How long a closed application has before SIGTERM follows the windows' close.
    static constexpr double kTerminateGrace = 1.0;
    static constexpr std::string_view kCategory = "desktop";
    // How often in a row the panel's placement is applied again when the compositor answers it
    // without the full screen.
    static constexpr int kPlacementRetries = 3;
    // How long at most the compositor's pick after a hide is kept from being told as the front app
    // while the panel takes the focus back.
    static constexpr double kFrontHoldLimit = 1.0;

    CompositorDesktop(std::unique_ptr<CompositorConnection> connection, std::unique_ptr<InputIdle> idle,
                      RunLoop& runLoop, Clocks& clocks, Logger& logger, DesktopEntryIndex& entries);
    ~CompositorDesktop() override;

    Workspace& workspace() override { return *this; }
    WindowServer& windowServer() override { return *this; }
    InputIdle& inputIdle() override { return *idle_; }
    PanelHost* panelHost() override { return this; }
    std::function<std::optional<FocusedWindow>()> focusReader() override;

    bool isAvailable() const override { return alive_ && ready_; }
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
    // Wayland keeps the pointer to the compositor.
    std::optional<Point> mouseLocation() const override { return std::nullopt; }

    bool present(const std::string& title, const Rect& frame) override;
    void withdraw() override;

    // Reads the state again now (the events do this by themselves).
    void refresh();
    // The windows and outputs as last read.
    const CompositorState& state() const { return state_; }

private:
    struct Presented {
        std::string title;
        Rect frame;
        std::string placedID; // the window the placement was last applied to
        // Readings in a row that found our placement answered without the full screen.
        int unanswered = 0;
        // Whether the placement or the focus was asked for since the last reading.
        bool placedSinceLook = false;
        bool focusedSinceLook = false;
    };

    void regroup();
    RunningApp describe(std::int32_t pid) const;
    void identify(RunningApp& app, const CompositorWindow& window) const;
    std::vector<const CompositorWindow*> windowsOf(std::int32_t pid) const;
    const CompositorOutput* outputAt(const Rect& frame) const;
    // `takeFocus`: the panel is to have the focus now; `look`: a new reading of the compositor.
    void keepPresented(bool takeFocus, bool look);
    void announce(WorkspaceEvent event, const RunningApp& app);
    // The front app follows the focused window, except while held for the panel taking it back.
    void followFocus();
    void holdFront();
    void releaseFront();

    std::unique_ptr<CompositorConnection> connection_;
    std::unique_ptr<InputIdle> idle_;
    RunLoop& runLoop_;
    Clocks& clocks_;
    Logger& logger_;
    DesktopEntryIndex& entries_;
    bool alive_ = true;
    bool ready_ = false;   // the compositor has answered a first reading
    bool started_ = false; // applications of the first reading were not launched now: no event
    bool opened_ = false;  // the constructor has returned: a first reading after it is logged
    CompositorState state_;
    // The focused window of the last reading, for readers on other threads.
    struct FocusRecord {
        std::mutex mutex;
        std::optional<FocusedWindow> window;
    };
    std::shared_ptr<FocusRecord> focusRecord_ = std::make_shared<FocusRecord>();
    void recordFocus();
    std::map<std::int32_t, RunningApp> apps_;
    std::vector<std::int32_t> order_;
    std::optional<std::int32_t> frontmost_;
    std::map<std::string, StashRecord> stashed_; // windows this backend put out of sight
    std::optional<Presented> presented_;
    // By workspace, the window put back that its workspace had focused: given that focus again after
    // each window shown there later (the compositor gives it to what it shows), while windows hidden
    // with it are still away.
    std::map<std::string, std::string> workspaceFocusBack_;
    std::optional<std::string> hidFocused_; // a window put away while it had the focus, until it has not
    // The compositor picked where the focus went after such a hide and the panel takes it back: the
    // front app stays as it was until the panel has it (or the hold ends).
    bool frontHeld_ = false;
    int frontHolds_ = 0;
    ObserverList<WorkspaceEvent, RunningApp> observers_;
    Lifetime lifetime_;
};

// The session's idle time over D-Bus, shared by the Wayland backends: org.freedesktop.ScreenSaver's
// GetSessionIdleTime where the session offers it, else logind's IdleHint and IdleSinceHint of this
// session once something in the session keeps them; else none. Key presses cannot be seen under
// Wayland: the idle time stands in for the time since the last one.
std::unique_ptr<InputIdle> makeSessionIdle(Clocks& clocks, Logger& logger);

// A command argument in double quotes, for the IPC command languages that read it so.
std::string quotedArgument(std::string_view text);

} // namespace platform::linux_backend
