#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// What an entry's field codes stand for when it is asked to open one address.
struct ExecTarget {
    std::string address;  // %u, %U; always exactly one argument
    std::string icon;     // %i gives "--icon" and this when not empty
    std::string name;     // %c
    std::string location; // %k
};

// An entry's Exec value (its string escapes already resolved) under the desktop entry quoting
// rules. Anything that would need a shell to mean what it says is refused, never guessed:
// unbalanced quotes, reserved characters outside quotes, a backslash or an unescaped "$" or "`"
// inside them.
class ExecLine {
public:
    // The arguments with quoting removed and field codes left as written; none when refused.
    static std::optional<std::vector<std::string>> split(std::string_view exec);

    // The argument vector that opens the target's address; none when refused: a field code the
    // standard does not know or inside quotes, more than one of %f %F %u %U, a field code in the
    // program's name, %f or %F for an address that is not a local file. With no file or address
    // code the address is appended as the last argument.
    static std::optional<std::vector<std::string>> command(std::string_view exec, const ExecTarget& target);

    // The local path of a "file:" address (percent escapes decoded); none for any other address.
    static std::optional<std::string> localPath(std::string_view address);

    // The file name of the program that the line starts, looking through "env" and its
    // assignments ("env A=1 /usr/bin/foo %U" gives "foo"); empty when there is none.
    static std::string programOf(std::string_view exec);
};

} // namespace platform::linux_backend
