#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Keychain.hpp"
#include "platform/Logger.hpp"

namespace platform::linux_backend {

// Secret items in the user's keyring through libsecret (the Secret Service on the session bus),
// one per service name, kept under the attribute "service". Never a prompt: a locked keyring, no
// keyring service or one that does not answer within 1 s gives `unavailable`. The data is never
// logged. Main thread only; each call is cancelled so that it ends within 1 s.
class SecretKeychain : public Keychain {
public:
    // A little under 1 s, so that the whole call, cancellation included, ends within 1 s.
    static constexpr double kTimeoutSeconds = 0.95;

    // On the session bus of this process's environment ($DBUS_SESSION_BUS_ADDRESS when a call
    // first connects).
    explicit SecretKeychain(Logger& logger);
    ~SecretKeychain() override;
    SecretKeychain(const SecretKeychain&) = delete;
    SecretKeychain& operator=(const SecretKeychain&) = delete;

    KeychainRead read(std::string_view service) const override;
    KeychainStatus update(std::string_view service, std::string_view data) override;
    KeychainStatus add(std::string_view service, std::string_view data) override;
    KeychainStatus removeAll(std::string_view service) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::linux_backend
