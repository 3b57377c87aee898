/*
 * Finds the installed applications described by desktop entry files and keeps that list current. A
 * scan walks the applications folder of each data folder, derives an id from each file's path,
 * parses the file and stores accepted entries under several lookup keys. The finished set is
 * shared read-only. The index returns the current set and, no more often than the recheck
 * interval, looks at its folder watches to decide whether to scan again. Its state is shared with
 * scans running on the queue, and a mutex guards the current set, the watch and the scanning flag.
 */
#include "platform/linux/DesktopEntries.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/linux/ExecLine.hpp"
#include "posix/FolderWatch.hpp"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kGroup = "Desktop Entry";
constexpr int kMaxFolderDepth = 8; // entries are rarely more than one folder down

// Folds ASCII letters only, so the result does not depend on the process locale and the bytes of
// multi-byte UTF-8 characters pass unchanged. Keys must go through this both when stored and when
// looked up.
std::string lowercased(std::string_view s) {
    std::string result(s);
    for (auto& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Drops empty parts, so callers may use front() on each part: "a::b:" gives "a" and "b". The loop
// ends because after the last part start becomes size + 1.
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A variable set to the empty string comes back as an empty string, not as none, so a caller's
// value_or default covers just the unset case.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// The regular-file test is needed because a folder with search permission also passes X_OK.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The program must not be empty, since front() is read at once. An absolute path is tested as it
// is, a relative path containing a slash is refused, and a bare name is tried in each search
// folder.
bool programExists(const std::string& program, const std::vector<std::filesystem::path>& searchPath) {
    if (program.front() == '/') return isExecutableFile(program);
    if (program.find('/') != std::string::npos) return false;
    for (const auto& folder : searchPath)
        if (isExecutableFile(folder / program)) return true;
    return false;
}

// Compares exactly, including case, and is false when either list is empty. That is why an empty
// OnlyShowIn needs its own test in DesktopEntry::from.
bool intersects(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (const auto& x : a)
        if (std::find(b.begin(), b.end(), x) != b.end()) return true;
    return false;
}

struct Found {
    std::string id;
    std::filesystem::path path;
};

// The entry files below one applications folder, and the folders read on the way.
void collect(const std::filesystem::path& root, const std::filesystem::path& folder, int depth,
             std::vector<Found>& found, std::vector<std::filesystem::path>& read,
             std::vector<std::filesystem::path>& unreadable) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A data folder without an applications folder is normal and not worth a report; other errors,
    // such as missing permission, are recorded.
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            unreadable.push_back(folder);
        return;
    }
    read.push_back(folder);
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        // A listing that fails midway keeps the entries found so far.
        if (ec) break;
        const auto& path = it->path();
        std::error_code statError;
        // Linked folders are not entered, so a link back to a parent cannot make the walk go round
        // in circles. Linked files still count, because is_regular_file below follows the link.
        if (it->is_directory(statError) && !it->is_symlink(statError)) {
            if (depth < kMaxFolderDepth) collect(root, path, depth + 1, found, read, unreadable);
            continue;
        }
        if (path.extension() != ".desktop" || !it->is_regular_file(statError)) continue;
        // With root /usr/share/applications, the file vendor/tool.desktop becomes "vendor/tool"
        // and then "vendor-tool". A file vendor-tool.desktop directly in the root gets the same
        // id; scan() settles which of them counts.
        auto relative = path.lexically_relative(root).string();
        relative.resize(relative.size() - std::string_view(".desktop").size());
        std::replace(relative.begin(), relative.end(), '/', '-');
        found.push_back({std::move(relative), path});
    }
}

} // namespace

// MARK: - Options

std::vector<std::filesystem::path> DesktopEntryOptions::dataFoldersFrom(const std::optional<std::string>& dataHome,
                                                                        const std::optional<std::string>& dataDirs,
                                                                        const std::optional<std::string>& home) {
    // The order is the priority: the user's own folder comes first, so its files win over system
    // files with the same id.
    std::vector<std::filesystem::path> folders;
    // A relative XDG_DATA_HOME is treated like an unset one and falls back to the folder below
    // HOME.
    if (dataHome && !dataHome->empty() && dataHome->front() == '/')
        folders.emplace_back(*dataHome);
    else if (home && !home->empty())
        folders.push_back(std::filesystem::path(*home) / ".local/share");
    // The default replaces an unset or empty value only; a list made up of relative paths yields
    // no system folders.
    const std::string dirs = dataDirs && !dataDirs->empty() ? *dataDirs : "/usr/local/share:/usr/share";
    for (const auto& dir : splitAt(dirs, ':'))
        if (dir.front() == '/') folders.emplace_back(dir);
    return folders;
}

