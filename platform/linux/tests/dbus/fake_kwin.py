#!/usr/bin/env python3
"""A stand-in for KWin on a private session bus: owns org.kde.KWin, takes scripts through
/Scripting (loadScript, start, unloadScript) and then plays the loaded script's part: it sends
the window state it is given to the app's object and fetches the app's requests, carrying them
out on that state as KWin would, keeping which windows it minimized for the app as the script
does. The test steers it through /Fake (test.FakeKWin); Hold(true) keeps fetched requests waiting
(KWin busy) while reports still go out, until Hold(false).

Environment: FAKE_KWIN_SILENT=1 never reports (a script that does not run)."""

import json
import os
import re

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SCRIPT_PATH = "/com/tembrook/corve/KWinScript"
SCRIPT_INTERFACE = "com.tembrook.corve.KWinScript"


class Fake:
    def __init__(self, bus):
        self.bus = bus
        self.calls = []
        self.requests = []
        self.script = ""
        self.app = None
        self.running = False
        self.silent = os.environ.get("FAKE_KWIN_SILENT") == "1"
        # While held, fetched requests wait (KWin busy); reports still go out.
        self.held = False
        self.minimized_for_app = set()  # as the script keeps it
        self.waiting = []
        self.stalled = False  # an answer came while held: the next fetch waits for the release
        self.state = {"windows": [], "outputs": [
            {"name": "Virtual-1", "frame": {"x": 0, "y": 0, "width": 1280, "height": 800},
             "visibleFrame": {"x": 0, "y": 0, "width": 1280, "height": 760}},
            {"name": "Virtual-2", "frame": {"x": 1280, "y": 0, "width": 1024, "height": 768},
             "visibleFrame": {"x": 1280, "y": 0, "width": 1024, "height": 768}}]}

    def report(self):
        if not self.running or self.silent:
            return
        self.bus.call_async(self.app, SCRIPT_PATH, SCRIPT_INTERFACE, "report", "s", (json.dumps(self.state),),
                            lambda *a: None, lambda e: None)

    def next(self):
        if not self.running or self.silent:
            return
        self.bus.call_async(self.app, SCRIPT_PATH, SCRIPT_INTERFACE, "next", "", (), self.answered,
                            lambda e: None, timeout=60)

    def answered(self, text):
        if not self.running:
            return
        self.waiting.extend(json.loads(text))
        self.stalled = self.held
        if not self.held:
            self.carry_out()

    def carry_out(self):
        for command in self.waiting:
            self.requests.append(json.dumps(command, sort_keys=True))
            self.perform(command)
        self.waiting = []
        self.report()
        self.next()

    def window(self, wid):
        for w in self.state["windows"]:
            if w["id"] == wid:
                return w
        return None

    def perform(self, command):
        w = self.window(command.get("id"))
        if w is None:
            return
        op = command["op"]
        if op == "minimize":
            if not w["minimized"]:
                w["minimized"] = True
                self.minimized_for_app.add(w["id"])
            w["active"] = False
        elif op == "unminimize":
            if w["id"] in self.minimized_for_app:
                w["minimized"] = False
                self.minimized_for_app.discard(w["id"])
        elif op in ("activate", "present"):
            w["minimized"] = False
            self.minimized_for_app.discard(w["id"])
            for other in self.state["windows"]:
                other["active"] = other is w
        elif op == "close":
            self.state["windows"].remove(w)


class Scripting(dbus.service.Object):
    def __init__(self, bus, fake):
        super().__init__(bus, "/Scripting")
        self.fake = fake

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="ss", out_signature="i")
    def loadScript(self, path, plugin):
        self.fake.calls.append("loadScript " + plugin)
        with open(path) as f:
            self.fake.script = f.read()
        match = re.search(r'var app = "([^"]*)";', self.fake.script)
        self.fake.app = match.group(1) if match else None
        return 0

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="", out_signature="")
    def start(self):
        self.fake.calls.append("start")
        if self.fake.app and not self.fake.running:
            self.fake.running = True
            GLib.idle_add(self.run)

    def run(self):
        self.fake.report()
        self.fake.next()
        return False

    @dbus.service.method("org.kde.kwin.Scripting", in_signature="s", out_signature="b")
    def unloadScript(self, plugin):
        self.fake.calls.append("unloadScript " + plugin)
        self.fake.running = False
        return True


class Control(dbus.service.Object):
    def __init__(self, bus, fake):
        super().__init__(bus, "/Fake")
        self.fake = fake

    @dbus.service.method("test.FakeKWin", in_signature="s", out_signature="")
    def SetWindows(self, windows):
        self.fake.state["windows"] = json.loads(windows)
        # A window shown by other means is no longer one minimized for the app.
        for w in self.fake.state["windows"]:
            if not w.get("minimized"):
                self.fake.minimized_for_app.discard(w["id"])
        self.fake.report()

    @dbus.service.method("test.FakeKWin", in_signature="b", out_signature="")
    def Hold(self, held):
        self.fake.held = bool(held)
        if not self.fake.held and self.fake.stalled and self.fake.running:
            self.fake.stalled = False
            self.fake.carry_out()

    @dbus.service.method("test.FakeKWin", in_signature="", out_signature="as")
    def Waiting(self):
        return [json.dumps(command, sort_keys=True) for command in self.fake.waiting]

    @dbus.service.method("test.FakeKWin", in_signature="", out_signature="as")
    def Calls(self):
        return self.fake.calls

    @dbus.service.method("test.FakeKWin", in_signature="", out_signature="as")
    def Requests(self):
        return self.fake.requests

    @dbus.service.method("test.FakeKWin", in_signature="", out_signature="s")
    def Script(self):
        return self.fake.script


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    fake = Fake(bus)
    scripting = Scripting(bus, fake)
    control = Control(bus, fake)
    name = dbus.service.BusName("org.kde.KWin", bus)
    GLib.MainLoop().run()
    del scripting, control, name


if __name__ == "__main__":
    main()
