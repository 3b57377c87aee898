/*
 * Stands between the account code and the sign-in client, turning the client's answers into
 * account results and errors. Nothing works until configure has accepted a key and an issuer and
 * built the client; before that, readers give none and calls answer through the run loop. Token
 * and sign-in failures both pass through one error mapping, which token then narrows further.
 */
#include "Corve/account/AuthBridge.hpp"

#include "Corve/account/APIClient.hpp"
#include "Corve/shell/BundleInfo.hpp"

namespace corve {

namespace {

// Blank text has to return early, since substr throws on a start of npos. For " ab " first is 1
// and last is 2, giving two characters.
std::string trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

// The cell holds this bridge's address and is shared with the sign-in callback, which can test it
// without touching the bridge itself.
AuthBridge::AuthBridge(Environment environment)
    : env_(std::move(environment)), self_(std::make_shared<AuthBridge*>(this)) {}

void AuthBridge::configure(const BundleInfo& info) {
    // The first accepted configuration stays. A rejected one leaves the client unset, so a later
    // call may try again.
    if (client_) return;
    const std::string key = trimmedSpacesAndTabs(info.string(BundleInfo::kPublishableKeyKey).value_or(""));
    // substr shortens itself to the text, so a key shorter than the prefix fails the comparison
    // instead of throwing.
    if (key.substr(0, kPublishableKeyPrefix.size()) != kPublishableKeyPrefix) return;
    std::string issuer = trimmedSpacesAndTabs(info.string(kIssuerKey).value_or(""));
    while (!issuer.empty() && issuer.back() == '/') issuer.pop_back();
    // Codes and tokens go to the issuer: https, or http to this machine only.
    if (!APIClient::bearerAllowed(issuer)) return;
    client_ =
        std::make_unique<AuthClient>(env_.client, AuthClient::Options{key, issuer, std::string(kKeychainService)});
}

std::optional<std::string> AuthBridge::currentUserID() const {
    if (!client_) return std::nullopt;
    return client_->userID();
}

std::optional<std::string> AuthBridge::firstName() const {
    if (!client_) return std::nullopt;
    auto name = client_->firstName();
    if (!name) return std::nullopt;
    // A name of only spaces and tabs counts as no name.
    auto trimmed = trimmedSpacesAndTabs(*name);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

AccountError AuthBridge::accountError(const AuthClientError& error) {
    using K = AuthClientError::Kind;
    switch (error.kind) {
    case K::cancelled: return AccountError::cancelled();
    case K::transport: return corve::accountError(error.transport);
    case K::api:
        // The prefix marks codes that came from the service, so "x" becomes "clerk_x". The long
        // message is preferred, then the short one, then empty text.
        return AccountError::server(400, "clerk_" + error.code, error.longMessage.value_or(error.message.value_or("")));
    case K::other: return AccountError::server(400, "signin_failed", "");
    }
    return AccountError::server(400, "signin_failed", "");
}

void AuthBridge::token(bool forceRefresh, std::function<void(AccountResult<std::optional<std::string>>)> done) {
    // Having no session is a successful answer without a token, not a failure. It is posted, so
    // `done` does not run inside this call.
    if (!client_ || !client_->hasSession()) {
        env_.client.runLoop.post([done = std::move(done)] { done(std::optional<std::string>()); });
        return;
    }
    client_->sessionToken(
        forceRefresh, [done = std::move(done)](std::variant<std::optional<std::string>, AuthClientError> outcome) {
            if (auto* failed = std::get_if<AuthClientError>(&outcome)) {
                const auto mapped = accountError(*failed);
                // Offline and cancelled keep their meaning for the caller; any other failure
                // becomes sessionUnavailable, dropping the service's code and message.
                if (mapped.kind() == AccountError::Kind::offline || mapped.kind() == AccountError::Kind::cancelled)
                    return done(AccountFailure(mapped));
                return done(AccountFailure(AccountError::sessionUnavailable()));
            }
            done(std::get<std::optional<std::string>>(outcome));
        });
}

void AuthBridge::signIn(SignInProvider provider, std::function<void(std::optional<AccountError>)> done) {
    if (!client_) {
        env_.client.runLoop.post([done = std::move(done)] { done(AccountError::notConfigured("Sign-in")); });
        return;
    }
    if (env_.bringAppForward) env_.bringAppForward();
    // No native Apple sign-in here: both providers go through the browser.
    client_->signIn(provider, [this, self = self_, done = std::move(done)](std::optional<AuthClientError> error) {
        // A null cell means the bridge is gone: the answer is dropped and `done` is not called.
        if (!*self) return;
        if (error) return done(accountError(*error));
        // The client can report no error and still hold no session; that counts as a failed
        // sign-in, so an empty result means a session exists.
        if (!client_->hasSession())
            return done(AccountError::server(400, "signin_incomplete", "Sign-in didn't finish."));
        done(std::nullopt);
    });
}

void AuthBridge::signOut(std::function<void()> done) {
    if (!client_) {
        // With no client there is nothing to end, yet `done` still runs, from the run loop.
        env_.client.runLoop.post(std::move(done));
        return;
    }
    client_->signOut(std::move(done));
}

} // namespace corve
