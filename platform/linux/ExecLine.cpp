/*
 * Splits an Exec line into words and fills in its field codes, giving an argument vector that
 * needs no shell. The splitter records for each character whether it was quoted, and the expansion
 * works on the finished words, so an address or name with spaces stays within one argument.
 * Splitting and expansion give no result at the first thing they cannot accept; the lookup of the
 * program's name is more lenient and falls back to cutting at spaces.
 */
#include "platform/linux/ExecLine.hpp"

#include <filesystem>

namespace platform::linux_backend {
namespace {

// One argument as split, with which of its characters came from inside double quotes.
struct Word {
    std::string text;
    // As long as text: quoted[i] belongs to text[i], so a push to one needs a push to the other.
    std::vector<bool> quoted;
};

bool isReserved(char c) {
    switch (c) {
    case '\'':
    case '\\':
    case '>':
    case '<':
    case '~':
    case '|':
    case '&':
    case ';':
    case '$':
    case '*':
    case '?':
    case '#':
    case '(':
    case ')':
    case '`':
    case '\n':
    case '\r': return true;
    default: return false;
    }
}

std::optional<std::vector<Word>> words(std::string_view exec) {
    std::vector<Word> result;
    Word current;
    bool inWord = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\') {
                if (i + 1 == exec.size()) return std::nullopt;
                // Inside quotes a backslash must be followed by one of four characters and is
                // itself dropped: \$ gives $, while \n refuses the line.
                const char next = exec[++i];
                if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
                current.text += next;
                current.quoted.push_back(true);
            } else if (c == '`' || c == '$' || c == '\0') {
                return std::nullopt;
            } else {
                current.text += c;
                current.quoted.push_back(true);
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) result.push_back(std::move(current));
            // Reset because a moved-from word has no set content. A run of blanks adds no empty
            // words, as inWord is already false.
            current = {};
            inWord = false;
        } else if (c == '"') {
            inQuotes = true;
            // An opening quote alone starts a word, so "" yields an empty argument, and quotes can
            // sit inside one: a"b c"d is the single word ab cd.
            inWord = true;
        } else if (isReserved(c) || c == '\0') {
            return std::nullopt;
        } else {
            current.text += c;
            current.quoted.push_back(false);
            inWord = true;
        }
    }
    if (inQuotes) return std::nullopt;
    if (inWord) result.push_back(std::move(current));
    if (result.empty()) return std::nullopt;
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The prefix must be given in lower case, as just the text is folded.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<std::string>> ExecLine::split(std::string_view exec) {
    auto list = words(exec);
    if (!list) return std::nullopt;
    std::vector<std::string> args;
    args.reserve(list->size());
    for (auto& word : *list) args.push_back(std::move(word.text));
    return args;
}

std::optional<std::string> ExecLine::localPath(std::string_view address) {
    if (!startsWithIgnoringCase(address, "file://")) return std::nullopt;
    auto rest = address.substr(7);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Two digits must follow the '%': in /a%2, size 4, i is 2 and 2 + 2 reaches the end, so it
        // is refused.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]), low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char decoded = static_cast<char>(high * 16 + low);
        // A null byte would end the path early wherever it is used as a C string.
        if (decoded == '\0') return std::nullopt;
        path += decoded;
        i += 2;
    }
    return path;
}

std::optional<std::vector<std::string>> ExecLine::command(std::string_view exec, const ExecTarget& target) {
    if (target.address.find('\0') != std::string::npos) return std::nullopt;
    auto list = words(exec);
    if (!list) return std::nullopt;
    std::vector<std::string> args;
    int fileCodes = 0;
    std::optional<std::string> path; // %f and %F, looked up once
    auto filePath = [&]() -> const std::string* {
        if (!path) path = localPath(target.address);
        return path ? &*path : nullptr;
    };
    for (std::size_t w = 0; w < list->size(); ++w) {
        const Word& word = (*list)[w];
        const bool isProgram = w == 0;
        // Codes that stand for whole arguments.
        if (!isProgram && word.text.size() == 2 && word.text[0] == '%' && !word.quoted[0]) {
            const char code = word.text[1];
            if (code == 'U') {
                ++fileCodes;
                args.push_back(target.address);
                continue;
            }
            if (code == 'F') {
                ++fileCodes;
                const auto* p = filePath();
                if (!p) return std::nullopt;
                args.push_back(*p);
                continue;
            }
            if (code == 'i') {
                if (!target.icon.empty()) {
                    args.emplace_back("--icon");
                    args.push_back(target.icon);
                }
                continue;
            }
            if (code == 'd' || code == 'D' || code == 'n' || code == 'N' || code == 'v' || code == 'm')
                continue; // deprecated: dropped with its argument
        }
        std::string arg;
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            const char c = word.text[i];
            if (c != '%') {
                arg += c;
                continue;
            }
            // A '%' at the end has no code, and here both characters of a code must be inside
            // quotes or both outside: "%"u is refused.
            if (i + 1 == word.text.size() || word.quoted[i] != word.quoted[i + 1]) return std::nullopt;
            const char code = word.text[++i];
            if (code == '%') {
                arg += '%';
                continue;
            }
            // Field codes inside quotes mean nothing defined, and the program is never the address.
            if (word.quoted[i] || isProgram) return std::nullopt;
            // Replacement text goes into arg as it is and is not scanned again, so a '%' or a
            // space in the address or name keeps its plain meaning.
            switch (code) {
            case 'u':
                ++fileCodes;
                arg += target.address;
                break;
            case 'f': {
                ++fileCodes;
                const auto* p = filePath();
                if (!p) return std::nullopt;
                arg += *p;
                break;
            }
            case 'c': arg += target.name; break;
            case 'k': arg += target.location; break;
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm': break;
            default: return std::nullopt; // %U %F %i inside a longer argument, or unknown
            }
        }
        // Pushed even when empty: a word %c with no name gives an empty argument.
        args.push_back(std::move(arg));
    }
    // The line foo %u %U counts 2 and is refused; foo -n counts 0 and becomes foo, -n and the
    // address.
    if (fileCodes > 1) return std::nullopt;
    if (fileCodes == 0) args.push_back(target.address);
    // The first argument comes from the first word, which no field code can drop or fill; a line
    // whose program is "" ends here.
    if (args.empty() || args[0].empty()) return std::nullopt;
    return args;
}

std::string ExecLine::programOf(std::string_view exec) {
    auto split = ExecLine::split(exec);
    std::vector<std::string> args;
    if (split) {
        args = std::move(*split);
    } else {
        // A line this backend will not run can still name its program.
        std::size_t start = 0;
        while (start < exec.size()) {
            // The minimum turns a missing space into the end of the line; start then passes it and
            // the loop ends.
            const auto end = std::min(exec.find(' ', start), exec.size());
            if (end > start) args.emplace_back(exec.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t i = 0;
    if (i < args.size() && std::filesystem::path(args[i]).filename() == "env") {
        ++i;
        // Assignments and options ("-u NAME" and "--unset NAME" take the next word) come first.
        while (i < args.size() && (args[i].find('=') != std::string::npos || args[i].starts_with("-"))) {
            const bool takesWord = args[i] == "-u" || args[i] == "--unset" || args[i] == "-C" || args[i] == "--chdir";
            // For env -u NAME A=1 /usr/bin/foo, i goes 1, 3, 4 and stops at the program.
            i += takesWord ? 2 : 1;
        }
    }
    // A trailing -u can carry i past the end, hence >= and not ==.
    if (i >= args.size()) return {};
    return std::filesystem::path(args[i]).filename().string();
}

} // namespace platform::linux_backend
