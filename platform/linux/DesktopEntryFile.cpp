/*
 * Parses the text of a desktop entry file into groups of keys and decodes values when they are
 * asked for. Parsing is lenient: a malformed line is skipped, and only an unreadable or oversized
 * file gives no result. Values are stored trimmed but still escaped, because plain strings and
 * lists resolve escapes differently. The getters share one raw lookup, and localized reads first
 * try the key with each locale candidate, in order.
 */
#include "platform/linux/DesktopEntryFile.hpp"

#include "platform/Files.hpp"

#include <cstdlib>
#include <fstream>

namespace platform::linux_backend {
namespace {

// Also drops a carriage return at the end, so files with CRLF line endings parse alike. The result
// is a view into the argument's text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Decodes each character to check its value as well as its byte pattern. The bytes E2 82 AC give
// 2, then 0x82, then 0x20AC, which is above the three-byte minimum of 0x800 and accepted.
bool isValidUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = c & 0x07u;
        } else {
            return false;
        }
        // Must precede the loop below, which reads the following bytes without checking the end.
        if (i + length > s.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Refuses overlong forms, values beyond Unicode and surrogates. C0 AF decodes to 0x2F,
        // which is below the two-byte minimum of 0x80.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isLocaleCharacter(char c) { return isKeyCharacter(c) || c == '_' || c == '@' || c == '.'; }

// Key or Key[locale].
bool isValidKey(std::string_view key) {
    // Without a bracket, open is npos and base is the whole key.
    const auto open = key.find('[');
    const auto base = key.substr(0, open);
    if (base.empty()) return false;
    for (char c : base)
        if (!isKeyCharacter(c)) return false;
    if (open == std::string_view::npos) return true;
    // At least one character must stand between the brackets: "Name[]" has 6 characters where open
    // + 3 is 7, so it is refused, while "Name[d]" passes.
    if (key.back() != ']' || key.size() < open + 3) return false;
    for (char c : key.substr(open + 1, key.size() - open - 2))
        if (!isLocaleCharacter(c)) return false;
    return true;
}

// Bytes above 0x7F are allowed, as parse() has already checked the line's UTF-8.
bool isValidGroupName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '[' || c == ']' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

} // namespace

// Lists the suffixes to try, most specific first: "de_AT.UTF-8@euro" gives "de_AT@euro", "de_AT",
// "de@euro" and "de". The encoding plays no part. "C" and "POSIX" give no candidates, so the
// unlocalized key is used.
EntryLocale EntryLocale::fromName(std::string_view name) {
    EntryLocale locale;
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return locale;
    std::string_view modifier;
    // The modifier follows the encoding, so it must be taken off first; cutting at the dot would
    // lose it.
    if (const auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at); // with its "@"
        name = name.substr(0, at);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string_view language = name;
    std::string_view country;
    if (const auto underscore = name.find('_'); underscore != std::string_view::npos) {
        language = name.substr(0, underscore);
        country = name.substr(underscore); // with its "_"
    }
    if (language.empty()) return locale;
    auto add = [&](std::string_view a, std::string_view b, std::string_view c) {
        std::string candidate = std::string(a) + std::string(b) + std::string(c);
        for (const auto& existing : locale.candidates)
            if (existing == candidate) return;
        locale.candidates.push_back(std::move(candidate));
    };
    if (!country.empty() && !modifier.empty()) add(language, country, modifier);
    if (!country.empty()) add(language, country, {});
    if (!modifier.empty()) add(language, modifier, {});
    add(language, {}, {});
    return locale;
}

// The first variable that is not empty decides, even when it names no language: LC_ALL=C with
// LANG=de_DE gives no candidates.
EntryLocale EntryLocale::fromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return fromName(value);
    }
    return {};
}

