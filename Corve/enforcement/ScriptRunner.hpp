#pragma once

#include "platform/Clocks.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ScriptTransport.hpp"
#include "platform/SerialQueue.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>

namespace corve {

// Runs browser scripts off the main loop, one after another on a serial queue: one read per browser
// at a time, a browser backed off after a time-out or a slow answer, and a queue stuck behind a hung
// script abandoned for a fresh one. All times are seconds of uptime, so a wall-clock change never
// keeps a browser backed off.
class ScriptRunner {
public:
    static constexpr const char* kQueueLabel = "corve.applescript";
    // A script running longer than this has its queue abandoned at the next admission.
    static constexpr double kStuckAfter = 3;
    static constexpr double kStuckBackOff = 30;
    static constexpr double kBackOff = 10;
    // An answer slower than this backs its browser off.
    static constexpr double kSlowAnswer = 1.5;
    // Compiled scripts kept per queue before the cache is emptied.
    static constexpr std::size_t kCacheLimit = 64;

    struct Failure {
        enum class Kind { failed, busy, timedOut, notPermitted, unreadable };
        Kind kind = Kind::failed;
        int code = 0; // the error number of `failed`

        static Failure failed(int code) { return {Kind::failed, code}; }
        static Failure busy() { return {Kind::busy, 0}; }
        static Failure timedOut() { return {Kind::timedOut, 0}; }
        static Failure notPermitted() { return {Kind::notPermitted, 0}; }
        static Failure unreadable() { return {Kind::unreadable, 0}; }
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    using Result = std::variant<platform::ScriptValue, Failure>;
    using Completion = std::function<void(Result)>;

    ScriptRunner(platform::ScriptTransport& transport, platform::Clocks& clocks, platform::QueueFactory& queues,
                 platform::RunLoop& runLoop);
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // The body wrapped so that it runs only in a browser already running, under a one-second event
    // time-out.
    static std::string script(const std::string& body, const std::string& bundleID);

    // Returns at once; the completion runs on a later main-loop turn, exactly once (unless the script
    // never returns). Reads go with force false; writes (which never wait for a read) with force true.
    void run(const std::string& script, const std::string& bundleID, bool force, Completion completion);

    // The items of a list result, in order.
    static const platform::ScriptValue::List& items(const platform::ScriptValue& value) { return value.items(); }

    // Test side: uptime until which a browser's scripts are refused, when one is set.
    std::optional<double> skipUntil(const std::string& bundleID) const;

private:
    struct Executor {
        std::shared_ptr<platform::SerialQueue> queue;
        // Touched only on the queue.
        std::unordered_map<std::string, std::shared_ptr<platform::CompiledScript>> compiled;
        // Under the state's mutex.
        struct Running {
            std::string bundleID;
            double since;
        };
        std::optional<Running> running;
    };
    // Shared with the queues' tasks, which may outlive the runner.
    struct State {
        State(platform::ScriptTransport& t, platform::Clocks& c, platform::QueueFactory& q, platform::RunLoop& r)
            : transport(t), clocks(c), queues(q), runLoop(r) {}
        platform::ScriptTransport& transport;
        platform::Clocks& clocks;
        platform::QueueFactory& queues;
        platform::RunLoop& runLoop;
        mutable std::mutex mutex;
        std::shared_ptr<Executor> executor;
        std::set<std::string> inFlight;
        std::map<std::string, double> skipUntil;
    };

    static std::shared_ptr<Executor> makeExecutor(platform::QueueFactory& queues);
    static std::shared_ptr<Executor> admit(State& state, const std::string& bundleID, bool force);
    static void recoverIfStuck(State& state);
    static void perform(const std::shared_ptr<State>& state, const std::shared_ptr<Executor>& executor,
                        const std::string& script, const std::string& bundleID, bool force, Completion completion);
    static Result execute(State& state, Executor& executor, const std::string& source);

    std::shared_ptr<State> state_;
};

} // namespace corve
