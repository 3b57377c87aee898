#include "platform/linux/X11Workspace.hpp"

#include "platform/Files.hpp"
#include "platform/linux/ProcTable.hpp"
#include "platform/linux/X11Properties.hpp"
#include "posix/ProcFiles.hpp"

#include <QSocketNotifier>

#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::linux_backend {
namespace {

constexpr std::uint32_t kIconicState = 3; // WM_STATE / WM_CHANGE_STATE value
constexpr std::uint32_t kSourcePager = 2; // EWMH source indication: a pager acting for the user
// How long a window manager has to take a window's hidden state off before it is mapped instead.
constexpr double kUnhideFallbackAfter = 1.0;

int openPidfd(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

bool contains(const std::optional<std::vector<std::uint32_t>>& values, xcb_atom_t atom) {
    return values && std::find(values->begin(), values->end(), atom) != values->end();
}

} // namespace

X11Workspace::X11Workspace(X11Connection& connection, RunLoop& runLoop, Clocks& clocks, DesktopEntryIndex& entries)
    : x_(connection), runLoop_(runLoop), clocks_(clocks), entries_(entries) {
    x_.addHandler(lifetime_.guard([this](const xcb_generic_event_t& event) { onEvent(event); }));
    x_.onLost(lifetime_.guard([this] { forgetAll(); }));
    refreshClients();
    refreshActive();
    started_ = true;
}

X11Workspace::~X11Workspace() { forgetAll(); }

bool X11Workspace::ready() const {
    auto self = const_cast<X11Workspace*>(this);
    if (!self->x_.isAlive()) return false;
    self->x_.drain();
    return self->x_.isAlive();
}

bool X11Workspace::isAvailable() const { return const_cast<X11Workspace*>(this)->x_.isAlive(); }

std::int32_t X11Workspace::ownPID() const { return static_cast<std::int32_t>(::getpid()); }

std::vector<RunningApp> X11Workspace::runningApplications() const {
    std::vector<RunningApp> result;
    if (!ready()) return result;
    for (auto pid : order_)
        if (auto found = apps_.find(pid); found != apps_.end()) result.push_back(describe(found->second));
    return result;
}

std::optional<RunningApp> X11Workspace::frontmostApplication() const {
    if (!ready()) return std::nullopt;
    auto self = const_cast<X11Workspace*>(this);
    // Read fresh: events about the change may still be on their way.
    self->refreshActiveOncePerTurn();
    if (!frontmost_) return std::nullopt;
    return application(*frontmost_);
}

std::optional<RunningApp> X11Workspace::application(std::int32_t pid) const {
    if (!ready()) return std::nullopt;
    auto found = apps_.find(pid);
    if (found == apps_.end()) return std::nullopt;
    return describe(found->second);
}

std::int32_t X11Workspace::processOf(xcb_window_t window) const {
    auto found = windows_.find(window);
    return found == windows_.end() ? 0 : found->second.pid;
}

RunningApp X11Workspace::describe(const App& app) const {
    RunningApp result = app.app;
    result.isActive = frontmost_ == app.app.pid;
    return result;
}

Subscription X11Workspace::observe(std::function<void(WorkspaceEvent, const RunningApp&)> observer) {
    return observers_.add(
        [observer = std::move(observer)](WorkspaceEvent event, RunningApp app) { observer(event, app); });
}

void X11Workspace::announce(WorkspaceEvent event, const RunningApp& app) {
    runLoop_.post(lifetime_.guard([this, event, app] { observers_.notify(event, app); }));
}

void X11Workspace::onEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    auto& ewmh = x_.ewmh();
    if (notify.window == x_.root()) {
        if (notify.atom == ewmh._NET_CLIENT_LIST) {
            refreshClients();
        } else if (notify.atom == ewmh._NET_ACTIVE_WINDOW) {
            refreshActive();
        }
        return;
    }
    if (!windows_.contains(notify.window)) return;
    if (notify.atom == x_.wmState || notify.atom == ewmh._NET_WM_STATE || notify.atom == ewmh._NET_WM_WINDOW_TYPE ||
        notify.atom == XCB_ATOM_WM_CLASS || notify.atom == x_.gtkApplicationID || notify.atom == ewmh._NET_WM_PID) {
        fetch({notify.window});
        regroup();
    }
}

