/*
 * Lets tests drive the account code without a network or a real sign-in. Both fakes keep a record
 * of the calls made to them, and replies and tokens go through the run loop, so a test has to run
 * that loop before the callback arrives. A sign-in instead waits in a queue until the test ends it
 * with `finishSignIn`, which calls back directly. Replies and tokens are settled when asked for:
 * changing the handler or the token fields later does not alter them.
 */
#pragma once
// Stand-ins for the account tests: an HTTP client answering through a handler on virtual time,
// and a sign-in service whose session, tokens and sign-ins the test sets.

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AuthBridge.hpp"

#include "platform/sim/SimWorld.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corve::testing {

class FakeHttp : public platform::HttpClient {
public:
    explicit FakeHttp(platform::RunLoop& runLoop) : runLoop_(runLoop) {}
    void send(platform::HttpRequest request, platform::CancellationToken token,
              std::function<void(platform::HttpResult)> completion) override {
        requests.push_back(request);
        platform::HttpResult result = handler ? handler(request) : platform::HttpResult(platform::HttpError{});
        // Cancellation is checked on delivery, not on sending: a request cancelled within
        // `latency` still completes, with the cancelled error in place of its reply.
        runLoop_.postAfter(latency, [token, result, completion = std::move(completion)] {
            completion(token.isCancelled()
                           ? platform::HttpResult(platform::HttpError{platform::HttpErrorCode::cancelled, ""})
                           : result);
        });
    }
    // Compares the end of the URL, so "/api/me" matches on any host but does not match
    // "/api/me/x". The length is checked first because the start position would wrap around for a
    // URL shorter than the suffix.
    std::size_t count(const std::string& method, const std::string& suffix) const {
        std::size_t n = 0;
        for (const auto& r : requests)
            if (r.method == method && r.url.size() >= suffix.size() &&
                r.url.compare(r.url.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }
    std::function<platform::HttpResult(const platform::HttpRequest&)> handler;
    std::vector<platform::HttpRequest> requests;
    double latency = 0.5;

private:
    platform::RunLoop& runLoop_;
};

inline platform::HttpResult reply(int status, std::string body) {
    return platform::HttpResponse{status, {}, std::move(body)};
}
inline platform::HttpResult offline() { return platform::HttpError{platform::HttpErrorCode::cannotConnectToHost, ""}; }
// `substr(7)` drops "Bearer ", so "Bearer T1" gives "T1". The value must have at least 7
// characters, or `substr` throws.
inline std::optional<std::string> bearer(const platform::HttpRequest& r) {
    for (const auto& [name, value] : r.headers)
        if (name == "Authorization") return value.substr(7);
    return std::nullopt;
}

class FakeAuth : public AuthService {
public:
    explicit FakeAuth(platform::RunLoop& runLoop) : runLoop_(runLoop) {}
    bool isConfigured() const override { return configured; }
    bool hasSession() const override { return configured && user.has_value(); }
    std::optional<std::string> currentUserID() const override { return configured ? user : std::nullopt; }
    std::optional<std::string> firstName() const override { return first; }
    void token(bool forceRefresh, std::function<void(AccountResult<std::optional<std::string>>)> done) override {
        ++(forceRefresh ? forcedTokens : tokens);
        // A set `tokenFailure` wins over the session; without a session the result is a success
        // that holds no token.
        AccountResult<std::optional<std::string>> result =
            tokenFailure ? AccountResult<std::optional<std::string>>(AccountFailure(*tokenFailure))
                         : AccountResult<std::optional<std::string>>(
                               hasSession() ? std::optional(forceRefresh ? freshToken : token_) : std::nullopt);
        runLoop_.post([done, result] { done(result); });
    }
    void signIn(SignInProvider provider, std::function<void(std::optional<AccountError>)> done) override {
        signIns.push_back(provider);
        pendingSignIns.push_back(std::move(done));
    }
    // Ends the oldest running sign-in.
    void finishSignIn(std::optional<AccountError> error, std::optional<std::string> asUser = "u1") {
        // Needs a pending sign-in. The callback leaves the queue before it runs, so it may start
        // another sign-in, and `user` is set first, so it already sees the session. An error
        // leaves `user` as it was.
        auto done = std::move(pendingSignIns.front());
        pendingSignIns.pop_front();
        if (!error) user = asUser;
        done(std::move(error));
    }
    void signOut(std::function<void()> done) override {
        ++signOuts;
        // The session ends at once; only the callback waits for the run loop.
        user.reset();
        runLoop_.post(std::move(done));
    }

    bool configured = true;
    std::optional<std::string> user = "u1";
    std::optional<std::string> first;
    std::string token_ = "T1";
    std::string freshToken = "T2";
    std::optional<AccountError> tokenFailure;
    int tokens = 0;
    int forcedTokens = 0;
    int signOuts = 0;
    std::vector<SignInProvider> signIns;
    std::deque<std::function<void(std::optional<AccountError>)>> pendingSignIns;

private:
    platform::RunLoop& runLoop_;
};

// A temporary folder removed with the value.
struct TempFolder {
    TempFolder() {
        // `mkdtemp` writes the chosen name over the X's, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "corve-account-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an `error_code` a failed removal is reported there instead of thrown out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

} // namespace corve::testing
