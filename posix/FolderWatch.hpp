#pragma once

#include <filesystem>

namespace corve::posix {

// What a folder watch reports besides the folder's own move or deletion.
enum class FolderChanges {
    entries,          // entries made, removed or renamed
    entriesAndWrites, // those, and writes into its files or changes of their attributes
};

// A non-blocking inotify descriptor watching the folder (close it to stop); -1 when the folder
// cannot be watched. The descriptor becomes readable when changes are waiting.
int openFolderWatch(const std::filesystem::path& folder, FolderChanges changes);

// One more folder on the same descriptor, so that a tree of folders takes one descriptor;
// false when the folder cannot be watched.
bool addFolderWatch(int fd, const std::filesystem::path& folder, FolderChanges changes);

struct FolderWatchEvents {
    bool any = false;   // at least one event was waiting
    bool ended = false; // the folder went away (moved or deleted): no more events will come
};

// Reads every event waiting on the descriptor; many changes read at once count as one.
FolderWatchEvents drainFolderWatch(int fd);

} // namespace corve::posix