void X11Workspace::refreshClients() {
    auto& ewmh = x_.ewmh();
    auto list = x_.values32(x_.requestProperty(x_.root(), ewmh._NET_CLIENT_LIST, 65536));
    std::vector<xcb_window_t> clients =
        list ? std::vector<xcb_window_t>(list->begin(), list->end()) : std::vector<xcb_window_t>{};
    std::set<xcb_window_t> current(clients.begin(), clients.end());
    for (auto it = windows_.begin(); it != windows_.end();)
        it = current.contains(it->first) ? std::next(it) : windows_.erase(it);
    std::vector<xcb_window_t> fresh;
    for (auto id : clients)
        if (!windows_.contains(id)) fresh.push_back(id);
    clients_ = std::move(clients);
    if (!fresh.empty()) {
        // Hear of later changes to the new windows' state, class and type.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (auto id : fresh) xcb_change_window_attributes(x_.xcb(), id, XCB_CW_EVENT_MASK, &mask);
        fetch(fresh);
    }
    regroup();
}

void X11Workspace::fetch(const std::vector<xcb_window_t>& ids) {
    auto& ewmh = x_.ewmh();
    struct Cookies {
        xcb_get_property_cookie_t pid, machine, wmClass, gtk, type, state, wmState, transient;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(ids.size());
    // The client list can still name a window that was just destroyed; the server's answer on its
    // process would then be that of the connection which made it, with none of its properties.
    std::vector<xcb_get_window_attributes_cookie_t> exists;
    exists.reserve(ids.size());
    for (auto id : ids) {
        exists.push_back(xcb_get_window_attributes(x_.xcb(), id));
        cookies.push_back(
            {x_.requestProperty(id, ewmh._NET_WM_PID, 1), x_.requestProperty(id, XCB_ATOM_WM_CLIENT_MACHINE, 256),
             x_.requestProperty(id, XCB_ATOM_WM_CLASS, 256), x_.requestProperty(id, x_.gtkApplicationID, 256),
             x_.requestProperty(id, ewmh._NET_WM_WINDOW_TYPE, 32), x_.requestProperty(id, ewmh._NET_WM_STATE, 32),
             x_.requestProperty(id, x_.wmState, 2), x_.requestProperty(id, XCB_ATOM_WM_TRANSIENT_FOR, 1)});
    }
    // The server knows the process of a local client connection; _NET_WM_PID is only what the
    // client says, so it counts only where the server cannot tell.
    std::vector<std::optional<xcb_res_query_client_ids_cookie_t>> serverCookies(ids.size());
    if (x_.hasResource) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            xcb_res_client_id_spec_t spec{ids[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            serverCookies[i] = xcb_res_query_client_ids(x_.xcb(), 1, &spec);
        }
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& c = cookies[i];
        Window window;
        auto pid = x_.values32(c.pid);
        auto machine = x_.bytes(c.machine);
        auto wmClass = x_.bytes(c.wmClass);
        auto gtk = x_.bytes(c.gtk);
        auto types = x_.values32(c.type);
        auto states = x_.values32(c.state);
        auto wmState = x_.values32(c.wmState);
        auto transient = x_.values32(c.transient);
        xcb_generic_error_t* gone = nullptr;
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x_.xcb(), exists[i], &gone));
        std::free(gone);
        std::int32_t serverPid = 0;
        if (serverCookies[i]) {
            xcb_generic_error_t* error = nullptr;
            XcbReply<xcb_res_query_client_ids_reply_t> reply(
                xcb_res_query_client_ids_reply(x_.xcb(), *serverCookies[i], &error));
            std::free(error);
            for (auto it = reply ? xcb_res_query_client_ids_ids_iterator(reply.get())
                                 : xcb_res_client_id_value_iterator_t{};
                 reply && it.rem; xcb_res_client_id_value_next(&it)) {
                if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || it.data->length < 4) continue;
                const auto value = *xcb_res_client_id_value_value(it.data);
                if (value > 0 && value <= 0x7fffffffu) serverPid = static_cast<std::int32_t>(value);
            }
        }

        // The server's answer is the kernel's (the peer of a local connection), and no client can
        // change it: it decides, whatever the window's properties say. Only where the server cannot
        // tell does the window's own word count, and a window that says it was drawn for a program
        // on another machine then belongs to no local process.
        if (attributes) {
            const std::string host = machine ? x11_properties::machine(*machine) : std::string();
            const bool remote = !host.empty() && host != x_.hostName();
            if (serverPid > 0)
                window.pid = serverPid;
            else if (const auto claimed = pid ? x11_properties::pid(*pid) : std::nullopt; claimed && !remote)
                window.pid = *claimed;
        }
        if (wmClass) {
            auto read = x11_properties::windowClass(*wmClass);
            window.instance = std::move(read.instance);
            window.windowClass = std::move(read.windowClass);
        }
        if (gtk) window.gtkApplicationID = x11_properties::text(*gtk);

        window.kind = transient && !transient->empty() && (*transient)[0] != XCB_NONE ? Kind::dialog : Kind::normal;
        if (types) {
            for (auto type : *types) {
                if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL)
                    window.kind = Kind::normal;
                else if (type == ewmh._NET_WM_WINDOW_TYPE_DIALOG)
                    window.kind = Kind::dialog;
                else if (type == ewmh._NET_WM_WINDOW_TYPE_DOCK)
                    window.kind = Kind::dock;
                else if (type == ewmh._NET_WM_WINDOW_TYPE_DESKTOP)
                    window.kind = Kind::desktop;
                else if (type == ewmh._NET_WM_WINDOW_TYPE_UTILITY || type == ewmh._NET_WM_WINDOW_TYPE_TOOLBAR ||
                         type == ewmh._NET_WM_WINDOW_TYPE_MENU || type == ewmh._NET_WM_WINDOW_TYPE_SPLASH ||
                         type == ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION)
                    window.kind = Kind::other;
                else
                    continue; // a type this code does not know: the next entry decides
                break;
            }
        }
        window.skipTaskbar = contains(states, ewmh._NET_WM_STATE_SKIP_TASKBAR);
        window.iconic = (wmState && !wmState->empty() && (*wmState)[0] == kIconicState) ||
                        contains(states, ewmh._NET_WM_STATE_HIDDEN);
        windows_[ids[i]] = std::move(window);
    }

    x_.drainLater();
}

