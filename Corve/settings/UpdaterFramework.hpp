#pragma once

#include "platform/Cancellation.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corve {

// What the user answered to an offered update, in the update framework's numbering.
enum class UpdateChoice : std::uint8_t { skip = 0, install = 1, dismiss = 2 };
// How far an offered update had come when the user answered: 2 is an update already downloaded,
// checked and waiting to be installed.
enum class UpdateStage : std::uint8_t { notDownloaded = 0, downloaded = 1, installing = 2 };

// The framework's own small messages after a check the user started.
struct UpdatePrompt {
    enum class Kind : std::uint8_t { available, upToDate, failed };
    Kind kind = Kind::upToDate;
    std::string version; // available: the offered version and build
    std::string build;
    std::string detail; // failed: why

    friend bool operator==(const UpdatePrompt&, const UpdatePrompt&) = default;
};

// The software-update machinery the update controller drives: two settings, whether a check can
// start now, a check on demand, and four callbacks. Every call and every callback is on the main
// loop.
class UpdateFramework {
public:
    struct Callbacks {
        std::function<void(UpdateChoice, UpdateStage)> userMadeChoice;
        std::function<void()> willInstallUpdate;
        std::function<void()> willRelaunch;
        std::function<void(const std::string& error)> didAbort;
    };

    virtual ~UpdateFramework() = default;

    // Starts the framework with the controller's callbacks; called once, right after creation.
    virtual void start(Callbacks callbacks) = 0;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;

    virtual bool canCheckForUpdates() const = 0;
    // Called on a later main-loop turn whenever canCheckForUpdates() may have changed.
    virtual platform::Subscription observeCanCheck(std::function<void()> observer) = 0;

    // A check the user started: its outcome shows as a prompt.
    virtual void checkForUpdates() = 0;

    // The message to show for the last user-started check, if any, and its answer.
    virtual std::optional<UpdatePrompt> prompt() const { return std::nullopt; }
    virtual platform::Subscription observePrompt(std::function<void()>) { return {}; }
    virtual void answerPrompt(UpdateChoice) {}

    // The application is about to end (its quit was allowed and the single-instance name given
    // up): an update staged for the next quit goes in now.
    virtual void applicationWillTerminate() {}
};

// Stands in when the application folder is not the user's to replace (installed by the package
// manager, which brings the updates): nothing can be checked, and the settings stay off.
class NullUpdateFramework : public UpdateFramework {
public:
    void start(Callbacks) override {}
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool canCheckForUpdates() const override { return false; }
    platform::Subscription observeCanCheck(std::function<void()>) override { return {}; }
    void checkForUpdates() override {}
};

} // namespace corve
