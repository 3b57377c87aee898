#include "platform/linux/gnome/GnomeShellExtension.hpp"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/linux/gnome/GnomeShellExtensionSources.hpp"

namespace platform::linux_backend {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* kSchema = "org.gnome.shell";
constexpr const char* kEnabledKey = "enabled-extensions";
constexpr const char* kDisabledKey = "disabled-extensions";
constexpr const char* kUserExtensionsOffKey = "disable-user-extensions";

// Set once the uninstaller took the extension out: it is not enabled again.
std::atomic<bool> forgotten{false};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The folder `name` in the open folder, made when missing; a link there is not followed.
Fd openFolder(int parent, const char* name) {
    if (::mkdirat(parent, name, 0755) != 0 && errno != EEXIST) return Fd();
    return Fd(::openat(parent, name, kFolderFlags));
}

std::optional<std::string> readBelow(int folder, const std::string& name) {
    Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (1 << 20)) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

bool writeBelow(int folder, const std::string& name, const std::string& text) {
    const std::string temporary = "." + name + ".new";
    ::unlinkat(folder, temporary.c_str(), 0);
    Fd fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n <= 0) {
            ::unlinkat(folder, temporary.c_str(), 0);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd.get(), 0644);
    if (::fsync(fd.get()) != 0 || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    ::fsync(folder);
    return true;
}

// The settings of the Shell, or none when its schema is missing.
GSettings* shellSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

// Whether what is written is kept: GLib falls back to memory when no real backend is there.
bool keepsWrites() {
    GSettingsBackend* backend = g_settings_backend_get_default();
    const char* type = backend ? G_OBJECT_TYPE_NAME(backend) : "";
    const bool keeps =
        backend && std::strcmp(type, "GMemorySettingsBackend") != 0 && std::strcmp(type, "GNullSettingsBackend") != 0;
    if (backend) g_object_unref(backend);
    return keeps;
}

std::vector<std::string> listOf(GSettings* settings, const char* key) {
    std::vector<std::string> out;
    gchar** values = g_settings_get_strv(settings, key);
    for (gchar** v = values; v && *v; ++v) out.emplace_back(*v);
    g_strfreev(values);
    return out;
}

bool setList(GSettings* settings, const char* key, const std::vector<std::string>& values) {
    std::vector<const gchar*> pointers;
    for (const auto& v : values) pointers.push_back(v.c_str());
    pointers.push_back(nullptr);
    return g_settings_set_strv(settings, key, pointers.data()) != FALSE;
}

// Changes both lists: with `enabled`, ours goes into enabled-extensions; it always leaves
// disabled-extensions.
bool changeLists(bool enabled) {
    GSettings* settings = shellSettings();
    if (!settings) return false;
    bool ok = keepsWrites() && g_settings_is_writable(settings, kEnabledKey);
    const std::string uuid(GnomeShellExtension::kUuid);
    if (ok) {
        auto on = listOf(settings, kEnabledKey);
        const bool listed = std::find(on.begin(), on.end(), uuid) != on.end();
        if (enabled && !listed) {
            on.push_back(uuid);
            ok = setList(settings, kEnabledKey, on);
        } else if (!enabled && listed) {
            on.erase(std::remove(on.begin(), on.end(), uuid), on.end());
            ok = setList(settings, kEnabledKey, on);
        }
        auto off = listOf(settings, kDisabledKey);
        if (std::find(off.begin(), off.end(), uuid) != off.end() && g_settings_is_writable(settings, kDisabledKey)) {
            off.erase(std::remove(off.begin(), off.end(), uuid), off.end());
            ok = setList(settings, kDisabledKey, off) && ok;
        }
        // Written through to the store before this returns.
        g_settings_sync();
    }
    g_object_unref(settings);
    return ok;
}

} // namespace

std::optional<GnomeShellExtension::Form> GnomeShellExtension::formFor(std::string_view shellVersion) {
    int major = 0;
    const auto* end = shellVersion.data() + shellVersion.size();
    const auto [rest, error] = std::from_chars(shellVersion.data(), end, major);
    if (error != std::errc() || rest == shellVersion.data() || (rest != end && *rest != '.')) return std::nullopt;
    if (major < 43) return std::nullopt;
    return major < 45 ? Form::legacy : Form::module;
}

