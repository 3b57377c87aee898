#pragma once

#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/MacModel.hpp"
#include "platform/Cancellation.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// How a "corve" link is classified by its host; none for other schemes.
enum class DeepLinkKind { open, other };
std::optional<DeepLinkKind> deepLinkKind(std::string_view url);

// A window of the application as the relaunch step judges it.
struct AppWindowRecord {
    std::string identifier;
    std::string title;
    std::function<void()> close;
};
// Closes every window whose identifier contains "main" or, failing that, whose title is exactly
// "Stillwend"; the status item's windows carry neither mark. Returns how many it closed.
int closeMainWindows(const std::vector<AppWindowRecord>& windows);

// The application's delegate: owns the one model and the update controller, runs the launch-time
// jobs in their order and answers quit requests. Main loop only.
class AppDelegate {
public:
    static constexpr std::string_view kRelaunchedByGuard = "--relaunched-by-guard";
    static constexpr std::string_view kLoginItemOffKey = "corve.loginItem.off";

    struct Services {
        // Handed to the model (state folder, enforcer, crash recorder …).
        MacModel::Services model;
        // None: the fonts of the design bundle.
        std::function<bool()> registerFonts;
        // None: the installed-application library's scan.
        std::function<void()> loadAppLibrary;
        // The application's windows, for the relaunch step.
        std::function<std::vector<AppWindowRecord>()> windows;
        // Prints one diagnostic line (standard output by default).
        std::function<void(const std::string&)> print;
        // The update framework for the update controller; none: updates are not available.
        std::function<std::unique_ptr<UpdateFramework>()> makeUpdateFramework;
    };

    // Launch steps 1 to 4: the state folder, the crash recorder, the model, the update controller.
    AppDelegate(const platform::Platform& platform, Services services);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Launch steps 5 to 11, for the process's arguments (without the program's name).
    void didFinishLaunching(const std::vector<std::string>& arguments);
    // Closing the last window never ends the application.
    bool shouldTerminateAfterLastWindowClosed() const { return false; }
    // The quit flow's answer for a quit request.
    TerminateReply shouldTerminate();
    QuitFlow& quitFlow() { return *quitFlow_; }
    // Only a session ending that the system's session manager announced; a signal or another
    // process's request never counts, so it cannot end a Hardcore block.
    bool isSystemQuit() const;

    void registerLoginItemAtLaunch();
    void setLoginItem(bool enabled);

    // A link from the arguments or from a later start: the model first, then the account store.
    void open(const std::string& url);

    // The crash-pause alert: shown from launch step 11 until answered.
    bool isCrashPauseAlertShown() const { return crashPauseShown_; }
    void showCrashPauseAlert();
    // The alert's three answers.
    void resumeAfterCrashPause();
    void keepPaused();
    void showCrashReport();
    platform::Subscription observeCrashPauseAlert(std::function<void()> onChange) {
        return crashPauseObservers_.add(std::move(onChange));
    }

    MacModel& model() { return *model_; }
    Updater& updater() { return *updater_; }
    const std::filesystem::path& stateFolder() const { return stateFolder_; }
    const platform::Platform& platform() const { return platform_; }

private:
    void setCrashPauseShown(bool shown);

    platform::Platform platform_;
    Services services_;
    std::filesystem::path stateFolder_;
    std::unique_ptr<MacModel> model_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<QuitFlow> quitFlow_;
    bool crashPauseShown_ = false;
    platform::ObserverList<> crashPauseObservers_;
    platform::Lifetime lifetime_;
};

// The state folder the model uses when it is given none.
std::filesystem::path applicationStateFolder(const platform::Files& files);

} // namespace corve
