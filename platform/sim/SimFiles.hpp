#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.hpp"
#include "platform/ObserverList.hpp"
#include "platform/RunLoop.hpp"

namespace platform::sim {

// Files in a fresh temporary folder per world, written for real. Writes made through this
// object wake the watches of their folder; outsideChange() stands for any other writer.
class SimFiles : public Files {
public:
    explicit SimFiles(RunLoop& runLoop);
    ~SimFiles() override;

    std::filesystem::path applicationSupportFolder() const override;
    std::optional<std::string> read(const std::filesystem::path& file,
                                    std::size_t maxBytes = posix::kReadLimit) const override;
    bool writeAtomically(const std::filesystem::path& file, std::string_view bytes) override;
    bool append(const std::filesystem::path& file, std::string_view bytes) override;
    bool createDirectories(const std::filesystem::path& folder) override;
    bool createPrivateFolder(const std::filesystem::path& folder) override;
    posix::MovedAside moveAside(const std::filesystem::path& file, std::string_view extension = ".json") override;
    std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder, std::function<void()> onChange) override;

    // The temporary folder everything lives in.
    const std::filesystem::path& root() const { return root_; }
    // Writes and appends to these files fail (a full disk, a read-only folder).
    std::set<std::filesystem::path> failingWrites;
    // Refuses every new watch.
    bool failWatches = false;
    // Wakes the watches of a folder as if another program had changed it.
    void outsideChange(const std::filesystem::path& folder);
    // Every write and append that succeeded, in order.
    std::vector<std::filesystem::path> writes;

private:
    void changed(const std::filesystem::path& folder);

    RunLoop& runLoop_;
    std::filesystem::path root_;
    std::map<std::filesystem::path, ObserverList<>> watches_;
};

} // namespace platform::sim
