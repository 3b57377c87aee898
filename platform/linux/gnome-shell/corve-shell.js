// Stillwend's Shell extension, the logic both entry forms share: one object on the session bus
// that tells Stillwend's own programs about the session's windows and does what they ask to them.
// It imports nothing itself; each entry hands it the Shell's libraries, so one file serves the
// legacy scripts of GNOME Shell 43-44 and the modules of 45 and later.

export const BUS_NAME = 'com.tembrook.corve.mac.Shell';
export const OBJECT_PATH = '/com/tembrook/corve/mac/Shell';
const INTERFACE_NAME = 'com.tembrook.corve.mac.Shell1';
const ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const FAILED = 'org.freedesktop.DBus.Error.Failed';

// A window: id, pid, app id, app name, class, title, frame (x, y, width, height), monitor, kind,
// minimized, on screen, kept above, left out of the taskbar.
const WINDOW = '(tussssiiiiisbbbb)';
// The focused window: id, pid, app id, title (all empty when nothing has the focus).
const FOCUS = '(tuss)';

const INTERFACE_XML = `<node>
  <interface name="${INTERFACE_NAME}">
    <method name="GetRevision"><arg type="u" name="revision" direction="out"/></method>
    <method name="Subscribe"/>
    <method name="GetFrontmost"><arg type="${FOCUS}" name="window" direction="out"/></method>
    <method name="ListWindows"><arg type="a${WINDOW}" name="windows" direction="out"/></method>
    <method name="ListMonitors">
      <arg type="a(iiiiiiii)" name="monitors" direction="out"/>
      <arg type="i" name="primary" direction="out"/>
    </method>
    <method name="GetPointer"><arg type="(ii)" name="position" direction="out"/></method>
    <method name="Hide"><arg type="u" name="pid" direction="in"/><arg type="u" name="windows" direction="out"/></method>
    <method name="Unhide"><arg type="u" name="pid" direction="in"/><arg type="u" name="windows" direction="out"/></method>
    <method name="Activate"><arg type="u" name="pid" direction="in"/><arg type="u" name="windows" direction="out"/></method>
    <method name="Close"><arg type="u" name="pid" direction="in"/><arg type="u" name="windows" direction="out"/></method>
    <method name="Present">
      <arg type="s" name="title" direction="in"/>
      <arg type="(iiii)" name="frame" direction="in"/>
      <arg type="b" name="held" direction="out"/>
    </method>
    <method name="Withdraw"/>
    <method name="SendKeys">
      <arg type="u" name="pid" direction="in"/>
      <arg type="a(ub)" name="keys" direction="in"/>
      <arg type="b" name="sent" direction="out"/>
    </method>
    <signal name="FrontmostChanged"><arg type="${FOCUS}" name="window"/></signal>
    <signal name="WindowsChanged"/>
  </interface>
</node>`;

// Who may call: a process of this user, in the Shell's own mount namespace (so no sandbox), that
// runs one of the program files the extension was installed for (Stillwend's app and watchdog), by
// path and by file. Anything else, even beside them in their folder, is refused. Verdicts are kept
// per bus connection, whose unique name is never used again on the bus.
class Callers {
    constructor(lib, bus, programs) {
        this._lib = lib;
        this._bus = bus;
        this._programs = Array.isArray(programs)
            ? programs.filter(path => typeof path === 'string' && path.startsWith('/')) : [];
        this._uid = lib.Gio.Credentials.new().get_unix_user();
        this._ownNamespace = this._readLink('/proc/self/ns/mnt');
        this._known = new Map(); // unique name -> {pid, watch} or {refusal, watch}
        this.onGone = () => {};
    }

    // The caller's pid, or a thrown refusal.
    async check(sender) {
        let known = this._known.get(sender);
        if (!known) {
            known = await this._judge(sender);
            if (!this._known.has(sender)) {
                known.watch = this._lib.Gio.bus_watch_name_on_connection(this._bus, sender,
                    this._lib.Gio.BusNameWatcherFlags.NONE, null, () => this._forget(sender));
                this._known.set(sender, known);
            } else {
                known = this._known.get(sender);
            }
        }
        if (known.refusal) throw new Error(known.refusal);
        return known.pid;
    }

