/*
 * Runs one sign-in at a time and publishes its progress as three observable fields: mode, pending
 * and failure. A sign-in passes through two asynchronous steps, first the auth service and then
 * the store, and pending stays set across both unless the sheet is dismissed or presented again.
 * All writes go through setters that skip equal values and notify after storing, so observers read
 * the new state. The callbacks reach the presenter through a shared cell that its destructor
 * clears.
 */
#include "Corve/account/SignInPresenter.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AuthBridge.hpp"

#include "kit/foundation/Text.hpp"

namespace corve {

// The cases run from general to specific. A failure without an account error, or a server error
// whose code starts with a provider prefix, gets the standard pair: for Apple, "Apple sign-in
// didn't finish." and "Try again, or continue with Google." Being offline has its own pair, and
// other errors keep the title but bring their own description.
SignInFailure SignInFailure::make(const AccountFailure& failure, SignInProvider provider) {
    const std::string name = provider == SignInProvider::apple ? "Apple" : "Google";
    const std::string other = provider == SignInProvider::apple ? "Google" : "Apple";
    const std::string title = name + " sign-in didn't finish.";
    const std::string message = "Try again, or continue with " + other + ".";
    const AccountError* error = failure.accountError();
    if (!error) return {title, message};
    if (error->kind() == AccountError::Kind::offline)
        return {"Couldn't reach Stillwend.", "Check your connection, then try again."};
    if (error->kind() == AccountError::Kind::server &&
        (text::startsWith(error->code(), "apple_") || text::startsWith(error->code(), "google_")))
        return {title, message};
    // An empty description is shown as it is; only a missing one takes the standard message.
    return {title, error->errorDescription().value_or(message)};
}

SignInPresenter::SignInPresenter(AuthService& auth, AccountStore& store)
    : auth_(auth), store_(store), self_(std::make_shared<SignInPresenter*>(this)) {}

// Callbacks still waiting hold copies of the cell, not of the presenter, so they find null here
// instead of a dangling pointer.
SignInPresenter::~SignInPresenter() { *self_ = nullptr; }

// The observer list announces all properties to everyone; this wrapper lets through just the one
// asked for.
platform::Subscription SignInPresenter::observe(Property property, std::function<void()> onChange) {
    return observers_.add([property, onChange = std::move(onChange)](Property changed) {
        if (changed == property) onChange();
    });
}

void SignInPresenter::setMode(std::optional<SignInMode> mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    observers_.notify(Property::mode);
}
void SignInPresenter::setPending(std::optional<SignInProvider> pending) {
    if (pending_ == pending) return;
    pending_ = pending;
    observers_.notify(Property::pending);
}
void SignInPresenter::setFailure(std::optional<SignInFailure> failure) {
    if (failure_ == failure) return;
    failure_ = std::move(failure);
    observers_.notify(Property::failure);
}

void SignInPresenter::present(SignInMode mode) {
    setPending(std::nullopt);
    setFailure(std::nullopt);
    // Last, so that the sheet opens on a state without a running provider or an old failure.
    setMode(mode);
}

// With the mode empty, a sign-in still under way records no failure and answers false even when it
// succeeds.
void SignInPresenter::dismiss() {
    setMode(std::nullopt);
    setPending(std::nullopt);
}

void SignInPresenter::signIn(SignInProvider provider, std::function<void(bool)> done) {
    if (pending_) {
        done(false);
        return;
    }
    setPending(provider);
    setFailure(std::nullopt);
    auth_.signIn(provider, [self = self_, provider, done](std::optional<AccountError> error) {
        if (!*self) return;
        SignInPresenter& presenter = **self;
        if (error) {
            // Cancelling is the user's own choice and gives no notice. A closed sheet gets none
            // either, so an old error can't be waiting in it.
            if (error->kind() != AccountError::Kind::cancelled && presenter.mode_)
                presenter.setFailure(SignInFailure::make(AccountFailure(*error), provider));
            presenter.setPending(std::nullopt);
            return done(false);
        }
        presenter.store_.didSignIn(provider, [self, done] {
            if (!*self) return done(false);
            // Read before pending is cleared, because that notifies observers, which could change
            // the mode. Clearing comes before done, so done may start another sign-in.
            const bool open = (*self)->mode_.has_value();
            (*self)->setPending(std::nullopt);
            done(open);
        });
    });
}

} // namespace corve