std::optional<DesktopEntryFile> DesktopEntryFile::parse(std::string_view text) {
    if (text.size() > maxSize) return std::nullopt;
    DesktopEntryFile file;
    Keys* group = nullptr; // null before the first header and inside a repeated group
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its newline and then ends with the text.
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#' || !isValidUTF8(line)) continue;
        if (line.front() == '[') {
            // The size test keeps size() - 2 from wrapping around for a lone "[". For "[]" the
            // name is empty and is refused below.
            const auto name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view();
            if (line.back() != ']' || !isValidGroupName(name)) {
                group = nullptr; // the keys that follow belong to no group anyone asks for
                continue;
            }
            // Only the first group of a name counts; the keys below a repeated header are ignored
            // rather than merged.
            auto [it, inserted] = file.groups_.try_emplace(std::string(name));
            group = inserted ? &it->second : nullptr;
            continue;
        }
        if (!group) continue;
        // Splits at the first equals sign, so later ones belong to the value: "Exec=env A=b tool"
        // keeps "env A=b tool".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = trimmed(line.substr(0, equals));
        if (!isValidKey(key)) continue;
        // try_emplace keeps the first value when a key is repeated.
        group->try_emplace(std::string(key), std::string(trimmed(line.substr(equals + 1))));
    }
    return file;
}

std::optional<DesktopEntryFile> DesktopEntryFile::read(const std::filesystem::path& path) {
    // Entries are often links (into a package's folder); a FIFO or an endless file is never waited on.
    const auto text = posix::read(path, maxSize, true);
    if (!text) return std::nullopt;
    return parse(*text);
}

bool DesktopEntryFile::hasGroup(std::string_view group) const { return groups_.find(group) != groups_.end(); }

// Null covers both a missing group and a missing key. The pointer leads into this object's own
// storage, so it must not outlive it.
const std::string* DesktopEntryFile::raw(std::string_view group, std::string_view key) const {
    const auto g = groups_.find(group);
    if (g == groups_.end()) return nullptr;
    const auto k = g->second.find(key);
    return k == g->second.end() ? nullptr : &k->second;
}

// A key with nothing after the equals sign gives an empty string; none means that the key is
// absent.
std::optional<std::string> DesktopEntryFile::string(std::string_view group, std::string_view key) const {
    const auto* value = raw(group, key);
    if (!value) return std::nullopt;
    return unescape(*value);
}

std::optional<std::string> DesktopEntryFile::localeString(std::string_view group, std::string_view key,
                                                          const EntryLocale& locale) const {
    // The first candidate present wins, even if its value is empty.
    for (const auto& candidate : locale.candidates) {
        std::string localized;
        localized.reserve(key.size() + candidate.size() + 2);
        localized.append(key).append("[").append(candidate).append("]");
        if (const auto* value = raw(group, localized)) return unescape(*value);
    }
    return string(group, key);
}

// Splits the raw value, not the result of string(). In "a\\;b" the two backslashes are one escaped
// backslash and the semicolon separates; unescaping first would leave "a\;b", a single item.
std::vector<std::string> DesktopEntryFile::list(std::string_view group, std::string_view key) const {
    const auto* value = raw(group, key);
    if (!value) return {};
    return splitList(*value);
}

// Accepts just the exact words. "True" or "1" gives none, like a missing key, and the caller
// chooses what that means.
std::optional<bool> DesktopEntryFile::boolean(std::string_view group, std::string_view key) const {
    const auto* value = raw(group, key);
    if (!value) return std::nullopt;
    if (*value == "true") return true;
    if (*value == "false") return false;
    return std::nullopt;
}

// Works in one pass from the left, so "\\n" becomes a backslash and an "n", not a line break. A
// single backslash at the very end is kept.
std::string DesktopEntryFile::unescape(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            result += c;
            continue;
        }
        switch (value[i + 1]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        default: result += c; continue; // not an escape: the backslash stays, the next character follows
        }
        // Skips the second character of the escape just resolved.
        ++i;
    }
    return result;
}

// Empty items are dropped and "\;" is a literal semicolon: "a;;b\;c;" gives "a" and "b;c".
std::vector<std::string> DesktopEntryFile::splitList(std::string_view value) {
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (c == '\\' && i + 1 < value.size()) {
            // Passes exactly the backslash and the character after it, so an unknown pair is kept
            // as written.
            item += unescape(value.substr(i, 2));
            ++i;
        } else if (c == ';') {
            if (!item.empty()) items.push_back(std::move(item));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // item.
            item.clear();
        } else {
            item += c;
        }
    }
    // The closing semicolon is optional, so the last item may still be pending here.
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

} // namespace platform::linux_backend