    stop() {
        for (const known of this._known.values()) this._lib.Gio.bus_unwatch_name(known.watch);
        this._known.clear();
    }

    _forget(sender) {
        const known = this._known.get(sender);
        if (!known) return;
        this._lib.Gio.bus_unwatch_name(known.watch);
        this._known.delete(sender);
        this.onGone(sender, known.pid);
    }

    async _judge(sender) {
        let credentials;
        try {
            credentials = await this._credentials(sender);
        } catch (e) {
            return {refusal: 'the caller cannot be identified'};
        }
        const pid = credentials.ProcessID ? credentials.ProcessID.unpack() : 0;
        const uid = credentials.UnixUserID ? credentials.UnixUserID.unpack() : -1;
        const refusal = this._refusal(pid, uid);
        return refusal ? {refusal} : {pid};
    }

    _refusal(pid, uid) {
        if (this._programs.length === 0) return 'no program of Stillwend is known here';
        if (uid !== this._uid) return 'the caller runs as another user';
        if (!(pid > 0)) return 'the caller cannot be identified';
        const namespace = this._readLink(`/proc/${pid}/ns/mnt`);
        if (!namespace || namespace !== this._ownNamespace) return 'the caller runs in a sandbox';
        const exe = this._readLink(`/proc/${pid}/exe`);
        if (!exe || !this._programs.includes(exe)) return 'the caller is not one of Stillwend\'s programs';
        // The path names the very file the process runs (not a replaced or deleted one).
        const running = this._identity(`/proc/${pid}/exe`);
        const named = this._identity(exe);
        if (!running || !named || running !== named) return 'the caller is not one of Stillwend\'s programs';
        return null;
    }

    _credentials(sender) {
        const {Gio, GLib} = this._lib;
        return new Promise((resolve, reject) => {
            this._bus.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                'GetConnectionCredentials', new GLib.Variant('(s)', [sender]), new GLib.VariantType('(a{sv})'),
                Gio.DBusCallFlags.NONE, 2000, null, (bus, result) => {
                    try {
                        resolve(bus.call_finish(result).deepUnpack()[0]);
                    } catch (e) {
                        reject(e);
                    }
                });
        });
    }

    _readLink(path) {
        try {
            return this._lib.GLib.file_read_link(path);
        } catch (e) {
            return null;
        }
    }

    _identity(path) {
        try {
            const info = this._lib.Gio.File.new_for_path(path).query_info('unix::device,unix::inode',
                this._lib.Gio.FileQueryInfoFlags.NONE, null);
            return `${info.get_attribute_uint32('unix::device')}:${info.get_attribute_uint64('unix::inode')}`;
        } catch (e) {
            return null;
        }
    }
}

export class CorveShellService {
    // `lib`: {Gio, GLib, Meta, Shell, Clutter, Main, global}; `metadata`: the extension's metadata, whose
    // "version" is the revision programs ask for and "programs" the program files it answers.
    constructor(lib, metadata) {
        this._lib = lib;
        this._global = lib.global;
        this._revision = Number(metadata['version'] ?? 0);
        this._programs = metadata['programs'] ?? [];
        this._subscribers = new Set();
        this._signals = []; // [object, id]
        this._windowSignals = new Map(); // MetaWindow -> [ids]
        this._focused = null;
        this._focusTitleSignal = 0;
        this._lastFocus = null;
        this._changeSource = 0;
        this._hold = null; // {pid, title, monitor}
        this._holdSource = 0;
        this._hidFocused = null; // a window minimized for a caller while it had the focus, until it has not
        this._keyboard = null;
    }