DesktopEntryOptions DesktopEntryOptions::fromEnvironment() {
    DesktopEntryOptions options;
    options.dataFolders =
        dataFoldersFrom(environment("XDG_DATA_HOME"), environment("XDG_DATA_DIRS"), environment("HOME"));
    options.locale = EntryLocale::fromEnvironment();
    options.currentDesktops = splitAt(environment("XDG_CURRENT_DESKTOP").value_or(""), ':');
    // An unset PATH gets the default folders, while an empty one leaves the search path empty, so
    // that only absolute TryExec programs can be found.
    for (const auto& dir : splitAt(environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin"), ':'))
        options.searchPath.emplace_back(dir);
    return options;
}

// MARK: - Entry

std::string DesktopEntry::bundleIDOf(std::string_view id) {
    // The browser catalogue knows browsers by their identifiers on other systems.
    static const std::unordered_map<std::string_view, std::string_view> aliases{
        {"firefox", "org.mozilla.firefox"},        {"firefox-esr", "org.mozilla.firefox"},
        {"chromium", "org.chromium.Chromium"},     {"google-chrome", "com.google.Chrome"},
        {"brave-browser", "com.brave.Browser"},    {"microsoft-edge", "com.microsoft.edgemac"},
        {"vivaldi-stable", "com.vivaldi.Vivaldi"},
    };
    // Ids outside the table are returned unchanged. Two ids can share one identifier, as firefox
    // and firefox-esr do; the set then answers with the entry added first.
    const auto found = aliases.find(id);
    return std::string(found == aliases.end() ? id : found->second);
}

std::optional<DesktopEntry> DesktopEntry::from(const DesktopEntryFile& file, std::string id,
                                               std::filesystem::path location, const DesktopEntryOptions& options) {
    if (file.string(kGroup, "Type") != "Application") return std::nullopt;
    // Comparing with true treats a missing or malformed value as "not hidden".
    if (file.boolean(kGroup, "Hidden") == true) return std::nullopt;
    // An empty TryExec is ignored, which also keeps programExists from being called with an empty
    // name.
    if (const auto tryExec = file.string(kGroup, "TryExec");
        tryExec && !tryExec->empty() && !programExists(*tryExec, options.searchPath))
        return std::nullopt;
    DesktopEntry entry;
    // Must come before the id is moved into the entry on the next line.
    entry.bundleID = bundleIDOf(id);
    entry.id = std::move(id);
    entry.location = std::move(location);
    entry.name = file.localeString(kGroup, "Name", options.locale).value_or("");
    if (entry.name.empty()) entry.name = entry.id;
    entry.exec = file.string(kGroup, "Exec").value_or("");
    entry.icon = file.string(kGroup, "Icon").value_or("");
    entry.startupWMClass = file.string(kGroup, "StartupWMClass").value_or("");
    entry.program = ExecLine::programOf(entry.exec);
    entry.categories = file.list(kGroup, "Categories");
    entry.mimeTypes = file.list(kGroup, "MimeType");
    entry.terminal = file.boolean(kGroup, "Terminal") == true;
    const auto onlyShowIn = file.list(kGroup, "OnlyShowIn");
    const auto notShowIn = file.list(kGroup, "NotShowIn");
    // With current desktops "ubuntu" and "GNOME", OnlyShowIn=GNOME; keeps the entry listed and
    // NotShowIn=GNOME; unlists it. An unlisted entry still goes into the set, so lookups can find
    // it.
    entry.listed = file.boolean(kGroup, "NoDisplay") != true &&
                   (onlyShowIn.empty() || intersects(options.currentDesktops, onlyShowIn)) &&
                   !intersects(options.currentDesktops, notShowIn);
    return entry;
}

// MARK: - Set

const DesktopEntry* DesktopEntrySet::find(const Lookup& lookup, std::string_view key) const {
    // The pointer leads into entries_, so it is valid only while the set lives. Callers holding
    // the shared set must keep it as long as they use the entry.
    const auto found = lookup.find(key);
    return found == lookup.end() ? nullptr : &entries_[found->second];
}

// An entry's own id goes before a bundle identifier. "org.mozilla.firefox" finds the entry with
// that id if there is one, otherwise the first one mapped to it, such as "firefox".
const DesktopEntry* DesktopEntrySet::byID(std::string_view id) const {
    if (const auto* entry = find(byID_, id)) return entry;
    return find(byBundleID_, id);
}

const DesktopEntry* DesktopEntrySet::byBundleID(std::string_view bundleID) const { return find(byBundleID_, bundleID); }

// An explicit StartupWMClass outranks a program of the same name; the program is the fallback for
// entries that declare no class.
const DesktopEntry* DesktopEntrySet::byWindowClass(std::string_view windowClass) const {
    if (windowClass.empty()) return nullptr;
    const auto key = lowercased(windowClass);
    if (const auto* entry = find(byWindowClass_, key)) return entry;
    return find(byProgram_, key);
}

// When several entries start the same program, the first one added is returned.
const DesktopEntry* DesktopEntrySet::byProgram(std::string_view program) const {
    if (program.empty()) return nullptr;
    return find(byProgram_, lowercased(program));
}

// Refuses to choose: if two entries start the same program, byProgram returns the first and this
// returns null.
const DesktopEntry* DesktopEntrySet::byOwnProgram(std::string_view program) const {
    if (program.empty()) return nullptr;
    const auto key = lowercased(program);
    if (sharedPrograms_.contains(key)) return nullptr;
    return find(byProgram_, key);
}

// The lookups store positions rather than pointers, because entries_ moves its elements as it
// grows. try_emplace leaves an existing key alone, so the entry from the higher-priority folder
// keeps it.
void DesktopEntrySet::add(DesktopEntry entry) {
    const auto index = entries_.size();
    byID_.try_emplace(entry.id, index);
    byBundleID_.try_emplace(entry.bundleID, index);
    if (!entry.startupWMClass.empty()) byWindowClass_.try_emplace(lowercased(entry.startupWMClass), index);
    // A failed insertion means that an earlier entry already has this program, which makes the
    // name shared.
    if (!entry.program.empty() && !byProgram_.try_emplace(lowercased(entry.program), index).second)
        sharedPrograms_.insert(lowercased(entry.program));
    // Comes last because it empties the entry whose fields were used as keys above; its position
    // is the index taken at the start.
    entries_.push_back(std::move(entry));
}

DesktopEntrySet DesktopEntrySet::scan(const DesktopEntryOptions& options) {
    DesktopEntrySet set;
    // Kept apart from the set's lookups because ids that were refused must count too: a user's
    // file with Hidden=true suppresses the system file of the same id.
    std::set<std::string, std::less<>> seen;
    for (const auto& data : options.dataFolders) {
        const auto root = data / "applications";
        std::vector<Found> found;
        collect(root, root, 0, found, set.foldersRead_, set.unreadable_);
        // Listing order is the file system's: sort so that the same tree always gives the same set.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
        for (auto& file : found) {
            // The first file of an id decides, also when it hides the application or is broken.
            if (!seen.insert(file.id).second) continue;
            const auto parsed = DesktopEntryFile::read(file.path);
            if (!parsed) continue;
            if (auto entry = DesktopEntry::from(*parsed, std::move(file.id), file.path, options))
                set.add(std::move(*entry));
        }
    }
    return set;
}

// MARK: - Index

struct DesktopEntryIndex::State {
    // The options, logger and queue are set in the index's constructor and not changed afterwards,
    // so they are read without the mutex.
    DesktopEntryOptions options;
    Logger* logger = nullptr;
    std::shared_ptr<SerialQueue> queue;

    std::mutex mutex;
    // Null until the first scan finishes. A new scan replaces the pointer and leaves the old set
    // untouched for those still holding it.
    std::shared_ptr<const DesktopEntrySet> current;
    int watch = -1;
    std::vector<bool> watched; // per data folder: its applications folder is watched
    std::chrono::steady_clock::time_point lastCheck;
    // Set while a scan is waiting or running on the queue, so that a second one is not queued.
    bool scanning = false;
    std::set<std::filesystem::path> reported; // unreadable folders already logged

    ~State() {
        if (watch >= 0) ::close(watch);
    }

    // Whether anything changed since the last scan. With the mutex held.
    bool changed() {
        // Draining consumes the pending events, so a true result must lead to a scan or the change
        // is forgotten.
        if (watch >= 0 && corve::posix::drainFolderWatch(watch).any) return true;
        // A folder that could not be watched, for instance because it did not exist, sends no
        // events; its appearance is noticed by testing for it here.
        for (std::size_t i = 0; i < options.dataFolders.size(); ++i) {
            std::error_code ec;
            if (!watched[i] && std::filesystem::is_directory(options.dataFolders[i] / "applications", ec)) return true;
        }
        return false;
    }

    // Scans without the mutex held, then swaps the result in.
    static void rescan(const std::shared_ptr<State>& state) {
        using corve::posix::FolderChanges;
        // The watch exists before the scan reads, so a change during the scan is not missed.
        int fd = -1;
        std::vector<bool> watched;
        for (const auto& data : state->options.dataFolders) {
            const auto folder = data / "applications";
            // The first folder that can be watched opens the descriptor and later ones join it. If
            // the first of two folders is missing, watched becomes {false, true}.
            if (fd < 0) {
                fd = corve::posix::openFolderWatch(folder, FolderChanges::entriesAndWrites);
                watched.push_back(fd >= 0);
            } else {
                watched.push_back(corve::posix::addFolderWatch(fd, folder, FolderChanges::entriesAndWrites));
            }
        }
        auto set = std::make_shared<DesktopEntrySet>(DesktopEntrySet::scan(state->options));
        // Subfolders are known only after the scan, so they join the watch here. The applications
        // folders themselves were already handled above.
        if (fd >= 0)
            for (const auto& folder : set->foldersRead())
                if (std::find_if(state->options.dataFolders.begin(), state->options.dataFolders.end(),
                                 [&](const auto& data) { return data / "applications" == folder; }) ==
                    state->options.dataFolders.end())
                    corve::posix::addFolderWatch(fd, folder, FolderChanges::entriesAndWrites);
        std::vector<std::filesystem::path> newlyUnreadable;
        {
            std::lock_guard lock(state->mutex);
            // Closed under the mutex because changed() reads this descriptor under it.
            if (state->watch >= 0) ::close(state->watch);
            state->watch = fd;
            state->watched = std::move(watched);
            for (const auto& folder : set->unreadable())
                if (state->reported.insert(folder).second) newlyUnreadable.push_back(folder);
            state->current = std::move(set);
            state->scanning = false;
        }
        // Logged after the mutex is released, so a slow logger does not hold up callers of
        // entries().
        if (state->logger)
            for (const auto& folder : newlyUnreadable)
                state->logger->log(LogLevel::warning, "desktop-entries",
                                   "cannot read the applications folder " + folder.string() + ": skipped");
    }
};

DesktopEntryIndex::DesktopEntryIndex(DesktopEntryOptions options, Logger* logger, std::shared_ptr<SerialQueue> queue)
    : options_(options), state_(std::make_shared<State>()) {
    // options_ was copied from the parameter before this move, so options() can be read without
    // the mutex.
    state_->options = std::move(options);
    state_->logger = logger;
    state_->queue = std::move(queue);
}

// Drops only the index's own reference: a queued scan holds another one and may finish later. The
// logger is a plain pointer and must outlive that scan too.
DesktopEntryIndex::~DesktopEntryIndex() = default;

std::shared_ptr<const DesktopEntrySet> DesktopEntryIndex::entries() {
    std::unique_lock lock(state_->mutex);
    if (state_->current) {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> since = now - state_->lastCheck;
        // With the default interval of 0.5, a call 0.2 seconds after the last look returns at
        // once. Returning during a scan also leaves new events undrained for a later call.
        if (state_->scanning || since.count() < state_->options.recheckInterval) return state_->current;
        state_->lastCheck = now;
        if (!state_->changed()) return state_->current;
        if (state_->queue) {
            // Set under the same lock that noticed the change, before the job can start and clear
            // it.
            state_->scanning = true;
            state_->queue->async([state = state_] { State::rescan(state); });
            return state_->current;
        }
    } else {
        state_->lastCheck = std::chrono::steady_clock::now();
    }
    // The first scan, and every scan without a queue, happen here: the caller needs the answer.
    lock.unlock();
    // rescan locks the mutex itself, so calling it with the lock held would deadlock.
    State::rescan(state_);
    lock.lock();
    return state_->current;
}

} // namespace platform::linux_backend
