#!/usr/bin/env python3
"""A stand-in status area on a private session bus: owns org.kde.StatusNotifierWatcher, says a host
is registered, takes items' registrations and, as a panel does, reads each item's properties and
follows its signals, reading again what a signal says changed. The test reads what it saw through
test.Watcher.Seen, one line each: "registered SERVICE", "item ID TITLE STATUS CATEGORY MENU",
"icon WxH ...", "tooltip TITLE", "label LABEL GUIDE" (from the signal) and "label-property LABEL
GUIDE" (read back), "menu TITLE:ENABLED ..." (the item's D-Bus menu, read at registration and
again when it changes). test.Watcher.Click(TITLE) clicks that menu entry. With a path as its argument it makes that file once it owns the name."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []
        self.seen = []
        self.menus = {}
        bus.add_signal_receiver(self.on_signal, dbus_interface=ITEM, member_keyword="member",
                                sender_keyword="sender")
        bus.add_signal_receiver(self.on_menu_changed, dbus_interface=MENU, signal_name="LayoutUpdated",
                                sender_keyword="sender", path_keyword="path")

    def item(self, sender):
        return dbus.Interface(self.bus.get_object(sender, ITEM_PATH, introspect=False),
                              dbus.PROPERTIES_IFACE)

    def read(self, sender, name, then):
        self.item(sender).Get(ITEM, name, reply_handler=then,
                              error_handler=lambda e: self.seen.append("error " + name + " " + str(e)))

    def on_signal(self, *args, member=None, sender=None):
        if member == "XAyatanaNewLabel":
            self.seen.append("label %s %s" % (args[0], args[1]))
            self.read(sender, "XAyatanaLabel", lambda label: self.read(
                sender, "XAyatanaLabelGuide",
                lambda guide: self.seen.append("label-property %s %s" % (label, guide))))
        elif member == "NewToolTip":
            self.read(sender, "ToolTip", lambda tip: self.seen.append("tooltip " + str(tip[2])))
        elif member == "NewIcon":
            self.read(sender, "IconPixmap", self.on_icon)
        else:
            self.seen.append("signal " + member)

    def menu(self, sender, path):
        return dbus.Interface(self.bus.get_object(sender, path, introspect=False), MENU)

    def read_menu(self, sender, path):
        def got(revision, layout):
            entries = []
            for child in layout[2]:
                props = child[1]
                entries.append((int(child[0]), str(props.get("label", "")), bool(props.get("enabled", True))))
            self.menus[sender] = (path, entries)
            self.seen.append("menu " + " ".join("%s:%s" % (label, enabled) for _, label, enabled in entries))
        self.menu(sender, path).GetLayout(0, -1, dbus.Array([], signature="s"), reply_handler=got,
                                          error_handler=lambda e: self.seen.append("error GetLayout " + str(e)))

    def on_menu_changed(self, revision, parent, sender=None, path=None):
        self.read_menu(sender, path)

    def on_icon(self, pixmaps):
        sizes = []
        for width, height, data in pixmaps:
            if len(data) != width * height * 4:
                sizes.append("bad")
            else:
                sizes.append("%dx%d" % (width, height))
        self.seen.append("icon " + " ".join(sizes))

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.items.append(service)
        self.seen.append("registered " + service)
        self.StatusNotifierItemRegistered(service)
        props = self.item(service)
        props.GetAll(ITEM, reply_handler=lambda all: self.seen.append("item %s %s %s %s %s" % (
            all["Id"], all["Title"], all["Status"], all["Category"], bool(all["ItemIsMenu"]))),
            error_handler=lambda e: self.seen.append("error GetAll " + str(e)))
        props.Get(ITEM, "Menu", reply_handler=lambda path: self.read_menu(
            self.bus.get_name_owner(service), path) if path != "/NO_DBUSMENU" else None,
            error_handler=lambda e: self.seen.append("error Menu " + str(e)))

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method("test.Watcher", in_signature="s")
    def Click(self, title):
        for owner, (path, entries) in self.menus.items():
            for id, label, _ in entries:
                if label == title:
                    self.menu(owner, path).Event(id, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
                                                 reply_handler=lambda: None,
                                                 error_handler=lambda e: self.seen.append("error Event " + str(e)))

    @dbus.service.method("test.Watcher", out_signature="as")
    def Seen(self):
        return dbus.Array(self.seen, signature="s")


DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
watcher = Watcher(session)
# The name last: an item that sees it finds the object there.
name = dbus.service.BusName(WATCHER, session)
if len(sys.argv) > 1:
    open(sys.argv[1], "w").close()
GLib.MainLoop().run()
