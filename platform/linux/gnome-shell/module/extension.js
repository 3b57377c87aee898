// Stillwend's Shell extension in the form GNOME Shell 45 and later load: a module whose default
// export is the extension. The logic is the shared module beside it.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {CorveShellService} from './corve-shell.js';

export default class CorveShellExtension extends Extension {
    enable() {
        this._service = new CorveShellService({Gio, GLib, Meta, Shell, Clutter, Main, global}, this.metadata);
        this._service.start();
    }

    disable() {
        this._service?.stop();
        this._service = null;
    }
}
