#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace corve::posix {

// What reading one of our own files came to. Anything but a regular file within the bound is
// never waited on and never read whole: a FIFO, a device, a folder or an endless file is damage.
struct FileRead {
    enum class Outcome { read, missing, notRegular, tooLarge, unreadable };
    Outcome outcome = Outcome::missing;
    std::string content; // only for `read`

    explicit operator bool() const { return outcome == Outcome::read; }
};

// Reads a regular file of at most `maxBytes`. Opens without blocking (a FIFO answers at once) and,
// unless `followLinks`, refuses a symbolic link in the last component (as `notRegular`).
FileRead readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, bool followLinks = false);

} // namespace corve::posix
