/*
 * Admits a browser script or refuses it, runs the admitted one on a serial queue and posts the
 * outcome to the main loop. run() asks admit() for an executor; the queued task then goes through
 * perform(), which times execute() and decides on a back-off. The mutex guards the running mark,
 * the in-flight set and the back-off times, and is not held while a script compiles or executes,
 * so a hung script cannot block run(). A task whose executor is no longer the state's current one
 * knows that its queue was abandoned.
 */
#include "Corve/enforcement/ScriptRunner.hpp"

#include <utility>

namespace corve {

// Queued tasks share ownership of the state, but the state holds the four services by plain
// reference, so these must outlive any task still queued.
ScriptRunner::ScriptRunner(platform::ScriptTransport& transport, platform::Clocks& clocks,
                           platform::QueueFactory& queues, platform::RunLoop& runLoop)
    : state_(std::make_shared<State>(transport, clocks, queues, runLoop)) {
    state_->executor = makeExecutor(queues);
}

std::shared_ptr<ScriptRunner::Executor> ScriptRunner::makeExecutor(platform::QueueFactory& queues) {
    auto executor = std::make_shared<Executor>();
    executor->queue = queues.makeQueue(kQueueLabel);
    return executor;
}

// The running test encloses the tell block because addressing an application that is not running
// would launch it.
std::string ScriptRunner::script(const std::string& body, const std::string& bundleID) {
    std::string text;
    // The fixed text takes 114 characters, so 120 spares a reallocation.
    text.reserve(body.size() + 2 * bundleID.size() + 120);
    text += "if application id \"" + bundleID + "\" is running then\n";
    text += "with timeout of 1 seconds\n";
    text += "tell application id \"" + bundleID + "\"\n";
    text += body;
    text += "\nend tell\nend timeout\nend if";
    return text;
}

std::optional<double> ScriptRunner::skipUntil(const std::string& bundleID) const {
    std::lock_guard lock(state_->mutex);
    auto found = state_->skipUntil.find(bundleID);
    if (found == state_->skipUntil.end()) return std::nullopt;
    return found->second;
}

void ScriptRunner::run(const std::string& script, const std::string& bundleID, bool force, Completion completion) {
    std::shared_ptr<Executor> executor;
    {
        std::lock_guard lock(state_->mutex);
        executor = admit(*state_, bundleID, force);
    }
    if (!executor) {
        state_->runLoop.post([completion = std::move(completion)] {
            if (completion) completion(Failure::busy());
        });
        return;
    }
    // The queue keeps the executor (and its cache) alive until it has drained, even once abandoned.
    executor->queue->async(
        [state = state_, executor, script, bundleID, force, completion = std::move(completion)]() mutable {
            perform(state, executor, script, bundleID, force, std::move(completion));
        });
}

// The caller holds the mutex. Recovery comes first so that a request arriving after a hang gets
// the fresh queue. Force passes over the in-flight check and leaves no mark, yet a back-off still
// refuses it.
std::shared_ptr<ScriptRunner::Executor> ScriptRunner::admit(State& state, const std::string& bundleID, bool force) {
    recoverIfStuck(state);
    const double now = state.clocks.uptime();
    if (auto found = state.skipUntil.find(bundleID); found != state.skipUntil.end() && found->second > now)
        return nullptr;
    if (!force) {
        if (state.inFlight.contains(bundleID)) return nullptr;
        state.inFlight.insert(bundleID);
    }
    return state.executor;
}

void ScriptRunner::recoverIfStuck(State& state) {
    const auto& running = state.executor->running;
    const double now = state.clocks.uptime();
    if (!running || !(now - running->since > kStuckAfter)) return;
    // A script begun at 100 and found at 103.5 has run for 3.5 s, so its browser is refused until
    // 133.5. `running` refers into the old executor and must be read before that is replaced.
    state.skipUntil.insert_or_assign(running->bundleID, now + kStuckBackOff);
    // Reads left on the abandoned queue no longer erase their marks in perform(); kept here, the
    // marks would refuse those browsers for good.
    state.inFlight.clear();
    state.executor = makeExecutor(state.queues);
}

void ScriptRunner::perform(const std::shared_ptr<State>& state, const std::shared_ptr<Executor>& executor,
                           const std::string& script, const std::string& bundleID, bool force, Completion completion) {
    const double start = state->clocks.uptime();
    {
        std::lock_guard lock(state->mutex);
        executor->running = Executor::Running{bundleID, start};
    }
    Result result = execute(*state, *executor, script);
    bool backOff = false;
    {
        std::lock_guard lock(state->mutex);
        executor->running.reset();
        if (state->executor != executor) {
            // Abandoned meanwhile: whatever came back is too late to trust.
            result = Failure::timedOut();
            backOff = true;
        } else {
            if (!force) state->inFlight.erase(bundleID);
            const auto* failure = std::get_if<Failure>(&result);
            backOff = failure && failure->kind == Failure::Kind::timedOut;
        }
        const double now = state->clocks.uptime();
        // Time waiting in the queue does not count. An answer begun at 50 and back at 52 took 2 s,
        // over the 1.5 allowed: it is still delivered, but its browser is refused until 62.
        if (backOff || now - start > kSlowAnswer) state->skipUntil.insert_or_assign(bundleID, now + kBackOff);
    }
    state->runLoop.post([completion = std::move(completion), result = std::move(result)]() mutable {
        if (completion) completion(std::move(result));
    });
}

ScriptRunner::Result ScriptRunner::execute(State& state, Executor& executor, const std::string& source) {
    std::shared_ptr<platform::CompiledScript> compiled;
    if (auto found = executor.compiled.find(source); found != executor.compiled.end()) {
        compiled = found->second;
    } else {
        compiled = state.transport.compile(source);
        // Checked before inserting, so the cache can reach 65 scripts; the next new one empties it
        // and is stored alone.
        if (executor.compiled.size() > kCacheLimit) executor.compiled.clear();
        if (compiled)
            executor.compiled.insert_or_assign(source, compiled);
        else
            executor.compiled.erase(source);
    }
    if (!compiled) return Failure::failed(0);
    auto outcome = state.transport.execute(*compiled);
    if (auto* value = std::get_if<platform::ScriptValue>(&outcome)) return std::move(*value);
    const auto& error = std::get<platform::ScriptError>(outcome);
    if (!error.compiled || !error.errorNumber) return Failure::failed(0);
    switch (*error.errorNumber) {
    case platform::ScriptTransport::notPermittedError:
    case platform::ScriptTransport::privilegeViolationError: return Failure::notPermitted();
    case platform::ScriptTransport::timedOutError: return Failure::timedOut();
    default: return Failure::failed(*error.errorNumber);
    }
}

} // namespace corve
