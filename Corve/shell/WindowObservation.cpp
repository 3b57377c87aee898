/*
 * Funnels changes from the model, navigator, user defaults, account store and app delegate into
 * one callback, through subscriptions held as long as the object lives. The clock is kept apart:
 * the first reader to register switches its subscription on, the last to leave switches it off,
 * and each new second goes to the readers without calling that callback.
 */
#include "Corve/shell/WindowObservation.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/Navigator.hpp"

namespace corve {

WindowObservation::WindowObservation(AppDelegate& delegate, Navigator& navigator, std::function<void()> onChange)
    : model_(delegate.model()), onChange_(std::move(onChange)) {
    // Each subscription gets a copy of this closure, which points at this object; an empty
    // callback makes changes do nothing.
    auto changed = [this] {
        if (onChange_) onChange_();
    };
    using P = MacModel::Property;
    for (auto property : {P::state, P::history, P::errorMessage, P::completed, P::storeHealth, P::safeMode,
                          P::isRunning, P::now, P::usage})
        subscriptions_.push_back(model_.observe(property, changed));
    using N = Navigator::Property;
    for (auto property : {N::screen, N::waiting, N::editing, N::showsSession, N::screenSheet})
        subscriptions_.push_back(navigator.observe(property, changed));
    subscriptions_.push_back(delegate.platform().defaults.observe(MacModel::kOnboardedKey, changed));
    subscriptions_.push_back(delegate.platform().defaults.observe(MacModel::kOnboardingAfterSignOutKey, changed));
    subscriptions_.push_back(AccountStore::shared().observePhase(changed));
    subscriptions_.push_back(delegate.observeCrashPauseAlert(changed));
    subscriptions_.push_back(delegate.updater().observe(changed));
    readers_->setOnChange([this](bool reading) { setTicking(reading); });
}

// The window's views may outlive the observation and still report going away.
WindowObservation::~WindowObservation() { readers_->setOnChange(nullptr); }

void WindowObservation::setTicking(bool ticking) {
    // Repeating the current state keeps the existing subscription.
    if (ticking == isTicking()) return;
    if (!ticking) {
        // isTicking() reads this member, so emptying it also records that the clock is off.
        clock_ = platform::Subscription();
        return;
    }
    // A new second is the `Ticking` views' alone: they evaluate again, the window does not.
    clock_ = model_.observe(MacModel::Property::clock, [this] { readers_->tick(); });
}

} // namespace corve
