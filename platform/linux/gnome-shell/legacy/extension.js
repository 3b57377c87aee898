// Stillwend's Shell extension in the form GNOME Shell 43 and 44 load: a script whose init()
// returns the object the Shell enables and disables. The logic is the shared module beside it.
/* exported init */
const {Clutter, Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

class CorveShellExtension {
    constructor(extension) {
        this._extension = extension;
        this._service = null;
        this._generation = 0;
    }

    enable() {
        // The shared file is a module; a script reaches it only through import(), which settles
        // later: a disable() in between wins.
        const generation = ++this._generation;
        const uri = this._extension.dir.get_child('corve-shell.js').get_uri();
        import(uri).then(shared => {
            if (generation !== this._generation) return;
            this._service = new shared.CorveShellService({Gio, GLib, Meta, Shell, Clutter, Main, global}, this._extension.metadata);
            this._service.start();
        }).catch(e => logError(e, 'Stillwend'));
    }

    disable() {
        this._generation++;
        if (this._service) this._service.stop();
        this._service = null;
    }
}

function init(extension) {
    return new CorveShellExtension(extension);
}
