/*
 * Signs the user in through the browser, keeps the resulting session and trades its refresh token
 * for access tokens. A sign-in runs from discover through the loopback listener to exchange, which
 * posts the code and fetches the user info before it sets and stores the session; outcomes leave
 * through finish. Refreshing and revoking go through the same discover and postForm. Callbacks
 * that touch members check self_ first, and those of a sign-in also that their attempt is still
 * the current one. No lock guards the members, so calls and callbacks must stay on one thread.
 */
#include "Corve/account/AuthClient.hpp"

#include "Corve/account/AuthReplies.hpp"
#include "Corve/account/Pkce.hpp"

#include "kit/foundation/Url.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <thread>

// POSIX leaves this declaration to the program. openInBrowser passes it on so that the browser
// inherits the environment.
extern char** environ;

namespace corve {

namespace {

// Percent-encodes byte by byte, leaving only letters, digits and "-._~" as they are. A space
// becomes "%20", not "+", and a two-byte UTF-8 "é" becomes "%C3%A9".
std::string formEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char raw : text) {
        // Where char is signed, a byte such as 0xC3 would be negative, and the shift below would
        // index outside kHex.
        const auto c = static_cast<unsigned char>(raw);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high four bits give the first digit and the low four the second: 0xC3 is 12 and
            // 3, so "C3".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Keeps the fields in the order given: a=1 and b="x y" give "a=1&b=x%20y".
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Even an empty name and value add "=", so a non-empty body means that a field came
        // before.
        if (!body.empty()) body += '&';
        body += formEncoded(name) + "=" + formEncoded(value);
    }
    return body;
}

AuthClientError otherError(std::string code) {
    AuthClientError error;
    error.kind = AuthClientError::Kind::other;
    error.code = std::move(code);
    return error;
}

AuthClientError cancelledError() {
    AuthClientError error;
    error.kind = AuthClientError::Kind::cancelled;
    return error;
}

// The keychain item's format. Items already stored carry these member names, so a renamed one
// would not be found in them. The access token is left out on purpose of the format: it is never
// written.
struct StoredSession {
    std::string userID;
    std::optional<std::string> firstName;
    std::string refreshToken;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("userID", &StoredSession::userID),
                          json::optional("firstName", &StoredSession::firstName),
                          json::field("refreshToken", &StoredSession::refreshToken)};
    }
};

} // namespace

// One sign-in under way. Its callbacks share it and compare it with attempt_ by pointer, which is
// how a late answer learns that its sign-in is over or replaced.
struct AuthClient::Attempt {
    SignInProvider provider;
    std::function<void(std::optional<AuthClientError>)> done;
    std::string verifier;
    std::string state;
    std::unique_ptr<CallbackListener> listener;
    platform::TimerHandle timeout;
};

// Strips the issuer's trailing slashes so that discover's path joins with exactly one. A session
// taken from the keychain starts without an access token, so the first sessionToken call has to
// refresh.
AuthClient::AuthClient(Environment environment, Options options)
    : env_(std::move(environment)), options_(std::move(options)), self_(std::make_shared<AuthClient*>(this)) {
    while (!options_.issuer.empty() && options_.issuer.back() == '/') options_.issuer.pop_back();
    const auto stored = env_.keychain.read(options_.keychainService);
    if (stored.status == platform::KeychainStatus::success && stored.data) {
        try {
            // An item that decodes but has an empty user id or refresh token is passed over as
            // well, since refresh needs both to be meaningful.
            auto item = json::decodeText<StoredSession>(*stored.data);
            if (!item.userID.empty() && !item.refreshToken.empty())
                session_ = Session{item.userID, item.firstName, item.refreshToken, std::nullopt, 0};
        } catch (const std::exception&) {
            // A damaged item is no session.
        }
    }
}

// Callbacks hold copies of self_, so they see the cleared pointer and return before touching a
// member. A sign-in or refresh still under way then ends without its done being called.
AuthClient::~AuthClient() {
    *self_ = nullptr;
    if (attempt_) attempt_->timeout.cancel();
}

std::optional<std::string> AuthClient::userID() const {
    if (!session_) return std::nullopt;
    return session_->userID;
}

std::optional<std::string> AuthClient::firstName() const {
    if (!session_) return std::nullopt;
    return session_->firstName;
}

// Writes the current session over the stored item, or adds the item when there is none yet. If
// encoding throws, the keychain keeps what it had and the session goes on in memory.
void AuthClient::store() {
    if (!session_) return;
    std::string item;
    try {
        item = json::encodeText(StoredSession{session_->userID, session_->firstName, session_->refreshToken});
    } catch (const std::exception&) {
        return;
    }
    // Without a keyring the session lives in memory until the program ends.
    if (env_.keychain.update(options_.keychainService, item) == platform::KeychainStatus::itemNotFound)
        (void)env_.keychain.add(options_.keychainService, item);
}

