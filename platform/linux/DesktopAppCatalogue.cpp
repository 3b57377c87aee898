/*
 * Answers questions about installed applications from the desktop entry index and starts one of
 * them with an address. Each query fetches the current set of entries and keeps it in a local
 * while it uses pointers into it. Icon lookups add a cache guarded by iconsMutex_. Opening an
 * address checks it, turns the entry's Exec line into an argument list and passes that to
 * spawnDetached().
 */
#include "platform/linux/DesktopAppCatalogue.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_set>

#include "platform/linux/DetachedSpawn.hpp"
#include "platform/linux/ExecLine.hpp"

namespace platform::linux_backend {
namespace {

constexpr std::string_view kSchemeHandler = "x-scheme-handler/";
constexpr int kPreferredIconSize = 64;

bool isRegularFile(const std::filesystem::path& path) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Where icon themes live: ~/.icons, then each data folder's "icons".
std::vector<std::filesystem::path> iconFolders(const DesktopEntryIndex& index) {
    std::vector<std::filesystem::path> folders;
    // A relative HOME is ignored, as it would depend on the working directory.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        folders.push_back(std::filesystem::path(home) / ".icons");
    for (const auto& data : index.options().dataFolders) folders.push_back(data / "icons");
    return folders;
}

// The icon theme the desktop's settings name, read from $XDG_CONFIG_HOME (else ~/.config).
std::string desktopIconTheme() {
    std::filesystem::path config;
    // An empty or relative value falls through to HOME. When neither is usable, the theme name
    // stays empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        config = std::filesystem::path(home) / ".config";
    else
        return {};
    return IconThemeLookup::userThemeName(config);
}

} // namespace

// iconFolders() reads index_, not the parameter, which has been moved from by then; index_ must
// therefore stay declared before iconLookup_. Only an absent iconTheme consults the desktop's
// settings: an empty string is passed on as given.
DesktopAppCatalogue::DesktopAppCatalogue(std::shared_ptr<DesktopEntryIndex> index, Logger& logger,
                                         std::vector<std::filesystem::path> pixmapFolders,
                                         std::optional<std::string> iconTheme)
    : index_(std::move(index)),
      logger_(logger),
      iconLookup_(iconFolders(*index_), std::move(pixmapFolders),
                  iconTheme ? std::move(*iconTheme) : desktopIconTheme()) {}

// The entry's own order decides: for Network, Office, Chat the result is business, because Network
// is unknown here and Office comes before Chat.
std::optional<std::string> DesktopAppCatalogue::categoryType(const std::vector<std::string>& categories) {
    for (const auto& category : categories) {
        if (category == "Development") return "public.app-category.developer-tools";
        if (category == "Chat") return "public.app-category.social-networking";
        if (category == "Office") return "public.app-category.business";
    }
    return std::nullopt;
}

CatalogueTraits DesktopAppCatalogue::traitsOf(const DesktopEntry& entry) {
    CatalogueTraits traits;
    for (const auto& type : entry.mimeTypes) {
        // "x-scheme-handler/mailto" gives the scheme "mailto". The size check asks for at least
        // one character after the prefix, so no empty scheme gets in.
        if (type.size() > kSchemeHandler.size() && type.starts_with(kSchemeHandler)) {
            traits.urlSchemes.insert(type.substr(kSchemeHandler.size()));
            continue;
        }
        traits.documentTypes.insert(type);
        // The browser catalogue knows web pages by these content types.
        if (type == "text/html") traits.documentTypes.insert("public.html");
        if (type == "application/xhtml+xml") traits.documentTypes.insert("public.xhtml");
    }
    traits.category = categoryType(entry.categories);
    return traits;
}

bool DesktopAppCatalogue::hasScheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const char first = url[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    // Looks at the characters between the first and the colon; for "a:" there are none, and the
    // one letter is enough. The ranges are spelled out so that the locale has no say.
    for (char c : url.substr(1, colon - 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

std::vector<CatalogueApp> DesktopAppCatalogue::installedApplications() const {
    const auto set = index_->entries();
    std::vector<CatalogueApp> apps;
    std::unordered_set<std::string> taken;
    for (const auto& entry : set->entries()) {
        // The listed check comes first, so an unlisted entry does not use up its identifier and a
        // listed one further on can still appear.
        if (!entry.listed || !taken.insert(entry.bundleID).second) continue;
        apps.push_back({entry.bundleID, entry.name, categoryType(entry.categories), entry.location});
    }
    return apps;
}

std::optional<std::filesystem::path> DesktopAppCatalogue::location(const std::string& bundleID) const {
    const auto set = index_->entries();
    const auto* entry = set->byID(bundleID);
    if (!entry) return std::nullopt;
    return entry->location;
}

std::optional<std::string> DesktopAppCatalogue::displayName(const std::string& bundleID) const {
    const auto set = index_->entries();
    const auto* entry = set->byID(bundleID);
    // An empty name counts as no answer, so callers never get an empty string to show.
    if (!entry || entry->name.empty()) return std::nullopt;
    return entry->name;
}

std::set<std::string> DesktopAppCatalogue::webHandlers() const {
    const auto set = index_->entries();
    std::set<std::string> ids;
    // Unlisted entries count too: whether an entry can open web addresses does not depend on its
    // being shown.
    for (const auto& entry : set->entries())
        for (const auto& type : entry.mimeTypes)
            if (type == "x-scheme-handler/https") ids.insert(entry.bundleID);
    return ids;
}

std::optional<CatalogueTraits> DesktopAppCatalogue::traits(const std::string& bundleID) const {
    const auto set = index_->entries();
    const auto* entry = set->byID(bundleID);
    if (!entry) return std::nullopt;
    return traitsOf(*entry);
}

std::optional<std::filesystem::path> DesktopAppCatalogue::iconFile(const std::string& bundleID) const {
    {
        // The lock covers the map alone, not the search on disk further down. Two threads may thus
        // look for the same icon at once, and the later result simply replaces the earlier.
        std::lock_guard lock(iconsMutex_);
        if (auto found = icons_.find(bundleID); found != icons_.end()) return found->second;
    }
    std::string name;
    {
        const auto set = index_->entries();
        const auto* entry = set->byID(bundleID);
        if (!entry) return std::nullopt;
        // Copied so that the set of entries can be released before the search, which may read many
        // folders.
        name = entry->icon;
    }
    auto file = findIcon(name);
    if (file) {
        std::lock_guard lock(iconsMutex_);
        icons_.insert_or_assign(bundleID, *file);
    }
    return file;
}

std::optional<std::filesystem::path> DesktopAppCatalogue::findIcon(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    // An absolute name is settled here: if that file is absent, the themes are not tried.
    if (name.front() == '/') return isRegularFile(name) ? std::optional<std::filesystem::path>(name) : std::nullopt;
    // A theme name is a file name, never a path to somewhere else.
    if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;

    return iconLookup_.find(name, kPreferredIconSize);
}

bool DesktopAppCatalogue::openURL(const std::string& url, const std::string& bundleID) {
    // An address is only ever an argument: one with a scheme cannot pass for an option.
    if (!hasScheme(url) || url.find('\0') != std::string::npos) {
        logger_.log(LogLevel::warning, "catalogue", "not opened: the address has no scheme");
        return false;
    }
    ExecTarget target;
    std::string exec;
    {
        const auto set = index_->entries();
        const auto* entry = set->byID(bundleID);
        if (!entry) return false;
        if (entry->terminal) {
            logger_.log(LogLevel::warning, "catalogue", "not opened: " + entry->id + " runs in a terminal");
            return false;
        }
        // Everything the command needs is copied out, as the entry must not be used once the set
        // goes out of scope.
        target = {url, entry->icon, entry->name, entry->location.string()};
        exec = entry->exec;
    }
    // The result is empty when the Exec line cannot be run directly; otherwise its first element
    // is the program, which the failure message below names.
    const auto command = ExecLine::command(exec, target);
    if (!command) {
        logger_.log(LogLevel::warning, "catalogue", "not opened: the Exec line of " + bundleID + " is not one to run");
        return false;
    }
    std::string failure;
    if (!spawnDetached(*command, std::nullopt, failure)) {
        logger_.log(LogLevel::warning, "catalogue", "cannot start " + (*command)[0] + ": " + failure);
        return false;
    }
    // True means that the program was started; what it does with the address is not waited for.
    return true;
}

} // namespace platform::linux_backend
