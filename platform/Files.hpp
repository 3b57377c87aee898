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
bool writeAtomically(const std::filesystem::path& file, std::string_view bytes);
bool append(const std::filesystem::path& file, std::string_view bytes);
std::optional<std::string> read(const std::filesystem::path& file);
bool createDirectories(const std::filesystem::path& folder);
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

    // The whole content of a file; none when it is missing or unreadable. Any thread.
    virtual std::optional<std::string> read(const std::filesystem::path& file) const = 0;

    // Replaces the file with exactly these bytes, or leaves it as it was: readers see either
    // the old or the new content, also after a crash or power loss. The folder must exist; the
    // new file is readable and writable by the user only (mode 0600). Any thread.
    virtual bool writeAtomically(const std::filesystem::path& file, std::string_view bytes) = 0;

    // Appends the bytes at the end of the file, creating it readable and writable by the user
    // only (mode 0600). Any thread.
    virtual bool append(const std::filesystem::path& file, std::string_view bytes) = 0;

    // Creates the folder and its missing parents; true when it exists afterwards. Any thread.
    virtual bool createDirectories(const std::filesystem::path& folder) = 0;

    // Removes what writeAtomically calls killed on the way left in the folder. Only for a caller
    // that knows no other writer of the folder runs (the program at start-up, one copy per folder).
    virtual void removeStaleTemporaries(const std::filesystem::path& folder) { posix::removeStaleTemporaries(folder); }

    // Calls onChange on the main loop after entries of the folder were created, written,
    // renamed or removed (several changes may arrive as one call). None when the folder
    // cannot be watched.
    virtual std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder, std::function<void()> onChange) = 0;
};

} // namespace platform
