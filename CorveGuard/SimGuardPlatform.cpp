/*
 * Plays the operating system in memory: files, folders, links and processes are container entries,
 * and simulated time moves forward in advance(). Signal, folder and exit events go through post()
 * into the same queue as scheduled timers, so their handlers run inside advance() and not inside
 * the call that caused the event. Spawns, sent signals, timers and log lines are also recorded
 * with the simulated time at which they were asked for. exitProcess() empties the queue and sets
 * exitStatus, which ends the loop in advance().
 */
#include "CorveGuard/SimGuardPlatform.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace corve {

// Runs due callbacks by due time, then by order of posting, and scans again after each because a
// callback may add or cancel others. From 10, advance(5) runs a timer due at 12; if that one
// schedules another in 2 seconds, it runs at 14 within the same call. advance(0) runs what is due
// now.
void SimGuardPlatform::advance(double seconds) {
    const double target = now_ + std::max(seconds, 0.0);
    while (!exitStatus) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > target) continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers_.end()) break;
        now_ = std::max(now_, next->second.due);
        // The entry leaves the map before the call, so the callback may add or cancel timers, or
        // clear them all through exitProcess(), without destroying itself while it runs.
        Callback fn = std::move(next->second.fn);
        timers_.erase(next);
        fn();
    }
    now_ = target;
}

void SimGuardPlatform::addFolder(const std::filesystem::path& folder) {
    // The climb ends at the first folder already known, whose parents are taken to be there too.
    for (std::filesystem::path p = folder; !p.empty() && folders_.insert(p).second; p = p.parent_path()) {
        if (p == p.parent_path()) break;
    }
}

void SimGuardPlatform::writeFile(const std::filesystem::path& path, std::string content) {
    files_[path] = std::move(content);
    nonRegular_.erase(path);
    // Written whole by renaming over the old file: another file.
    ids_[path] = FileID{1, nextInode_++};
    folderChanged(path);
}

void SimGuardPlatform::removeFile(const std::filesystem::path& path) {
    ids_.erase(path);
    // Removing a path that holds nothing posts no folder event.
    const bool special = nonRegular_.erase(path) > 0;
    if (files_.erase(path) > 0 || special) folderChanged(path);
}

GuardPlatform::FileLock SimGuardPlatform::holdLock(const std::filesystem::path& path) {
    lockRequests.push_back(path);
    return lockAnswer;
}

bool SimGuardPlatform::setAside(const std::filesystem::path& path) {
    if (!files_.contains(path) && !nonRegular_.contains(path)) return false;
    // "state.json" becomes "state.damaged.json" in the same folder.
    const std::filesystem::path aside = path.parent_path() / (path.stem().string() + ".damaged" + path.extension().string());
    if (files_.contains(path)) {
        renameFile(path, aside);
    } else {
        nonRegular_.erase(path);
        nonRegular_.insert(aside);
        folderChanged(path);
    }
    return true;
}

void SimGuardPlatform::renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto it = files_.find(from);
    if (it == files_.end()) return;
    // The id moves along with the content, so fileID() shows the same file under its new name.
    // What was at the target is replaced, id included.
    files_[to] = std::move(it->second);
    files_.erase(it);
    ids_[to] = ids_[from];
    ids_.erase(from);
    folderChanged(from);
    folderChanged(to);
}

void SimGuardPlatform::placeNonRegular(const std::filesystem::path& path) {
    files_.erase(path);
    // An id without content: fileID() finds the path, while readFile() and openProgram() fail on
    // it.
    ids_[path] = FileID{1, nextInode_++};
    nonRegular_.insert(path);
    folderChanged(path);
}

bool SimGuardPlatform::writeFileAtomically(const std::filesystem::path& path, std::string_view content) {
    writeFile(path, std::string(content));
    return true;
}

std::optional<GuardPlatform::FileID> SimGuardPlatform::fileID(const std::filesystem::path& path) {
    const auto it = ids_.find(resolvingSymlinks(path));
    if (it == ids_.end()) return std::nullopt;
    return it->second;
}

std::optional<GuardPlatform::Program> SimGuardPlatform::openProgram(const std::filesystem::path& path) {
    const auto resolved = resolvingSymlinks(path);
    if (!files_.contains(resolved)) return std::nullopt;
    // The handle keeps the id the file has now; a later write gives the path a new id and leaves
    // the opened program as it was. at() relies on each entry of files_ having received an id when
    // it was written.
    const int handle = nextHandle_++;
    programs_[handle] = ids_.at(resolved);
    return Program{handle, ids_.at(resolved)};
}

void SimGuardPlatform::closeProgram(const Program& program) { programs_.erase(program.handle); }

std::optional<GuardPlatform::FileID> SimGuardPlatform::processProgramID(std::int32_t pid) {
    const Process* p = process(pid);
    // Another user's process hides its executable.
    if (!p || !p->alive || !p->exeReadable || p->foreign) return std::nullopt;
    return p->program;
}

