#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// The locale names a localized key is looked up under, most specific first: for "de_DE.UTF-8@euro"
// "de_DE@euro", "de_DE", "de@euro", "de". Empty for C and POSIX. Only the text of the name is
// read; the locale need not be installed.
struct EntryLocale {
    std::vector<std::string> candidates;

    static EntryLocale fromName(std::string_view name);
    // The first set of LC_ALL, LC_MESSAGES and LANG.
    static EntryLocale fromEnvironment();
};

// One desktop entry file (the freedesktop key-file format): groups of keys, each read as written.
// Lines that break the format (a key before any group, a malformed key or header, bytes that are
// not UTF-8) are skipped; the first of a repeated key or group counts.
class DesktopEntryFile {
public:
    // Larger files are not entries anyone writes: they are refused unread.
    static constexpr std::size_t maxSize = 256 * 1024;

    // None when the text is larger than maxSize.
    static std::optional<DesktopEntryFile> parse(std::string_view text);
    // None when the file cannot be read or is larger than maxSize.
    static std::optional<DesktopEntryFile> read(const std::filesystem::path& file);

    bool hasGroup(std::string_view group) const;
    // The value as written, escapes and all.
    const std::string* raw(std::string_view group, std::string_view key) const;
    // A string value with its escapes (\s \n \t \r \\) resolved.
    std::optional<std::string> string(std::string_view group, std::string_view key) const;
    // A localized string: key[locale] for the first candidate that has one, else the plain key.
    std::optional<std::string> localeString(std::string_view group, std::string_view key,
                                            const EntryLocale& locale) const;
    // A ";"-separated list ("\;" is a literal semicolon); empty items are dropped.
    std::vector<std::string> list(std::string_view group, std::string_view key) const;
    // "true" or "false"; none for anything else.
    std::optional<bool> boolean(std::string_view group, std::string_view key) const;

    static std::string unescape(std::string_view value);
    static std::vector<std::string> splitList(std::string_view value);

private:
    using Keys = std::map<std::string, std::string, std::less<>>;
    std::map<std::string, Keys, std::less<>> groups_;
};

} // namespace platform::linux_backend