// Fetches the endpoints once and keeps them for the client's lifetime. A failed or unusable answer
// is not kept, so the next call asks again. Calls made before the first answer arrives each send
// their own request. discovery_ is set before done runs, which is why callers may dereference it
// in their success path.
void AuthClient::discover(std::function<void(std::variant<Discovery, AuthClientError>)> done) {
    if (discovery_) {
        // Posted instead of called, so that a cached answer does not run done inside the caller.
        env_.runLoop.post([done = std::move(done), found = *discovery_] { done(found); });
        return;
    }
    platform::HttpRequest request;
    request.url = options_.issuer + "/.well-known/openid-configuration";
    request.headers = {{"Accept", "application/json"}};
    request.timeout = 20;
    env_.http.send(std::move(request), {}, [self = self_, done = std::move(done)](platform::HttpResult result) {
        if (!*self) return;
        // Only a request that got no HTTP answer ends here; an error status is judged by
        // auth_replies below.
        if (auto* failed = std::get_if<platform::HttpError>(&result)) {
            AuthClientError error;
            error.kind = AuthClientError::Kind::transport;
            error.transport = *failed;
            return done(error);
        }
        const auto& response = std::get<platform::HttpResponse>(result);
        auto found = auth_replies::discovery(response.status, response.body);
        if (!found) return done(otherError("discovery"));
        (*self)->discovery_ = *found;
        done(*found);
    });
}

// Sends the fields as a form and hands done either the reply's JSON or an error. A request that
// did not complete becomes a transport error, while an answer with an error status goes through
// formReply, which names the service's code or the status.
void AuthClient::postForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                          std::function<void(std::variant<json::Json, AuthClientError>)> done) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formBody(fields);
    request.timeout = 20;
    env_.http.send(std::move(request), {}, [self = self_, done = std::move(done)](platform::HttpResult result) {
        if (!*self) return;
        if (auto* failed = std::get_if<platform::HttpError>(&result)) {
            AuthClientError error;
            error.kind = AuthClientError::Kind::transport;
            error.transport = *failed;
            return done(error);
        }
        const auto& response = std::get<platform::HttpResponse>(result);
        done(auth_replies::formReply(response.status, response.body));
    });
}

void AuthClient::signIn(SignInProvider provider, std::function<void(std::optional<AuthClientError>)> done) {
    if (attempt_) finish(attempt_, cancelledError());
    auto attempt = std::make_shared<Attempt>();
    attempt->provider = provider;
    attempt->done = std::move(done);
    attempt_ = attempt;
    discover([this, self = self_, attempt](std::variant<Discovery, AuthClientError> found) {
        // The order matters: attempt_ is a member and may be read only once *self shows that the
        // client still exists.
        if (!*self || attempt_ != attempt) return;
        if (auto* error = std::get_if<AuthClientError>(&found)) return finish(attempt, *error);
        const auto& discovery = std::get<Discovery>(found);
        // The verifier stays here until exchange sends it; the browser's address carries only its
        // challenge. The state does go out in the address, and the listener is given it to
        // recognise the answer that belongs to this sign-in.
        auto verifier = pkce::randomText(32);
        auto state = pkce::randomText(16);
        if (!verifier || !state) return finish(attempt, otherError("random"));
        attempt->verifier = *verifier;
        attempt->state = *state;
        // Has to start before the address is built, because redirect_uri comes from the listener
        // and its port is known only once it is bound.
        attempt->listener = CallbackListener::start(env_.runLoop, attempt->state,
                                                    [this, self, attempt](CallbackListener::Callback callback) {
                                                        if (!*self || attempt_ != attempt) return;
                                                        if (callback.code) return exchange(attempt, *callback.code);
                                                        // The user refusing in the browser counts as a
                                                        // cancelled sign-in, not as a failure of the
                                                        // service.
                                                        if (callback.error == "access_denied")
                                                            return finish(attempt, cancelledError());
                                                        // Any other callback without a code is reported
                                                        // under the error it names, or as "no_code" when it
                                                        // names none.
                                                        AuthClientError error;
                                                        error.kind = AuthClientError::Kind::api;
                                                        error.code = callback.error.value_or("no_code");
                                                        finish(attempt, error);
                                                    });
        if (!attempt->listener) return finish(attempt, otherError("listener"));
        // A browser left open on the sign-in page would otherwise keep this sign-in for ever.
        attempt->timeout = env_.runLoop.postAfter(options_.callbackTimeout, [this, self, attempt] {
            if (*self && attempt_ == attempt) finish(attempt, cancelledError());
        });

        auto address = URLComponents::parse(discovery.authorizationEndpoint);
        if (!address) return finish(attempt, otherError("discovery"));
        // Query items that the discovered endpoint already has are kept, and the ones below are
        // appended after them.
        auto items = address->queryItems().value_or(std::vector<URLQueryItem>{});
        for (auto [name, value] :
             std::vector<std::pair<std::string, std::string>>{{"response_type", "code"},
                                                              {"client_id", options_.publishableKey},
                                                              {"redirect_uri", attempt->listener->redirectURI()},
                                                              {"scope", "openid profile email"},
                                                              {"state", attempt->state},
                                                              {"code_challenge", pkce::challenge(attempt->verifier)},
                                                              {"code_challenge_method", "S256"},
                                                              {"provider", std::string(rawValue(attempt->provider))}})
            items.push_back(URLQueryItem{name, value});
        address->setQueryItems(items);
        const auto url = address->string();
        // The listener and the timer are running by now, so a browser that cannot be started must
        // go through finish, which ends both.
        if (!url || !env_.openBrowser || !env_.openBrowser(*url)) return finish(attempt, otherError("browser"));
    });
}