char SimGuardPlatform::processState(std::int32_t pid) {
    const Process* p = process(pid);
    if (!p || !p->alive) return 0;
    return p->state;
}

int SimGuardPlatform::sendSignal(std::int32_t pid, int signal) {
    // Recorded before the lookup, so attempts on missing or ended processes are listed too.
    signalsSent.push_back(Signal{now_, pid, signal});
    const auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second.alive) return ESRCH;
    Process& p = it->second;
    // State letters as in /proc: 'T' is stopped, 'S' sleeping. SIGKILL ends a process even while
    // it is stopped; signals other than these three return 0 and change nothing.
    if (signal == SIGCONT && !p.staysStopped) p.state = 'S';
    if (signal == SIGSTOP) p.state = 'T';
    if (signal == SIGKILL) endProcess(pid, ChildExit{true, SIGKILL});
    return 0;
}

std::optional<ChildExit> SimGuardPlatform::childExit(std::int32_t pid) {
    const Process* p = process(pid);
    if (!p || !p->child || p->alive) return std::nullopt;
    return p->exit;
}

void SimGuardPlatform::watchSignals(const std::vector<int>& signals, std::function<void(const SignalInfo&)> fn) {
    watchedSignals_ = signals;
    onSignal_ = std::move(fn);
}

void SimGuardPlatform::raiseSignal(int signal, std::int32_t sender, int value) {
    // The handler is looked up on delivery, so one registered after this call but before the next
    // advance() still gets the signal.
    post(now_, [this, signal, sender, value] {
        if (onSignal_) onSignal_(SignalInfo{signal, sender, value});
    });
}

void SimGuardPlatform::endBySignal(int signal) {
    endedBySignal = signal;
    // The shell's convention for a death by signal: SIGTERM, 15, gives 143.
    exitProcess(128 + signal);
}

void SimGuardPlatform::removeFolder(const std::filesystem::path& folder) {
    std::erase_if(files_, [&](const auto& entry) { return entry.first.parent_path() == folder; });
    folders_.erase(folder);
    if (folderWatch_ && folderWatch_->folder == folder) {
        // The watch reports the deletion and then ends with the folder.
        post(now_, std::move(folderWatch_->fn));
        folderWatch_.reset();
    }
}

void SimGuardPlatform::addSymlink(const std::filesystem::path& link, const std::filesystem::path& target) {
    links_[link] = target;
}

int SimGuardPlatform::reads(const std::filesystem::path& path) const {
    const auto it = reads_.find(path);
    return it == reads_.end() ? 0 : it->second;
}

std::int32_t SimGuardPlatform::startProcess(Process process) {
    const std::int32_t pid = nextPid_++;
    if (!process.program) {
        std::string path = process.exe;
        // Linux adds this suffix to the /proc link of an executable whose file was unlinked.
        // "/opt/app (deleted)" thus takes the id of the file now at "/opt/app", unless the caller
        // named a program itself.
        const std::string_view deleted = " (deleted)";
        if (path.size() >= deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
        process.program = fileID(path);
    }
    processes_[pid] = std::move(process);
    return pid;
}

void SimGuardPlatform::endProcess(std::int32_t pid, ChildExit exit) {
    const auto it = processes_.find(pid);
    // A second end is ignored, so the first exit stays the one childExit() reports.
    if (it == processes_.end() || !it->second.alive) return;
    it->second.alive = false;
    if (it->second.child) it->second.exit = exit;
    for (const auto& [token, watch] : exitWatches_) {
        if (watch.first != pid) continue;
        // The watch is found again by token on delivery, so a cancel() in between drops the event.
        // It is erased before its callback runs: it fires once, and the callback may set a new
        // watch.
        post(now_, [this, token = token] {
            const auto w = exitWatches_.find(token);
            if (w == exitWatches_.end()) return;
            Callback fn = std::move(w->second.second);
            exitWatches_.erase(w);
            fn();
        });
    }
}

const SimGuardPlatform::Process* SimGuardPlatform::process(std::int32_t pid) const {
    const auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : &it->second;
}

std::string SimGuardPlatform::ownExecutablePath(std::string_view fallback) {
    return ownPath.empty() ? std::string(fallback) : ownPath;
}

bool SimGuardPlatform::fileExists(const std::filesystem::path& path) {
    const auto resolved = resolvingSymlinks(path);
    return files_.contains(resolved) || folders_.contains(resolved);
}

std::optional<std::string> SimGuardPlatform::readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // Counted before the lookup and under the path as given, so failed reads count too.
    ++reads_[path];
    const auto it = files_.find(path);
    // A file of exactly maxBytes is returned; a larger one is refused whole, not cut.
    if (it == files_.end() || it->second.size() > maxBytes) return std::nullopt;
    return it->second;
}

void SimGuardPlatform::createFolders(const std::filesystem::path& path) { addFolder(path); }

