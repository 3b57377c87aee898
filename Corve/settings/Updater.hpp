#pragma once

#include "Corve/settings/UpdaterFramework.hpp"
#include "kit/enforcement/QuitPolicy.hpp"
#include "platform/Clocks.hpp"
#include "platform/ObserverList.hpp"

#include <memory>
#include <optional>
#include <string>

namespace corve {

class BundleInfo;

// The update controller: drives the update framework, publishes whether a check can start, keeps
// the one "Update automatically" choice in step with the framework's two settings, and records in
// its quit gate when an update install begins, so that the install's own quit passes even while a
// block holds. Made once by the application delegate, before any window. Main loop only.
class Updater {
public:
    // Starts the framework at once; version and build come from the bundle ("?" when missing).
    Updater(const platform::Clocks& clocks, const BundleInfo& bundle, std::unique_ptr<UpdateFramework> framework);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    bool canCheckForUpdates() const { return canCheck_; }
    const QuitGate& quitGate() const { return gate_; }
    // Direct access for tests that set up an install window; it notifies no observer.
    QuitGate& quitGate() { return gate_; }
    // An install recorded between 0 and 60 s ago on the wall clock, both ends included.
    bool isInstallingUpdate() const { return gate_.isInstallingUpdate(clocks_.now()); }

    bool automaticallyUpdates() const { return automaticallyUpdates_; }
    // Stores the choice and applies it to the framework, also when it did not change.
    void setAutomaticallyUpdates(bool on);
    // Both framework settings to automaticallyUpdates().
    void applyAutomaticUpdates();

    const std::string& version() const { return version_; }
    const std::string& build() const { return build_; }

    // A check the user started ("Check for Updates…", "Check now").
    void checkForUpdates();

    // The framework's callbacks.
    void noteUpdateChoice(UpdateChoice choice, UpdateStage stage);
    void noteInstallStarting();
    void noteUpdateAborted();

    // The framework's message for the last user-started check, and the user's answer.
    std::optional<UpdatePrompt> prompt() const { return framework_->prompt(); }
    void answerPrompt(UpdateChoice choice) { framework_->answerPrompt(choice); }
    // The application's quit was allowed: a staged update goes in now.
    void applicationWillTerminate() { framework_->applicationWillTerminate(); }

    // Called when canCheckForUpdates, the gate, automaticallyUpdates or the prompt changed.
    platform::Subscription observe(std::function<void()> observer) { return observers_.add(std::move(observer)); }

    UpdateFramework& framework() { return *framework_; }

private:
    void setGate(std::optional<Date> startedAt);

    const platform::Clocks& clocks_;
    bool canCheck_ = false;
    QuitGate gate_;
    std::string version_;
    std::string build_;
    bool automaticallyUpdates_ = true;
    std::unique_ptr<UpdateFramework> framework_;
    platform::Subscription canCheckObservation_;
    platform::Subscription promptObservation_;
    platform::ObserverList<> observers_;
};

} // namespace corve
