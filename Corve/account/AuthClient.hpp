#pragma once
// The sign-in service's client: OAuth 2.0 authorization code flow with PKCE (S256) in the user's
// browser with a loopback redirect, refreshed sessions, and sign-out. The refresh token, user id
// and first name live in one keychain item; the access token only in memory.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/account/CallbackListener.hpp"

#include "platform/Clocks.hpp"
#include "platform/HttpClient.hpp"
#include "platform/Keychain.hpp"
#include "platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

// How a call of the client failed, before the adapter turns it into an AccountError.
struct AuthClientError {
    enum class Kind {
        cancelled, // the user or a newer sign-in ended it, or no callback came in time
        transport, // the request did not complete
        api,       // the service answered with an error code
        other,     // anything else (a reply without the expected members, no session after all)
    };
    Kind kind = Kind::other;
    platform::HttpError transport;
    std::string code;
    std::optional<std::string> message;
    std::optional<std::string> longMessage;
};

class AuthClient {
public:
    // Seconds the browser has to come back before the sign-in counts as cancelled.
    static constexpr double kCallbackTimeout = 300;
    // Seconds before expiry at which a cached access token is no longer handed out.
    static constexpr double kExpirationBuffer = 10;

    struct Environment {
        platform::RunLoop& runLoop;
        platform::Clocks& clocks;
        platform::HttpClient& http;
        platform::Keychain& keychain;
        // Opens the address in the user's browser; false when nothing could be started.
        std::function<bool(const std::string& url)> openBrowser;
    };
    struct Options {
        std::string publishableKey; // the client id, public by design
        std::string issuer;         // discovery at <issuer>/.well-known/openid-configuration
        std::string keychainService;
        double callbackTimeout = kCallbackTimeout;
    };

    // Reads the stored session from the keychain.
    AuthClient(Environment environment, Options options);
    ~AuthClient();
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    bool hasSession() const { return session_.has_value(); }
    std::optional<std::string> userID() const;
    std::optional<std::string> firstName() const;

    // Browser sign-in with "provider=apple|google"; a newer sign-in cancels one that waits.
    void signIn(SignInProvider provider, std::function<void(std::optional<AuthClientError>)> done);
    // The access token: the cached one unless it expires within the buffer or `skipCache`; none
    // without a session. Refreshes that overlap share one request.
    void sessionToken(bool skipCache,
                      std::function<void(std::variant<std::optional<std::string>, AuthClientError>)> done);
    // Forgets the session here first (memory and keychain), then asks the service to revoke the
    // refresh token; `done` after that request, whatever its outcome.
    void signOut(std::function<void()> done);

    // $BROWSER, else xdg-open, started with the address as its only argument (no shell).
    static bool openInBrowser(const std::string& url);

    struct Session {
        std::string userID;
        std::optional<std::string> firstName;
        std::string refreshToken;
        std::optional<std::string> accessToken;
        double accessExpiresAt = 0; // boot-time uptime
    };
    struct Discovery {
        std::string authorizationEndpoint;
        std::string tokenEndpoint;
        std::string userinfoEndpoint;
        std::optional<std::string> revocationEndpoint;
    };

private:
    struct Attempt;
    using TokenDone = std::function<void(std::variant<std::optional<std::string>, AuthClientError>)>;

    void discover(std::function<void(std::variant<Discovery, AuthClientError>)> done);
    void postForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                  std::function<void(std::variant<json::Json, AuthClientError>)> done);
    void exchange(const std::shared_ptr<Attempt>& attempt, const std::string& code);
    void finish(const std::shared_ptr<Attempt>& attempt, std::optional<AuthClientError> error);
    void refresh();
    void store();

    Environment env_;
    Options options_;
    std::optional<Session> session_;
    std::optional<Discovery> discovery_;
    std::shared_ptr<Attempt> attempt_;
    std::vector<TokenDone> refreshWaiters_;
    // Cleared when the client goes: answers that arrive later find nobody.
    std::shared_ptr<AuthClient*> self_;
};

} // namespace corve
