#include "platform/linux/AutostartLoginItem.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/Files.hpp"
#include "platform/linux/DesktopEntryFile.hpp"
#include "platform/linux/LinuxFiles.hpp"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kGroup = "Desktop Entry";

} // namespace

AutostartLoginItem::AutostartLoginItem(RunLoop& runLoop, std::filesystem::path entryFile,
                                       std::filesystem::path executable)
    : runLoop_(runLoop), entryFile_(std::move(entryFile)), executable_(std::move(executable)) {}

std::filesystem::path AutostartLoginItem::defaultEntryFile() {
    return configHome() / "autostart" / "com.tembrook.corve.mac.desktop";
}

std::optional<std::string> AutostartLoginItem::execLine(const std::filesystem::path& executable) {
    const auto path = executable.string();
    if (path.empty() || path.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    // A path without reserved characters goes unquoted: simpler readers of entries (xdg-open
    // without a desktop environment, which is what browsers call for links) take the first word
    // as the program, quotes and all.
    if (path.find_first_of(" \t\"'\\><~|&;$*?#()`") == std::string::npos) {
        std::string plain;
        for (char c : path) {
            if (c == '%') plain += '%'; // a field code would otherwise start
            plain += c;
        }
        return plain;
    }
    // Inside double quotes, ", `, $ and \ take a backslash; % is doubled as a field code would
    // otherwise start; then the whole value is escaped once more as a desktop-entry string.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

ServiceStatus AutostartLoginItem::status() const {
    auto content = posix::read(entryFile_);
    if (!content) return ServiceStatus::notRegistered;
    const auto entry = DesktopEntryFile::parse(*content);
    if (!entry) return ServiceStatus::notRegistered;
    if (entry->boolean(kGroup, "Hidden") == true) return ServiceStatus::notRegistered;
    if (entry->boolean(kGroup, "X-GNOME-Autostart-enabled") == false) return ServiceStatus::notRegistered;
    return ServiceStatus::enabled;
}

std::optional<std::string> AutostartLoginItem::registerService() {
    auto exec = execLine(executable_);
    if (!exec) return std::string("the program's path cannot be written into an autostart entry");
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Stillwend\n"
        "Exec=" +
        *exec +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    if (!posix::createDirectories(entryFile_.parent_path()))
        return "cannot create " + entryFile_.parent_path().string();
    if (!posix::writeAtomically(entryFile_, entry)) return "cannot write " + entryFile_.string();
    return std::nullopt;
}

void AutostartLoginItem::unregisterService(std::function<void(std::optional<std::string>)> completion) {
    std::optional<std::string> failure;
    if (::unlink(entryFile_.c_str()) != 0 && errno != ENOENT)
        failure = "cannot remove " + entryFile_.string() + ": " + std::strerror(errno);
    runLoop_.post([completion = std::move(completion), failure] {
        if (completion) completion(failure);
    });
}

} // namespace platform::linux_backend
