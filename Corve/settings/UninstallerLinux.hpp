#pragma once
// The uninstaller's traces on a Linux desktop: every path comes from the resolved XDG folders, is
// checked before it is touched, and is removed without following links; the application folder
// goes to the freedesktop Trash, never deleted outright.

#include "Corve/settings/Uninstaller.hpp"
#include "platform/Logger.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

class LinuxUninstallTraces : public UninstallTraces {
public:
    static constexpr std::string_view kUnitName = "com.tembrook.corve.mac.guard.service";
    static constexpr std::string_view kGuardAutostartName = "com.tembrook.corve.mac.guard.desktop";
    static constexpr std::string_view kDesktopEntryName = "com.tembrook.corve.mac.desktop";
    static constexpr std::string_view kLinkScheme = "corve";
    static constexpr std::string_view kStateFolderName = "Corve";
    static constexpr std::string_view kAppFolderName = "Corve.app";
    // Our GNOME Shell extension's folder name (its uuid).
    static constexpr std::string_view kShellExtensionName = "corve-shell@tembrook.com";

    struct Paths {
        std::filesystem::path home;
        std::filesystem::path dataHome;   // $XDG_DATA_HOME, or $HOME/.local/share
        std::filesystem::path configHome; // $XDG_CONFIG_HOME, or $HOME/.config
        std::filesystem::path unitFile;
        std::filesystem::path guardAutostart;
        std::filesystem::path loginItem;
        std::filesystem::path defaultsFile;
        std::filesystem::path linkHandler;
        std::filesystem::path shellExtension; // $XDG_DATA_HOME/gnome-shell/extensions/<uuid>
        std::filesystem::path mimeapps;       // $XDG_CONFIG_HOME/mimeapps.list
        std::filesystem::path trash;          // $XDG_DATA_HOME/Trash
        // The application folder this program runs from; none: nothing to trash.
        std::optional<std::filesystem::path> application;
    };

    // From the variables' values as given (none: unset). An empty or relative XDG value is ignored;
    // a home that is not absolute leaves every path empty (nothing is removed).
    static Paths resolve(std::optional<std::string> home, std::optional<std::string> dataHome,
                         std::optional<std::string> configHome, std::optional<std::filesystem::path> application);
    // This process's: HOME (else the password database), XDG_DATA_HOME, XDG_CONFIG_HOME.
    static Paths forUser(std::optional<std::filesystem::path> application);

    // `report` receives "removed <path>" and "trashed <path>" for each item that went, "edited <path>"
    // for a file that lost our line, and "skipped <path>: <why>" for each item left in place (also
    // logged to `logger` and kept in skipped()). `forgetShellExtension` takes the extension out of
    // the desktop's lists of enabled and disabled extensions (none: the lists are left alone).
    LinuxUninstallTraces(Paths paths, platform::Logger& logger, std::function<void(std::string_view)> report = {},
                         std::function<void()> forgetShellExtension = {});

    void begin() override;
    void removeWatchdogFiles() override;
    void removeLoginItem() override;
    void removeDefaults() override;
    void removeStateFolder(const std::filesystem::path& folder) override;
    // The handler's desktop entry, and its line in mimeapps.list (every other line kept; a linked
    // file stays a link).
    void removeLinkHandler() override;
    void removeDesktopExtension() override;
    void trashApplication() override;

    const Paths& paths() const { return paths_; }
    // Every item left in place, as "<path>: <why>", in order.
    const std::vector<std::string>& skipped() const { return skipped_; }

    // Why the state folder may not be removed; none when it may: absolute, named "Corve", directly in
    // the data folder, not a link, and neither "/", the home nor the data folder.
    std::optional<std::string> stateFolderRefusal(const std::filesystem::path& folder) const;
    // The folder to move to the Trash: the real path of the application folder when it is a
    // "Corve.app" under /Applications/ or $HOME/Applications/; none otherwise.
    std::optional<std::filesystem::path> trashableApplication() const;

private:
    // Removes one file or link (never a folder) at `file` below `base`, following no link below
    // `base`; reports it when it went now or, if it existed at the start, went with its service.
    void removeFile(const std::filesystem::path& file, const std::filesystem::path& base, bool existedAtBegin);
    void skip(const std::filesystem::path& path, const std::string& why);
    void say(std::string_view verb, const std::filesystem::path& path);

    Paths paths_;
    platform::Logger& logger_;
    std::function<void(std::string_view)> report_;
    std::function<void()> forgetShellExtension_;
    // What existed when the removal began: a file its service removed is reported as removed too.
    std::optional<bool> hadUnit_, hadGuardAutostart_, hadLoginItem_;
    std::vector<std::string> skipped_;
};

// Removes `path` and, when it is a real folder, everything in it, never following a link (a link
// is removed, its target kept). True when nothing is left at `path`.
bool removeTreeNoFollow(const std::filesystem::path& path);

// The freedesktop Trash's info file for `original` deleted at `deletionDate` ("YYYY-MM-DDThh:mm:ss").
std::string trashInfoText(const std::filesystem::path& original, std::string_view deletionDate);

} // namespace corve
