// The account server client and the sign-in client over real HTTP, against cpp-httplib servers on
// 127.0.0.1. The main loop is the simulation's, pumped in real time; its timers move only when the
// test advances virtual time, which is how the time-outs are reached without waiting.
#include <gtest/gtest.h>

#include "Corve/account/APIClient.hpp"
#include "Corve/account/AuthBridge.hpp"
#include "Corve/account/CallbackListener.hpp"
#include "Corve/account/Pkce.hpp"
#include "Corve/shell/BundleInfo.hpp"

#include "kit/foundation/Url.hpp"
#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/sim/SimWorld.hpp"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace corve;

namespace {

// A server on its own thread; handlers run there.
class Server {
public:
    Server() {
        // Binding comes before the thread starts, so the port is known once the constructor
        // returns; the wait below makes sure a request sent right afterwards finds the server
        // running.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() { stop(); }
    // May be called more than once: a test can stop the server early and the destructor calls it
    // again, when the thread is no longer joinable. Held handlers are released before the join,
    // which would otherwise wait for them.
    void stop() {
        {
            // Set under the lock so that a handler between testing the flag and going to sleep
            // can't miss the wake-up.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        released.notify_all();
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
    }
    // Holds the handler until the server stops.
    void hang() {
        std::unique_lock lock(mutex);
        // The condition also covers a stop that came before the wait, and the limit keeps a
        // forgotten server from blocking for ever.
        released.wait_for(lock, std::chrono::seconds(30), [this] { return stopping; });
    }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    int port = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    std::thread thread;
};

class Loopback : public ::testing::Test {
protected:
    platform::sim::SimWorld world;
    platform::linux_backend::ThreadQueueFactory queues;
    // Built on the run loop and the queues declared above it, so it is destroyed before them.
    platform::linux_backend::CurlHttpClient http{world.runLoop, queues};

    // Transfers run in real time and hand their answers to the run loop, which moves only when
    // pumped here. The condition is tested on the test's thread after each pump. Virtual time
    // stays still, so the loop's timers don't come due through this.
    template <class Pred>
    bool pumpUntil(Pred done, double seconds = 15) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            world.runLoop.runPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    template <class T>
    AccountResult<T> wait(std::optional<AccountResult<T>>& slot) {
        // A time-out fails the test but still returns a failure, so the caller never reads an
        // empty slot. A full slot returns at once after one pump, so reset it before using it for
        // another request.
        EXPECT_TRUE(pumpUntil([&] { return slot.has_value(); }));
        return slot.value_or(AccountResult<T>(AccountFailure::other("no answer")));
    }
};

// Turns an unexpected success into a failure reading "succeeded", so that a comparison reports it
// instead of throwing.
AccountFailure failureOf(const auto& result) {
    if (const auto* f = std::get_if<AccountFailure>(&result)) return *f;
    return AccountFailure::other("succeeded");
}

} // namespace

TEST_F(Loopback, RequestsCarryTheirHeaders) {
    Server server;
    // Handlers record on the server's threads while the test owns the list.
    std::mutex seen;
    std::vector<httplib::Headers> headers;
    auto record = [&](const httplib::Request& r) {
        std::lock_guard lock(seen);
        headers.push_back(r.headers);
    };
    server.server.Get("/prefix/api/me", [&](const httplib::Request& r, httplib::Response& res) {
        record(r);
        res.set_content(R"({"user":{"id":"u1","email":"a@b.c"}})", "application/json");
    });
    // Answers with a different name from the one sent, which shows that the result is the server's
    // profile and not an echo of the argument.
    server.server.Put("/prefix/api/me/profile", [&](const httplib::Request& r, httplib::Response& res) {
        record(r);
        res.set_content(R"({"profile":{"name":"Stored","answers":{"a":[1,"x"]}}})", "application/json");
    });
    server.server.Get("/prefix/api/me/profile", [&](const httplib::Request& r, httplib::Response& res) {
        record(r);
        // A reply without a profile entry is a success with no profile, not a decoding failure.
        res.set_content("{}", "application/json");
    });
    // The base ends in a slash and the paths begin with one; the handlers match only if the two
    // are joined without doubling it.
    const APIClient api(http, world.runLoop, server.url("/prefix/"), "Corve/1.4.2 macOS");

    std::optional<AccountResult<MeResponse>> me;
    api.me("tok", [&](auto r) { me = std::move(r); });
    // Each answer is awaited before the next request, so the recorded headers stand in the order
    // me, save, fetch, which the indices below rely on.
    EXPECT_EQ(std::get<MeResponse>(wait(me)).user.email, "a@b.c");
    std::optional<AccountResult<AccountProfile>> saved;
    AccountProfile profile;
    profile.name = "Sent";
    api.saveProfile(profile, "tok", [&](auto r) { saved = std::move(r); });
    EXPECT_EQ(std::get<AccountProfile>(wait(saved)).name, "Stored");
    std::optional<AccountResult<std::optional<AccountProfile>>> pulled;
    api.profile("tok", [&](auto r) { pulled = std::move(r); });
    EXPECT_EQ(std::get<std::optional<AccountProfile>>(wait(pulled)), std::nullopt);

    // Read without the lock: all three answers are in, so no handler is still recording.
    ASSERT_EQ(headers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& h = headers[i];
        auto value = [&](const char* name) {
            auto found = h.find(name);
            // A dash marks a missing header and keeps it apart from one sent empty.
            return found == h.end() ? std::string("-") : found->second;
        };
        EXPECT_EQ(value("User-Agent"), "Corve/1.4.2 macOS");
        EXPECT_EQ(value("Accept"), "application/json");
        EXPECT_EQ(value("Authorization"), "Bearer tok");
        // Only the request for the account itself names the client; the two profile requests leave
        // it out.
        EXPECT_EQ(value("X-Corve-Client"), i == 0 ? "mac" : "-");
        // Tests the beginning only, so a charset may follow. Of the three, only the PUT has a body
        // and therefore a content type.
        EXPECT_EQ(value("Content-Type").rfind("application/json", 0) == 0, i == 1) << i;
    }
}

TEST_F(Loopback, FailuresOfTheTransfer) {
    Server server;
    server.server.Get("/stall/api/me", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer back until the server stops, which serves both time-outs below.
        server.hang();
        res.set_content("late", "text/plain");
    });
    server.server.Get("/cut/api/me", [&](const httplib::Request&, httplib::Response& res) {
        // Promises more than it sends, then closes.
        res.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
            // Seven bytes of the promised thousand; returning false then ends the reply early.
            sink.write("{\"user\"", 7);
            return false;
        });
    });

    // No progress within the stall time.
    APIClient stalled(http, world.runLoop, server.url("/stall"), "ua");
    // wait() never advances virtual time, so this time-out has to run in real time, unlike the one
    // for the whole request.
    stalled.stallTimeout = 1;
    std::optional<AccountResult<MeResponse>> result;
    const auto start = std::chrono::steady_clock::now();
    stalled.me("t", [&](auto r) { result = std::move(r); });
    EXPECT_EQ(failureOf(wait(result)), AccountFailure(AccountError::offline()));
    std::printf("stall time-out after %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    // The whole request's time: virtual time moves past it while the server holds the answer.
    APIClient slow(http, world.runLoop, server.url("/stall"), "ua");
    result.reset();
    slow.me("t", [&](auto r) { result = std::move(r); });
    // A condition that never holds makes this a plain wait of 0.2 s, which gets the request under
    // way before virtual time jumps.
    pumpUntil([] { return false; }, 0.2);
    // Brings the total time-out due at once. This client keeps its default stall time, so the jump
    // is what ends the request.
    world.runLoop.advance(APIClient::kTotalTimeout);
    EXPECT_EQ(failureOf(wait(result)), AccountFailure(AccountError::offline()));

    // A reply cut off.
    APIClient cut(http, world.runLoop, server.url("/cut"), "ua");
    result.reset();
    cut.me("t", [&](auto r) { result = std::move(r); });
    EXPECT_EQ(failureOf(wait(result)), AccountFailure(AccountError::offline()));

    // A closed port.
    const int closedPort = [] {
        // Borrows a port that the system has just given out and frees it again, so that nothing is
        // listening there when the client connects.
        Server gone;
        const int port = gone.port;
        gone.stop();
        return port;
    }();
    APIClient closed(http, world.runLoop, "http://127.0.0.1:" + std::to_string(closedPort), "ua");
    result.reset();
    closed.me("t", [&](auto r) { result = std::move(r); });
    EXPECT_EQ(failureOf(wait(result)), AccountFailure(AccountError::offline()));
    // Lets go of the handlers that still hold requests the client has long given up.
    server.stop();
}

