#pragma once

#include "kit/model/AppState.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace corve {

// The state file and its backup copy. A store is only a location: it keeps no cache and no open
// file between calls, so copies are interchangeable and may be used from any thread.
//
// Files, all in the folder of `url`:
//   - the main file, `url` itself ("state.json" for the shared store);
//   - the backup copy: the main name without its extension plus ".good.json" (state.good.json),
//     rewritten after the main file by every save;
//   - quarantined copies of files that could not be read (anything but a regular file of at most
//     kMaxBytes that decodes: a link, a FIFO, a folder, an endless file): stem + ".damaged-" + Unix
//     seconds + ".json", with "-1", "-2" … before ".json" when that name is taken. They are never read
//     or removed here;
//   - a lock file, the main name plus ".lock", on which readers take a shared and writers an
//     exclusive advisory lock, so that other processes' loads and saves are ordered against ours. It is
//     opened without waiting and without following a link; anything but a regular file there, or a
//     lock someone holds for longer than 5 s, is set aside (stem + ".damaged-" + seconds + ".lock")
//     and a fresh file locked.
//
// Nothing here throws (update() passes on its body's error): a failed write comes back as a
// SaveResult, read failures become a Health, so that a damaged or read-only folder never keeps the
// program from starting. Every write goes to a temporary file in the same folder (the dot, the
// target's name, a dot and six random letters or digits) that is synced and then renamed over the
// target, so a reader sees the old bytes or the new ones, never a mixture. A writer killed on the way
// leaves its temporary file behind; whoever takes the exclusive lock next removes such files, since
// only the holder of that lock writes them.
struct Store {
    // How a load went.
    enum class Health {
        ok,                 // the main file was read, or there was none and the backup was used
        empty,              // neither file exists: the empty state
        restoredFromBackup, // the main file was unreadable, moved aside, and the backup used
        failedOpen,         // neither file was readable; what existed was moved aside: the empty state
    };

    struct Loaded {
        AppState state;
        Health health = Health::empty;
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };

    // How a save went: both files written, or the first failure ("state.json: No space left on
    // device"; "the state has no JSON form"). Written files stay written: a failed backup write
    // leaves the new main file in place.
    struct SaveResult {
        bool ok = true;
        std::string reason;
        explicit operator bool() const { return ok; }
        friend bool operator==(const SaveResult&, const SaveResult&) = default;
    };

    // What update() gives back: the state it saved (or tried to), body's value and how the save went.
    template <class Value>
    struct Updated {
        AppState state;
        Value value;
        SaveResult saved;
    };

    // A state file larger than this is damage: read no further, it is moved aside like any other.
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

    // The application-group identifier of the product; no operation uses it.
    static constexpr std::string_view appGroup = "group.com.tembrook.corve";

    std::filesystem::path url; // the main state file

    explicit Store(std::filesystem::path file) : url(std::move(file)) {}

    // The store of the current user: "state.json" in $XDG_DATA_HOME/Corve (~/.local/share/Corve when
    // the variable is unset or not absolute). Creates the folder, and missing parents, on every call,
    // ignoring failures, so a folder deleted while the program runs comes back.
    static Store shared();

    std::filesystem::path backupURL() const;
    std::filesystem::path lockURL() const;

    // The state of loadChecked(), without the health.
    AppState load() const;
    // Reads the main file, else the backup (writing it back as the main file), moving unreadable
    // files aside. A damaged file whose move fails is left in place and not written over.
    Loaded loadChecked() const;
    // What loadCheckedUnless() read.
    struct Reread {
        std::optional<Loaded> loaded; // none: the main file holds exactly the bytes the caller knows
        std::string bytes;            // the main file's bytes when it was read and decoded
    };
    // loadChecked(), except that a main file holding exactly `known` (bytes whose state the caller
    // already has; empty for none) is not decoded again.
    Reread loadCheckedUnless(std::string_view known) const;
    // Writes the state to the main file, then the same bytes to the backup (also when the main
    // write failed). A state that cannot be encoded writes nothing.
    SaveResult save(const AppState& state) const;

    // Load, let body change the state, save: all under one exclusive lock, so that two processes
    // updating at once never lose one of the updates. When body throws, nothing is saved (the load's
    // own moves and restore stay) and the error goes to the caller. Returns the state, body's result
    // (std::monostate for a body that returns nothing) and how the save went. body must not load or
    // save this file itself: the lock is not re-entrant and would wait for itself.
    template <class Body>
    auto update(Body&& body) const;

    friend bool operator==(const Store&, const Store&) = default;

    // Points in a save at which tests stop the process to check that a crash never leaves a torn
    // file. Called with the file being written and the point reached.
    enum class WritePoint { tempWritten, tempSynced, renamed };
    using WritePointObserver = void (*)(const std::filesystem::path& target, WritePoint point);
    static void setWritePointObserver(WritePointObserver observer);

private:
    // An advisory lock on lockURL(), released on destruction; holds nothing when the lock file cannot
    // be opened (the operation then goes ahead unordered rather than failing).
    class FileLock {
    public:
        FileLock(const std::filesystem::path& path, bool exclusive);
        FileLock(FileLock&& other) noexcept;
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;
        FileLock& operator=(FileLock&&) = delete;
        ~FileLock();
        bool held() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };

    // The exclusive lock, and with it the removal of temporary files that killed writers left.
    FileLock lockExclusive() const;
    // The load and save algorithms with the caller holding the exclusive lock.
    Loaded loadCheckedLocked() const;
    SaveResult saveLocked(const AppState& state) const;
};

template <class Body>
auto Store::update(Body&& body) const {
    using Result = std::invoke_result_t<Body&, AppState&>;
    const FileLock lock = lockExclusive();
    AppState state = loadCheckedLocked().state;
    if constexpr (std::is_void_v<Result>) {
        std::invoke(body, state);
        SaveResult saved = saveLocked(state);
        return Updated<std::monostate>{std::move(state), std::monostate{}, std::move(saved)};
    } else {
        Result value = std::invoke(body, state);
        SaveResult saved = saveLocked(state);
        return Updated<Result>{std::move(state), std::move(value), std::move(saved)};
    }
}

} // namespace corve
