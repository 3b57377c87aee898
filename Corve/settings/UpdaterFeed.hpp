#pragma once

#include "Corve/settings/UpdaterFramework.hpp"
#include "Corve/settings/UpdaterPackage.hpp"
#include "platform/Logger.hpp"
#include "platform/ObserverList.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SerialQueue.hpp"
#include "platform/ServiceRegistration.hpp"
#include "platform/UserDefaults.hpp"

#include <memory>
#include <optional>

namespace platform {
struct Platform;
}

namespace corve {

class BundleInfo;

// The update framework of a per-user install: a signed feed over https, checked 60 s after
// launch and every 24 h while automatic checks are on; with automatic downloads on, a verified
// update is staged and goes in at the next quit. A check the user started answers with a prompt;
// "Install and Relaunch" stages the update if needed, opens the quit gate and asks to quit; the
// staged folder is swapped in as the application ends and the new program started. Main loop
// only; the network and file work runs on the queue "corve.updates".
class FeedUpdater : public UpdateFramework {
public:
    static constexpr std::string_view kAutomaticChecksKey = "corve.updates.automaticChecks";
    static constexpr std::string_view kAutomaticDownloadsKey = "corve.updates.automaticDownloads";
    static constexpr double kFirstCheckDelay = 60;
    static constexpr double kCheckInterval = 24 * 60 * 60;

    struct Services {
        platform::RunLoop& runLoop;
        platform::QueueFactory& queues;
        platform::UserDefaults& defaults;
        platform::Logger& logger;
        UpdateFetch fetch;
        // Asks the application to quit (through its quit gate).
        std::function<void()> requestQuit;
        // Starts the new program after a swap (default: relaunchUpdatedApp).
        std::function<std::optional<std::string>(const std::filesystem::path&)> relaunch;
        // The watchdog's service: after a swap its process is told to open the new program.
        platform::ServiceRegistration* watchdog = nullptr;
    };

    FeedUpdater(Services services, UpdaterSetup setup);
    ~FeedUpdater() override;

    void start(Callbacks callbacks) override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    bool canCheckForUpdates() const override;
    platform::Subscription observeCanCheck(std::function<void()> observer) override;
    void checkForUpdates() override;
    std::optional<UpdatePrompt> prompt() const override { return prompt_; }
    platform::Subscription observePrompt(std::function<void()> observer) override;
    void answerPrompt(UpdateChoice choice) override;
    void applicationWillTerminate() override;

    // The scheduled check (also what the timers run).
    void runAutomaticCheck();
    // A verified update waiting to be swapped in, if any.
    const std::optional<StagedUpdate>& staged() const { return staged_; }

private:
    struct Shared;
    enum class Intent { automatic, user, install };

    void setBusy(bool busy);
    void setPrompt(std::optional<UpdatePrompt> prompt);
    void check(Intent intent);
    void stage(const UpdateFeedEntry& entry, Intent intent);
    void installAndRelaunch();
    // Logs "<what>: <reason>" on one line; the user sees the reason when told.
    void abort(std::string_view what, const std::string& reason, bool tellUser);

    Services services_;
    UpdaterSetup setup_;
    std::shared_ptr<platform::SerialQueue> queue_;
    platform::CancellationToken token_;
    Callbacks callbacks_;
    bool started_ = false;
    bool busy_ = false;
    bool relaunchAfterInstall_ = false;
    std::optional<UpdateFeedEntry> offered_;
    std::optional<StagedUpdate> staged_;
    std::optional<UpdatePrompt> prompt_;
    platform::TimerHandle firstCheck_;
    platform::TimerHandle dailyCheck_;
    platform::ObserverList<> canCheckObservers_;
    platform::ObserverList<> promptObservers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The framework for this application folder: the feed updater when Info.json names a usable feed
// and key and the folder is the user's to replace, else the null one (updates then come from the
// package manager).
std::unique_ptr<UpdateFramework> makeUpdateFramework(const platform::Platform& platform, const BundleInfo& bundle,
                                                     UpdateFetch fetch, std::function<void()> requestQuit);

} // namespace corve
