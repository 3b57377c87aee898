// Corve's window reporter inside KWin. It tells the app which window is active and what windows
// there are, and carries out the app's hide, show, activate, close and block-screen requests. The
// app fills in its own bus name below before loading the script; nothing else reaches it.
// Plasma 5.27 names windows "clients" and Plasma 6 "windows": each name is tested before use.

var app = "@CORVE_SERVICE@";
var path = "/com/tembrook/corve/KWinScript";
var iface = "com.tembrook.corve.KWinScript";

var plasma6 = workspace.windowList !== undefined;

// The windows minimized at the app's request and not shown since, by id. Kept here, where requests
// and reports are in order, so that a report written before a request was carried out cannot make
// the app forget what it hid.
var minimizedForApp = {};

function windowList() {
    if (workspace.stackingOrder !== undefined) return workspace.stackingOrder;
    return plasma6 ? workspace.windowList() : workspace.clientList();
}

function activeWindow() {
    return plasma6 ? workspace.activeWindow : workspace.activeClient;
}

function setActiveWindow(w) {
    if (plasma6)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;
}

// What a person sees as an application's window: no panels, desktop, menus or tooltips. Utility
// windows count: an X11 program's tool window is one (our block screen under Xwayland too).
function isAppWindow(w) {
    return w && (w.normalWindow || w.dialog || w.utility) && !w.specialWindow;
}

function rectOf(r) {
    return {x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height)};
}

// Plasma 6 and late 5.27 name outputs; elsewhere an output is its index.
var namedOutputs = workspace.screens !== undefined;

function outputs() {
    var list = [];
    if (namedOutputs) {
        for (var i = 0; i < workspace.screens.length; ++i) {
            var o = workspace.screens[i];
            list.push({name: String(o.name), frame: rectOf(o.geometry),
                       visibleFrame: rectOf(workspace.clientArea(KWin.MaximizeArea, o, workspace.currentDesktop))});
        }
    } else {
        for (var n = 0; n < workspace.numScreens; ++n) {
            list.push({name: "screen" + n, frame: rectOf(workspace.clientArea(KWin.ScreenArea, n, workspace.currentDesktop)),
                       visibleFrame: rectOf(workspace.clientArea(KWin.MaximizeArea, n, workspace.currentDesktop))});
        }
    }
    return list;
}

function outputOf(w) {
    if (namedOutputs) return w.output ? String(w.output.name) : "";
    return "screen" + w.screen;
}

function onCurrentDesktop(w) {
    if (w.onAllDesktops) return true;
    if (plasma6) {
        for (var i = 0; i < w.desktops.length; ++i)
            if (w.desktops[i].id === workspace.currentDesktop.id) return true;
        return false;
    }
    return w.desktop === workspace.currentDesktop || w.desktop === -1;
}

function describe(w, active) {
    return {
        id: String(w.internalId),
        resourceClass: String(w.resourceClass),
        desktopFileName: String(w.desktopFileName || ""),
        pid: w.pid,
        caption: String(w.caption),
        frame: rectOf(w.frameGeometry),
        output: outputOf(w),
        active: w === active,
        minimized: w.minimized,
        onCurrentDesktop: onCurrentDesktop(w),
        keepAbove: w.keepAbove
    };
}

// Front to back, as the app lists them; a window being removed may still be listed: it is left out.
function report(leaving) {
    var active = activeWindow();
    var list = windowList();
    var windows = [];
    for (var i = list.length - 1; i >= 0; --i)
        if (isAppWindow(list[i]) && list[i] !== leaving) windows.push(describe(list[i], active));
    callDBus(app, path, iface, "report", JSON.stringify({windows: windows, outputs: outputs()}));
}

function findWindow(id) {
    var list = windowList();
    for (var i = 0; i < list.length; ++i)
        if (String(list[i].internalId) === id) return list[i];
    return null;
}

function findOutput(name) {
    if (namedOutputs) {
        for (var i = 0; i < workspace.screens.length; ++i)
            if (String(workspace.screens[i].name) === name) return workspace.screens[i];
        return null;
    }
    var n = parseInt(name.replace("screen", ""), 10);
    return n >= 0 && n < workspace.numScreens ? n : null;
}

