#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// The desktop's file manager. Main thread only.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows the items (absolute paths) in a file-manager window, selected where it can. Whether
    // a window opened is not reported: there is nothing the caller could do about it.
    virtual void showItems(const std::vector<std::filesystem::path>& items) = 0;
};

} // namespace platform
