#pragma once

#include "platform/Clocks.hpp"
#include "platform/ScriptTransport.hpp"
#include "platform/SerialQueue.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace corve {

// Whether this application may script a browser: a small cache per browser, refreshed on the queue
// "corve.automation" without ever asking the user. Answers are kept 30 s of awake time; after that
// the stale answer is served while one background check runs. On Linux no browser is ever granted
// (the transport refuses them all), so browsers are read through accessibility instead.
class Automation {
public:
    enum class Status { granted, denied, notDetermined };

    static constexpr double kFreshFor = 30;

    Automation(platform::ScriptTransport& transport, platform::Clocks& clocks, platform::QueueFactory& queues);

    // The cached answer, or notDetermined; starts a background check when there is none or it is
    // older than 30 s. Never waits for the browser. Main loop.
    Status status(const std::string& bundleID);
    // A script came back refused: denied from now on, until a later check says otherwise.
    void markDenied(const std::string& bundleID);
    // Asks on the calling thread (it may block), stores and returns the answer.
    bool checkNow(const std::string& bundleID);

private:
    struct Entry {
        bool granted = false;
        double at = 0;
    };
    // Shared with the queue's tasks, which may outlive this object.
    struct Shared {
        Shared(platform::ScriptTransport& t, platform::Clocks& c) : transport(t), clocks(c) {}
        platform::ScriptTransport& transport;
        platform::Clocks& clocks;
        std::mutex mutex;
        std::map<std::string, Entry> cache;
        std::set<std::string> pending;
    };

    void recheck(const std::string& bundleID);
    static bool determine(Shared& shared, const std::string& bundleID);

    std::shared_ptr<Shared> shared_;
    platform::QueueFactory& queues_;
    std::shared_ptr<platform::SerialQueue> queue_;
};

} // namespace corve
