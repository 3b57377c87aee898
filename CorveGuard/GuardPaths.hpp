#pragma once

#include <array>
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
    // Where the watchdog announces its pid to the application.
    std::filesystem::path pidURL;
    // The file whose lock the watchdog serving this folder holds: what tells it from a watchdog of
    // another folder.
    std::filesystem::path lockURL;
    // The commitment ledger's copies: in the state folder, and in the folder named after the bundle
    // identifier beside it.
    std::array<std::filesystem::path, 2> ledgerURLs;

    // The bundle is three levels above the resolved own path (the executable, MacOS, Contents);
    // the state folder is the folder of `stateFile`, inside the user's data folder. An unknown own path leaves the
    // bundle and the application's path empty, which no file matches.
    static GuardPaths make(GuardPlatform& platform, std::string ownPath, const std::filesystem::path& stateFile);

    friend bool operator==(const GuardPaths&, const GuardPaths&) = default;
};

} // namespace corve
