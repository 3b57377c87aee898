#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The POSIX way to do the writes, shared by the real backend and the simulation.
namespace posix {
// Our own files are small: one larger than this (unless a reader says otherwise) is damage.
constexpr std::size_t kReadLimit = 4 * 1024 * 1024;

bool writeAtomically(const std::filesystem::path& file, std::string_view bytes);
// Appends to a regular file (made 0600 when missing); a link, a FIFO or anything else is refused
// without waiting.
bool append(const std::filesystem::path& file, std::string_view bytes);
// The content of a regular file of at most maxBytes; none when it is missing, not a regular file,
// larger or unreadable. Never waits (a FIFO answers at once) and, unless followLinks, refuses a
// link in the last component.
std::optional<std::string> read(const std::filesystem::path& file, std::size_t maxBytes = kReadLimit,
                                bool followLinks = false);
// Creates the folder and its missing parents, each 0700.
bool createDirectories(const std::filesystem::path& folder);
// createDirectories, and the folder itself made 0700 when it is a real folder of ours that others
// may read (one made by an earlier version). True when it is a folder afterwards.
bool createPrivateFolder(const std::filesystem::path& folder);

// A damaged file moved aside to stem + ".damaged-" + Unix seconds + extension beside it ("-1", "-2" …
// before the extension while the name is taken), never replacing another file and following nothing.
struct MovedAside {
    enum class Outcome { moved, missing, failed };
    Outcome outcome = Outcome::missing;
    std::filesystem::path to; // only for `moved`
};
MovedAside moveAside(const std::filesystem::path& file, std::string_view extension = ".json");

// The file that a link at `file` leads to, followed to the end; `file` itself when it is no link.
// None for a loop or a link into nowhere that cannot be resolved.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& file);
// Removes the temporary files that writeAtomically calls killed on the way left in the folder
// (".<name>.tmp-" and six letters or digits; regular files only, links stay). Safe only when no
// other writer of the folder's files can be running. Returns how many went.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);

// Points in writeAtomically at which tests stop the process to check that a crash never leaves a
// torn file.
enum class WritePoint { tempWritten, tempSynced, renamed };
using WritePointObserver = void (*)(const std::filesystem::path& file, WritePoint point);
void setWritePointObserver(WritePointObserver observer);
} // namespace posix

// A running watch of one folder; destroying it stops the watch.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
};

// The file operations the application needs beyond plain reading. Main thread unless noted.
class Files {
public:
    virtual ~Files() = default;

    // The per-user folder of application data ("Application Support").
    virtual std::filesystem::path applicationSupportFolder() const = 0;

    // The whole content of one of our files (see posix::read: a regular file of at most maxBytes, no
    // link); none when it is missing, damaged or unreadable. Any thread.
    virtual std::optional<std::string> read(const std::filesystem::path& file,
                                            std::size_t maxBytes = posix::kReadLimit) const = 0;

    // Replaces the file with exactly these bytes, or leaves it as it was: readers see either
    // the old or the new content, also after a crash or power loss. The folder must exist; the
    // new file is readable and writable by the user only (mode 0600). Any thread.
    virtual bool writeAtomically(const std::filesystem::path& file, std::string_view bytes) = 0;

    // Appends the bytes at the end of the file, creating it readable and writable by the user
    // only (mode 0600). Any thread.
    virtual bool append(const std::filesystem::path& file, std::string_view bytes) = 0;

    // Creates the folder and its missing parents (0700); true when it exists afterwards. Any thread.
    virtual bool createDirectories(const std::filesystem::path& folder) = 0;

    // Creates one of our own folders and keeps it private (see posix::createPrivateFolder).
    virtual bool createPrivateFolder(const std::filesystem::path& folder) { return posix::createPrivateFolder(folder); }

    // Moves a damaged file aside, keeping its bytes (see posix::moveAside). Any thread.
    virtual posix::MovedAside moveAside(const std::filesystem::path& file, std::string_view extension = ".json") {
        return posix::moveAside(file, extension);
    }

    // Removes what writeAtomically calls killed on the way left in the folder. Only for a caller
    // that knows no other writer of the folder runs (the program at start-up, one copy per folder).
    virtual void removeStaleTemporaries(const std::filesystem::path& folder) { posix::removeStaleTemporaries(folder); }

    // Calls onChange on the main loop after entries of the folder were created, written,
    // renamed or removed (several changes may arrive as one call). None when the folder
    // cannot be watched.
    virtual std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder, std::function<void()> onChange) = 0;
};

} // namespace platform
