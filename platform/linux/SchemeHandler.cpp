/*
 * Builds the desktop entry and the default-application line for a URL scheme, and writes both for
 * the user. `forUser` only fills in the paths; `install` does the writing, taking its contents
 * from `entryText` and `mimeappsText`, which touch no file.
 */
#include "platform/linux/SchemeHandler.hpp"

#include "platform/Files.hpp"
#include "platform/MimeAppsList.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/LinuxFiles.hpp"

namespace platform::linux_backend {

namespace {

bool writeIfChanged(const std::filesystem::path& file, const std::string& text) {
    // A file that is missing or cannot be read does not compare equal, so it goes on to be
    // written; an equal one is left untouched.
    if (posix::read(file) == text) return true;
    if (!posix::createDirectories(file.parent_path())) return false;
    return posix::writeAtomically(file, text);
}

} // namespace

SchemeHandler SchemeHandler::forUser(std::string scheme, std::string desktopId, std::string name,
                                     std::filesystem::path executable) {
    return SchemeHandler{std::move(scheme),     std::move(desktopId),        std::move(name),
                         std::move(executable), dataHome() / "applications", configHome() / "mimeapps.list"};
}

std::string SchemeHandler::entryText() const {
    const auto exec = AutostartLoginItem::execLine(executable);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           name +
           "\n"
           "Exec=" +
           exec.value_or("") +
           " %u\n"
           "MimeType=x-scheme-handler/" +
           scheme +
           ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           // KWin offers its fake keyboard only to a program whose entry asks for it: the keys that
           // send a blocked browser tab to the block page.
           "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
}

std::string SchemeHandler::mimeappsText(std::string_view current) const {
    return mimeapps::withDefault(current, scheme, desktopId);
}

std::optional<std::string> SchemeHandler::install() const {
    // Checked first because `entryText` puts an empty string where no Exec line can be made, and
    // such an entry must not reach the disk.
    if (!AutostartLoginItem::execLine(executable)) return "the program's path cannot be written into a desktop entry";
    const auto entry = applicationsFolder / desktopId;
    if (!writeIfChanged(entry, entryText())) return "cannot write " + entry.string();
    // Comes last, so that the default is not set to an entry that failed to be written.
    return mimeapps::rewrite(mimeappsFile, [this](std::string_view current) { return mimeappsText(current); });
}

} // namespace platform::linux_backend
