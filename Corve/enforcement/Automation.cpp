/*
 * Answers permission questions from a mutex-guarded cache and refills it on a serial queue.
 * status() returns what the cache holds and calls recheck() when the entry is absent or old; the
 * queued task stores a new answer for a later status() to find. markDenied() and checkNow() write
 * the same cache directly, so the last writer wins.
 */
#include "Corve/enforcement/Automation.hpp"

namespace corve {

Automation::Automation(platform::ScriptTransport& transport, platform::Clocks& clocks, platform::QueueFactory& queues)
    : shared_(std::make_shared<Shared>(transport, clocks)), queues_(queues) {}

Automation::Status Automation::status(const std::string& bundleID) {
    const double now = shared_->clocks.awakeUptime();
    std::optional<Entry> entry;
    {
        std::lock_guard lock(shared_->mutex);
        if (auto found = shared_->cache.find(bundleID); found != shared_->cache.end()) entry = found->second;
    }
    if (entry && now - entry->at <= kFreshFor) return entry->granted ? Status::granted : Status::denied;
    recheck(bundleID);
    if (!entry) return Status::notDetermined;
    return entry->granted ? Status::granted : Status::denied;
}

void Automation::recheck(const std::string& bundleID) {
    {
        std::lock_guard lock(shared_->mutex);
        // insert() reports false while a check for this identifier is queued or running, so
        // repeated status() calls don't pile up tasks.
        if (!shared_->pending.insert(bundleID).second) return;
    }
    if (!queue_) queue_ = queues_.makeQueue("corve.automation");
    // The transport is asked before the lock is taken, so a slow answer doesn't hold up status()
    // on the main loop.
    queue_->async([shared = shared_, bundleID] {
        const bool granted = determine(*shared, bundleID);
        std::lock_guard lock(shared->mutex);
        shared->cache.insert_or_assign(bundleID, Entry{granted, shared->clocks.awakeUptime()});
        shared->pending.erase(bundleID);
    });
}

bool Automation::determine(Shared& shared, const std::string& bundleID) {
    return shared.transport.permissionStatus(bundleID) == platform::ScriptTransport::noError;
}

void Automation::markDenied(const std::string& bundleID) {
    std::lock_guard lock(shared_->mutex);
    shared_->cache.insert_or_assign(bundleID, Entry{false, shared_->clocks.awakeUptime()});
}

bool Automation::checkNow(const std::string& bundleID) {
    const bool granted = determine(*shared_, bundleID);
    std::lock_guard lock(shared_->mutex);
    shared_->cache.insert_or_assign(bundleID, Entry{granted, shared_->clocks.awakeUptime()});
    return granted;
}

} // namespace corve