int GnomeShellExtension::revision() {
    static const int value = [] {
        const auto metadata = nlohmann::json::parse(gnome_shell_sources::kLegacyMetadata, nullptr, false);
        return metadata.is_object() && metadata.contains("version") && metadata["version"].is_number_integer()
                   ? metadata["version"].get<int>()
                   : 0;
    }();
    return value;
}

fs::path GnomeShellExtension::folderIn(const fs::path& dataHome) {
    return dataHome / "gnome-shell" / "extensions" / std::string(kUuid);
}

std::vector<std::pair<std::string, std::string>> GnomeShellExtension::files(Form form,
                                                                         const std::vector<fs::path>& programs) {
    const std::string_view entry =
        form == Form::legacy ? gnome_shell_sources::kLegacyEntry : gnome_shell_sources::kModuleEntry;
    const std::string_view metadataText =
        form == Form::legacy ? gnome_shell_sources::kLegacyMetadata : gnome_shell_sources::kModuleMetadata;
    auto metadata = nlohmann::json::parse(metadataText);
    auto list = nlohmann::json::array();
    for (const auto& program : programs) list.push_back(program.string());
    metadata["programs"] = std::move(list);
    return {{"metadata.json", metadata.dump(2) + "\n"},
            {"extension.js", std::string(entry)},
            {"corve-shell.js", std::string(gnome_shell_sources::kShared)}};
}

std::vector<fs::path> GnomeShellExtension::programsFor(const fs::path& executable) {
    // The extension compares these with the link /proc/<pid>/exe, which names the real file.
    std::error_code ec;
    const fs::path self = fs::weakly_canonical(executable, ec);
    const fs::path real = ec ? executable : self;
    const fs::path folder = real.parent_path();
    std::vector<fs::path> programs{folder / "Corve", folder / "CorveGuard"};
    if (std::find(programs.begin(), programs.end(), real) == programs.end()) programs.push_back(real);
    return programs;
}

GnomeShellExtension::Written GnomeShellExtension::write(const fs::path& dataHome, Form form,
                                                        const std::vector<fs::path>& programs) {
    Written result;
    if (!dataHome.is_absolute()) {
        result.error = "the data folder is not an absolute path";
        return result;
    }
    std::error_code ec;
    fs::create_directories(dataHome, ec);
    Fd data(::open(dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd shell = data ? openFolder(data.get(), "gnome-shell") : Fd();
    Fd extensions = shell ? openFolder(shell.get(), "extensions") : Fd();
    Fd folder = extensions ? openFolder(extensions.get(), std::string(kUuid).c_str()) : Fd();
    if (!folder) {
        result.error = "the extensions folder cannot be made: " + std::string(std::strerror(errno));
        return result;
    }
    for (const auto& [name, text] : files(form, programs)) {
        if (readBelow(folder.get(), name) == text) continue;
        if (!writeBelow(folder.get(), name, text)) {
            result.error = name + " cannot be written: " + std::strerror(errno);
            return result;
        }
        result.changed = true;
    }
    return result;
}

GnomeShellExtension::Keys GnomeShellExtension::readKeys() {
    Keys keys;
    GSettings* settings = shellSettings();
    if (!settings) return keys;
    keys.settingsFound = true;
    const auto on = listOf(settings, kEnabledKey);
    keys.enabled = std::find(on.begin(), on.end(), std::string(kUuid)) != on.end();
    keys.userExtensionsOff = g_settings_get_boolean(settings, kUserExtensionsOffKey) != FALSE;
    g_object_unref(settings);
    return keys;
}

bool GnomeShellExtension::enable() { return changeLists(true); }

bool GnomeShellExtension::forget() {
    forgotten.store(true);
    return changeLists(false);
}

bool GnomeShellExtension::allowUserExtensions() {
    GSettings* settings = shellSettings();
    if (!settings) return false;
    const bool ok = keepsWrites() && g_settings_is_writable(settings, kUserExtensionsOffKey) &&
                    g_settings_set_boolean(settings, kUserExtensionsOffKey, FALSE) != FALSE;
    g_settings_sync();
    g_object_unref(settings);
    return ok;
}

GnomeShellExtension::Kept GnomeShellExtension::keepOn() {
    Kept kept;
    if (forgotten.load()) return kept;
    const Keys keys = readKeys();
    if (!keys.settingsFound) return kept;
    if (keys.userExtensionsOff) kept.userExtensionsAllowedAgain = allowUserExtensions();
    if (!keys.enabled) kept.enabledAgain = enable();
    return kept;
}

} // namespace platform::linux_backend
