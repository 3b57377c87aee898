#pragma once
// Files set aside as damaged, noted by whoever moved one aside through a Files object (the record
// reader, the account's cache, the crash log), until the application tells the user of them. Kept
// per Files object, so that each simulated world hears only of its own. Any thread.

#include <filesystem>
#include <vector>

namespace platform {

class Files;

struct SetAside {
    std::filesystem::path file;   // the damaged file's own path
    std::filesystem::path keptAs; // where its bytes are kept
    friend bool operator==(const SetAside&, const SetAside&) = default;
};

void noteSetAside(const Files& files, const std::filesystem::path& file, const std::filesystem::path& keptAs);
// The files noted for `files` since the last call, oldest first; each is returned once. Cheap when
// none was noted.
std::vector<SetAside> takeSetAside(const Files& files);

} // namespace platform
