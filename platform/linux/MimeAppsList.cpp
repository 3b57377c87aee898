/*
 * Rewrites the text of a MIME associations list so that one key in the default applications group
 * names the given desktop file. The text is split into lines, the key's line is replaced or a new
 * one inserted, and the lines are joined again; other lines keep their content and order.
 */
#include "platform/linux/MimeAppsList.hpp"

#include <optional>
#include <vector>

namespace platform::linux_backend {

namespace {

constexpr std::string_view kDefaultsGroup = "[Default Applications]";

std::string trimmed(std::string_view text) {
    // Carriage returns count as blank, so headers and keys in CRLF text still match.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::string withDefaultApplication(std::string_view current, std::string_view key, std::string_view desktopId) {
    const std::string line = std::string(key) + "=" + std::string(desktopId) + ";";
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < current.size();) {
        const auto end = current.find('\n', start);
        // A final newline adds no empty line: "a\n" gives just "a". Text after the last newline is
        // kept as a line.
        lines.emplace_back(current.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    // Within [Default Applications]: replace the key's line, or add one at the group's end.
    bool inDefaults = false;
    bool done = false;
    std::optional<std::size_t> groupEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = trimmed(lines[i]);
        if (!text.empty() && text.front() == '[') {
            // Index of the header that follows the first defaults group, which is where that group
            // stops.
            if (inDefaults && !groupEnd) groupEnd = i;
            inDefaults = text == kDefaultsGroup;
            continue;
        }
        // Only the first matching line is replaced. The scan goes through later groups too, so a
        // repeated defaults group is also searched.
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
            // With no later header the group runs to the end of the text. For a header, one entry,
            // a blank line and another header, groupEnd is 3 and the new line goes in at 2.
            std::size_t at = groupEnd.value_or(lines.size());
            // Before the blank lines that close the group.
            while (at > 0 && trimmed(lines[at - 1]).empty()) --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    }
    std::string text;
    // Every line gets a newline, so the result ends with one even if the input did not.
    for (const auto& each : lines) text += each + "\n";
    return text;
}

} // namespace platform::linux_backend
