/*
 * Turns a key with integer arguments into text by finding its translation, then scanning that
 * pattern once, left to right, and replacing placeholders as they come.
 */
#include "ui/text/Localization.hpp"

#include <cctype>

namespace ui {

// The result may refer to the caller's own key, so that key must live as long as the reference is
// used.
const std::string& Localization::lookup(const std::string& key) const {
    auto it = table_.find(key);
    return it == table_.end() ? key : it->second;
}

std::string Localization::format(const LocalizedString& s) const { return formatIntegers(lookup(s.key), s.arguments); }

std::string formatIntegers(const std::string& pattern, const std::vector<std::int64_t>& arguments) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[n$](l|ll)?(d|i|u)
        size_t k = i + 1;
        size_t position = 0;
        size_t digits = k;
        while (digits < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[digits]))) ++digits;
        if (digits > k && digits < pattern.size() && pattern[digits] == '$') {
            position = std::stoul(pattern.substr(k, digits - k));
            k = digits + 1;
        }
        while (k < pattern.size() && pattern[k] == 'l') ++k;
        if (k < pattern.size() && (pattern[k] == 'd' || pattern[k] == 'i' || pattern[k] == 'u')) {
            // A numbered placeholder leaves the running count alone: with arguments 7 and 9, "%2$d
            // %d" gives "9 7".
            size_t index = position > 0 ? position - 1 : next++;
            if (index < arguments.size()) {
                out += std::to_string(arguments[index]);
                i = k;
                continue;
            }
        }
        // Only the sign is written; the loop copies the rest as ordinary characters.
        out += '%';
    }
    return out;
}

} // namespace ui
