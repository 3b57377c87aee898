/*
 * Picks an image file for an icon name and pixel size by searching theme folders on disk. A lookup
 * walks from the configured theme through its inherited ones to build an ordered list of names,
 * then reads each theme's folder descriptions and tries its files, and falls back to the flat
 * pixmap folders. The text helpers parse the key=value files that describe themes and name the
 * user's choice. Nothing is cached between calls, so a lookup sees the disk as it is at that
 * moment.
 */
#include "platform/linux/IconTheme.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

namespace platform::linux_backend {

namespace {

constexpr const char* kExtensions[] = {".png", ".svg", ".xpm"};
// Enough for any real chain of inherited themes; a loop stops here too.
constexpr int kMaxThemes = 16;

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Takes the text only when the whole of it is a positive int: "48" gives 48, while "", "48px",
// "0", "-3" and a number too large for int give `fallback`.
int number(std::string_view s, int fallback) {
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() && value > 0 ? value : fallback;
}

std::vector<std::string> list(std::string_view s) {
    std::vector<std::string> out;
    while (!s.empty()) {
        const auto comma = s.find(',');
        const auto item = trim(s.substr(0, comma));
        if (!item.empty()) out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

// Groups of key=value lines, as index.theme and the desktops' settings files write them.
std::map<std::string, std::map<std::string, std::string>> readGroups(const std::filesystem::path& file) {
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::ifstream in(file);
    std::string line, group;
    while (std::getline(in, line)) {
        const std::string_view l = trim(line);
        if (l.empty() || l.front() == '#' || l.front() == ';') continue;
        if (l.front() == '[' && l.back() == ']') {
            group = std::string(l.substr(1, l.size() - 2));
            continue;
        }
        const auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        // emplace keeps the first value when a key repeats within a group; lines ahead of any
        // header land in the group with the empty name.
        groups[group].emplace(std::string(trim(l.substr(0, eq))), std::string(trim(l.substr(eq + 1))));
    }
    return groups;
}

// "48x48" gives 48; anything else none.
std::optional<int> squareSize(std::string_view folder) {
    const auto x = folder.find('x');
    // Both sides of the first x must match as text: "48x48@2" compares "48" with "48@2" and gives
    // none. A bare "x" passes here with two empty halves and is dropped by the size check below.
    if (x == std::string_view::npos || folder.substr(0, x) != folder.substr(x + 1)) return std::nullopt;
    const int size = number(folder.substr(0, x), 0);
    return size > 0 ? std::optional(size) : std::nullopt;
}

} // namespace

IconThemeLookup::IconThemeLookup(std::vector<std::filesystem::path> baseFolders,
                                 std::vector<std::filesystem::path> pixmapFolders, std::string themeName)
    : baseFolders_(std::move(baseFolders)),
      pixmapFolders_(std::move(pixmapFolders)),
      themeName_(std::move(themeName)) {}

std::string IconThemeLookup::userThemeName(const std::filesystem::path& configHome) {
    for (const char* gtk : {"gtk-4.0", "gtk-3.0"}) {
        auto groups = readGroups(configHome / gtk / "settings.ini");
        // operator[] adds a missing group or key as an empty string, so a missing file, group or
        // key moves the search on to the next file.
        if (auto name = groups["Settings"]["gtk-icon-theme-name"]; !name.empty()) return name;
    }
    auto kde = readGroups(configHome / "kdeglobals");
    return kde["Icons"]["Theme"];
}

std::optional<IconThemeLookup::Theme> IconThemeLookup::readTheme(const std::string& name) const {
    // A theme name is a folder name, never a path to somewhere else.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    bool exists = false;
    for (const auto& base : baseFolders_) {
        std::error_code ec;
        if (std::filesystem::is_directory(base / name, ec)) exists = true;
        const auto index = base / name / "index.theme";
        if (!isRegularFile(index)) continue;
        // The first index.theme in base order describes the theme alone; later ones are not
        // merged, though findIn still looks for images under every base folder.
        auto groups = readGroups(index);
        Theme theme;
        auto& head = groups["Icon Theme"];
        theme.inherits = list(head["Inherits"]);
        auto folders = list(head["Directories"]);
        for (auto& scaled : list(head["ScaledDirectories"])) folders.push_back(std::move(scaled));
        for (const auto& path : folders) {
            auto& g = groups[path];
            // Images made for a higher scale are drawn at their own size by Qt; the plain ones suffice.
            if (number(g["Scale"], 1) != 1) continue;
            Folder f;
            f.path = path;
            f.size = number(g["Size"], 0);
            // Also drops a listed folder that has no group of its own, since the lookup above made
            // an empty one.
            if (f.size == 0) continue;
            const std::string type = g.count("Type") ? g["Type"] : "Threshold";
            const int threshold = number(g["Threshold"], 2);
            f.scalable = type == "Scalable";
            // For Size=48, Fixed covers 48 alone, Threshold with its default of 2 covers 46 to 50,
            // and Scalable without limits of its own uses 48 for both. An unknown type counts as
            // Threshold.
            f.minSize = type == "Scalable" ? number(g["MinSize"], f.size)
                        : type == "Fixed"  ? f.size
                                           : f.size - threshold;
            f.maxSize = type == "Scalable" ? number(g["MaxSize"], f.size)
                        : type == "Fixed"  ? f.size
                                           : f.size + threshold;
            theme.folders.push_back(std::move(f));
        }
        return theme;
    }
    if (!exists) return std::nullopt;
    // No index: the folders tell the sizes.
    Theme theme;
    std::set<std::string> seen;
    for (const auto& base : baseFolders_) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(base / name, ec), end; !ec && it != end; it.increment(ec)) {
            const auto folder = it->path().filename().string();
            // A folder name found under several bases is listed once, because findIn tries every
            // base for it anyway.
            if (!seen.insert(folder).second) continue;
            if (folder == "scalable")
                theme.folders.push_back({"scalable/apps", 128, 1, 512, true});
            else if (const auto size = squareSize(folder))
                theme.folders.push_back({folder + "/apps", *size, *size, *size, false});
        }
    }
    if (name != "hicolor") theme.inherits = {"hicolor"};
    return theme;
}

// Gathers the candidates in one pass over the folders and ranks them afterwards. With fixed images
// of 32, 64 and 128 whose ranges miss the request, size 48 takes 64; size 256 takes a scalable
// image if there is one, else 128.
std::optional<std::filesystem::path> IconThemeLookup::findIn(const Theme& theme, const std::string& themeName,
                                                             const std::string& icon, int size) const {
    // Candidates by folder, the first base folder winning for a folder.
    std::optional<std::filesystem::path> exact, scalable;
    std::map<int, std::filesystem::path> fixed; // by size
    for (const auto& folder : theme.folders) {
        std::optional<std::filesystem::path> file;
        for (const auto& base : baseFolders_) {
            for (const char* extension : kExtensions)
                if (auto candidate = base / themeName / folder.path / (icon + extension); isRegularFile(candidate)) {
                    file = std::move(candidate);
                    break;
                }
            if (file) break;
        }
        if (!file) continue;
        // A scalable folder never counts as exact, even when its range holds the size.
        if (!folder.scalable && folder.minSize <= size && size <= folder.maxSize) {
            if (!exact) exact = *file;
        } else if (folder.scalable) {
            if (!scalable) scalable = *file;
        } else if (!fixed.contains(folder.size)) {
            fixed.emplace(folder.size, *file);
        }
    }
    if (exact) return exact;
    if (const auto larger = fixed.lower_bound(size); larger != fixed.end()) return larger->second;
    if (scalable) return scalable;
    if (!fixed.empty()) return fixed.rbegin()->second;
    return std::nullopt;
}

std::optional<std::filesystem::path> IconThemeLookup::find(const std::string& name, int size) const {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    // The user's theme, the themes it inherits (first listed first), hicolor last.
    std::vector<std::string> order;
    std::vector<std::string> pending;
    if (!themeName_.empty()) pending.push_back(themeName_);
    std::set<std::string> visited;
    while (!pending.empty() && static_cast<int>(order.size()) < kMaxThemes) {
        const std::string theme = pending.front();
        pending.erase(pending.begin());
        // hicolor is skipped wherever it is inherited, so that it comes after all the others;
        // `visited` drops repeats, which also ends a cycle such as A, B, A.
        if (theme == "hicolor" || !visited.insert(theme).second) continue;
        order.push_back(theme);
        // Parents go to the front of the queue, so the walk is depth first: A inheriting B and C,
        // with B inheriting D, gives A, B, D, C.
        if (const auto read = readTheme(theme))
            pending.insert(pending.begin(), read->inherits.begin(), read->inherits.end());
    }
    order.push_back("hicolor");
    for (const auto& themeName : order)
        if (const auto theme = readTheme(themeName))
            if (auto file = findIn(*theme, themeName, name, size)) return file;
    for (const auto& folder : pixmapFolders_)
        for (const char* extension : kExtensions)
            if (auto file = folder / (name + extension); isRegularFile(file)) return file;
    return std::nullopt;
}

} // namespace platform::linux_backend
