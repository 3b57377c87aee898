#include "platform/linux/SchemeHandler.hpp"

#include "platform/Files.hpp"
#include "platform/linux/AutostartLoginItem.hpp"
#include "platform/linux/LinuxFiles.hpp"

#include <fstream>
#include <sstream>
#include <vector>

namespace platform::linux_backend {

namespace {

constexpr std::string_view kDefaultsGroup = "[Default Applications]";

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

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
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
    const std::string key = "x-scheme-handler/" + scheme;
    const std::string line = key + "=" + desktopId + ";";
    std::vector<std::string> lines;
    std::istringstream in{std::string(current)};
    for (std::string each; std::getline(in, each);) lines.push_back(each);

    // Within [Default Applications]: replace the key's line, or add one at the group's end.
    bool inDefaults = false;
    bool done = false;
    std::optional<std::size_t> groupEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = trimmed(lines[i]);
        if (!text.empty() && text.front() == '[') {
            if (inDefaults && !groupEnd) groupEnd = i;
            inDefaults = text == kDefaultsGroup;
            continue;
        }
        if (!inDefaults || done) continue;
        const auto equals = text.find('=');
        if (equals != std::string::npos && trimmed(std::string_view(text).substr(0, equals)) == key) {
            lines[i] = line;
            done = true;
        }
    }
    if (!done) {
        bool hasGroup = false;
        for (const auto& each : lines) hasGroup = hasGroup || trimmed(each) == kDefaultsGroup;
        if (!hasGroup) {
            if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
            lines.emplace_back(kDefaultsGroup);
            lines.push_back(line);
        } else {
            std::size_t at = groupEnd.value_or(lines.size());
            // Before the blank lines that close the group.
            while (at > 0 && trimmed(lines[at - 1]).empty()) --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    }
    std::string text;
    for (const auto& each : lines) text += each + "\n";
    return text;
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