TEST_F(Loopback, TheTokenNeverGoesInClearOrToAnotherPort) {
    // Declared before the redirecting server, whose handler refers to it, and so destroyed after
    // it.
    Server other;
    // Counted on the other server's thread and read on the test's.
    std::atomic<int> reached{0};
    other.server.Get("/api/me", [&](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.set_content(R"({"user":{"id":"x"}})", "application/json");
    });
    Server server;
    server.server.Get("/api/me",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.url("/api/me")); });
    const APIClient api(http, world.runLoop, server.url(), "ua");
    std::optional<AccountResult<MeResponse>> result;
    api.me("secret", [&](auto r) { result = std::move(r); });
    // The redirect is taken as the final answer, and a redirect is not a usable account reply.
    EXPECT_EQ(failureOf(wait(result)), AccountFailure(AccountError::invalidResponse()));
    EXPECT_EQ(reached, 0) << "a plain-http redirect is not followed";

    // The request layer adds the bearer only to https or this machine.
    EXPECT_TRUE(APIClient::bearerAllowed("https://api.example.com/api/me"));
    EXPECT_TRUE(APIClient::bearerAllowed("http://127.0.0.1:9/api/me"));
    EXPECT_FALSE(APIClient::bearerAllowed("http://api.example.com/api/me"));
    // Being this machine is not enough: the scheme is tested as well as the host.
    EXPECT_FALSE(APIClient::bearerAllowed("ftp://127.0.0.1/api/me"));
}

