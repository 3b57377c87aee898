#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// What the build wrote about the application into Corve.app/Contents/Info.json: its identifier,
// name, versions and the configuration keys other parts read (the account server's address…).
// The one reader of that file.
class BundleInfo {
public:
    static constexpr std::string_view kIdentifierKey = "CFBundleIdentifier";
    static constexpr std::string_view kNameKey = "CFBundleName";
    static constexpr std::string_view kShortVersionKey = "CFBundleShortVersionString";
    static constexpr std::string_view kVersionKey = "CFBundleVersion";
    static constexpr std::string_view kAPIBaseURLKey = "CorveAPIBaseURL";
    static constexpr std::string_view kPublishableKeyKey = "CORVE_CLERK_PUBLISHABLE_KEY";
    // Used when Info.json holds no usable identifier.
    static constexpr std::string_view kDefaultIdentifier = "com.tembrook.corve.mac";
    // The account server's built-in origin, when Info.json names none that can be used.
    static constexpr std::string_view kDefaultAPIOrigin = "https://api.stillwend.app";

    // This program's: <executable's folder>/../Info.json, read once. A missing or damaged file
    // gives an empty one (every key absent), never an error.
    static const BundleInfo& main();
    // Reads one file; missing or not a JSON object: every key absent.
    static BundleInfo read(const std::filesystem::path& infoFile);
    static BundleInfo fromJSON(std::string_view text, std::filesystem::path bundlePath = {});

    // The application folder (Corve.app), the folder two levels above the Info file's Contents.
    const std::filesystem::path& bundlePath() const { return bundlePath_; }
    // A string value; none when missing or not a string.
    std::optional<std::string> string(std::string_view key) const;

    std::string identifier() const;
    std::string shortVersion() const;
    std::string version() const;
    // CorveAPIBaseURL without leading and trailing slashes and spaces, when that leaves an
    // http(s) address; otherwise the built-in origin.
    std::string apiBaseURL() const;

private:
    std::filesystem::path bundlePath_;
    std::string json_; // the object as read; empty: none
};

} // namespace corve
