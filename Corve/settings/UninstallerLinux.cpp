/*
 * Clears an installed desktop application's leftovers from the user's data and config folders and
 * moves its own folder to the Trash. Paths are computed once by forUser and resolve; begin then
 * notes which service-owned files exist, so that a later removal step can still report a file its
 * service has already taken away. The removal steps open a trusted base folder, walk down from it
 * one descriptor at a time and act on the last name relative to that descriptor, so a link swapped
 * in below the base cannot redirect them. Outcomes go through say for success and skip for an item
 * left in place, and a skipped item does not stop the steps after it.
 */
#include "Corve/settings/UninstallerLinux.hpp"

#include "platform/MimeAppsList.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace corve {

namespace fs = std::filesystem;

namespace {

// Closes its descriptor when it goes.
class Fd {
public:
    // Minus one stands for "no descriptor", so a failed open can be wrapped directly and tested
    // with the bool operator.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Closes the descriptor held so far before taking the new one. The walk in openParentBelow
    // relies on this to release each parent as it goes down, and trashApplication to close its
    // info file early.
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// O_NOFOLLOW covers only the last component of a path, which is why folders are opened one name at
// a time with these flags.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Without a trailing separator, "." or "..": "/a/b/" and "/a/./b" both become "/a/b".
fs::path normal(const fs::path& path) {
    // Normalising "/a/b/" keeps the trailing separator, which leaves an empty file name; taking
    // the parent then gives "/a/b". The root also has no file name but must stay as it is.
    fs::path out = path.lexically_normal();
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

// None for an unset, empty or relative value, so the caller can fall back with value_or.
std::optional<fs::path> absoluteFolder(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return normal(fs::path(*value));
}

// Resolves every link on the way; none when the path does not exist or cannot be resolved.
std::optional<fs::path> realPath(const fs::path& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return fs::path(buffer);
}

// The folder holding `file`, a path below `base`, opened without following a link at any step
// below `base`. `blocked` tells that something other than a folder (a link) stood on the way.
Fd openParentBelow(const fs::path& base, const fs::path& file, bool& blocked) {
    blocked = false;
    // For base "/home/u/.config" and file "/home/u/.config/systemd/user/x.service" the loop below
    // walks "systemd", then "user". A file directly in the base has no parts to walk, and the
    // base's own descriptor is returned.
    const fs::path relative = file.lexically_relative(base);
    // The base itself may be reached through links, since users do link their config or data
    // folder elsewhere; the strict rule starts below it.
    Fd fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& part : relative.parent_path()) {
        if (!fd) return fd;
        // A file outside the base gives a relative path starting with "..", which is refused here
        // instead of climbing out.
        if (part.empty() || part == "." || part == "..") {
            blocked = true;
            return Fd();
        }
        struct stat info {};
        // A missing folder returns an empty descriptor with `blocked` still false, so callers can
        // tell "nothing there" from "something in the way".
        if (::fstatat(fd.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Fd();
        if (!S_ISDIR(info.st_mode)) {
            blocked = true;
            return Fd();
        }
        // The type check above serves the `blocked` answer; the flags here are what refuse a link
        // put in place between the two calls.
        fd = Fd(::openat(fd.get(), part.c_str(), kFolderFlags));
    }
    return fd;
}

// Whether `file` (below `base`) is there, links on the way not followed.
bool presentBelow(const fs::path& base, const fs::path& file) {
    // A dangling link counts as present, because the link itself is examined. A blocked way counts
    // as absent.
    bool blocked = false;
    Fd folder = openParentBelow(base, file, blocked);
    struct stat info {};
    return folder && ::fstatat(folder.get(), file.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Empties the open folder: links and files are unlinked, real folders emptied and removed.
bool clearFolder(int folder) {
    // Names are collected before anything is deleted, so the removals cannot disturb the directory
    // listing.
    std::vector<std::string> names;
    {
        // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
        // duplicate and the caller's stays open. Both share one read position, hence the rewind
        // before reading.
        const int copy = ::dup(folder);
        if (copy < 0) return false;
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            ::close(copy);
            return false;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    bool cleared = true;
    for (const auto& name : names) {
        struct stat info {};
        // An entry that can no longer be examined, for instance because it vanished since the
        // listing, is passed over without counting as a failure.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            Fd sub(::openat(folder, name.c_str(), kFolderFlags));
            // The order matters: a folder can be removed only once it is empty. A failure is
            // remembered but the loop goes on, so as much as possible is removed.
            if (!sub || !clearFolder(sub.get()) || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) cleared = false;
        } else if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            cleared = false;
        }
    }
    return cleared;
}

// Removes the entry `name` of the open folder; a real folder with everything in it.
bool removeEntry(int folder, const char* name) {
    struct stat info {};
    // An entry that is already gone counts as removed.
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // A link is not a folder here even when it points to one, so only the link is unlinked.
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(folder, name, 0) == 0 || errno == ENOENT;
    Fd sub(::openat(folder, name, kFolderFlags));
    if (!sub) return false;
    const bool cleared = clearFolder(sub.get());
    return cleared && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

std::string percentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Plain char may be signed; without the conversion a byte above 127 would give a negative
        // index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~' ||
                           byte == '/';
        // Slashes stay, so "/home/u/My Apps" becomes "/home/u/My%20Apps". Bytes outside ASCII are
        // encoded one by one: "é" in UTF-8 becomes "%C3%A9".
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// Local time without a zone, as the Trash's info files use. The text takes 19 characters, so the
// buffer has room to spare.
std::string localDeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local) == 0) return "1970-01-01T00:00:00";
    return buffer;
}

// Makes (if needed) and opens the folder `name` in the open folder, without following a link.
Fd makeFolder(int parent, const char* name) {
    // An existing entry of that name is accepted here; the open below then fails if it is a link
    // or a file.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return Fd();
    return Fd(::openat(parent, name, kFolderFlags));
}

} // namespace

bool removeTreeNoFollow(const fs::path& path) {
    const fs::path target = normal(path);
    // Refuses paths without a usable last name, such as "/" or one ending in "..".
    if (!target.has_filename() || target.filename() == "..") return false;
    // Links in the parent path are followed; only the last name is held to the no-follow rule.
    Fd parent(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return errno == ENOENT;
    return removeEntry(parent.get(), target.filename().c_str());
}

std::string trashInfoText(const fs::path& original, std::string_view deletionDate) {
    return "[Trash Info]\nPath=" + percentEncoded(original.string()) + "\nDeletionDate=" + std::string(deletionDate) +
           "\n";
}

LinuxUninstallTraces::Paths LinuxUninstallTraces::resolve(std::optional<std::string> home,
                                                          std::optional<std::string> dataHome,
                                                          std::optional<std::string> configHome,
                                                          std::optional<fs::path> application) {
    Paths paths;
    // Kept even when the home is unusable, so that trashApplication reports the application as
    // skipped instead of passing over it silently.
    paths.application = std::move(application);
    // For example, home "/home/u/" with an unset data value and the config value "conf" gives
    // "/home/u", "/home/u/.local/share" and "/home/u/.config". A home of "/" is refused like a
    // relative one.
    const auto homeFolder = absoluteFolder(home);
    // Without an absolute home there is no trustworthy place: every path stays empty.
    if (!homeFolder || *homeFolder == "/") return paths;
    paths.home = *homeFolder;
    // Only absolute values count, as the base-directory convention says.
    paths.dataHome = absoluteFolder(dataHome).value_or(paths.home / ".local" / "share");
    paths.configHome = absoluteFolder(configHome).value_or(paths.home / ".config");
    paths.unitFile = paths.configHome / "systemd" / "user" / std::string(kUnitName);
    paths.guardAutostart = paths.configHome / "autostart" / std::string(kGuardAutostartName);
    paths.loginItem = paths.configHome / "autostart" / std::string(kDesktopEntryName);
    paths.defaultsFile = paths.configHome / "Corve" / "defaults.json";
    paths.linkHandler = paths.dataHome / "applications" / std::string(kDesktopEntryName);
    paths.shellExtension = paths.dataHome / "gnome-shell" / "extensions" / std::string(kShellExtensionName);
    paths.mimeapps = paths.configHome / "mimeapps.list";
    paths.trash = paths.dataHome / "Trash";
    return paths;
}

LinuxUninstallTraces::Paths LinuxUninstallTraces::forUser(std::optional<fs::path> application) {
    // Keeps "unset" apart from "empty"; resolve treats both as a reason to use the default.
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    auto home = variable("HOME");
    if (!home || home->empty() || home->front() != '/') {
        // The found entry's strings point into this buffer, so the home folder is copied out while
        // it is still alive. If the lookup fails, the unusable HOME value goes on to resolve,
        // which then leaves the paths empty.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            home = std::string(found->pw_dir);
    }
    return resolve(home, variable("XDG_DATA_HOME"), variable("XDG_CONFIG_HOME"), std::move(application));
}

// The logger is held by reference and must outlive this object.
LinuxUninstallTraces::LinuxUninstallTraces(Paths paths, platform::Logger& logger,
                                           std::function<void(std::string_view)> report,
                                           std::function<void()> forgetShellExtension)
    : paths_(std::move(paths)),
      logger_(logger),
      report_(std::move(report)),
      forgetShellExtension_(std::move(forgetShellExtension)) {}

void LinuxUninstallTraces::say(std::string_view verb, const fs::path& path) {
    if (report_) report_(std::string(verb) + " " + path.string());
}

// Returns nothing, which lets callers write `return skip(...)` to record the reason and leave in
// one step.
void LinuxUninstallTraces::skip(const fs::path& path, const std::string& why) {
    const std::string item = path.string() + ": " + why;
    logger_.log(platform::LogLevel::warning, "uninstall", "Corve: skipped " + item);
    skipped_.push_back(item);
    if (report_) report_("skipped " + item);
}

void LinuxUninstallTraces::begin() {
    // Without this call the three flags stay unset and are read as false: files still present are
    // removed and reported as usual, but one its service already removed goes unmentioned.
    if (paths_.home.empty()) return;
    hadUnit_ = presentBelow(paths_.configHome, paths_.unitFile);
    hadGuardAutostart_ = presentBelow(paths_.configHome, paths_.guardAutostart);
    hadLoginItem_ = presentBelow(paths_.configHome, paths_.loginItem);
}

void LinuxUninstallTraces::removeFile(const fs::path& file, const fs::path& base, bool existedAtBegin) {
    // Paths left empty by resolve end here, which makes the callers harmless without a home.
    if (file.empty() || base.empty()) return;
    bool blocked = false;
    Fd folder = openParentBelow(base, file, blocked);
    if (!folder) {
        if (blocked) return skip(file, "a link or a file stands on its way");
        // No folder: nothing of ours in it, unless a service removed it with its folder.
        if (existedAtBegin) say("removed", file);
        return;
    }
    const fs::path leaf = file.filename();
    const char* name = leaf.c_str();
    struct stat info {};
    if (::fstatat(folder.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Its service has removed it already.
        if (existedAtBegin) say("removed", file);
        return;
    }
    // A link to a folder passes this check, as the link itself was examined, and is unlinked
    // without touching its target.
    if (S_ISDIR(info.st_mode)) return skip(file, "a folder where a file was expected");
    if (::unlinkat(folder.get(), name, 0) != 0) return skip(file, std::strerror(errno));
    say("removed", file);
}

void LinuxUninstallTraces::removeWatchdogFiles() {
    removeFile(paths_.unitFile, paths_.configHome, hadUnit_.value_or(false));
    removeFile(paths_.guardAutostart, paths_.configHome, hadGuardAutostart_.value_or(false));
}

void LinuxUninstallTraces::removeLoginItem() {
    removeFile(paths_.loginItem, paths_.configHome, hadLoginItem_.value_or(false));
}

void LinuxUninstallTraces::removeDefaults() {
    if (paths_.home.empty()) return;
    // False, because no service removes this file beforehand: if it is missing there is nothing to
    // report.
    removeFile(paths_.defaultsFile, paths_.configHome, false);
    // Its folder only when nothing else lives there.
    Fd config(::open(paths_.configHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!config) return;
    const std::string folder = paths_.defaultsFile.parent_path().filename().string();
    struct stat info {};
    // A link in the folder's place is left alone.
    if (::fstatat(config.get(), folder.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return;
    // Removing a folder fails when it still holds anything, so this call is itself the emptiness
    // test; a folder with other files stays without a report.
    if (::unlinkat(config.get(), folder.c_str(), AT_REMOVEDIR) == 0) say("removed", paths_.defaultsFile.parent_path());
}

std::optional<std::string> LinuxUninstallTraces::stateFolderRefusal(const fs::path& folder) const {
    if (paths_.home.empty()) return "no home folder";
    if (folder.empty() || !folder.is_absolute()) return "not an absolute path";
    // Compared in normal form, so a trailing slash does no harm and "<data folder>/Corve/.." is
    // recognised as the data folder and refused.
    const fs::path target = normal(folder);
    if (target == "/" || target == paths_.home || target == paths_.dataHome) return "a folder that is not ours";
    if (target.filename() != kStateFolderName) return "not named Corve";
    // Only a direct child qualifies: with data folder "/home/u/.local/share",
    // "/home/u/.local/share/x/Corve" is refused although its name fits.
    if (target.parent_path() != paths_.dataHome) return "not directly in the data folder";
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) return std::nullopt; // gone already: nothing to refuse
    if (S_ISLNK(info.st_mode)) return "a link";
    if (!S_ISDIR(info.st_mode)) return "not a folder";
    return std::nullopt;
}

void LinuxUninstallTraces::removeStateFolder(const fs::path& folder) {
    if (auto why = stateFolderRefusal(folder)) return skip(folder, *why);
    const fs::path target = normal(folder);
    Fd data(::open(paths_.dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!data) return;
    struct stat info {};
    const fs::path leaf = target.filename();
    const char* name = leaf.c_str();
    // The refusal check lets a folder that is already gone pass; it ends here without a report.
    if (::fstatat(data.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    // Checked again on the open folder: a link put in its place since is not followed.
    if (!S_ISDIR(info.st_mode)) return skip(target, "no longer a folder");
    // Contents may be partly gone when this fails; the folder is then still reported as skipped.
    if (removeEntry(data.get(), name))
        say("removed", target);
    else
        skip(target, std::string("not everything could be removed: ") + std::strerror(errno));
}

void LinuxUninstallTraces::removeLinkHandler() {
    removeFile(paths_.linkHandler, paths_.dataHome, false);
    // Empty when there was no usable home.
    if (paths_.mimeapps.empty()) return;
    bool changed = false;
    const auto failure = platform::mimeapps::rewrite(
        paths_.mimeapps,
        [](std::string_view current) {
            return platform::mimeapps::withoutDefault(current, kLinkScheme, kDesktopEntryName);
        },
        &changed);
    if (failure) return skip(paths_.mimeapps, *failure);
    // Reported only when the rewrite says it altered the file, so a list without our line causes
    // no message.
    if (changed) say("edited", paths_.mimeapps);
}

void LinuxUninstallTraces::removeDesktopExtension() {
    if (paths_.home.empty()) return;
    // Out of the Shell's lists first: an entry without its folder would only be an error there.
    if (forgetShellExtension_) forgetShellExtension_();
    bool blocked = false;
    Fd folder = openParentBelow(paths_.dataHome, paths_.shellExtension, blocked);
    if (!folder) {
        if (blocked) skip(paths_.shellExtension, "a link or a file stands on its way");
        return;
    }
    const fs::path leaf = paths_.shellExtension.filename();
    struct stat info {};
    if (::fstatat(folder.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    // If the extension's folder is itself a link, only the link goes and its target stays.
    if (removeEntry(folder.get(), leaf.c_str()))
        say("removed", paths_.shellExtension);
    else
        skip(paths_.shellExtension, std::string("not everything could be removed: ") + std::strerror(errno));
}

std::optional<fs::path> LinuxUninstallTraces::trashableApplication() const {
    if (!paths_.application || paths_.home.empty()) return std::nullopt;
    // The location is judged after resolving links: "/Applications/Corve.app" linking to
    // "/opt/Corve.app" gives "/opt/Corve.app", which matches no prefix below and stays.
    const auto real = realPath(*paths_.application);
    if (!real || real->filename() != kAppFolderName) return std::nullopt;
    struct stat info {};
    if (::lstat(real->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    // The closing slash keeps "/Applications2/Corve.app" from matching, while a subfolder such as
    // "/Applications/Tools/Corve.app" still does.
    std::vector<std::string> prefixes{"/Applications/", (paths_.home / "Applications").string() + "/"};
    // The home may itself be a link: with "/home/u" pointing to "/data/u", the resolved
    // application path starts with "/data/u/Applications/".
    if (const auto realHome = realPath(paths_.home)) prefixes.push_back((*realHome / "Applications").string() + "/");
    for (const auto& prefix : prefixes)
        if (real->string().starts_with(prefix)) return real;
    return std::nullopt;
}

void LinuxUninstallTraces::trashApplication() {
    if (!paths_.application) return;
    const auto app = trashableApplication();
    if (!app) return skip(*paths_.application, "not installed in an Applications folder; it stays");
    // The Trash lives in the data folder, made when missing as the base-directory convention says.
    std::error_code ignored;
    fs::create_directories(paths_.dataHome, ignored);
    Fd data(::open(paths_.dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!data) return skip(*app, "no data folder for the Trash");
    Fd trash = makeFolder(data.get(), "Trash");
    // Each Trash entry is a pair: the item in "files" and its description of the same name plus
    // ".trashinfo" in "info".
    Fd files = trash ? makeFolder(trash.get(), "files") : Fd();
    Fd info = trash ? makeFolder(trash.get(), "info") : Fd();
    if (!files || !info) return skip(*app, "the Trash cannot be opened");

    // The info file is made first, exclusively: it reserves the name.
    const std::string stem = app->stem().string();
    const std::string extension = app->extension().string();
    // Tries "Corve.app", then "Corve 2.app", up to "Corve 999.app".
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? app->filename().string() : stem + " " + std::to_string(n) + extension;
        const std::string infoName = name + ".trashinfo";
        struct stat taken {};
        // Checked separately, because an item can lie in "files" without an info file that would
        // reveal the name as taken.
        if (::fstatat(files.get(), name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
        Fd infoFile(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile) {
            if (errno == EEXIST) continue;
            return skip(*app, std::string("no info file in the Trash: ") + std::strerror(errno));
        }
        const std::string text = trashInfoText(*app, localDeletionDate());
        // A short write counts as a failure, so the application is not moved with an incomplete
        // description.
        const bool written = ::write(infoFile.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
        infoFile = Fd();
        // RENAME_NOREPLACE makes the move fail with EEXIST instead of replacing something that
        // took the name since the check above.
        if (written && ::renameat2(AT_FDCWD, app->c_str(), files.get(), name.c_str(), RENAME_NOREPLACE) == 0) {
            say("trashed", *app);
            return;
        }
        // Saved first, since the unlink that takes back the info file may overwrite errno.
        const int error = errno;
        ::unlinkat(info.get(), infoName.c_str(), 0);
        // The name was taken in the meantime; its info file has been withdrawn, so the next number
        // can be tried.
        if (written && error == EEXIST) continue;
        // Another file system, for one: the folder stays where it is.
        return skip(*app, std::string("cannot be moved to the Trash: ") + std::strerror(written ? error : EIO));
    }
    skip(*app, "no free name in the Trash");
}

} // namespace corve