TEST_F(Loopback, StatusesOfSendAndBodiesWithoutAJSONForm) {
    Server server;
    // The same empty 204 is a failure for me(), which needs a body to decode, and a success for
    // send(), which hands back the bare reply.
    server.server.Get("/api/me", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.server.Delete("/api/me", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    const APIClient api(http, world.runLoop, server.url(), "ua");
    std::optional<AccountResult<MeResponse>> me;
    api.me("t", [&](auto r) { me = std::move(r); });
    EXPECT_EQ(failureOf(wait(me)), AccountFailure(AccountError::invalidResponse())) << "an empty body does not decode";
    std::optional<AccountResult<APIClient::Reply>> deleted;
    api.send("/api/me", "DELETE", "t", {}, std::nullopt, [&](auto r) { deleted = std::move(r); });
    EXPECT_EQ(std::get<APIClient::Reply>(wait(deleted)).status, 204);

    // Emptied first, or wait() would return the previous answer.
    deleted.reset();
    // JSON has no way to write NaN, so encoding fails before a transfer starts. Such a failure
    // carries no AccountError, which is how it differs from a server or network failure.
    api.send("/api/me/profile", "PUT", "t", {}, json::Json(std::nan("")), [&](auto r) { deleted = std::move(r); });
    EXPECT_FALSE(failureOf(wait(deleted)).accountError()) << "the encoder's own error, nothing sent";
}

// ---------------------------------------------------------------------------------------------
// The sign-in client against a stand-in issuer.

namespace {

// Plays the sign-in server: it publishes its addresses, swaps a code for tokens after testing the
// proof key, serves the user's details and records revocations. The authorize address is only
// announced, without a handler, because the tests' browser reads its query and goes straight to
// the redirect address.
class Issuer {
public:
    Issuer() {
        auto& s = server.server;
        s.Get("/.well-known/openid-configuration", [this](const httplib::Request&, httplib::Response& res) {
            // Put together at each request from the running server's address, because the port
            // differs from run to run.
            res.set_content(R"({"authorization_endpoint":")" + server.url("/authorize") + R"(","token_endpoint":")" +
                                server.url("/token") + R"(","userinfo_endpoint":")" + server.url("/userinfo") +
                                R"(","revocation_endpoint":")" + server.url("/revoke") + R"("})",
                            "application/json");
        });
        s.Post("/token", [this](const httplib::Request& r, httplib::Response& res) {
            // The handler's thread shares forms, challenge and refreshes with the tests and their
            // browser threads.
            std::lock_guard lock(mutex);
            forms.push_back(r.params);
            const auto grant = r.get_param_value("grant_type");
            if (grant == "authorization_code") {
                // The code is good only with a verifier whose challenge equals the one seen when
                // the browser opened, so a test's browser must store that challenge before it
                // calls back.
                if (r.get_param_value("code") != "the-code" ||
                    pkce::challenge(r.get_param_value("code_verifier")) != challenge) {
                    res.status = 400;
                    res.set_content(R"({"error":"invalid_grant","error_description":"Bad verifier"})",
                                    "application/json");
                    return;
                }
                res.set_content(R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":100})",
                                "application/json");
                return;
            }
            // The first refresh gives access-2 and the second access-3, so a token's number tells
            // how often the client asked. The reply brings no new refresh token, so the client has
            // to keep refresh-1.
            ++refreshes;
            res.set_content(R"({"access_token":"access-)" + std::to_string(refreshes + 1) + R"(","expires_in":100})",
                            "application/json");
        });
        s.Get("/userinfo", [](const httplib::Request& r, httplib::Response& res) {
            // Accepts the first access token only, so the details must be fetched with the token
            // the code was just exchanged for.
            if (r.get_header_value("Authorization") != "Bearer access-1") {
                res.status = 401;
                return;
            }
            // The spaces around the name are deliberate: the bridge must return it trimmed.
            res.set_content(R"({"sub":"user_1","given_name":" Ann "})", "application/json");
        });
        s.Post("/revoke", [this](const httplib::Request& r, httplib::Response&) {
            std::lock_guard lock(mutex);
            revoked.push_back(r.get_param_value("token"));
        });
    }
    Server server;
    std::mutex mutex;
    std::string challenge;
    std::vector<httplib::Params> forms;
    std::vector<std::string> revoked;
    int refreshes = 0;
};

