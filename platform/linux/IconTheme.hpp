#pragma once
// Application icons found as the desktop finds them: in the user's icon theme and the themes it
// inherits (each described by its index.theme), then in hicolor, then in the pixmap folders.
// A theme without an index.theme is read from its folder names ("48x48", "scalable").

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {

class IconThemeLookup {
public:
    // baseFolders: where themes live, in order (~/.icons, then each data folder's "icons").
    IconThemeLookup(std::vector<std::filesystem::path> baseFolders, std::vector<std::filesystem::path> pixmapFolders,
                    std::string themeName);

    // The file of the icon `name` for `size` pixels: within a theme, an image made for that size,
    // else the smallest larger one, else a scalable one, else the largest; PNG before SVG before
    // XPM in one folder. Nothing when no theme and no pixmap folder has it.
    std::optional<std::filesystem::path> find(const std::string& name, int size) const;

    const std::string& themeName() const { return themeName_; }

    // The user's icon theme as the desktop's settings name it: GTK's settings.ini (4.0, then
    // 3.0), else KDE's kdeglobals; empty when none does.
    static std::string userThemeName(const std::filesystem::path& configHome);

private:
    struct Folder {
        std::string path; // relative to the theme
        int size = 0, minSize = 0, maxSize = 0;
        bool scalable = false;
    };
    struct Theme {
        std::vector<Folder> folders;
        std::vector<std::string> inherits;
    };
    std::optional<Theme> readTheme(const std::string& name) const;
    std::optional<std::filesystem::path> findIn(const Theme& theme, const std::string& themeName,
                                                const std::string& icon, int size) const;

    std::vector<std::filesystem::path> baseFolders_;
    std::vector<std::filesystem::path> pixmapFolders_;
    std::string themeName_;
};

} // namespace platform::linux_backend