void X11Workspace::regroup() {
    std::map<std::int32_t, std::vector<const Window*>> byPid;
    for (auto id : clients_) {
        auto found = windows_.find(id);
        if (found != windows_.end() && found->second.pid > 0) byPid[found->second.pid].push_back(&found->second);
    }
    // A process that ended is forgotten once its windows are gone too.
    for (auto it = endedWithWindows_.begin(); it != endedWithWindows_.end();)
        it = byPid.contains(*it) ? std::next(it) : endedWithWindows_.erase(it);

    for (const auto& [pid, windows] : byPid)
        if (!apps_.contains(pid) && !endedWithWindows_.contains(pid)) addApp(pid, windows);
    // An app first seen through a window that named nothing yet is named once one of its windows does.
    for (auto& [pid, entry] : apps_) {
        auto found = byPid.find(pid);
        if (entry.app.bundleID || found == byPid.end()) continue;
        if (std::any_of(found->second.begin(), found->second.end(), [](const Window* w) {
                return !w->windowClass.empty() || !w->instance.empty() || !w->gtkApplicationID.empty();
            }))
            identify(entry.app, found->second);
    }

    std::vector<std::int32_t> gone;
    for (auto& [pid, entry] : apps_) {
        auto found = byPid.find(pid);
        const std::vector<const Window*> none;
        const auto& windows = found == byPid.end() ? none : found->second;
        const bool taskbar = std::any_of(windows.begin(), windows.end(), [](const Window* w) {
            return (w->kind == Kind::normal || w->kind == Kind::dialog) && !w->skipTaskbar;
        });
        entry.app.activationPolicy = taskbar ? ActivationPolicy::regular : ActivationPolicy::accessory;
        entry.app.isHidden =
            !windows.empty() && std::all_of(windows.begin(), windows.end(), [](const Window* w) { return w->iconic; });
        // Without an exit watch, the last window closing is the best sign of the end.
        if (entry.pidfd < 0 && windows.empty()) gone.push_back(pid);
    }
    for (auto pid : gone) ended(pid);
}

