#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// One application entry of the XDG menu, as far as telling running programs apart needs it.
struct DesktopEntry {
    std::string id;             // "org.gnome.Nautilus" for …/applications/org.gnome.Nautilus.desktop
    std::string name;           // Name=
    std::string startupWMClass; // StartupWMClass=
    std::string program;        // file name of the program that Exec= starts
    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// The application entries of the user's data folders. An entry in an earlier folder hides one
// with the same id in a later folder; hidden entries and entries that are not applications are
// left out. Reread when a folder changes.
class DesktopEntryIndex {
public:
    explicit DesktopEntryIndex(std::vector<std::filesystem::path> folders);

    // $XDG_DATA_HOME/applications (default ~/.local/share/applications), then each
    // $XDG_DATA_DIRS entry's applications folder (default /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> applicationFolders(const std::optional<std::string>& dataHome,
                                                                 const std::optional<std::string>& dataDirs,
                                                                 const std::optional<std::string>& home);

    const DesktopEntry* byID(std::string_view id);
    // StartupWMClass equal to the name, ignoring case.
    const DesktopEntry* byWindowClass(std::string_view windowClass);
    const DesktopEntry* byProgram(std::string_view program);

    // Parses one entry file; none when it is not a shown application.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string id);
    // The program's file name of an Exec= line ("env A=1 /usr/bin/foo %U" gives "foo").
    static std::string programOf(std::string_view exec);

private:
    void refreshIfChanged();
    void load();

    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::file_time_type> stamps_;
    std::vector<DesktopEntry> entries_;
    bool loaded_ = false;
};

} // namespace platform::linux_backend
