/*
 * Keeps a process-wide list of files set aside, keyed by the address of the Files object. Noting
 * appends under a mutex; taking moves out that object's list and erases its entry, so a second
 * call returns nothing new.
 */
#include "platform/SetAside.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Noted {
    std::mutex mutex;
    std::map<const Files*, std::vector<SetAside>> byFiles;
    std::atomic<std::size_t> count{0};
};

Noted& noted() {
    static Noted shared;
    return shared;
}

} // namespace

void noteSetAside(const Files& files, const std::filesystem::path& file, const std::filesystem::path& keptAs) {
    Noted& all = noted();
    const std::lock_guard lock(all.mutex);
    all.byFiles[&files].push_back({file, keptAs});
    all.count.fetch_add(1, std::memory_order_release);
}

std::vector<SetAside> takeSetAside(const Files& files) {
    Noted& all = noted();
    // Skips the lock when nothing is noted for any Files object.
    if (all.count.load(std::memory_order_acquire) == 0) return {};
    const std::lock_guard lock(all.mutex);
    const auto found = all.byFiles.find(&files);
    if (found == all.byFiles.end()) return {};
    auto taken = std::move(found->second);
    all.byFiles.erase(found);
    all.count.fetch_sub(taken.size(), std::memory_order_relaxed);
    return taken;
}

} // namespace platform