void X11Workspace::addApp(std::int32_t pid, const std::vector<const Window*>& windows) {
    App entry;
    entry.pidfd = openPidfd(pid);
    if (entry.pidfd < 0 && errno == ESRCH) {
        endedWithWindows_.insert(pid);
        return;
    }
    if (entry.pidfd >= 0 && readable(entry.pidfd)) { // already exited, not yet reaped
        ::close(entry.pidfd);
        endedWithWindows_.insert(pid);
        return;
    }
    entry.app.pid = pid;
    identify(entry.app, windows);
    entry.app.launchDate = launchDateOf(pid, clocks_);
    if (entry.pidfd >= 0) {
        entry.exitWatch = std::make_unique<QSocketNotifier>(entry.pidfd, QSocketNotifier::Read);
        QObject::connect(entry.exitWatch.get(), &QSocketNotifier::activated, entry.exitWatch.get(),
                         [this, pid] { ended(pid); }); // the notifier dies with the entry
    }
    auto& stored = apps_[pid] = std::move(entry);
    order_.push_back(pid);
    if (started_) announce(WorkspaceEvent::launched, describe(stored));
}

void X11Workspace::identify(RunningApp& app, const std::vector<const Window*>& windows) {
    const auto entries = entries_.entries();
    const DesktopEntry* entry = nullptr;
    // First the program file the process runs, as the kernel tells it: a program started under
    // another name (argv[0], --class, -name) is still itself. Only a program that one entry alone
    // starts names it; one that several start (an interpreter, a launcher) tells nothing.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(app.pid) + "/exe", ec);
    if (!ec) {
        auto name = exe.filename().string();
        if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
        entry = entries->byOwnProgram(name);
    }
    // Then what the windows say, which any client may set.
    std::string gtkID;
    for (const auto* w : windows)
        if (!w->gtkApplicationID.empty()) gtkID = w->gtkApplicationID;
    if (!entry && !gtkID.empty()) entry = entries->byID(gtkID);
    for (std::size_t i = 0; !entry && i < windows.size(); ++i) {
        entry = entries->byWindowClass(windows[i]->windowClass);
        if (!entry) entry = entries->byWindowClass(windows[i]->instance);
    }
    if (!entry && !ec) {
        // A program several entries start, named after nothing else they say.
        auto name = exe.filename().string();
        if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
        entry = entries->byProgram(name);
    }
    std::string windowClass;
    for (const auto* w : windows) {
        if (windowClass.empty()) windowClass = w->windowClass.empty() ? w->instance : w->windowClass;
    }
    if (entry) {
        app.bundleID = entry->bundleID;
        app.name = entry->name;
    } else if (!gtkID.empty()) {
        app.bundleID = gtkID;
        app.name = windowClass.empty() ? gtkID : windowClass;
    } else if (!windowClass.empty()) {
        app.bundleID = windowClass;
        app.name = windowClass;
    } else {
        if (const auto comm = posix::read("/proc/" + std::to_string(app.pid) + "/comm"))
            app.name = corve::posix::processName(comm->substr(0, comm->find('\n')));
    }
}

void X11Workspace::refreshActiveOncePerTurn() {
    // The one-second step asks for the frontmost application several times in a row (the guard, the
    // browsers, the usage sample): one read serves them all, instead of a round trip to the server
    // each, which wakes the X event thread and the main thread again.
    if (!activeReadThisTurn_) refreshActive();
}

void X11Workspace::refreshActive() {
    auto active = x_.values32(x_.requestProperty(x_.root(), x_.ewmh()._NET_ACTIVE_WINDOW, 1));
    if (!activeReadThisTurn_) {
        activeReadThisTurn_ = true;
        runLoop_.post(lifetime_.guard([this] { activeReadThisTurn_ = false; }));
    }
    const xcb_window_t window = active && !active->empty() ? (*active)[0] : XCB_NONE;
    if (window != XCB_NONE && !windows_.contains(window)) refreshClients();
    std::optional<std::int32_t> front;
    if (auto pid = processOf(window); pid > 0 && apps_.contains(pid)) front = pid;
    if (front == frontmost_) return;
    frontmost_ = front;
    if (front && started_) announce(WorkspaceEvent::activated, describe(apps_.at(*front)));
}

void X11Workspace::ended(std::int32_t pid) {
    auto found = apps_.find(pid);
    if (found == apps_.end()) return;
    RunningApp app = found->second.app;
    app.isTerminated = true;
    app.isActive = false;
    // Called from the exit watch's own signal: it goes away on a later turn.
    if (auto* watch = found->second.exitWatch.release()) {
        watch->setEnabled(false);
        watch->deleteLater();
    }
    if (found->second.pidfd >= 0) ::close(found->second.pidfd);
    apps_.erase(found);
    order_.erase(std::remove(order_.begin(), order_.end(), pid), order_.end());
    if (frontmost_ == pid) frontmost_.reset();
    if (std::any_of(windows_.begin(), windows_.end(), [pid](const auto& w) { return w.second.pid == pid; }))
        endedWithWindows_.insert(pid);
    announce(WorkspaceEvent::terminated, app);
}

