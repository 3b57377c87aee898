/*
 * Sits between the application and an UpdateFramework, turning the framework's callbacks into
 * state that observers can follow. The constructor starts the framework, brings its two settings
 * into step, and only then subscribes to it. The install callbacks go through setGate, which
 * stamps the quit gate when an install begins and clears it on an abort.
 */
#include "Corve/settings/Updater.hpp"

#include "Corve/shell/BundleInfo.hpp"

namespace corve {

Updater::Updater(const platform::Clocks& clocks, const BundleInfo& bundle, std::unique_ptr<UpdateFramework> framework)
    : clocks_(clocks),
      version_(bundle.string(BundleInfo::kShortVersionKey).value_or("?")),
      build_(bundle.string(BundleInfo::kVersionKey).value_or("?")),
      framework_(std::move(framework)) {
    // A null framework becomes the null object, so later calls can go through framework_ untested;
    // its settings read false, which leaves automaticallyUpdates_ false too.
    if (!framework_) framework_ = std::make_unique<NullUpdateFramework>();
    // Callbacks may come after this object is gone only if the framework outlives it; it does not
    // (this object owns it), so plain captures are enough.
    framework_->start(UpdateFramework::Callbacks{
        [this](UpdateChoice choice, UpdateStage stage) { noteUpdateChoice(choice, stage); },
        [this] { noteInstallStarting(); },
        [this] { noteInstallStarting(); },
        [this](const std::string&) { noteUpdateAborted(); },
    });
    // Both settings on or both off: automatic checks without automatic downloads end as both off.
    automaticallyUpdates_ = framework_->automaticallyChecksForUpdates() && framework_->automaticallyDownloadsUpdates();
    applyAutomaticUpdates();
    canCheck_ = framework_->canCheckForUpdates();
    canCheckObservation_ = framework_->observeCanCheck([this] {
        const bool now = framework_->canCheckForUpdates();
        // The framework may report while the value is the same, so only a real change reaches
        // observers_.
        if (now == canCheck_) return;
        canCheck_ = now;
        observers_.notify();
    });
    promptObservation_ = framework_->observePrompt([this] { observers_.notify(); });
}

Updater::~Updater() {
    // Members die in reverse order, observers_ first, so the callbacks that use it must be gone by
    // now.
    canCheckObservation_.reset();
    promptObservation_.reset();
}

void Updater::setAutomaticallyUpdates(bool on) {
    const bool changed = on != automaticallyUpdates_;
    automaticallyUpdates_ = on;
    if (changed) observers_.notify();
    applyAutomaticUpdates();
}

void Updater::applyAutomaticUpdates() {
    framework_->setAutomaticallyChecksForUpdates(automaticallyUpdates_);
    framework_->setAutomaticallyDownloadsUpdates(automaticallyUpdates_);
}

void Updater::checkForUpdates() { framework_->checkForUpdates(); }

void Updater::noteUpdateChoice(UpdateChoice choice, UpdateStage stage) {
    // An install choice before the download opens nothing; the gate then waits for
    // willInstallUpdate.
    if (choice == UpdateChoice::install && stage == UpdateStage::installing) setGate(clocks_.now());
}

void Updater::noteInstallStarting() { setGate(clocks_.now()); }

void Updater::noteUpdateAborted() { setGate(std::nullopt); }

void Updater::setGate(std::optional<Date> startedAt) {
    gate_.installStartedAt = startedAt;
    observers_.notify();
}

} // namespace corve
