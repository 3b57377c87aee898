#pragma once
// The uninstaller: asks the quit policy whether the running blocks let it go on (at once, after
// ending easy sessions, after the waiting room, or not during Hardcore), then ends the running
// sessions, removes exactly this system's traces in a fixed order and asks the application to quit.

#include "Corve/settings/UninstallerFlag.hpp"
#include "kit/foundation/Uuid.hpp"
#include "platform/Platform.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

class MacModel;
class QuitFlow;

// The traces on disk that no platform service owns, removed one group per call. Each call removes
// what is still there, never follows a link and drops every failure. The application's is the
// Linux one (UninstallerLinux.hpp); tests record.
class UninstallTraces {
public:
    virtual ~UninstallTraces() = default;
    // Called once when the removal begins, before any service is asked.
    virtual void begin() {}
    // The watchdog's unit file and its fallback autostart entry (after the service was unregistered,
    // also when its manager could not be reached).
    virtual void removeWatchdogFiles() = 0;
    // The application's own login entry, should its service have left it.
    virtual void removeLoginItem() = 0;
    // The user-defaults file, and its folder when that is then empty.
    virtual void removeDefaults() = 0;
    // The state folder with everything in it.
    virtual void removeStateFolder(const std::filesystem::path& folder) = 0;
    // The entry that makes this program the handler of "corve" links.
    virtual void removeLinkHandler() = 0;
    // The desktop extension this application installed (GNOME Shell's): its folder and its entry in
    // the desktop's list of enabled extensions.
    virtual void removeDesktopExtension() = 0;
    // The application folder to the Trash, only when it is installed in an Applications folder.
    virtual void trashApplication() = 0;
};

class CorveUninstaller {
public:
    enum class Failure { hardcore };

    // What the uninstaller works with besides the model. Installed once by the application.
    struct Environment {
        platform::Platform platform;
        // The quit path: its waiting room, and its own record that the uninstaller runs.
        QuitFlow* quitFlow = nullptr;
        // None: only the platform's services are asked.
        std::shared_ptr<UninstallTraces> traces;
        // Signs the sign-in client out locally (no network needed); none: the shared account store.
        std::function<void()> signOutLocally;
        // A new quit request through the application's quit path; none: nothing is asked.
        std::function<void()> terminate;
    };

    CorveUninstaller() = delete;

    // Makes `environment` the one the calls below use; none forgets it.
    static void install(std::optional<Environment> environment);

    // The text shown for a failure: the engine's Hardcore refusal.
    static std::string description(Failure failure);

    // The settings pane's entry, after the user confirmed. Decides with the quit policy on the live
    // state at the model's trusted now. `done` runs exactly once: with `hardcore` at once when a
    // Hardcore block holds (nothing changed), with none at once after the waiting room opened, or
    // after the removal ran (normally the application has been asked to quit by then). Without an
    // installed environment nothing is changed.
    static void uninstall(MacModel& model, std::function<void(std::optional<Failure>)> done = {});

    // Ends the session rules among the ids on a copy of the model's state (other kinds, unknown ids
    // and refusals are skipped), then commits, refreshes and reschedules, also when none ended.
    static void endRunningSessions(const std::vector<UUID>& ruleIds, MacModel& model);

    // The removal, strictly in order, every failure dropped; ends by asking the application to
    // quit. `done` runs after that request.
    static void removeEverything(MacModel& model, std::function<void()> done = {});

    // Set when the removal begins, never cleared (see UninstallerFlag.hpp).
    static bool isUninstalling() { return corve::isUninstalling(); }

    // Tests only: each case starts as a fresh process does.
    static void resetForTests();
};

} // namespace corve