// A clock whose boot-time uptime the test sets.
struct SetClocks : platform::Clocks {
    // Wall time stands still, so the ageing of tokens in these tests comes from the uptime alone.
    Date now() const override { return Date{0}; }
    double uptime() const override { return up; }
    double awakeUptime() const override { return up; }
    std::string bootSession() const override { return "b"; }
    double up = 1000;
};

} // namespace

// Runs the bridge with the real HTTP client against the issuer. Opening an address records it and
// starts the test's browser on a thread of its own; its callback reaches the client's local
// listener while the main loop is pumped until the sign-in ends.
class SignInClient : public Loopback {
protected:
    Issuer issuer;
    SetClocks clocks;
    std::vector<std::string> opened;
    // What the "browser" does with the address it is given.
    std::function<void(const std::string&)> browser;
    // Declared after the issuer, the clocks and the browser it works with, so it goes away first.
    std::unique_ptr<AuthBridge> bridge;
    int broughtForward = 0;

    void SetUp() override {
        bridge = std::make_unique<AuthBridge>(
            AuthBridge::Environment{AuthClient::Environment{world.runLoop, clocks, http, world.keychain,
                                                            [this](const std::string& url) {
                                                                opened.push_back(url);
                                                                // The callback is a blocking HTTP request, so it
                                                                // gets its own thread and opening returns at once,
                                                                // as with a real browser. With no browser set, the
                                                                // address is only recorded and nobody answers.
                                                                if (browser)
                                                                    std::thread([this, url] { browser(url); }).detach();
                                                                return true;
                                                            }},
                                    [this] { ++broughtForward; }});
        // The key has a space and a tab around it and the issuer ends in a slash; both must be
        // tidied for the requests below to match.
        bridge->configure(BundleInfo::fromJSON(R"({"CORVE_CLERK_PUBLISHABLE_KEY":" pk_test_1\t","CorveAuthIssuer":")" +
                                               issuer.server.url() + R"(/"})"));
    }
    static std::map<std::string, std::string> query(const std::string& url) {
        std::map<std::string, std::string> items;
        // The address must parse, as the result is dereferenced. An item without a value becomes
        // an empty string.
        for (const auto& item : URLComponents::parse(url)->queryItems().value_or(std::vector<URLQueryItem>{}))
            items[item.name] = item.value.value_or("");
        return items;
    }
    // Calls the redirect address as a browser would; returns the status.
    static int callBack(const std::string& redirect, const std::string& query) {
        const auto address = URLComponents::parse(redirect);
        httplib::Client client("127.0.0.1", *address->port());
        auto answer = client.Get((address->path() + "?" + query).c_str());
        // -1 means that no HTTP answer came at all, for example because nothing listens on the
        // port any more.
        return answer ? answer->status : -1;
    }
    std::optional<AccountError> signIn(SignInProvider provider) {
        // Kept apart from the error, since an empty error means success and so can't show whether
        // the callback has run.
        bool finished = false;
        std::optional<AccountError> error;
        bridge->signIn(provider, [&](std::optional<AccountError> e) {
            error = std::move(e);
            finished = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return finished; }));
        return error;
    }
};

