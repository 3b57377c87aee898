#pragma once
// Localised texts: a key is looked up in a table of translations, then integers are set into
// its placeholders (%d, %ld, %lld, %u, %1$lld …; %% is a percent sign). Only integers are
// ever formatted into a key; other data is shown verbatim and never read as a key or markup.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

struct LocalizedString {
    std::string key;
    std::vector<std::int64_t> arguments;
    friend bool operator==(const LocalizedString&, const LocalizedString&) = default;
};

// A localisation key from a string literal, with integer arguments.
template <size_t N, class... Ints>
LocalizedString L(const char (&key)[N], Ints... arguments) {
    return {std::string(key, N - 1), {static_cast<std::int64_t>(arguments)...}};
}

class Localization {
public:
    Localization() = default;
    explicit Localization(std::unordered_map<std::string, std::string> table) : table_(std::move(table)) {}
    // The translation of the key, or the key itself when the table has none.
    const std::string& lookup(const std::string& key) const;
    std::string format(const LocalizedString& s) const;

private:
    std::unordered_map<std::string, std::string> table_;
};

// Sets integers into a pattern's placeholders; a placeholder without a matching argument is
// left as written.
std::string formatIntegers(const std::string& pattern, const std::vector<std::int64_t>& arguments);

} // namespace ui
