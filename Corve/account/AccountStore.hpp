#pragma once

#include "platform/Cancellation.hpp"
#include "platform/ObserverList.hpp"

#include <functional>
#include <optional>
#include <string>

namespace corve {

enum class AccountPhase { loading, active, signedOut };

// The shared account state. Sign-in is not built yet: the store is always active without a user
// or profile, and takes no link.
class AccountStore {
public:
    static AccountStore& shared();

    AccountPhase phase() const { return phase_; }
    std::optional<std::string> userName() const { return std::nullopt; }
    std::optional<std::string> profileName() const { return std::nullopt; }
    std::optional<std::string> profileGoal() const { return std::nullopt; }
    // The first word of the profile's or the user's name; none without one.
    std::optional<std::string> firstName() const;

    // A link the model did not take: declined (false) until sign-in exists.
    bool handleDeepLink(const std::string& url);

    // Called after `phase` changed.
    platform::Subscription observePhase(std::function<void()> onChange) { return observers_.add(std::move(onChange)); }

private:
    AccountPhase phase_ = AccountPhase::active;
    platform::ObserverList<> observers_;
};

} // namespace corve