    start() {
        const {Gio} = this._lib;
        this._bus = Gio.DBus.session;
        this._callers = new Callers(this._lib, this._bus, this._programs);
        this._callers.onGone = (sender, pid) => {
            this._subscribers.delete(sender);
            if (this._hold && this._hold.pid === pid) this._hold = null;
        };
        this._serveMethods();
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(this._bus, OBJECT_PATH);
        const display = this._global.display;
        this._connect(display, 'notify::focus-window', () => this._focusMoved());
        this._connect(display, 'window-created', (_, window) => {
            this._watchWindow(window);
            this._changed();
            this._applyHold();
        });
        this._connect(display, 'restacked', () => this._changed());
        this._connect(this._global.workspace_manager, 'active-workspace-changed', () => this._changed());
        this._connect(this._lib.Main.layoutManager, 'monitors-changed', () => this._changed());
        // The work area changes with no window changing: the top bar takes its room a moment after the
        // Shell is up, and a dock or panel can come and go.
        this._connect(display, 'workareas-changed', () => this._changed());
        for (const window of this._allWindows()) this._watchWindow(window);
        this._focusMoved();
        // The keyboard our callers' keys go through, made now and kept: the seat drops the first keys
        // of a keyboard made just before them.
        const {Clutter} = this._lib;
        if (Clutter) {
            const seat = Clutter.get_default_backend().get_default_seat();
            this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        }
        this._nameId = Gio.bus_own_name_on_connection(this._bus, BUS_NAME, Gio.BusNameOwnerFlags.NONE, null, null);
    }

    stop() {
        const {Gio, GLib} = this._lib;
        if (this._nameId) Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        this._exported?.unexport();
        this._exported = null;
        for (const [object, id] of this._signals) object.disconnect(id);
        this._signals = [];
        for (const [window, ids] of this._windowSignals) for (const id of ids) window.disconnect(id);
        this._windowSignals.clear();
        if (this._focused && this._focusTitleSignal) this._focused.disconnect(this._focusTitleSignal);
        this._focused = null;
        for (const source of [this._changeSource, this._holdSource]) if (source) GLib.source_remove(source);
        this._changeSource = this._holdSource = 0;
        this._callers?.stop();
        this._subscribers.clear();
        this._hold = null;
        this._keyboard = null;
    }

    // Every method answers only after the caller passed the check; a refusal is a D-Bus error.
    _serveMethods() {
        const {GLib} = this._lib;
        const methods = {
            GetRevision: () => new GLib.Variant('(u)', [this._revision]),
            Subscribe: (_, pid, sender) => {
                this._subscribers.add(sender);
                return null;
            },
            GetFrontmost: () => new GLib.Variant(`(${FOCUS})`, [this._focusRecord()]),
            ListWindows: () => new GLib.Variant(`(a${WINDOW})`, [this._orderedWindows().map(w => this._record(w))]),
            ListMonitors: () => new GLib.Variant('(a(iiiiiiii)i)', this._monitors()),
            GetPointer: () => {
                const [x, y] = this._global.get_pointer();
                return new GLib.Variant('((ii))', [[x, y]]);
            },
            Hide: ([pid]) => this._count(pid, w => {
                if (w.minimized || !w.can_minimize()) return;
                // Where the focus goes next is then the Shell's pick, not the user's: see _keepHeldFocused.
                if (this._global.display.get_focus_window() === w) this._hidFocused = w;
                w.minimize();
            }),
            // Shown where it was, leaving the focus where it is; Activate brings it forward.
            Unhide: ([pid]) => this._count(pid, w => w.minimized && w.unminimize()),
            Activate: ([pid]) => this._count(pid, w => w.minimized && w.unminimize(), true),
            Close: ([pid]) => this._count(pid, w => w.delete(this._global.get_current_time())),
            Present: ([title, frame], pid) => new GLib.Variant('(b)', [this._present(pid, title, frame)]),
            Withdraw: (_, pid) => {
                if (this._hold && this._hold.pid === pid) this._release();
                return null;
            },
            SendKeys: ([pid, keys]) => new GLib.Variant('(b)', [this._sendKeys(pid, keys)]),
        };
        for (const [name, method] of Object.entries(methods)) {
            this[`${name}Async`] = (params, invocation) => {
                const sender = invocation.get_sender();
                this._callers.check(sender).then(pid => {
                    let result;
                    try {
                        result = method(params, pid, sender);
                    } catch (e) {
                        invocation.return_dbus_error(FAILED, String(e.message ?? e));
                        return;
                    }
                    invocation.return_value(result);
                }, refusal => invocation.return_dbus_error(ACCESS_DENIED, String(refusal.message ?? refusal)));
            };
        }
    }

