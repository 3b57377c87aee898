#include "platform/linux/AutostartLoginItem.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/Files.hpp"
#include "platform/linux/LinuxFiles.hpp"

namespace platform::linux_backend {
namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The value of a key in the [Desktop Entry] group; none when absent.
std::optional<std::string> entryValue(const std::string& content, std::string_view key) {
    bool inMainGroup = false;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const auto line = trimmed(std::string_view(content).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (trimmed(std::string_view(line).substr(0, equals)) == key)
            return trimmed(std::string_view(line).substr(equals + 1));
    }
    return std::nullopt;
}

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
    if (entryValue(*content, "Hidden") == "true") return ServiceStatus::notRegistered;
    if (entryValue(*content, "X-GNOME-Autostart-enabled") == "false") return ServiceStatus::notRegistered;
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
