#pragma once
// The application's adapter to the sign-in service: configured once from the Info keys, the two
// sign-ins, session tokens and the first name, every failure as an AccountError.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/account/AuthClient.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corve {

class BundleInfo;

// What the account store and the sign-in presenter use of sign-in. Main loop only; completions
// come on a later turn.
class AuthService {
public:
    virtual ~AuthService() = default;
    virtual bool isConfigured() const = 0;
    // Configured and holding a session.
    virtual bool hasSession() const = 0;
    virtual std::optional<std::string> currentUserID() const = 0;
    virtual std::optional<std::string> firstName() const = 0;
    // The session token; none without a session. Fails only with offline, cancelled or
    // sessionUnavailable.
    virtual void token(bool forceRefresh, std::function<void(AccountResult<std::optional<std::string>>)> done) = 0;
    // Succeeds once the service holds a signed-in session.
    virtual void signIn(SignInProvider provider, std::function<void(std::optional<AccountError>)> done) = 0;
    // Ends the session; its failures are not reported.
    virtual void signOut(std::function<void()> done) = 0;
};

class AuthBridge final : public AuthService {
public:
    static constexpr std::string_view kPublishableKeyPrefix = "pk_";
    static constexpr std::string_view kIssuerKey = "CorveAuthIssuer";
    static constexpr std::string_view kKeychainService = "com.tembrook.corve.mac.clerk";

    struct Environment {
        AuthClient::Environment client;
        // Activates the application and brings its main window to the front.
        std::function<void()> bringAppForward;
    };

    explicit AuthBridge(Environment environment);

    // Once: later calls change nothing. Stays unconfigured without a publishable key that begins
    // with "pk_" (spaces and tabs trimmed) or without an issuer the client may talk to.
    void configure(const BundleInfo& info);
    bool isConfigured() const override { return client_ != nullptr; }

    bool hasSession() const override { return client_ && client_->hasSession(); }
    std::optional<std::string> currentUserID() const override;
    std::optional<std::string> firstName() const override;
    void token(bool forceRefresh, std::function<void(AccountResult<std::optional<std::string>>)> done) override;
    void signIn(SignInProvider provider, std::function<void(std::optional<AccountError>)> done) override;
    void signOut(std::function<void()> done) override;

    void signInWithApple(std::function<void(std::optional<AccountError>)> done) {
        signIn(SignInProvider::apple, std::move(done));
    }
    void signInWithGoogle(std::function<void(std::optional<AccountError>)> done) {
        signIn(SignInProvider::google, std::move(done));
    }

    static AccountError accountError(const AuthClientError& error);

private:
    Environment env_;
    std::unique_ptr<AuthClient> client_;
    std::shared_ptr<AuthBridge*> self_;
};

} // namespace corve
