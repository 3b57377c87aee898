#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// The state store's reading and setting aside of its own files; the application sets its other
// files of the state and config folders aside the same way (through the platform layer).

// What reading one of our files gave. Anything but a regular file within the bound is damage: a FIFO
// or a device is never waited on, a link is not followed, an endless file is not read whole.
struct OwnFileRead {
    enum class Outcome { read, missing, damaged };
    Outcome outcome = Outcome::missing;
    std::string content; // only for `read`
    explicit operator bool() const { return outcome == Outcome::read; }
};

// Reads a regular file of at most maxBytes, opened without blocking and without following a link in
// its last component.
OwnFileRead readOwnFile(const std::filesystem::path& file, std::size_t maxBytes);

// Moving a damaged file aside instead of deleting it: to stem + ".damaged-" + Unix seconds + the
// extension (".json" unless told) in the same folder, with "-1", "-2" … before the extension while
// that name is taken, never replacing another file. A link, a FIFO or a folder is moved as it is
// (nothing is followed or opened).
struct MovedAside {
    enum class Outcome { moved, missing, failed };
    Outcome outcome = Outcome::missing;
    std::filesystem::path to; // only for `moved`
};
MovedAside moveAside(const std::filesystem::path& file, std::string_view extension = ".json") noexcept;

} // namespace corve