void X11Workspace::forgetAll() {
    for (auto& [pid, entry] : apps_) {
        entry.exitWatch.reset();
        if (entry.pidfd >= 0) ::close(entry.pidfd);
    }
    apps_.clear();
    order_.clear();
    windows_.clear();
    clients_.clear();
    frontmost_.reset();
}

std::vector<xcb_window_t> X11Workspace::windowsOf(std::int32_t pid, bool stackingOrder) const {
    auto self = const_cast<X11Workspace*>(this);
    std::vector<xcb_window_t> order = clients_;
    if (stackingOrder) {
        if (auto stacking = self->x_.values32(
                self->x_.requestProperty(x_.root(), self->x_.ewmh()._NET_CLIENT_LIST_STACKING, 65536)))
            order.assign(stacking->begin(), stacking->end());
    }
    std::vector<xcb_window_t> result;
    for (auto id : order)
        if (processOf(id) == pid) result.push_back(id);
    return result;
}

bool X11Workspace::hide(std::int32_t pid) {
    if (!ready() || !apps_.contains(pid)) return false;
    auto windows = windowsOf(pid, false);
    if (windows.empty()) return false;
    ++hides_;
    for (auto id : windows) {
        if (windows_.at(id).iconic) continue;
        // ICCCM: a client asks to be iconified with WM_CHANGE_STATE to the root.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = x_.wmChangeState;
        message.data.data32[0] = kIconicState;
        xcb_send_event(x_.xcb(), 0, x_.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    x_.flush();
    return true;
}

bool X11Workspace::unhide(std::int32_t pid) {
    if (!ready() || !apps_.contains(pid)) return false;
    auto windows = windowsOf(pid, true);
    if (windows.empty()) return false;
    // EWMH: a pager takes the hidden state off; the window manager shows the window where it was in
    // the stacking and leaves the focus where it is. Asked for every window, also one not yet seen
    // iconic: a hide sent just before is carried out first, in order.
    for (auto id : windows)
        xcb_ewmh_request_change_wm_state(&x_.ewmh(), x_.screenNumber(), id, XCB_EWMH_WM_STATE_REMOVE,
                                         x_.ewmh()._NET_WM_STATE_HIDDEN, XCB_NONE,
                                         static_cast<xcb_ewmh_client_source_type_t>(kSourcePager));
    x_.flush();
    // A window manager may ignore that request: what is still iconic then is mapped as ICCCM says,
    // which every window manager follows, though many also bring the window to the front then.
    // Not when something was hidden again meanwhile.
    runLoop_.postAfter(kUnhideFallbackAfter, lifetime_.guard([this, windows, hides = hides_] {
        if (hides != hides_) return;
        for (auto id : windows)
            if (auto it = windows_.find(id); it != windows_.end() && it->second.iconic) xcb_map_window(x_.xcb(), id);
        x_.flush();
    }));
    return true;
}

bool X11Workspace::activate(std::int32_t pid) {
    if (!ready() || !apps_.contains(pid)) return false;
    auto windows = windowsOf(pid, true);
    // Every shown window comes forward, the topmost last so that it ends up active; an
    // application whose windows are all iconic comes back with them.
    std::vector<xcb_window_t> shown;
    for (auto id : windows)
        if (!windows_.at(id).iconic) shown.push_back(id);
    if (shown.empty()) shown = windows;
    if (shown.empty()) return false;
    for (auto id : shown)
        xcb_ewmh_request_change_active_window(&x_.ewmh(), x_.screenNumber(), id,
                                              static_cast<xcb_ewmh_client_source_type_t>(kSourcePager),
                                              XCB_CURRENT_TIME, XCB_NONE);
    x_.flush();
    return true;
}

bool X11Workspace::terminate(std::int32_t pid) {
    if (!ready() || !apps_.contains(pid)) return false;
    auto windows = windowsOf(pid, false);
    if (windows.empty()) return false;
    for (auto id : windows)
        xcb_ewmh_request_close_window(&x_.ewmh(), x_.screenNumber(), id, XCB_CURRENT_TIME,
                                      static_cast<xcb_ewmh_client_source_type_t>(kSourcePager));
    x_.flush();
    return true;
}

} // namespace platform::linux_backend