// Trades the code for tokens, then asks who the user is with the new access token. The session is
// set only when both replies are usable; a sign-in that fails earlier leaves an existing session
// as it was.
void AuthClient::exchange(const std::shared_ptr<Attempt>& attempt, const std::string& code) {
    // Read before the listener goes: OAuth requires the token request to repeat the redirect_uri
    // of the authorization request.
    const auto redirect = attempt->listener ? attempt->listener->redirectURI() : std::string();
    // The listener has answered its one callback.
    attempt->listener.reset();
    // Reached only after a successful discover, and discovery_ is not cleared afterwards, so it
    // needs no check here.
    postForm(discovery_->tokenEndpoint,
             {{"grant_type", "authorization_code"},
              {"code", code},
              {"redirect_uri", redirect},
              {"client_id", options_.publishableKey},
              {"code_verifier", attempt->verifier}},
             [this, self = self_, attempt](std::variant<json::Json, AuthClientError> reply) {
                 if (!*self || attempt_ != attempt) return;
                 if (auto* error = std::get_if<AuthClientError>(&reply)) return finish(attempt, *error);
                 const auto tokens = auth_replies::tokens(std::get<json::Json>(reply));
                 const auto& access = tokens.access;
                 const auto& refreshToken = tokens.refresh;
                 // A sign-in needs both tokens, since a session without a refresh token could not
                 // be renewed. A refresh, by contrast, accepts a reply with only the access token.
                 if (!access || !refreshToken) return finish(attempt, otherError("token_reply"));
                 // Taken when the tokens arrive. Computed after the user info request, it would
                 // add that request's duration to the token's life.
                 const double expiresAt = env_.clocks.uptime() + tokens.lifetime;

                 platform::HttpRequest request;
                 request.url = discovery_->userinfoEndpoint;
                 request.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + *access}};
                 request.timeout = 20;
                 env_.http.send(
                     std::move(request), {},
                     [this, self, attempt, access = *access, refresh = *refreshToken,
                      expiresAt](platform::HttpResult result) {
                         if (!*self || attempt_ != attempt) return;
                         if (auto* failed = std::get_if<platform::HttpError>(&result)) {
                             AuthClientError error;
                             error.kind = AuthClientError::Kind::transport;
                             error.transport = *failed;
                             return finish(attempt, error);
                         }
                         const auto& response = std::get<platform::HttpResponse>(result);
                         auto info = auth_replies::userInfo(response.status, response.body);
                         if (!info) return finish(attempt, otherError("userinfo"));
                         // The subject becomes the user id, which refresh later compares to notice
                         // that the user has changed.
                         session_ = Session{std::move(info->subject), std::move(info->givenName), refresh, access,
                                            expiresAt};
                         store();
                         finish(attempt, std::nullopt);
                     });
             });
}

// Stops the attempt's timer and listener and reports its outcome once. No error means success.
void AuthClient::finish(const std::shared_ptr<Attempt>& attempt, std::optional<AuthClientError> error) {
    if (attempt_ == attempt) attempt_.reset();
    attempt->timeout.cancel();
    // The listener's callback holds the attempt and the attempt holds the listener, so this reset
    // also breaks that cycle. It waits for the listener's thread to end.
    attempt->listener.reset();
    if (auto done = std::move(attempt->done)) {
        // A moved-from std::function has no specified content. With nullptr, a second finish for
        // the same attempt reports nothing.
        attempt->done = nullptr;
        // On a later turn: a newer sign-in cancels the older one from inside its own call.
        env_.runLoop.post([self = self_, done = std::move(done), error = std::move(error)] {
            if (*self) done(error);
        });
    }
}

