// corve-account: the account server client, the account store and the sign-in from the command
// line (developer tool, not shipped). One JSON line out; exit status 1 on an error.
//
//   corve-account --info <Info.json> base
//   corve-account --info <Info.json> me --token T
//   corve-account --info <Info.json> delete --token T
//   corve-account --info <Info.json> save-profile --token T FILE
//   corve-account --info <Info.json> refresh --token T [--fresh-token T2]
//   corve-account --info <Info.json> signin --provider google|apple
//
// Tokens are read from the arguments and never printed.

#include "Corve/account/APIClient.hpp"
#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AuthBridge.hpp"
#include "Corve/shell/BundleInfo.hpp"

#include "kit/model/StateFolder.hpp"
#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/SecretKeychain.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/sim/SimWorld.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

using namespace corve;
using Json = nlohmann::json;

namespace {

// The main loop: the simulation's queue of tasks, run in real time.
struct Loop {
    // Declared before runLoop, which is constructed from it; members are initialised in
    // declaration order, so swapping the two would hand runLoop an unbuilt timeline.
    platform::sim::SimTimeline timeline;
    platform::sim::SimRunLoop runLoop{timeline};

    // Pumps the loop on the calling thread until done() holds or the given real seconds run out.
    // done() is tested before the deadline, so a result delivered by the last advance still counts
    // as success. False means the time ran out.
    template <class Pred>
    bool runUntil(Pred done, double seconds) {
        auto last = std::chrono::steady_clock::now();
        const auto until = last + std::chrono::duration<double>(seconds);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now > until) return false;
            // Moves simulated time by the real time that passed since the last turn: after a 5 ms
            // sleep and 2 ms of work the loop advances 0.007 s. Timers posted on it therefore fire
            // at about their real delay.
            runLoop.advance(std::chrono::duration<double>(now - last).count());
            last = now;
            // Keeps the wait from using a whole core, at the price of noticing a result some 5 ms
            // late.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// Fills the haptics slot of the store's environment with something that does nothing.
struct NoHaptics : platform::Haptics {
    void perform(platform::HapticPattern) override {}
};

// These strings become the "error" field of the output, so renaming one changes what a calling
// script sees. The switch has no default, which lets a compiler warn when a new kind lacks a case.
const char* caseName(AccountError::Kind kind) {
    using K = AccountError::Kind;
    switch (kind) {
    case K::server: return "server";
    case K::notConfigured: return "notConfigured";
    case K::hardcoreBlockRunning: return "hardcoreBlockRunning";
    case K::offline: return "offline";
    case K::unauthorized: return "unauthorized";
    case K::sessionUnavailable: return "sessionUnavailable";
    case K::invalidResponse: return "invalidResponse";
    case K::cancelled: return "cancelled";
    }
    return "unknown";
}

// Prints the failure as the single JSON line and returns 1, so that main can return the call
// directly. Both branches fill the same four keys; a failure that is no AccountError gets "other",
// status 0 and an empty code.
int printFailure(const AccountFailure& failure) {
    Json out;
    if (const auto* error = failure.accountError()) {
        out = {{"error", caseName(error->kind())},
               {"status", error->status()},
               {"code", error->code()},
               {"text", error->errorDescription().value_or("")}};
    } else {
        out = {{"error", "other"}, {"status", 0}, {"code", ""}, {"text", failure.description()}};
    }
    std::cout << out.dump() << "\n";
    return 1;
}

// Sign-in with one fixed user and the tokens given on the command line.
class FixedAuth : public AuthService {
public:
    // Keeps a reference to the loop, which must outlive this object.
    FixedAuth(platform::RunLoop& runLoop, std::string token, std::optional<std::string> fresh)
        : runLoop_(runLoop), token_(std::move(token)), fresh_(std::move(fresh)) {}
    bool isConfigured() const override { return true; }
    bool hasSession() const override { return signedIn_; }
    std::optional<std::string> currentUserID() const override {
        return signedIn_ ? std::optional<std::string>("u1") : std::nullopt;
    }
    std::optional<std::string> firstName() const override { return std::nullopt; }
    // Picks the token at the time of the call and delivers it on a later loop turn, so a signOut
    // in between does not change the answer. With --token A --fresh-token B, a plain request gives
    // A and a forced one B; without a fresh token both give A. Once signed out the answer is an
    // empty optional, not a failure.
    void token(bool forceRefresh, std::function<void(AccountResult<std::optional<std::string>>)> done) override {
        std::optional<std::string> token;
        if (signedIn_) token = forceRefresh ? fresh_.value_or(token_) : token_;
        runLoop_.post([done, token] { done(token); });
    }
    // No provider is contacted: the answer is an error, delivered through the loop, and signedIn_
    // stays as it was.
    void signIn(SignInProvider, std::function<void(std::optional<AccountError>)> done) override {
        runLoop_.post([done] { done(AccountError::notConfigured("Sign-in")); });
    }
    // The session ends at once, before the callback runs, so hasSession() is already false while
    // the callback waits in the queue.
    void signOut(std::function<void()> done) override {
        signedIn_ = false;
        runLoop_.post(std::move(done));
    }

private:
    platform::RunLoop& runLoop_;
    std::string token_;
    std::optional<std::string> fresh_;
    bool signedIn_ = true;
};

// The keys "phase", "user" and "problem" are present in every summary, with null for what is
// absent, so a reader need not test for missing keys. A phase other than active is reported as
// signedOut.
Json storeSummary(const AccountStore& store) {
    Json out;
    out["phase"] = store.phase() == AccountPhase::active ? "active" : "signedOut";
    out["user"] = store.user() ? Json{{"id", store.user()->id},
                                      {"name", store.user()->name ? Json(*store.user()->name) : Json()},
                                      {"email", store.user()->email ? Json(*store.user()->email) : Json()}}
                               : Json();
    const auto problem = store.connectionProblem();
    out["problem"] = !problem                                 ? Json()
                     : *problem == ConnectionProblem::offline ? Json("offline")
                     : *problem == ConnectionProblem::signIn  ? Json("signIn")
                                                              : Json("unavailable");
    return out;
}

// Goes to stderr, which leaves stdout for JSON, and returns 2 to tell wrong arguments from a
// failed request, which gives 1.
int usage() {
    std::cerr << "usage: corve-account --info <Info.json> base | me --token T | delete --token T |\n"
                 "       save-profile --token T FILE | refresh --token T [--fresh-token T2] |\n"
                 "       signin --provider google|apple\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An argument starting with "--" takes the next one as its value, whatever that is, and a
        // repeated option keeps the last value. "--info I.json me --token T" gives two options and
        // the positional "me". A "--" argument at the very end has no value and counts as
        // positional.
        if (args[i].rfind("--", 0) == 0 && i + 1 < args.size()) {
            options[args[i]] = args[i + 1];
            ++i;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (!options.count("--info") || positional.empty()) return usage();
    const BundleInfo info = BundleInfo::read(options["--info"]);
    const std::string command = positional[0];

    // Declared before the objects that are given its runLoop, so it is destroyed after them.
    Loop loop;
    platform::linux_backend::ThreadQueueFactory queues;
    platform::linux_backend::CurlHttpClient http(loop.runLoop, queues);
    const APIClient api(http, loop.runLoop, APIClient::baseURL(info), APIClient::userAgent(info));

    // Answered from the client's own settings, ahead of the token check, since this command needs
    // no token.
    if (command == "base") {
        std::cout << Json{{"base", api.baseURL()}, {"agent", api.userAgent()}}.dump() << "\n";
        return 0;
    }
    const bool needsToken = command == "me" || command == "delete" || command == "save-profile" || command == "refresh";
    if (needsToken && !options.count("--token")) return usage();
    // For commands that need no token, operator[] inserts an empty string here.
    const std::string token = options["--token"];
    // Real seconds allowed for one wait.
    const double kWait = 90;

    if (command == "me") {
        // Stays empty until the callback has run, which keeps "no answer yet" apart from an answer
        // that is a failure. The three request commands report the first as offline.
        std::optional<AccountResult<MeResponse>> result;
        api.me(token, [&](AccountResult<MeResponse> r) { result = std::move(r); });
        loop.runUntil([&] { return result.has_value(); }, kWait);
        if (!result) return printFailure(AccountError::offline());
        if (auto* failure = std::get_if<AccountFailure>(&*result)) return printFailure(*failure);
        std::cout << Json{{"ok", json::encode(std::get<MeResponse>(*result))}}.dump() << "\n";
        return 0;
    }
    if (command == "delete") {
        std::optional<AccountResult<APIClient::Reply>> result;
        api.send("/api/me", "DELETE", token, {}, std::nullopt, [&](auto r) { result = std::move(r); });
        loop.runUntil([&] { return result.has_value(); }, kWait);
        if (!result) return printFailure(AccountError::offline());
        if (auto* failure = std::get_if<AccountFailure>(&*result)) return printFailure(*failure);
        // send() hands back the raw reply, so the status is judged here. Integer division keeps
        // the hundreds: 204 / 100 is 2 and passes, 302 / 100 is 3 and becomes invalidResponse.
        if (std::get<APIClient::Reply>(*result).status / 100 != 2) return printFailure(AccountError::invalidResponse());
        std::cout << Json{{"ok", true}}.dump() << "\n";
        return 0;
    }
    if (command == "save-profile") {
        if (positional.size() < 2) return usage();
        // A file that cannot be opened leaves the text empty and reaches decodeText just as an
        // empty file would.
        std::ifstream in(positional[1]);
        std::stringstream text;
        text << in.rdbuf();
        AccountProfile profile;
        try {
            profile = json::decodeText<AccountProfile>(text.str());
        } catch (const std::exception& e) {
            // A decoding error ends the command before a request is made, hence "other" with
            // status 0.
            return printFailure(AccountFailure::other(e.what()));
        }
        std::optional<AccountResult<AccountProfile>> result;
        // The sanitized profile is sent, and the one printed below comes from the reply, so the
        // output can differ from FILE.
        api.saveProfile(profile.sanitized(), token, [&](auto r) { result = std::move(r); });
        loop.runUntil([&] { return result.has_value(); }, kWait);
        if (!result) return printFailure(AccountError::offline());
        if (auto* failure = std::get_if<AccountFailure>(&*result)) return printFailure(*failure);
        std::cout << Json{{"ok", json::encode(std::get<AccountProfile>(*result))}}.dump() << "\n";
        return 0;
    }

    platform::linux_backend::LinuxClocks clocks;
    platform::linux_backend::LinuxFiles files;
    NoHaptics haptics;
    // Both state.json and the account cache are placed in this folder, so refresh and signin work
    // with the state kept there.
    const std::filesystem::path folder = stateFolder();

    if (command == "refresh") {
        std::optional<std::string> fresh;
        // Tested with count so that an option not given stays nullopt, which FixedAuth answers
        // with the ordinary token.
        if (options.count("--fresh-token")) fresh = options["--fresh-token"];
        FixedAuth auth(loop.runLoop, token, fresh);
        AccountStore store({loop.runLoop, clocks, files, haptics, api, AccountCacheFile::inFolder(files, folder), auth,
                            Store(folder / "state.json"), [] { return Calendar::current(); }, [] {}, nullptr});
        bool done = false;
        store.refresh(true, [&] { done = true; });
        loop.runUntil([&] { return done; }, kWait);
        // Printed whether or not the refresh finished in time; the exit status below rests on the
        // store's state alone. An active account with an offline problem prints its summary and
        // still exits with 1.
        std::cout << storeSummary(store).dump() << "\n";
        return store.phase() == AccountPhase::active && !store.connectionProblem() ? 0 : 1;
    }
    if (command == "signin") {
        const auto provider = fromRawValue(options["--provider"], std::type_identity<SignInProvider>{});
        // A name that matches no provider stops here, before the keychain and the bridge are
        // built.
        if (!provider) return usage();
        platform::linux_backend::StderrLogger logger;
        platform::linux_backend::SecretKeychain keychain(logger);
        AuthBridge bridge(
            {AuthClient::Environment{loop.runLoop, clocks, http, keychain, AuthClient::openInBrowser}, [] {}});
        bridge.configure(info);
        AccountStore store({loop.runLoop, clocks, files, haptics, api, AccountCacheFile::inFolder(files, folder),
                            bridge, Store(folder / "state.json"), [] { return Calendar::current(); }, [] {}, nullptr});
        // Two layers: the outer one is set once the callback has run, the inner one holds the
        // error, if there was one. An outer value with an empty inner one means the sign-in
        // succeeded.
        std::optional<std::optional<AccountError>> signedIn;
        bridge.signIn(*provider, [&](std::optional<AccountError> e) { signedIn = std::move(e); });
        // Waits 30 s beyond the client's own callback timeout, leaving it room to report its own
        // error first. If nothing has come by then, the result is given as cancelled.
        loop.runUntil([&] { return signedIn.has_value(); }, AuthClient::kCallbackTimeout + 30);
        if (!signedIn) return printFailure(AccountError::cancelled());
        if (*signedIn) return printFailure(**signedIn);
        bool done = false;
        // Runs only after a sign-in without error, and brings the store up to date before it is
        // summarised.
        store.didSignIn(*provider, [&] { done = true; });
        loop.runUntil([&] { return done; }, kWait);
        auto out = storeSummary(store);
        out["provider"] = std::string(rawValue(*provider));
        std::cout << out.dump() << "\n";
        return store.phase() == AccountPhase::active && !store.connectionProblem() ? 0 : 1;
    }
    // Reached by a command that matched none of the names above.
    return usage();
}
