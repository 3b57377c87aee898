#include "platform/linux/DesktopEntries.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace platform::linux_backend {
namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits an Exec= value into its arguments: double quotes group, a backslash escapes.
std::vector<std::string> execArguments(std::string_view exec) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            inQuotes = true;
            any = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (any || !current.empty()) args.push_back(std::move(current));
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.empty()) args.push_back(std::move(current));
    return args;
}

std::filesystem::file_time_type stampOf(const std::filesystem::path& folder) {
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(folder, ec);
    return ec ? std::filesystem::file_time_type::min() : stamp;
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

std::vector<std::filesystem::path> DesktopEntryIndex::applicationFolders(const std::optional<std::string>& dataHome,
                                                                         const std::optional<std::string>& dataDirs,
                                                                         const std::optional<std::string>& home) {
    std::vector<std::filesystem::path> folders;
    if (dataHome && !dataHome->empty() && dataHome->front() == '/')
        folders.push_back(std::filesystem::path(*dataHome) / "applications");
    else if (home && !home->empty())
        folders.push_back(std::filesystem::path(*home) / ".local/share/applications");
    std::string dirs = dataDirs && !dataDirs->empty() ? *dataDirs : "/usr/local/share:/usr/share";
    std::stringstream stream(dirs);
    std::string dir;
    while (std::getline(stream, dir, ':'))
        if (!dir.empty() && dir.front() == '/') folders.push_back(std::filesystem::path(dir) / "applications");
    return folders;
}

std::string DesktopEntryIndex::programOf(std::string_view exec) {
    auto args = execArguments(exec);
    std::size_t i = 0;
    if (i < args.size() && std::filesystem::path(args[i]).filename() == "env") {
        ++i;
        // Assignments and options ("-u NAME" and "--unset NAME" take the next word) come first.
        while (i < args.size() && (args[i].find('=') != std::string::npos || args[i].starts_with("-"))) {
            const bool takesWord = args[i] == "-u" || args[i] == "--unset" || args[i] == "-C" || args[i] == "--chdir";
            i += takesWord ? 2 : 1;
        }
    }
    if (i >= args.size()) return {};
    return std::filesystem::path(args[i]).filename().string();
}

std::optional<DesktopEntry> DesktopEntryIndex::parse(std::string_view text, std::string id) {
    DesktopEntry entry;
    entry.id = std::move(id);
    bool inMain = false;
    bool isApplication = false;
    std::string exec;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const auto key = trimmed(line.substr(0, eq));
        const auto value = trimmed(line.substr(eq + 1));
        if (key == "Type")
            isApplication = value == "Application";
        else if (key == "Name")
            entry.name = value;
        else if (key == "StartupWMClass")
            entry.startupWMClass = value;
        else if (key == "Exec")
            exec = value;
        else if (key == "Hidden" && value == "true")
            return std::nullopt;
    }
    if (!isApplication) return std::nullopt;
    entry.program = programOf(exec);
    return entry;
}

void DesktopEntryIndex::refreshIfChanged() {
    std::vector<std::filesystem::file_time_type> stamps;
    stamps.reserve(folders_.size());
    for (const auto& folder : folders_) stamps.push_back(stampOf(folder));
    if (loaded_ && stamps == stamps_) return;
    stamps_ = std::move(stamps);
    load();
}

void DesktopEntryIndex::load() {
    loaded_ = true;
    entries_.clear();
    std::set<std::string> seen;
    for (const auto& folder : folders_) {
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
            // The id is the path below the folder with "/" turned into "-".
            auto relative = path.lexically_relative(folder).string();
            relative.resize(relative.size() - std::string_view(".desktop").size());
            std::replace(relative.begin(), relative.end(), '/', '-');
            if (!seen.insert(relative).second) continue; // an earlier folder's entry wins
            std::ifstream file(path);
            std::stringstream text;
            text << file.rdbuf();
            if (auto entry = parse(text.str(), relative)) entries_.push_back(std::move(*entry));
        }
    }
}

const DesktopEntry* DesktopEntryIndex::byID(std::string_view id) {
    refreshIfChanged();
    for (const auto& entry : entries_)
        if (entry.id == id) return &entry;
    return nullptr;
}

const DesktopEntry* DesktopEntryIndex::byWindowClass(std::string_view windowClass) {
    if (windowClass.empty()) return nullptr;
    refreshIfChanged();
    for (const auto& entry : entries_)
        if (!entry.startupWMClass.empty() && equalIgnoringCase(entry.startupWMClass, windowClass)) return &entry;
    return nullptr;
}

const DesktopEntry* DesktopEntryIndex::byProgram(std::string_view program) {
    if (program.empty()) return nullptr;
    refreshIfChanged();
    for (const auto& entry : entries_)
        if (entry.program == program) return &entry;
    return nullptr;
}

} // namespace platform::linux_backend
