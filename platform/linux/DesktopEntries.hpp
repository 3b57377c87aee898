#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Logger.hpp"
#include "platform/SerialQueue.hpp"
#include "platform/linux/DesktopEntryFile.hpp"

namespace platform::linux_backend {

// Where the application entries are and how this session reads them.
struct DesktopEntryOptions {
    // $XDG_DATA_HOME, then each $XDG_DATA_DIRS entry; entries are in their "applications" folders,
    // icons in their "icons" folders.
    std::vector<std::filesystem::path> dataFolders;
    EntryLocale locale;
    std::vector<std::string> currentDesktops;      // $XDG_CURRENT_DESKTOP, split at ":"
    std::vector<std::filesystem::path> searchPath; // $PATH, for TryExec
    double recheckInterval = 0.5;                  // seconds between looks at the folder watches

    // $XDG_DATA_HOME (default ~/.local/share), then $XDG_DATA_DIRS (default /usr/local/share:/usr/share);
    // values that are not absolute paths are left out.
    static std::vector<std::filesystem::path> dataFoldersFrom(const std::optional<std::string>& dataHome,
                                                              const std::optional<std::string>& dataDirs,
                                                              const std::optional<std::string>& home);
    static DesktopEntryOptions fromEnvironment();
};

// One application entry as this system uses it.
struct DesktopEntry {
    std::string id;                 // "vendor-tool" for …/applications/vendor/tool.desktop
    std::string bundleID;           // the id, or the browser catalogue's name for a known browser
    std::filesystem::path location; // the entry file
    std::string name;               // Name=, localized
    std::string exec;               // Exec=, string escapes resolved
    std::string icon;               // Icon=
    std::string startupWMClass;     // StartupWMClass=
    std::string program;            // file name of the program that Exec= starts
    std::vector<std::string> categories;
    std::vector<std::string> mimeTypes;
    bool terminal = false; // Terminal=true
    bool listed = true;    // shown to the user here: not NoDisplay, and shown in this desktop
    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;

    // The application entry of a parsed file; none when it is not an application, is Hidden, or
    // its TryExec program is missing.
    static std::optional<DesktopEntry> from(const DesktopEntryFile& file, std::string id,
                                            std::filesystem::path location, const DesktopEntryOptions& options);
    // The catalogue's identifier of an entry id.
    static std::string bundleIDOf(std::string_view id);
};

// One scan of the application folders, with its lookups.
class DesktopEntrySet {
public:
    // The applications found, in search order; the first file of an id decides for it.
    const std::vector<DesktopEntry>& entries() const { return entries_; }
    // By entry id or bundle identifier.
    const DesktopEntry* byID(std::string_view id) const;
    const DesktopEntry* byBundleID(std::string_view bundleID) const;
    // StartupWMClass and the program's name, ignoring case.
    const DesktopEntry* byWindowClass(std::string_view windowClass) const;
    const DesktopEntry* byProgram(std::string_view program) const;
    // The entry whose program this is, when no other entry starts the same program.
    const DesktopEntry* byOwnProgram(std::string_view program) const;

    // Every folder read (the applications folders and their subfolders), and those that exist but
    // could not be read.
    const std::vector<std::filesystem::path>& foldersRead() const { return foldersRead_; }
    const std::vector<std::filesystem::path>& unreadable() const { return unreadable_; }

    static DesktopEntrySet scan(const DesktopEntryOptions& options);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Lookup = std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>>;
    const DesktopEntry* find(const Lookup& lookup, std::string_view key) const;
    void add(DesktopEntry entry);

    std::vector<DesktopEntry> entries_;
    Lookup byID_, byBundleID_, byWindowClass_, byProgram_;
    std::set<std::string, std::less<>> sharedPrograms_; // lowercased, started by several entries
    std::vector<std::filesystem::path> foldersRead_, unreadable_;
};

// The current scan, redone when a watched folder changes. Any thread. Without a queue a change
// is scanned in the call that notices it; with one the scan runs there and the previous set
// answers meanwhile, so that lookups on the main loop never wait for a scan. An unreadable
// folder is skipped with one log line.
class DesktopEntryIndex {
public:
    explicit DesktopEntryIndex(DesktopEntryOptions options, Logger* logger = nullptr,
                               std::shared_ptr<SerialQueue> queue = nullptr);
    ~DesktopEntryIndex();
    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;

    std::shared_ptr<const DesktopEntrySet> entries();
    const DesktopEntryOptions& options() const { return options_; }

    struct State;

private:
    DesktopEntryOptions options_;
    std::shared_ptr<State> state_;
};

} // namespace platform::linux_backend
