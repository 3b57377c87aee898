/*
 * Derives the paths from two inputs: the bundle and the application from the program's own path,
 * the rest from the folder of the state file.
 */
#include "CorveGuard/GuardPaths.hpp"

#include "CorveGuard/GuardPlatform.hpp"

namespace corve {

GuardPaths GuardPaths::make(GuardPlatform& platform, std::string ownPath, const std::filesystem::path& stateFile) {
    GuardPaths p;
    p.ownPath = std::move(ownPath);
    if (!p.ownPath.empty()) {
        // Links are resolved before going up, since a link's own folder need not be in the bundle:
        // /a/Corve.app/Contents/MacOS/x gives /a/Corve.app.
        p.bundleURL = platform.resolvingSymlinks(p.ownPath).parent_path().parent_path().parent_path();
        // Not resolved again: the application is looked for where this bundle says it is.
        p.appExecutablePath = p.bundleURL / "Contents" / "MacOS" / "Corve";
    }
    p.stateFolder = stateFile.parent_path();
    p.guardURL = p.stateFolder / "guard.json";
    p.crashesURL = p.stateFolder / "crashes.log";
    p.pidURL = p.stateFolder / "guard.pid";
    p.lockURL = p.stateFolder / "guard.lock";
    p.ledgerURLs = {p.stateFolder / "holds.json",
                    p.stateFolder.parent_path() / "com.tembrook.corve.mac" / "holds.json"};
    return p;
}

} // namespace corve
