#pragma once
// Our GNOME Shell extension on disk and in the Shell's settings: written into the user's
// extensions folder in the form the running Shell loads, enabled through the `org.gnome.shell`
// keys, and removed again (files and key entries) by the uninstaller. The sources live in
// platform/linux/gnome-shell/ and are built into the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::linux_backend {

class GnomeShellExtension {
public:
    static constexpr std::string_view kUuid = "corve-shell@tembrook.com";
    static constexpr std::string_view kBusName = "com.tembrook.corve.mac.Shell";
    static constexpr std::string_view kObjectPath = "/com/tembrook/corve/mac/Shell";
    static constexpr std::string_view kInterface = "com.tembrook.corve.mac.Shell1";

    // The two shapes of an extension: a script with init() (GNOME Shell 43, 44) and a module
    // (45 and later).
    enum class Form { legacy, module };
    // None for a release older than 43 or a version that cannot be read ("43.9", "45.rc").
    static std::optional<Form> formFor(std::string_view shellVersion);

    // The revision of the extension built into this program (its metadata's "version").
    static int revision();

    // $XDG_DATA_HOME/gnome-shell/extensions/<uuid>
    static std::filesystem::path folderIn(const std::filesystem::path& dataHome);

    // The files of one form, each name with its text; `programs` go into the metadata as the only
    // program files whose processes the extension answers.
    static std::vector<std::pair<std::string, std::string>> files(Form form,
                                                                  const std::vector<std::filesystem::path>& programs);

    // The programs the extension is to answer when `executable` installs it: the app `Corve` and
    // the watchdog `CorveGuard` that sit together in one folder, each by its real path (links
    // resolved); a developer program of another name that installs it (platform-probe) is answered
    // too. Nothing else in that folder is.
    static std::vector<std::filesystem::path> programsFor(const std::filesystem::path& executable);

    struct Written {
        bool changed = false;             // a file was written: the Shell must load it anew
        std::optional<std::string> error; // why it could not be written
    };
    // Writes the files that differ from what is there, without following a link below the data
    // folder; every file 0644, the folders 0755.
    static Written write(const std::filesystem::path& dataHome, Form form,
                         const std::vector<std::filesystem::path>& programs);

    // The settings keys, through GSettings (dconf in a desktop session).
    struct Keys {
        bool settingsFound = false;     // the org.gnome.shell schema is installed
        bool enabled = false;           // listed in enabled-extensions
        bool userExtensionsOff = false; // disable-user-extensions: the desktop runs none of the user's
    };
    static Keys readKeys();
    // Adds the extension to enabled-extensions and takes it out of disabled-extensions; false when
    // the keys cannot be written (no schema, or no backend that keeps them).
    static bool enable();
    // Takes the extension out of both lists (the uninstaller's; nothing is added anywhere). From
    // then on this program no longer enables it again (keepOn()).
    static bool forget();
    // Switches disable-user-extensions off; false when the key cannot be written.
    static bool allowUserExtensions();

    // What keepOn() put right.
    struct Kept {
        bool enabledAgain = false;
        bool userExtensionsAllowedAgain = false;
    };
    // Puts back what anyone may switch off while this program runs: the extension enabled again
    // (the Shell loads an installed one at once) and user extensions allowed again. Nothing once
    // forget() ran, or without the Shell's settings.
    static Kept keepOn();
};

} // namespace platform::linux_backend
