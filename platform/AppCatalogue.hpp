#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/foundation/Date.hpp"

namespace platform {

// One installed application.
struct CatalogueApp {
    std::string bundleID;
    std::string name;
    std::optional<std::string> categoryType;
    std::filesystem::path location; // where the application is described or lives
    friend bool operator==(const CatalogueApp&, const CatalogueApp&) = default;
};

// What an application declares it can open.
struct CatalogueTraits {
    std::set<std::string> urlSchemes;    // such as "https", "mailto"
    std::set<std::string> documentTypes; // content types and file extensions
    std::optional<std::string> category;
    friend bool operator==(const CatalogueTraits&, const CatalogueTraits&) = default;
};

// The applications installed for the user. Scanning may take a while: call it off the main loop.
class AppCatalogue {
public:
    virtual ~AppCatalogue() = default;
    // Every installed application once, the first found for an identifier winning. Any thread.
    virtual std::vector<CatalogueApp> installedApplications() const = 0;
    // When the user last used the application, when the system knows. Any thread.
    virtual std::optional<corve::Date> lastUsedDate(const CatalogueApp& app) const = 0;
    // Where the application with that identifier lives; none when it is not installed.
    virtual std::optional<std::filesystem::path> location(const std::string& bundleID) const = 0;
    // The name the desktop shows for the application with that identifier, listed or not (a hidden
    // desktop entry too); none when it is not installed.
    virtual std::optional<std::string> displayName(const std::string& bundleID) const = 0;
    // The identifiers of the applications that can open an https address. Any thread.
    virtual std::set<std::string> webHandlers() const = 0;
    // What the application with that identifier declares; none when it is not installed. Any thread.
    virtual std::optional<CatalogueTraits> traits(const std::string& bundleID) const = 0;
    // An image file of the application's icon, at least 64 by 64 pixels when the system has one.
    virtual std::optional<std::filesystem::path> iconFile(const std::string& bundleID) const = 0;
    // Opens the address with the application with that identifier; false when it is not installed,
    // the address has no scheme, or the application could not be started. Any thread.
    virtual bool openURL(const std::string& url, const std::string& bundleID) = 0;
};

} // namespace platform