    _connect(object, signal, handler) {
        this._signals.push([object, object.connect(signal, handler)]);
    }

    _watchWindow(window) {
        if (this._windowSignals.has(window)) return;
        const changed = () => this._changed();
        const ids = ['notify::minimized', 'position-changed', 'size-changed', 'workspace-changed', 'notify::above',
            'notify::fullscreen'].map(signal => window.connect(signal, changed));
        ids.push(window.connect('notify::title', () => {
            this._changed();
            this._applyHold();
        }));
        ids.push(window.connect('unmanaged', () => {
            for (const id of this._windowSignals.get(window) ?? []) window.disconnect(id);
            this._windowSignals.delete(window);
            this._changed();
        }));
        this._windowSignals.set(window, ids);
    }

    // Many changes come at once (a window opening moves, sizes and restacks): one signal for them.
    _changed() {
        if (this._changeSource) return;
        const {GLib} = this._lib;
        this._changeSource = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 20, () => {
            this._changeSource = 0;
            this._emit('WindowsChanged', null);
            return GLib.SOURCE_REMOVE;
        });
    }

    // Signals go to each subscriber alone: nobody else on the bus learns the window titles.
    _emit(name, parameters) {
        for (const subscriber of this._subscribers) {
            try {
                this._bus.emit_signal(subscriber, OBJECT_PATH, INTERFACE_NAME, name, parameters);
            } catch (e) {
                this._subscribers.delete(subscriber);
            }
        }
    }

    _focusMoved() {
        const window = this._global.display.get_focus_window();
        if (window !== this._focused) {
            if (this._focused && this._focusTitleSignal) this._focused.disconnect(this._focusTitleSignal);
            this._focusTitleSignal = 0;
            this._focused = window;
            if (window) this._focusTitleSignal = window.connect('notify::title', () => this._focusChanged());
        }
        this._focusChanged();
        this._keepHeldFocused();
    }

    _focusChanged() {
        const record = this._focusRecord();
        const key = JSON.stringify(record);
        if (key === this._lastFocus) return;
        this._lastFocus = key;
        this._emit('FrontmostChanged', new this._lib.GLib.Variant(`(${FOCUS})`, [record]));
    }

    _focusRecord() {
        const window = this._global.display.get_focus_window();
        if (!window) return [0, 0, '', ''];
        const app = this._lib.Shell.WindowTracker.get_default().get_window_app(window);
        return [window.get_id(), Math.max(window.get_pid(), 0), app ? app.get_id() : '', window.get_title() ?? ''];
    }

    _allWindows() {
        return this._global.get_window_actors().map(actor => actor.meta_window).filter(w => w && !w.is_override_redirect());
    }

    // Front to back.
    _orderedWindows() {
        return this._global.display.sort_windows_by_stacking(this._allWindows()).reverse();
    }

    _kind(window) {
        const {WindowType} = this._lib.Meta;
        switch (window.get_window_type()) {
        case WindowType.NORMAL: return 'normal';
        case WindowType.DIALOG:
        case WindowType.MODAL_DIALOG: return 'dialog';
        case WindowType.DOCK: return 'dock';
        case WindowType.DESKTOP: return 'desktop';
        default: return 'other';
        }
    }

    _onScreen(window) {
        const active = this._global.workspace_manager.get_active_workspace();
        const here = window.is_on_all_workspaces() || window.get_workspace() === active;
        return here && !window.minimized && window.showing_on_its_workspace();
    }

    _record(window) {
        const app = this._lib.Shell.WindowTracker.get_default().get_window_app(window);
        const frame = window.get_frame_rect();
        return [window.get_id(), Math.max(window.get_pid(), 0), app ? app.get_id() : '', app ? app.get_name() ?? '' : '',
            window.get_wm_class() ?? '', window.get_title() ?? '', frame.x, frame.y, frame.width, frame.height,
            window.get_monitor(), this._kind(window), window.minimized, this._onScreen(window), window.is_above(),
            window.is_skip_taskbar()];
    }

    _monitors() {
        const display = this._global.display;
        const workspace = this._global.workspace_manager.get_active_workspace();
        const monitors = [];
        for (let i = 0; i < display.get_n_monitors(); i++) {
            const frame = display.get_monitor_geometry(i);
            const work = workspace.get_work_area_for_monitor(i);
            monitors.push([frame.x, frame.y, frame.width, frame.height, work.x, work.y, work.width, work.height]);
        }
        return [monitors, display.get_primary_monitor()];
    }

    // Applies `action` to the ordinary windows of `pid`, back to front; with `raise`, the front
    // one is then activated (raised and focused, on its workspace).
    _count(pid, action, raise = false) {
        const windows = this._orderedWindows().filter(w => w.get_pid() === pid && ['normal', 'dialog'].includes(this._kind(w)));
        for (const window of [...windows].reverse()) action(window);
        if (raise && windows.length > 0) this._lib.Main.activateWindow(windows[0]);
        return new this._lib.GLib.Variant('(u)', [windows.length]);
    }

    _monitorAt(x, y) {
        const display = this._global.display;
        for (let i = 0; i < display.get_n_monitors(); i++) {
            const m = display.get_monitor_geometry(i);
            if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) return i;
        }
        return display.get_primary_monitor();
    }

    // Only the caller's own window, named by its title, is ever held.
    _present(pid, title, [x, y, width, height]) {
        this._hold = {pid, title, monitor: this._monitorAt(x + width / 2, y + height / 2)};
        this._applyHold();
        return true;
    }

    _heldWindow() {
        if (!this._hold) return null;
        return this._allWindows().find(w => w.get_pid() === this._hold.pid && w.get_title() === this._hold.title) ?? null;
    }

    _applyHold() {
        const window = this._heldWindow();
        if (!window) return;
        const {monitor} = this._hold;
        if (monitor >= 0 && window.get_monitor() !== monitor) window.move_to_monitor(monitor);
        if (!window.is_above()) window.make_above();
        if (!window.is_on_all_workspaces()) window.stick();
        if (!window.is_fullscreen()) window.make_fullscreen();
        if (this._global.display.get_focus_window() !== window) this._lib.Main.activateWindow(window);
    }

    // While held, the focus comes back to the panel when the Shell picked where it went: after a
    // window was minimized for a caller while it had the focus (the blocked app under the panel). A
    // window the user focuses, or none (the overview, the desktop), keeps it: the caller takes that
    // as the user leaving. Once per turn of the Shell's loop, so two held windows could never pass
    // it back and forth within one.
    _keepHeldFocused() {
        const focus = this._global.display.get_focus_window();
        if (!this._hidFocused || focus === this._hidFocused) return;
        this._hidFocused = null;
        if (!this._hold || this._holdSource) return;
        const {GLib} = this._lib;
        this._holdSource = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._holdSource = 0;
            const window = this._heldWindow();
            if (window && this._global.display.get_focus_window() !== window) this._lib.Main.activateWindow(window);
            return GLib.SOURCE_REMOVE;
        });
    }

    // Keys by keysym, in order, only while a window of `pid` has the focus: checked here, in the
    // Shell's own turn, so the focus cannot move between the check and the keys. The seat finds each
    // keysym's key in the layout in use; one it has no key for is not typed.
    _sendKeys(pid, keys) {
        const {Clutter, GLib} = this._lib;
        const focus = this._global.display.get_focus_window();
        if (!this._keyboard || !focus || !(pid > 0) || focus.get_pid() !== pid) return false;
        for (const [keysym, pressed] of keys) {
            this._keyboard.notify_keyval(GLib.get_monotonic_time(), keysym,
                pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
        }
        return true;
    }

    _release() {
        const window = this._heldWindow();
        this._hold = null;
        if (!window) return;
        if (window.is_fullscreen()) window.unmake_fullscreen();
        if (window.is_above()) window.unmake_above();
        if (window.is_on_all_workspaces()) window.unstick();
    }
}
