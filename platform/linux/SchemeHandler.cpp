#include "platform/linux/SchemeHandler.hpp"

#include "platform/Files.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/MimeAppsList.hpp"

#include <fstream>
#include <sstream>
#include <vector>

namespace platform::linux_backend {

namespace {

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeIfChanged(const std::filesystem::path& file, const std::string& text) {
    if (readText(file) == text) return true;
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
           "Terminal=false\n";
}

std::string SchemeHandler::mimeappsText(std::string_view current) const {
    return withDefaultApplication(current, "x-scheme-handler/" + scheme, desktopId);
}

std::optional<std::string> SchemeHandler::install() const {
    if (!AutostartLoginItem::execLine(executable)) return "the program's path cannot be written into a desktop entry";
    const auto entry = applicationsFolder / desktopId;
    if (!writeIfChanged(entry, entryText())) return "cannot write " + entry.string();
    const std::string current = readText(mimeappsFile).value_or("");
    if (!writeIfChanged(mimeappsFile, mimeappsText(current))) return "cannot write " + mimeappsFile.string();
    return std::nullopt;
}

} // namespace platform::linux_backend