TEST_F(SignInClient, CodeFlowWithProofKey) {
    // Written on the browser's thread. It is set before the good callback is sent, so it can be
    // read once the sign-in has finished.
    std::atomic<int> wrongState{0};
    browser = [&](const std::string& url) {
        const auto q = query(url);
        {
            std::lock_guard lock(issuer.mutex);
            // Must be stored before the callback: the code exchange follows it and is tested
            // against this value.
            issuer.challenge = q.at("code_challenge");
        }
        // A stray callback with another state is refused and the sign-in waits on.
        wrongState = callBack(q.at("redirect_uri"), "code=evil&state=other");
        // Echoing the state from the opened address is what makes the listener accept this
        // callback.
        callBack(q.at("redirect_uri"), "code=the-code&state=" + q.at("state"));
    };
    EXPECT_EQ(signIn(SignInProvider::google), std::nullopt);
    EXPECT_EQ(wrongState, 400);
    EXPECT_EQ(broughtForward, 1);
    ASSERT_EQ(opened.size(), 1u);
    const auto q = query(opened[0]);
    // The configured key without the white space around it.
    EXPECT_EQ(q.at("client_id"), "pk_test_1");
    EXPECT_EQ(q.at("provider"), "google");
    EXPECT_EQ(q.at("code_challenge_method"), "S256");
    // A position of 0 means that the address begins with this text. The port is left open, as the
    // listener's own varies.
    EXPECT_EQ(q.at("redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(bridge->currentUserID(), "user_1");
    EXPECT_EQ(bridge->firstName(), "Ann");

    // The keychain item holds the refresh token, never the access token.
    const auto item = world.keychain.items.at("com.tembrook.corve.mac.clerk");
    // The item is searched as text, so the test doesn't depend on how it is laid out.
    EXPECT_NE(item.find("refresh-1"), std::string::npos);
    EXPECT_EQ(item.find("access-1"), std::string::npos);
}

TEST_F(SignInClient, TokensRefreshAtTheBufferAndSignOutForgetsFirst) {
    browser = [&](const std::string& url) {
        const auto q = query(url);
        {
            std::lock_guard lock(issuer.mutex);
            issuer.challenge = q.at("code_challenge");
        }
        callBack(q.at("redirect_uri"), "code=the-code&state=" + q.at("state"));
    };
    ASSERT_EQ(signIn(SignInProvider::apple), std::nullopt);
    auto token = [&](bool force) {
        std::optional<AccountResult<std::optional<std::string>>> got;
        bridge->token(force, [&](auto r) { got = std::move(r); });
        // A success without a token becomes "none", which keeps it apart from the tokens the
        // issuer gives out.
        return std::get<std::optional<std::string>>(wait(got)).value_or("none");
    };
    // Issued with 100 s of life at uptime 1000.
    clocks.up = 1089;
    // The token runs out at uptime 1100; with 11 s left it is still handed out without a request.
    EXPECT_EQ(token(false), "access-1");
    clocks.up = 1090.5; // inside the 10 s buffer
    // Now 9.5 s are left, less than the buffer, so the token is replaced although it hasn't run
    // out.
    EXPECT_EQ(token(false), "access-2");
    // Forcing asks the issuer again even though access-2 has just been issued.
    EXPECT_EQ(token(true), "access-3");
    EXPECT_EQ(issuer.refreshes, 2);

    bool done = false;
    bridge->signOut([&] { done = true; });
    // Tested before the loop is pumped: the session and its keychain item must be gone by the time
    // signOut returns, so a slow or failing revocation can't keep the user signed in.
    EXPECT_FALSE(bridge->hasSession());
    EXPECT_EQ(world.keychain.items.count("com.tembrook.corve.mac.clerk"), 0u) << "gone before the revocation";
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    // It is the refresh token that is revoked, since that is the one that could obtain new access
    // tokens.
    EXPECT_EQ(issuer.revoked, std::vector<std::string>{"refresh-1"});
    // Without a session, asking for a token succeeds with no value and doesn't count as a failure.
    EXPECT_EQ(token(false), "none");
}

TEST_F(SignInClient, FailuresAndTheUnansweredBrowser) {
    // A wrong verifier: the issuer's own code comes back.
    browser = [&](const std::string& url) {
        const auto q = query(url);
        {
            std::lock_guard lock(issuer.mutex);
            // No verifier hashes to this text, so the exchange is answered with a 400.
            issuer.challenge = "not-this-one";
        }
        callBack(q.at("redirect_uri"), "code=the-code&state=" + q.at("state"));
    };
    // The issuer's code gets the prefix clerk_, and its description becomes the message.
    EXPECT_EQ(signIn(SignInProvider::google), AccountError::server(400, "clerk_invalid_grant", "Bad verifier"));

    // The user declines at the provider.
    browser = [&](const std::string& url) {
        const auto q = query(url);
        callBack(q.at("redirect_uri"), "error=access_denied&state=" + q.at("state"));
    };
    // Declining at the provider counts as the user's own cancellation, not as a server error.
    EXPECT_EQ(signIn(SignInProvider::google), AccountError::cancelled());

    // Nobody comes back: cancelled after the wait, and the port closes.
    browser = nullptr;
    bool finished = false;
    std::optional<AccountError> error;
    // Called directly because the helper would pump in real time until it gave up; here virtual
    // time has to be advanced between the start and the end.
    bridge->signIn(SignInProvider::google, [&](std::optional<AccountError> e) {
        error = e;
        finished = true;
    });
    // Two addresses were opened above, so the third belongs to this attempt. Waiting for it makes
    // sure the sign-in has got as far as the browser before time jumps.
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == 3; }));
    world.runLoop.advance(AuthClient::kCallbackTimeout);
    EXPECT_TRUE(pumpUntil([&] { return finished; }));
    EXPECT_EQ(error, AccountError::cancelled());
    // Even with the right state a late callback gets no answer at all, which shows that the
    // listener is gone and not merely refusing.
    EXPECT_EQ(callBack(query(opened[2]).at("redirect_uri"), "code=late&state=" + query(opened[2]).at("state")), -1);
    EXPECT_FALSE(bridge->hasSession());
}