// Answers at once without a session or with a cached token that lasts long enough; otherwise the
// caller waits for a refresh. A call that skips the cache joins a refresh already under way
// instead of starting another.
void AuthClient::sessionToken(bool skipCache, TokenDone done) {
    if (!session_) {
        env_.runLoop.post([done = std::move(done)] { done(std::optional<std::string>()); });
        return;
    }
    // With a lifetime of 60 received at uptime 1000, the token expires at 1060 and is handed out
    // while the uptime is below 1050. A lifetime of 0 is never served from the cache.
    if (!skipCache && session_->accessToken && env_.clocks.uptime() < session_->accessExpiresAt - kExpirationBuffer) {
        env_.runLoop.post([done = std::move(done), token = *session_->accessToken] { done(std::optional(token)); });
        return;
    }
    refreshWaiters_.push_back(std::move(done));
    // The list is non-empty exactly while a refresh is under way, so only the first waiter starts
    // one.
    if (refreshWaiters_.size() == 1) refresh();
}

// Needs a session, which sessionToken has checked. Every path that finds the client alive must end
// in settle: waiters left in the list would keep later calls from starting a refresh.
void AuthClient::refresh() {
    auto settle = [this](std::variant<std::optional<std::string>, AuthClientError> outcome) {
        // The list is emptied before anyone is called, so a waiter that asks for a token again
        // starts a new refresh instead of growing the vector being walked.
        auto waiters = std::move(refreshWaiters_);
        refreshWaiters_.clear();
        for (auto& waiter : waiters) waiter(outcome);
    };
    // Copied so that the answers can be matched to the user they were asked for, as session_ may
    // change in between.
    const std::string user = session_->userID;
    discover([this, self = self_, settle, user](std::variant<Discovery, AuthClientError> found) {
        if (!*self) return;
        // Checked before the error, so that waiters whose session is gone get no token rather than
        // a failure that no longer concerns them.
        if (!session_ || session_->userID != user) return settle(std::optional<std::string>());
        if (auto* error = std::get_if<AuthClientError>(&found)) return settle(*error);
        postForm(discovery_->tokenEndpoint,
                 {{"grant_type", "refresh_token"},
                  {"refresh_token", session_->refreshToken},
                  {"client_id", options_.publishableKey}},
                 [this, self, settle, user](std::variant<json::Json, AuthClientError> reply) {
                     if (!*self) return;
                     // Signed out or another user meanwhile: this answer is nobody's.
                     if (!session_ || session_->userID != user) return settle(std::optional<std::string>());
                     if (auto* error = std::get_if<AuthClientError>(&reply)) return settle(*error);
                     const auto tokens = auth_replies::tokens(std::get<json::Json>(reply));
                     const auto& access = tokens.access;
                     if (!access) return settle(otherError("token_reply"));
                     session_->accessToken = *access;
                     session_->accessExpiresAt = env_.clocks.uptime() + tokens.lifetime;
                     // The reply may leave out the refresh token or repeat the old one. Only a
                     // different one is written to the keychain, as the access token is not part
                     // of the item; without this write the next start would read the replaced
                     // token.
                     if (const auto& rotated = tokens.refresh; rotated && *rotated != session_->refreshToken) {
                         session_->refreshToken = *rotated;
                         store();
                     }
                     settle(std::optional<std::string>(*access));
                 });
    });
}

// A failed discovery or a service without a revocation endpoint ends the sign-out without a
// revocation request, and done is called all the same.
void AuthClient::signOut(std::function<void()> done) {
    std::optional<std::string> refreshToken;
    // Copied out before the session goes, because the revocation request still needs it.
    if (session_) refreshToken = session_->refreshToken;
    // Here first: whatever the service says, this machine holds no session any more.
    session_.reset();
    (void)env_.keychain.removeAll(options_.keychainService);
    if (!refreshToken) {
        // There is nothing to revoke, so no request is made; done still comes on a later turn.
        env_.runLoop.post(std::move(done));
        return;
    }
    discover([this, self = self_, refreshToken,
              done = std::move(done)](std::variant<Discovery, AuthClientError> found) {
        if (!*self) return;
        if (std::holds_alternative<AuthClientError>(found) || !discovery_->revocationEndpoint) return done();
        postForm(
            *discovery_->revocationEndpoint,
            {{"token", *refreshToken}, {"token_type_hint", "refresh_token"}, {"client_id", options_.publishableKey}},
            [done](std::variant<json::Json, AuthClientError>) { done(); });
    });
}

// True means only that the program was started; its exit status is not looked at. An empty BROWSER
// counts as unset, and a set one is taken whole as the program's name, not split into arguments.
bool AuthClient::openInBrowser(const std::string& url) {
    const char* configured = std::getenv("BROWSER");
    const std::string program = configured && *configured ? configured : "xdg-open";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself, so any value but 0 is a
    // failure.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Reaped off the main loop: a browser may run for hours.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated. Any other error ends the
        // thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace corve
