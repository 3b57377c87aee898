/*
 * Edits the default handler of a URL scheme in the text of a mimeapps list and writes the result
 * back to disk. withDefault and withoutDefault work on text only: they split it into lines, follow
 * which group each line is in, and change only lines under the defaults group. rewrite does the
 * file work around such an edit: it resolves links, reads, calls the edit, and writes only if the
 * text came back different.
 */
#include "platform/MimeAppsList.hpp"

#include "platform/Files.hpp"

#include <cerrno>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace platform::mimeapps {

namespace {

constexpr std::string_view kDefaultsGroup = "[Default Applications]";

// '\r' is stripped as well, so group and key comparisons also hold for lines that end in CRLF.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string each; std::getline(in, each);) lines.push_back(each);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    // Each line gets a newline, so a text whose last line had none gains one: "a\nb" becomes
    // "a\nb\n".
    std::string text;
    for (const auto& each : lines) text += each + "\n";
    return text;
}

// The value of a "key=value" line whose key is `key`; none for any other line.
std::optional<std::string> valueOf(const std::string& line, const std::string& key) {
    const std::string text = trimmed(line);
    const auto equals = text.find('=');
    // Spaces around the key are ignored, so "key = v" matches, but a commented-out "#key=v" does
    // not, as its key begins with '#'.
    if (equals == std::string::npos || trimmed(std::string_view(text).substr(0, equals)) != key) return std::nullopt;
    return trimmed(std::string_view(text).substr(equals + 1));
}

bool isGroup(const std::string& line) {
    const std::string text = trimmed(line);
    return !text.empty() && text.front() == '[';
}

} // namespace

std::string withDefault(std::string_view current, std::string_view scheme, std::string_view desktopId) {
    const std::string key = "x-scheme-handler/" + std::string(scheme);
    const std::string line = key + "=" + std::string(desktopId) + ";";
    std::vector<std::string> lines = linesOf(current);

    // Within [Default Applications]: replace the key's line, or add one at the group's end.
    bool inDefaults = false;
    bool done = false;
    std::optional<std::size_t> groupEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroup(lines[i])) {
            // Index of the header that follows the first defaults group; it stays unset when that
            // group runs to the end of the text.
            if (inDefaults && !groupEnd) groupEnd = i;
            inDefaults = trimmed(lines[i]) == kDefaultsGroup;
            continue;
        }
        if (!inDefaults || done) continue;
        // This tests whether the line has the key, not whether its value is filled: "key=" is
        // replaced too.
        if (valueOf(lines[i], key)) {
            lines[i] = line;
            done = true;
        }
    }
    if (!done) {
        bool hasGroup = false;
        for (const auto& each : lines) hasGroup = hasGroup || trimmed(each) == kDefaultsGroup;
        if (!hasGroup) {
            // A blank line sets the new group apart, unless the text is empty or already ends in
            // one.
            if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
            lines.emplace_back(kDefaultsGroup);
            lines.push_back(line);
        } else {
            // With the header at 0, an entry at 1, a blank at 2 and the next group at 3, this
            // starts at 3 and backs up to 2, so the new line follows the entry. It cannot pass the
            // group's own header, which is not blank.
            std::size_t at = groupEnd.value_or(lines.size());
            // Before the blank lines that close the group.
            while (at > 0 && trimmed(lines[at - 1]).empty()) --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    }
    return joined(lines);
}

std::string withoutDefault(std::string_view current, std::string_view scheme, std::string_view desktopId) {
    const std::string key = "x-scheme-handler/" + std::string(scheme);
    std::vector<std::string> lines = linesOf(current);
    std::vector<std::string> kept;
    bool inDefaults = false;
    bool changed = false;
    for (auto& line : lines) {
        if (isGroup(line)) {
            inDefaults = trimmed(line) == kDefaultsGroup;
        } else if (const auto value = inDefaults ? valueOf(line, key) : std::nullopt) {
            // Collects the other ids in their order: taking "a.desktop" out of
            // "a.desktop;b.desktop;" leaves "b.desktop;".
            std::string rest;
            bool ours = false;
            std::istringstream ids(*value);
            for (std::string id; std::getline(ids, id, ';');) {
                const std::string each = trimmed(id);
                if (each == desktopId) {
                    ours = true;
                } else if (!each.empty()) {
                    rest += each + ";";
                }
            }
            if (ours) {
                changed = true;
                // Leaving the loop here keeps the line out of `kept`, which deletes it.
                if (rest.empty()) continue;
                line = key + "=" + rest;
            }
        }
        kept.push_back(line);
    }
    // Without a match the input goes back byte for byte, not through joined(), which could add a
    // final newline and make rewrite() see a difference.
    return changed ? joined(kept) : std::string(current);
}

std::optional<std::string> rewrite(const std::filesystem::path& file,
                                   const std::function<std::string(std::string_view current)>& edit, bool* changed) {
    // Cleared first, so that each early return below reports that nothing was written.
    if (changed) *changed = false;
    const auto target = posix::linkTarget(file);
    if (!target) return file.string() + " is a link that leads nowhere";
    std::string current;
    struct stat info {};
    const bool existed = ::lstat(target->c_str(), &info) == 0;
    if (existed) {
        // Followed already: the target itself is read, never waited on, never read past the bound.
        auto text = posix::read(*target, posix::kReadLimit, false);
        if (!text) return "cannot read " + target->string() + "; it is left as it is";
        // errno is still the one lstat set. Only ENOENT counts as an empty list; on another error,
        // such as a denied directory, going on would treat a file that may exist as empty.
        current = std::move(*text);
    } else if (errno != ENOENT) {
        return "cannot read " + target->string() + "; it is left as it is";
    }
    const std::string next = edit(current);
    // Comes before the directories are made, so an edit without effect leaves no trace on disk.
    if (next == current) return std::nullopt;
    if (!posix::createDirectories(target->parent_path()) || !posix::writeAtomically(*target, next))
        return "cannot write " + target->string();
    // The new file is made 0600; the desktop's readers keep the access they had.
    if (existed) ::chmod(target->c_str(), info.st_mode & 0777);
    if (changed) *changed = true;
    return std::nullopt;
}

} // namespace platform::mimeapps