// Idle connections opened first never keep the browser's callback from its answer, and the page
// says what really came back.
TEST_F(Loopback, TheCallbackIsAnsweredPastIdleConnectionsWithTheTruth) {
    // A reply with neither code nor error is told the same as a server error; only access_denied
    // is called a cancellation.
    const struct {
        const char* query;
        const char* page;
        bool code;
    } cases[] = {
        {"code=c1&state=s", "You're signed in to Stillwend.", true},
        {"error=access_denied&state=s", "Signing in to Stillwend was cancelled.", false},
        {"error=server_error&state=s", "Stillwend couldn't sign you in.", false},
        {"state=s", "Stillwend couldn't sign you in.", false},
    };
    for (const auto& c : cases) {
        std::optional<CallbackListener::Callback> received;
        auto listener =
            CallbackListener::start(world.runLoop, "s", [&](CallbackListener::Callback cb) { received = cb; });
        ASSERT_TRUE(listener);
        std::vector<int> idle;
        // Twelve connections that never send a byte. A listener that served one connection after
        // another would be stuck on the first.
        for (int i = 0; i < 12; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            // Address and port go into the structure in network byte order.
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(listener->port()));
            ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            idle.push_back(fd);
        }
        httplib::Client client("127.0.0.1", listener->port());
        // This blocks the test's thread while the main loop stands still, so the listener has to
        // answer without help from the loop.
        const auto answer = client.Get((std::string("/callback?") + c.query).c_str());
        ASSERT_TRUE(answer) << c.query << ": no answer behind the idle connections";
        // The status is 200 for refused sign-ins too; only the page's text tells the outcome.
        EXPECT_EQ(answer->status, 200) << c.query;
        EXPECT_NE(answer->body.find(c.page), std::string::npos) << c.query << ": " << answer->body;
        // The page is already answered; the callback itself reaches the test only once the loop is
        // pumped.
        EXPECT_TRUE(pumpUntil([&] { return received.has_value(); })) << c.query;
        // The first half guards the access in case the pump above timed out.
        EXPECT_EQ(received && received->code.has_value(), c.code) << c.query;
        for (int fd : idle) ::close(fd);
    }
}

