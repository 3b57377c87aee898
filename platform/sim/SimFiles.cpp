/*
 * Gives a simulated world real files on disk while the test decides which writes fail and sees
 * which went through. The work is done by the posix functions; after a success, changed looks up
 * the watches of the affected folder and posts their notification to the run loop. Folder keys go
 * through normal, so a watch and a change meet even when one path ends in a slash.
 */
#include "platform/sim/SimFiles.hpp"

#include "platform/SetAside.hpp"

#include <cstdlib>

namespace platform::sim {
namespace {

class SimFolderWatch : public FolderWatch {
public:
    explicit SimFolderWatch(Subscription subscription) : subscription_(std::move(subscription)) {}

private:
    Subscription subscription_;
};

// Makes spellings of one path compare equal without asking the disk: /a/./b/ becomes /a/b/ and
// then /a/b. Symbolic links are not resolved.
std::filesystem::path normal(const std::filesystem::path& path) {
    auto result = path.lexically_normal();
    if (!result.has_filename() && result.has_parent_path()) result = result.parent_path();
    return result;
}

} // namespace

SimFiles::SimFiles(RunLoop& runLoop) : runLoop_(runLoop) {
    std::string pattern = (std::filesystem::temp_directory_path() / "corve-sim-XXXXXX").string();
    // mkdtemp fills in the X characters in place. If it fails, root_ stays empty and the
    // destructor removes nothing.
    if (::mkdtemp(pattern.data())) root_ = pattern;
}

SimFiles::~SimFiles() {
    // What was noted for this world goes with it (another may later live at the same address).
    (void)takeSetAside(*this);
    std::error_code error;
    if (!root_.empty()) std::filesystem::remove_all(root_, error);
}

std::filesystem::path SimFiles::applicationSupportFolder() const { return root_ / "Application Support"; }

std::optional<std::string> SimFiles::read(const std::filesystem::path& file, std::size_t maxBytes) const {
    return posix::read(file, maxBytes);
}

bool SimFiles::writeAtomically(const std::filesystem::path& file, std::string_view bytes) {
    // A listed file fails before the disk is touched, so its old content stays and no watch wakes.
    if (failingWrites.count(normal(file)) || !posix::writeAtomically(file, bytes)) return false;
    writes.push_back(file);
    changed(file.parent_path());
    return true;
}

bool SimFiles::append(const std::filesystem::path& file, std::string_view bytes) {
    if (failingWrites.count(normal(file)) || !posix::append(file, bytes)) return false;
    writes.push_back(file);
    changed(file.parent_path());
    return true;
}

bool SimFiles::createDirectories(const std::filesystem::path& folder) {
    // Must be asked before creating, because afterwards the folder exists in both cases. Of
    // several levels made at once, only the last one's parent is announced.
    const bool existed = std::filesystem::is_directory(folder);
    if (!posix::createDirectories(folder)) return false;
    if (!existed) changed(normal(folder).parent_path());
    return true;
}

bool SimFiles::createPrivateFolder(const std::filesystem::path& folder) {
    const bool existed = std::filesystem::is_directory(folder);
    if (!posix::createPrivateFolder(folder)) return false;
    if (!existed) changed(normal(folder).parent_path());
    return true;
}

posix::MovedAside SimFiles::moveAside(const std::filesystem::path& file, std::string_view extension) {
    auto moved = posix::moveAside(file, extension);
    if (moved.outcome == posix::MovedAside::Outcome::moved) changed(file.parent_path());
    return moved;
}

std::unique_ptr<FolderWatch> SimFiles::watch(const std::filesystem::path& folder, std::function<void()> onChange) {
    if (failWatches || !std::filesystem::is_directory(folder)) return nullptr;
    return std::make_unique<SimFolderWatch>(watches_[normal(folder)].add(std::move(onChange)));
}

void SimFiles::outsideChange(const std::filesystem::path& folder) { changed(folder); }

void SimFiles::changed(const std::filesystem::path& folder) {
    auto found = watches_.find(normal(folder));
    if (found == watches_.end() || found->second.empty()) return;
    const auto key = found->first;
    // Watchers run from the loop, not inside the write that woke them. The key is looked up again
    // then, so the list is used as it stands at that time.
    runLoop_.post([this, key] {
        auto watchers = watches_.find(key);
        if (watchers != watches_.end()) watchers->second.notify();
    });
}

} // namespace platform::sim
