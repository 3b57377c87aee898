#pragma once

#include <filesystem>
#include <string>

namespace corve {

class GuardPlatform;

// The watchdog's fixed locations, computed once at start.
struct GuardPaths {
    std::string ownPath;                     // the watchdog's own executable
    std::filesystem::path bundleURL;         // the application folder (…/Corve.app) holding it
    std::filesystem::path appExecutablePath; // the application's executable in that folder
    std::filesystem::path stateFolder;
    std::filesystem::path guardURL;
    std::filesystem::path crashesURL;

    // The bundle is three levels above the resolved own path (the executable, MacOS, Contents);
    // the state folder is the folder of `stateFile`. An unknown own path leaves the bundle and the
    // application's path empty, which no file matches.
    static GuardPaths make(GuardPlatform& platform, std::string ownPath, const std::filesystem::path& stateFile);

    friend bool operator==(const GuardPaths&, const GuardPaths&) = default;
};

} // namespace corve
