#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_backend {

// Makes this program the desktop's handler of a URL scheme, so that links of that scheme arrive
// as its arguments: a desktop entry in $XDG_DATA_HOME/applications naming the scheme's MIME type
// and the program with %u, and that entry as the scheme's default in $XDG_CONFIG_HOME/mimeapps.list.
// The entry also carries the program's grant of KWin's fake input.
struct SchemeHandler {
    std::string scheme;    // "corve"
    std::string desktopId; // "com.tembrook.corve.mac.desktop"
    std::string name;      // the entry's Name
    std::filesystem::path executable;
    std::filesystem::path applicationsFolder; // $XDG_DATA_HOME/applications
    std::filesystem::path mimeappsFile;       // $XDG_CONFIG_HOME/mimeapps.list

    // The one for this user's folders.
    static SchemeHandler forUser(std::string scheme, std::string desktopId, std::string name,
                                 std::filesystem::path executable);

    // Writes both files where they differ from what they should be; none on success, else why not.
    // A linked mimeapps.list stays a link (the file it leads to is rewritten) and one that cannot be
    // read is left alone.
    std::optional<std::string> install() const;

    std::string entryText() const;
    // `current` (the file's text, possibly empty) with the scheme's default set to this entry and
    // every other line kept.
    std::string mimeappsText(std::string_view current) const;
};

} // namespace platform::linux_backend