std::filesystem::path SimGuardPlatform::resolvingSymlinks(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    // The limit ends a cycle of links, returning the path reached after 8 hops. Whole paths are
    // matched, so a link standing for a parent folder isn't followed.
    for (int hops = 0; hops < 8; ++hops) {
        const auto it = links_.find(p);
        if (it == links_.end()) break;
        p = it->second;
    }
    return p;
}

int SimGuardPlatform::signalZero(std::int32_t pid) {
    const Process* p = process(pid);
    if (!p || !p->alive) return ESRCH;
    // EPERM still means the process is alive, but belongs to another user; ESRCH means it is gone.
    return p->foreign ? EPERM : 0;
}

std::optional<std::string> SimGuardPlatform::executablePath(std::int32_t pid) {
    const Process* p = process(pid);
    if (!p || !p->alive || !p->exeReadable) return std::nullopt;
    return p->exe;
}

std::optional<std::vector<std::int32_t>> SimGuardPlatform::listProcesses() {
    ++listings;
    // A failed listing is nullopt, which callers can tell from an empty list.
    if (listingFails) return std::nullopt;
    std::vector<std::int32_t> pids;
    for (const auto& [pid, p] : processes_) {
        if (p.alive) pids.push_back(pid);
    }
    return pids;
}

std::int32_t SimGuardPlatform::spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                     const Program* program) {
    Spawn record{now_, executable, arguments, !spawnFails, std::nullopt};
    // With an opened program, the start depends on its handle and not on the path: it works after
    // the file was removed, and fails after closeProgram().
    if (program) {
        const auto it = programs_.find(program->handle);
        record.started = record.started && it != programs_.end();
        record.fromProgram = program->id;
    } else {
        record.started = record.started && files_.contains(resolvingSymlinks(executable));
    }
    spawns.push_back(record);
    if (!record.started || !onSpawn) return 0;
    const std::int32_t pid = onSpawn(record);
    // onSpawn supplies the pid; marking its process as a child is what lets endProcess() keep the
    // exit and childExit() report it.
    if (const auto it = processes_.find(pid); it != processes_.end()) it->second.child = true;
    return pid;
}

GuardPlatform::Token SimGuardPlatform::post(double due, Callback fn) {
    const Token token = nextToken_++;
    timers_[token] = Item{due, order_++, token, std::move(fn)};
    return token;
}

GuardPlatform::Token SimGuardPlatform::schedule(double seconds, double leeway, Callback fn) {
    // Only requests made here are listed, not events sent through post(). A negative delay is
    // recorded as given but runs as zero.
    timers.push_back(Timer{now_, seconds, leeway});
    return post(now_ + std::max(seconds, 0.0), std::move(fn));
}

void SimGuardPlatform::cancel(Token token) {
    // 0 is what a failed watch returns, so it can be passed here without effect. Other tokens come
    // from one counter shared by timers and watches, so trying each container can't hit the wrong
    // entry.
    if (token == 0) return;
    timers_.erase(token);
    exitWatches_.erase(token);
    if (folderWatch_ && folderWatch_->token == token) folderWatch_.reset();
}

GuardPlatform::Token SimGuardPlatform::watchFolder(const std::filesystem::path& folder, Callback fn) {
    if (folderWatchFails || !folders_.contains(folder)) return 0;
    const Token token = nextToken_++;
    // There is one folder watch at a time; a new one replaces the last.
    folderWatch_ = FolderWatch{token, folder, std::move(fn)};
    return token;
}

void SimGuardPlatform::folderChanged(const std::filesystem::path& path) {
    if (!folderWatch_ || path.parent_path() != folderWatch_->folder || folderEventPending_) return;
    // Like the system's, a burst of changes before the handler runs is one event.
    folderEventPending_ = true;
    post(now_, [this, token = folderWatch_->token] {
        // Cleared before the handler runs, so a change the handler makes itself posts a new event.
        // The token test drops an event whose watch was cancelled or replaced meanwhile.
        folderEventPending_ = false;
        if (folderWatch_ && folderWatch_->token == token) folderWatch_->fn();
    });
}

GuardPlatform::ExitWatch SimGuardPlatform::watchExit(std::int32_t pid, Callback fn) {
    ++exitWatchesMade;
    const auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second.alive) return ExitWatch{0, true};
    // Plays a process that ends between the caller's last look and the watch: the result says it
    // is gone, and the callback is dropped without being called.
    if (it->second.diesBeforeWatch) {
        it->second.alive = false;
        return ExitWatch{0, true};
    }
    const Token token = nextToken_++;
    exitWatches_[token] = {pid, std::move(fn)};
    return ExitWatch{token, false};
}

void SimGuardPlatform::log(std::string_view line) { lines.push_back(Line{now_, std::string(line)}); }

void SimGuardPlatform::exitProcess(int status) {
    // Unlike a real exit this returns to its caller, so pending callbacks and watches are cleared
    // to keep them from running afterwards.
    exitStatus = status;
    timers_.clear();
    exitWatches_.clear();
    folderWatch_.reset();
    onSignal_ = nullptr;
}

} // namespace corve
