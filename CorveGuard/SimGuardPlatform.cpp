#include "CorveGuard/SimGuardPlatform.hpp"

#include <algorithm>
#include <cerrno>

namespace corve {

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
        Callback fn = std::move(next->second.fn);
        timers_.erase(next);
        fn();
    }
    now_ = target;
}

void SimGuardPlatform::addFolder(const std::filesystem::path& folder) {
    for (std::filesystem::path p = folder; !p.empty() && folders_.insert(p).second; p = p.parent_path()) {
        if (p == p.parent_path()) break;
    }
}

void SimGuardPlatform::writeFile(const std::filesystem::path& path, std::string content) {
    files_[path] = std::move(content);
    folderChanged(path);
}

void SimGuardPlatform::removeFile(const std::filesystem::path& path) {
    if (files_.erase(path) > 0) folderChanged(path);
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
    processes_[pid] = std::move(process);
    return pid;
}

void SimGuardPlatform::endProcess(std::int32_t pid) {
    const auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second.alive) return;
    it->second.alive = false;
    for (const auto& [token, watch] : exitWatches_) {
        if (watch.first != pid) continue;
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

std::optional<std::string> SimGuardPlatform::readFile(const std::filesystem::path& path) {
    ++reads_[path];
    const auto it = files_.find(resolvingSymlinks(path));
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

void SimGuardPlatform::createFolders(const std::filesystem::path& path) { addFolder(path); }

std::filesystem::path SimGuardPlatform::resolvingSymlinks(const std::filesystem::path& path) {
    std::filesystem::path p = path;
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
    return p->foreign ? EPERM : 0;
}

std::optional<std::string> SimGuardPlatform::executablePath(std::int32_t pid) {
    const Process* p = process(pid);
    if (!p || !p->alive || !p->exeReadable) return std::nullopt;
    return p->exe;
}

std::optional<std::vector<std::int32_t>> SimGuardPlatform::listProcesses() {
    ++listings;
    if (listingFails) return std::nullopt;
    std::vector<std::int32_t> pids;
    for (const auto& [pid, p] : processes_) {
        if (p.alive) pids.push_back(pid);
    }
    return pids;
}

bool SimGuardPlatform::spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    Spawn record{now_, executable, arguments, !spawnFails};
    spawns.push_back(record);
    if (!record.started) return false;
    if (onSpawn) onSpawn(record);
    return true;
}

GuardPlatform::Token SimGuardPlatform::post(double due, Callback fn) {
    const Token token = nextToken_++;
    timers_[token] = Item{due, order_++, token, std::move(fn)};
    return token;
}

GuardPlatform::Token SimGuardPlatform::schedule(double seconds, double leeway, Callback fn) {
    timers.push_back(Timer{now_, seconds, leeway});
    return post(now_ + std::max(seconds, 0.0), std::move(fn));
}

void SimGuardPlatform::cancel(Token token) {
    if (token == 0) return;
    timers_.erase(token);
    exitWatches_.erase(token);
    if (folderWatch_ && folderWatch_->token == token) folderWatch_.reset();
}

GuardPlatform::Token SimGuardPlatform::watchFolder(const std::filesystem::path& folder, Callback fn) {
    if (folderWatchFails || !folders_.contains(folder)) return 0;
    const Token token = nextToken_++;
    folderWatch_ = FolderWatch{token, folder, std::move(fn)};
    return token;
}

void SimGuardPlatform::folderChanged(const std::filesystem::path& path) {
    if (!folderWatch_ || path.parent_path() != folderWatch_->folder || folderEventPending_) return;
    // Like the system's, a burst of changes before the handler runs is one event.
    folderEventPending_ = true;
    post(now_, [this, token = folderWatch_->token] {
        folderEventPending_ = false;
        if (folderWatch_ && folderWatch_->token == token) folderWatch_->fn();
    });
}

GuardPlatform::ExitWatch SimGuardPlatform::watchExit(std::int32_t pid, Callback fn) {
    ++exitWatchesMade;
    const auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second.alive) return ExitWatch{0, true};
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
    exitStatus = status;
    timers_.clear();
    exitWatches_.clear();
    folderWatch_.reset();
}

} // namespace corve