// Over the rest, on every desktop, full screen on the output, active. KWin makes only normal windows
// and dialogs of X11 programs full screen: a window it refuses covers the output without a frame.
function present(w, outputName) {
    var output = findOutput(outputName);
    var area = output !== null ? workspace.clientArea(KWin.ScreenArea, output, workspace.currentDesktop) : null;
    w.minimized = false;
    w.onAllDesktops = true;
    w.keepAbove = true;
    w.skipTaskbar = true;
    if (area !== null) {
        w.fullScreen = false;
        w.frameGeometry = area;
    }
    w.fullScreen = true;
    if (!w.fullScreen && area !== null) {
        w.noBorder = true;
        w.frameGeometry = area;
    }
    setActiveWindow(w);
}

function perform(command) {
    if (command.op === "report") return;
    var w = findWindow(command.id);
    if (!w) return;
    if (command.op === "minimize") {
        // One the user minimized already stays theirs.
        if (w.minimized) return;
        minimizedForApp[command.id] = true;
        w.minimized = true;
        if (!w.minimized) delete minimizedForApp[command.id];
    } else if (command.op === "unminimize") {
        // Only what was minimized for the app comes back, told here in order with its requests;
        // shown where it was in the stacking, without taking the focus from whatever has it.
        if (minimizedForApp[command.id] !== true) return;
        w.minimized = false;
    } else if (command.op === "activate") {
        if (w.minimized) w.minimized = false;
        setActiveWindow(w);
    } else if (command.op === "close") {
        w.closeWindow();
    } else if (command.op === "present") {
        present(w, String(command.output));
    }
}

// The app answers "next" when it has requests (or after a while with none, so that the call
// never times out); each answer asks for the next.
function next() {
    callDBus(app, path, iface, "next", function (text) {
        var commands = [];
        try {
            commands = JSON.parse(text);
        } catch (e) {
            commands = [];
        }
        for (var i = 0; i < commands.length; ++i) {
            try {
                perform(commands[i]);
            } catch (e) {
                print("corve: " + commands[i].op + " failed: " + e);
            }
        }
        reportAll();
        next();
    });
}

function reportAll() {
    report(null);
}

// A window shown by any means is no longer one the app hid.
function forgetShown(w) {
    if (!w.minimized) delete minimizedForApp[String(w.internalId)];
}

function watch(w) {
    if (!isAppWindow(w)) return;
    if (w.minimizedChanged) w.minimizedChanged.connect(function () { forgetShown(w); reportAll(); });
    if (w.captionChanged) w.captionChanged.connect(reportAll);
    if (w.desktopChanged) w.desktopChanged.connect(reportAll);
    if (w.desktopsChanged) w.desktopsChanged.connect(reportAll);
    if (w.outputChanged) w.outputChanged.connect(reportAll);
    // Moves and resizes are told once they end, not for every step.
    if (w.moveResizedChanged) w.moveResizedChanged.connect(reportAll);
    if (w.fullScreenChanged) w.fullScreenChanged.connect(reportAll);
}

var existing = windowList();
for (var i = 0; i < existing.length; ++i) watch(existing[i]);

if (plasma6) {
    workspace.windowActivated.connect(reportAll);
    workspace.windowAdded.connect(function (w) { watch(w); reportAll(); });
    workspace.windowRemoved.connect(function (w) { delete minimizedForApp[String(w.internalId)]; report(w); });
} else {
    workspace.clientActivated.connect(reportAll);
    workspace.clientAdded.connect(function (w) { watch(w); reportAll(); });
    workspace.clientRemoved.connect(function (w) { delete minimizedForApp[String(w.internalId)]; report(w); });
    if (workspace.clientMinimized) workspace.clientMinimized.connect(reportAll);
    if (workspace.clientUnminimized)
        workspace.clientUnminimized.connect(function (w) { forgetShown(w); reportAll(); });
}
if (workspace.currentDesktopChanged) workspace.currentDesktopChanged.connect(reportAll);
if (workspace.screensChanged) workspace.screensChanged.connect(reportAll);
if (workspace.numberScreensChanged) workspace.numberScreensChanged.connect(reportAll);

reportAll();
next();
