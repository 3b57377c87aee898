#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/AppCatalogue.hpp"
#include "platform/Logger.hpp"
#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/IconTheme.hpp"

namespace platform::linux_backend {

// The installed applications as the desktop entries of the data folders describe them; the same
// under X11 and Wayland. Linux keeps no common record of when an application was last used.
class DesktopAppCatalogue : public AppCatalogue {
public:
    // pixmapFolders: the last place icons are looked for (/usr/share/pixmaps). iconTheme: the
    // user's icon theme; none: the one the desktop's settings name.
    DesktopAppCatalogue(std::shared_ptr<DesktopEntryIndex> index, Logger& logger,
                        std::vector<std::filesystem::path> pixmapFolders = {"/usr/share/pixmaps"},
                        std::optional<std::string> iconTheme = std::nullopt);

    // The listed applications (shown here, not NoDisplay), the first entry of a bundle identifier winning.
    std::vector<CatalogueApp> installedApplications() const override;
    std::optional<corve::Date> lastUsedDate(const CatalogueApp&) const override { return std::nullopt; }
    // The entry file.
    std::optional<std::filesystem::path> location(const std::string& bundleID) const override;
    std::optional<std::string> displayName(const std::string& bundleID) const override;
    // Entries that declare x-scheme-handler/https.
    std::set<std::string> webHandlers() const override;
    // Schemes from x-scheme-handler/… types, the other MIME types as document types, the category
    // as installedApplications gives it.
    std::optional<CatalogueTraits> traits(const std::string& bundleID) const override;
    // An absolute Icon= that exists; else the image of that name in the user's icon theme, the
    // themes it inherits, hicolor (for 64 pixels: one made for that size, else the smallest
    // larger one, else the scalable one, else the largest), else in the pixmap folders (PNG, SVG
    // or XPM). A found file is remembered, a miss is looked for again next time.
    std::optional<std::filesystem::path> iconFile(const std::string& bundleID) const override;
    // Starts the entry's program with the address as exactly one argument, in its own session,
    // its streams on /dev/null; the child is reaped on a thread of its own. Refused: an address
    // without a scheme, an entry that runs in a terminal or whose Exec line needs a shell.
    bool openURL(const std::string& url, const std::string& bundleID) override;

    // The catalogue's category of an entry's Categories, as the browser catalogue reads it.
    static std::optional<std::string> categoryType(const std::vector<std::string>& categories);
    static CatalogueTraits traitsOf(const DesktopEntry& entry);
    // "scheme:…" with a scheme of a letter followed by letters, digits, "+", "-" or ".".
    static bool hasScheme(std::string_view url);

private:
    std::optional<std::filesystem::path> findIcon(const std::string& name) const;

    std::shared_ptr<DesktopEntryIndex> index_;
    Logger& logger_;
    IconThemeLookup iconLookup_;
    mutable std::mutex iconsMutex_;
    mutable std::map<std::string, std::filesystem::path> icons_;
};

} // namespace platform::linux_backend