TEST(SignInSetup, ConfiguredOnceFromTheInfoKeys) {
    platform::sim::SimWorld world;
    struct Case {
        const char* info;
        bool configured;
    };
    // The key must be text beginning with pk_, and a trailing line break is tolerated. The issuer
    // must be present and use https; the plain http issuer in the tests above is accepted because
    // it is on 127.0.0.1.
    const std::vector<Case> cases{
        {R"({"CORVE_CLERK_PUBLISHABLE_KEY":"pk_live_x","CorveAuthIssuer":"https://auth.example.com"})", true},
        {R"({"CORVE_CLERK_PUBLISHABLE_KEY":"pk_live_x\n","CorveAuthIssuer":"https://auth.example.com"})", true},
        {R"({"CORVE_CLERK_PUBLISHABLE_KEY":"sk_live_x","CorveAuthIssuer":"https://auth.example.com"})", false},
        {R"({"CORVE_CLERK_PUBLISHABLE_KEY":42,"CorveAuthIssuer":"https://auth.example.com"})", false},
        {R"({"CORVE_CLERK_PUBLISHABLE_KEY":"pk_live_x","CorveAuthIssuer":"http://auth.example.com"})", false},
        {R"({"CORVE_CLERK_PUBLISHABLE_KEY":"pk_live_x"})", false},
    };
    for (const auto& c : cases) {
        int forward = 0;
        // There is no function to open a browser, as none of these bridges gets that far.
        AuthBridge bridge({AuthClient::Environment{world.runLoop, world.clocks, world.http, world.keychain, nullptr},
                           [&] { ++forward; }});
        bridge.configure(BundleInfo::fromJSON(c.info));
        EXPECT_EQ(bridge.isConfigured(), c.configured) << c.info;
        if (c.configured) continue;
        std::optional<AccountError> error;
        bridge.signInWithGoogle([&](std::optional<AccountError> e) { error = e; });
        std::optional<AccountResult<std::optional<std::string>>> token;
        bridge.token(false, [&](auto r) { token = r; });
        // Pumped once so that the answers of both calls are in before they are read.
        world.runLoop.runPending();
        EXPECT_EQ(error, AccountError::notConfigured("Sign-in")) << c.info;
        // The refusal must come before the application is brought forward, or the user would see
        // it jump up for nothing.
        EXPECT_EQ(forward, 0) << "not brought forward";
        // Without configuration signing in fails, but asking for a token still succeeds and simply
        // finds none.
        EXPECT_EQ(std::get<std::optional<std::string>>(*token), std::nullopt);
        // Never configured, a later call still may.
        bridge.configure(BundleInfo::fromJSON(cases[0].info));
        EXPECT_TRUE(bridge.isConfigured());
    }
    // The client's error mapping.
    AuthClientError api;
    api.kind = AuthClientError::Kind::api;
    api.code = "form_identifier_exists";
    api.message = "short";
    // With no long message given, the short one is used.
    EXPECT_EQ(AuthBridge::accountError(api), AccountError::server(400, "clerk_form_identifier_exists", "short"));
    api.longMessage = "long";
    // Once both are there, the long message wins.
    EXPECT_EQ(AuthBridge::accountError(api).message(), "long");
    api.message.reset();
    api.longMessage.reset();
    // With neither, the message is empty and no text is made up.
    EXPECT_EQ(AuthBridge::accountError(api).message(), "");
    AuthClientError transport;
    transport.kind = AuthClientError::Kind::transport;
    transport.transport.code = platform::HttpErrorCode::secureConnectionFailed;
    // A failed secure connection counts as being offline, while an unnamed transport error counts
    // as an unusable answer.
    EXPECT_EQ(AuthBridge::accountError(transport), AccountError::offline());
    transport.transport.code = platform::HttpErrorCode::other;
    EXPECT_EQ(AuthBridge::accountError(transport), AccountError::invalidResponse());
    // An error with nothing filled in still maps to a definite code, so callers always have one to
    // act on.
    EXPECT_EQ(AuthBridge::accountError(AuthClientError{}), AccountError::server(400, "signin_failed", ""));
    // The issuer above tests verifiers with this same function, so a known pair is needed to pin
    // down its result: the hash in URL-safe base64 without padding.
    EXPECT_EQ(pkce::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}
