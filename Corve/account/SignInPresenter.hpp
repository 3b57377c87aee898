#pragma once
// The state behind the sign-in sheet: whether it is open and with which copy, which provider's
// sign-in runs, and the texts of the last failed one.

#include "Corve/account/AccountRecords.hpp"

#include "platform/Cancellation.hpp"
#include "platform/ObserverList.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corve {

class AccountStore;
class AuthService;

// The copy the sheet opens with.
enum class SignInMode { returning };

// The title and message of a sign-in that failed.
struct SignInFailure {
    std::string title;
    std::string message;

    // From any failure of a sign-in with `provider`.
    static SignInFailure make(const AccountFailure& failure, SignInProvider provider);
    friend bool operator==(const SignInFailure&, const SignInFailure&) = default;
};

// Main loop only. Writing a field with the value it holds notifies nobody.
class SignInPresenter {
public:
    enum class Property { mode, pending, failure };

    // Signs in through `auth` and tells `store`; both outlive the presenter's sign-ins.
    SignInPresenter(AuthService& auth, AccountStore& store);
    ~SignInPresenter();
    SignInPresenter(const SignInPresenter&) = delete;
    SignInPresenter& operator=(const SignInPresenter&) = delete;

    std::optional<SignInMode> mode() const { return mode_; }
    std::optional<SignInProvider> pending() const { return pending_; }
    const std::optional<SignInFailure>& failure() const { return failure_; }

    // Opens (or re-opens) the sheet on a clean state.
    void present(SignInMode mode);
    // Closes the sheet; a running sign-in goes on, the failure stays until the next present.
    void dismiss();
    // One sign-in at a time: a call while one runs answers false at once. `done` gets true when
    // the sign-in finished and the sheet is still open.
    void signIn(SignInProvider provider, std::function<void(bool)> done);

    platform::Subscription observe(Property property, std::function<void()> onChange);

private:
    void setMode(std::optional<SignInMode> mode);
    void setPending(std::optional<SignInProvider> pending);
    void setFailure(std::optional<SignInFailure> failure);

    AuthService& auth_;
    AccountStore& store_;
    std::optional<SignInMode> mode_;
    std::optional<SignInProvider> pending_;
    std::optional<SignInFailure> failure_;
    platform::ObserverList<Property> observers_;
    std::shared_ptr<SignInPresenter*> self_;
};

} // namespace corve
