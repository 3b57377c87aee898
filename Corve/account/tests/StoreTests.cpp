/*
 * Runs AccountStore in a simulated world with a fake server and a fake sign-in service. A test
 * sets the server's handler, makes the store, calls it and advances the simulated time so that
 * replies arrive. It then compares what the store reports, what the fake server was asked and what
 * account.json holds. An assertion made before time advances sees the state before any reply, and
 * several tests depend on that. The last two tests check the application's own factory and the
 * model that reads the shared store.
 */
#include <gtest/gtest.h>

#include "Corve/account/AccountSetup.hpp"
#include "Corve/account/tests/AccountFakes.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/MacModel.hpp"

#include "kit/model/Store.hpp"
#include "kit/testing/DamagedFiles.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

constexpr const char* kMe = "https://api.test/api/me";
constexpr const char* kProfile = "https://api.test/api/me/profile";

// Joins the strings without escaping, so neither may hold a quote or a backslash. meBody("u1")
// gives {"user":{"id":"u1","name":"Ana"}}.
std::string meBody(const std::string& id, const std::string& name = "Ana") {
    return R"({"user":{"id":")" + id + R"(","name":")" + name + R"("}})";
}

// Holds what the store's environment refers to. The order of the members matters: the world comes
// first because the fakes and the folder are made from it, and the store comes last so that it is
// destroyed before the things it uses.
class AccountStoreTest : public ::testing::Test {
protected:
    platform::sim::SimWorld world;
    FakeHttp http{world.runLoop};
    FakeAuth auth{world.runLoop};
    std::filesystem::path folder = world.files.root() / "Corve";
    // notify() plays the part of the app coming to the front.
    platform::ObserverList<> activation;
    // Counts how often the store asked for the app to be brought forward.
    int activations = 0;
    std::string zone = "Europe/London";
    std::string locale = "en_GB";
    std::unique_ptr<AccountStore> store;

    // A healthy server: u1 exists, has no stored profile, and a push is accepted with a reply that
    // holds no profile. Other addresses are offline. The PUT is tested before the plain profile
    // address because both share one URL. ProblemsOfARefresh also calls this by hand.
    void SetUp() override {
        http.handler = [](const platform::HttpRequest& r) -> platform::HttpResult {
            if (r.url == kMe) return reply(200, meBody("u1"));
            if (r.url == kProfile && r.method == "PUT") return reply(200, "{}");
            if (r.url == kProfile) return reply(200, R"({"profile":null})");
            return offline();
        };
    }

    // Built anew for each store, while the world, the fakes and the files stay the same, so a
    // second store finds what the first one wrote. The calendar lambda reads zone and locale at
    // each call.
    AccountStore::Environment environment() {
        return AccountStore::Environment{world.runLoop,
                                         world.clocks,
                                         world.files,
                                         world.haptics,
                                         APIClient(http, world.runLoop, "https://api.test", "Corve/1 macOS"),
                                         AccountCacheFile::inFolder(world.files, folder),
                                         auth,
                                         Store(folder / "state.json"),
                                         [this] { return Calendar(zone, locale); },
                                         [this] { ++activations; },
                                         [this](std::function<void()> fn) { return activation.add(std::move(fn)); }};
    }
    // Makes the store and lets its first refresh finish.
    AccountStore& make(bool settle = true) {
        // The new store is built before the old one is destroyed, so in a test that calls make
        // again both exist for a moment.
        store = std::make_unique<AccountStore>(environment());
        // Without settling, the store is left as its constructor made it from the cache, before
        // any reply.
        if (settle) world.advance(5);
        return *store;
    }
    // Has to run before make, since the store takes up the cache when it starts.
    void writeCache(const std::string& text) {
        world.files.createDirectories(folder);
        world.files.writeAtomically(folder / "account.json", text);
    }
    // Reads the file anew at each call, so it shows what was written and not what the store holds
    // in memory. The read is not without effect: a damaged file is moved aside by it.
    CachedAccount cacheFile() { return AccountCacheFile{folder / "account.json"}.read(world.files); }
};

// The other fields keep their defaults, so it can be compared with a whole stored profile.
AccountProfile named(const std::string& name) {
    AccountProfile p;
    p.name = name;
    return p;
}

} // namespace

TEST_F(AccountStoreTest, StartsFromTheCacheAndRefreshes) {
    writeCache(R"({"me":{"user":{"id":"u1","name":"Cached"}},"provider":"google","profilePending":false})");
    http.handler = [](const platform::HttpRequest&) { return offline(); };
    // Not settled, so the next two checks see the account as the cache alone gives it.
    make(false);
    EXPECT_EQ(store->phase(), AccountPhase::active) << "the cached account shows before the network answers";
    EXPECT_EQ(store->userName(), "Cached");
    world.advance(5);
    EXPECT_EQ(store->connectionProblem(), ConnectionProblem::offline);
    // Being offline is reported as a problem beside the account and does not sign the user out.
    EXPECT_EQ(store->phase(), AccountPhase::active);
    EXPECT_FALSE(store->isRefreshing());
    // A request carries the bearer token and the client mark, never a token in the cache.
    ASSERT_FALSE(http.requests.empty());
    EXPECT_EQ(bearer(http.requests.front()), "T1");
    // Searches the raw text of the file, so the token would be found under any key.
    EXPECT_EQ(world.files.read(folder / "account.json")->find("T1"), std::string::npos);
}

// Whatever stands in place of account.json is read at once and at most to its bound and reads as no
// account; it is moved aside with what it holds before the next write puts a whole file there.
TEST_F(AccountStoreTest, DamagedCacheIsMovedAsideAndReadsAsNoAccount) {
    const std::string valid =
        R"({"me":{"user":{"id":"u1","name":"Cached"}},"provider":"google","profilePending":false})";
    http.handler = [](const platform::HttpRequest&) { return offline(); };
    for (const kittest::Damage damage : kittest::allDamages()) {
        SCOPED_TRACE(std::string(kittest::name(damage)));
        world.files.createDirectories(folder);
        // Clears what the previous kind of damage left, so that the count of one below belongs to
        // this round. remove_all also takes a folder that is not empty.
        for (const auto& name : kittest::keptAside(folder, "account.json")) std::filesystem::remove_all(folder / name);
        kittest::makeDamaged(folder / "account.json", damage, valid);
        // The peak never falls, so the difference is how far this one read pushed it up.
        const auto peak = kittest::peakResidentBytes();
        const CachedAccount read = cacheFile();
        EXPECT_LT(kittest::peakResidentBytes() - peak, kittest::kReadMemoryBound);
        EXPECT_FALSE(read.me.has_value());
        EXPECT_EQ(kittest::keptAside(folder, "account.json").size(), 1u);
        // symlink_status does not follow links: a dangling link left at the path still counts as
        // existing here, where a plain exists would call it absent.
        const auto status = std::filesystem::symlink_status(folder / "account.json");
        EXPECT_FALSE(std::filesystem::exists(status));
    }
}

TEST_F(AccountStoreTest, JoinedRefreshesAndTheQuietTenSeconds) {
    make();
    ASSERT_EQ(http.count("GET", "/api/me"), 1u);
    EXPECT_EQ(store->phase(), AccountPhase::active);
    // Activation while a forced refresh runs joins it: one request.
    store->refresh(true);
    activation.notify();
    world.advance(2);
    EXPECT_EQ(http.count("GET", "/api/me"), 2u);

    // requests is the running total since the test began, not the number for the step.
    struct Step {
        double wait;
        bool force;
        std::size_t requests;
    };
    // Seconds since the last reply was applied: 1.5 now; then 9 (quiet); a forced one (0.5 after
    // it when the next step starts); then 10.
    for (const Step& step : {Step{7.5, false, 2}, Step{0, true, 3}, Step{9.5, false, 4}}) {
        // Worked through: 1.5 + 7.5 = 9 seconds is still quiet, so the total stays 2. The forced
        // step sends at once and makes it 3. Then 0.5 + 9.5 = 10 seconds is no longer quiet, so an
        // unforced refresh goes out and makes it 4. Exactly ten seconds is therefore enough.
        world.advance(step.wait);
        store->refresh(step.force);
        world.advance(1);
        EXPECT_EQ(http.count("GET", "/api/me"), step.requests) << step.wait << (step.force ? " forced" : "");
    }
    // Every hour of boot time, also when the machine slept through it.
    world.sleep(3600);
    world.advance(61);
    // One more than before: the hour spent asleep is made up by a single request after waking.
    EXPECT_EQ(http.count("GET", "/api/me"), 5u);
}

TEST_F(AccountStoreTest, RefusedTokens) {
    // First token refused, the fresh one accepted: still signed in.
    http.handler = [](const platform::HttpRequest& r) -> platform::HttpResult {
        // The first token, T1, gets a 401; the store then forces a new one, T2, and asks again.
        if (r.url == kMe) return bearer(r) == "T2" ? reply(200, meBody("u1")) : reply(401, "");
        return reply(200, "{}");
    };
    make();
    EXPECT_EQ(store->phase(), AccountPhase::active);
    EXPECT_EQ(auth.forcedTokens, 1);

    // Both refused: signed out, the pending profile kept with its flag.
    http.handler = [](const platform::HttpRequest&) { return reply(401, ""); };
    store->updateProfile(named("Bo"));
    world.advance(2);
    store->refresh(true);
    world.advance(2);
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);
    EXPECT_EQ(store->user(), std::nullopt);
    EXPECT_EQ(store->provider(), std::nullopt);
    // The profile push and the forced refresh both meet a server that answers 401, yet the service
    // is signed out just once.
    EXPECT_EQ(auth.signOuts, 1);
    EXPECT_TRUE(cacheFile().profilePending);
    EXPECT_EQ(cacheFile().profile->name, "Bo");
    // The identity goes, but the profile is the user's own unsent input and would be lost with it.
    EXPECT_FALSE(cacheFile().me);
}

TEST_F(AccountStoreTest, ProblemsOfARefresh) {
    struct Case {
        std::function<platform::HttpResult(const platform::HttpRequest&)> server;
        // When set, the fake service gives this error in place of a token. Its case has a server
        // that would answer well, so the problem can come from nowhere but the token.
        std::optional<AccountError> tokenFailure;
        ConnectionProblem problem;
    };
    // A success status is not enough: 200 with an empty object and 204 without a body name no
    // user, and count as unavailable just like a 500.
    const std::vector<Case> cases{
        {[](const auto&) { return offline(); }, std::nullopt, ConnectionProblem::offline},
        {[](const auto&) { return reply(500, "oops"); }, std::nullopt, ConnectionProblem::unavailable},
        {[](const auto&) { return reply(200, "{}"); }, std::nullopt, ConnectionProblem::unavailable},
        {[](const auto&) { return reply(204, ""); }, std::nullopt, ConnectionProblem::unavailable},
        {[](const auto&) { return reply(200, meBody("u1")); }, AccountError::sessionUnavailable(),
         ConnectionProblem::signIn},
    };
    for (const auto& c : cases) {
        // Each case starts from a good refresh, so the active phase below shows that the failure
        // left the account in place.
        make();
        http.handler = c.server;
        auth.tokenFailure = c.tokenFailure;
        store->refresh(true);
        world.advance(2);
        EXPECT_EQ(store->connectionProblem(), c.problem);
        EXPECT_EQ(store->phase(), AccountPhase::active);
        EXPECT_FALSE(store->isRefreshing());
        auth.tokenFailure.reset();
        // Puts the healthy server back, which the make of the next case needs for its first
        // refresh.
        SetUp();
    }
}

TEST_F(AccountStoreTest, AReplyForAnotherUserIsDropped) {
    make();
    http.handler = [](const platform::HttpRequest&) { return reply(200, meBody("u1", "Old")); };
    store->refresh(true);
    // Runs what is due without moving time on: the request leaves for u1, and its reply is still
    // to come.
    world.runLoop.runPending();
    auth.user = "u2"; // switched while the request was out
    world.advance(2);
    EXPECT_NE(store->userName(), "Old");
    // Ana is the name that make had stored before the switch.
    EXPECT_EQ(cacheFile().me->user.name, "Ana") << "u1's new reply was not written";
}

TEST_F(AccountStoreTest, ProfilePushes) {
    make();
    // Changed twice in quick succession: the first push's answer is dropped, the second stored.
    std::vector<std::string> sent;
    // Records each push that arrives. The same list is used by the later handlers, so its size is
    // a total for the whole test.
    http.handler = [&sent](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.url == kProfile && r.method == "PUT") {
            sent.push_back(r.body);
            return reply(200, r.body);
        }
        return reply(200, meBody("u1"));
    };
    store->updateProfile(named("First"));
    // Long enough for the first push to leave, too short for its answer, so the second change
    // overlaps it.
    world.advance(0.1);
    store->updateProfile(named("  Second "));
    world.advance(3);
    EXPECT_EQ(sent.size(), 2u);
    // The spaces around the name are trimmed.
    EXPECT_EQ(store->profile()->name, "Second");
    EXPECT_FALSE(cacheFile().profilePending);

    // Refused as invalid: the flag clears once and it is not sent again.
    http.handler = [&sent](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.method == "PUT") {
            sent.push_back(r.body);
            return reply(422, R"({"error":{"code":"invalid_profile","message":"no"}})");
        }
        return reply(200, meBody("u1"));
    };
    store->updateProfile(named("Third"));
    world.advance(2);
    // A refresh that succeeds sends a profile still marked as pending, so the unchanged total
    // after it shows that the mark is gone.
    store->refresh(true);
    world.advance(2);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_FALSE(cacheFile().profilePending);
    // The refusal does not take the user's text away; it stays on this machine.
    EXPECT_EQ(store->profile()->name, "Third");

    // Offline: stored here with the flag, sent by the first refresh that succeeds.
    http.handler = [](const platform::HttpRequest&) { return offline(); };
    store->updateProfile(named("Fourth"));
    world.advance(2);
    EXPECT_TRUE(cacheFile().profilePending);
    EXPECT_EQ(store->profile()->name, "Fourth");
    http.handler = [&sent](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.method == "PUT") {
            sent.push_back(r.body);
            return reply(200, "{}");
        }
        return reply(200, meBody("u1"));
    };
    store->refresh(true);
    // Leaves time for two exchanges in a row, the refresh and then the push.
    world.advance(3);
    // First, Second, Third and now Fourth. The offline try is not among them because that handler
    // records nothing.
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_FALSE(cacheFile().profilePending);
    EXPECT_EQ(store->profile()->name, "Fourth") << "a reply without a profile keeps the one sent";

    // A profile with a number that has no JSON form is kept here and never sent.
    AccountProfile broken = named("Fifth");
    broken.plan["hours"] = JSONValue::number(std::nan(""));
    store->updateProfile(broken);
    world.advance(2);
    // The handler in place records any PUT, so an unchanged total means that no request was made,
    // not that one was refused.
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(store->profile()->name, "Fifth");
}

TEST_F(AccountStoreTest, AnotherAccountsCache) {
    // The same profile as in the cache text below, so the check after the start can compare it
    // whole.
    AccountProfile pending = named("Pending");
    writeCache(R"({"me":{"user":{"id":"A"}},"provider":"apple","profile":{"name":"Pending","answers":{},"plan":{}},)"
               R"("profilePending":true,"profileOwner":"A"})");
    // The service has B signed in while the cache and its pending profile belong to A.
    auth.user = "B";
    http.handler = [](const platform::HttpRequest& r) -> platform::HttpResult {
        if (r.url == kMe) return reply(200, meBody("B", "Bea"));
        if (r.method == "PUT") return reply(500, "");
        return reply(200, R"({"profile":{"name":"Bea's","answers":{},"plan":{}}})");
    };
    // Not settled: until B's reply comes, the store must show neither A's account nor A's
    // provider.
    make(false);
    EXPECT_EQ(store->provider(), std::nullopt);
    EXPECT_EQ(store->profile(), pending) << "a pending profile survives the start";
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);
    world.advance(5);
    EXPECT_EQ(store->userName(), "Bea");
    EXPECT_EQ(http.count("PUT", "/api/me/profile"), 0u) << "A's profile is not pushed into B's account";

    std::optional<AccountProfile> synced;
    // Asks the server, and gets the profile of B's account, not the pending one that A left.
    store->syncProfile([&](std::optional<AccountProfile> p) { synced = std::move(p); });
    world.advance(2);
    EXPECT_EQ(synced->name, "Bea's");
}

TEST_F(AccountStoreTest, AnOwnerlessProfileGoesToTheFirstAccount) {
    // Nobody is signed in when the profile is saved, so it gets no owner. That is the difference
    // from the test above, where the owner is A and the profile is held back from B.
    auth.user.reset();
    make();
    store->updateProfile(named("From onboarding"));
    world.advance(2);
    EXPECT_TRUE(cacheFile().profilePending);
    auth.user = "u1";
    auth.first = "Ann";
    bool done = false;
    store->didSignIn(SignInProvider::google, [&] { done = true; });
    world.advance(5);
    EXPECT_TRUE(done);
    // Signing in both refreshes and pushes, and the profile must still go out just once.
    EXPECT_EQ(http.count("PUT", "/api/me/profile"), 1u);
    EXPECT_EQ(store->provider(), SignInProvider::google);
    EXPECT_EQ(cacheFile().provider, SignInProvider::google);
    EXPECT_EQ(store->phase(), AccountPhase::active);
    EXPECT_EQ(world.haptics.performed.size(), 1u);
}

TEST_F(AccountStoreTest, Links) {
    make();
    struct Case {
        const char* url;
        bool signedIn;
        bool handled;
        // This and refreshes are counted for each link on its own: one counter is reset before the
        // link, the other is compared with its value from before.
        int activations;
        std::size_t refreshes;
    };
    // The scheme and the word after it match in either case, and a query does no harm. A corve
    // link brings the app forward even when signed out or when its word is not open; a refresh
    // needs both open and a signed-in user. The first link comes less than ten seconds after the
    // refresh in make, so its request shows that the quiet time does not hold it back.
    const std::vector<Case> cases{
        {"corve://OPEN", true, true, 1, 1},
        {"CORVE://open?x=1", false, true, 1, 0},
        {"corve://settings", true, true, 1, 0},
        {"https://open", true, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Changes the service's user alone; the store is not made again between links.
        auth.user = c.signedIn ? std::optional<std::string>("u1") : std::nullopt;
        activations = 0;
        const auto before = http.count("GET", "/api/me");
        EXPECT_EQ(store->handleDeepLink(c.url), c.handled) << c.url;
        world.advance(2);
        EXPECT_EQ(activations, c.activations) << c.url;
        EXPECT_EQ(http.count("GET", "/api/me") - before, c.refreshes) << c.url;
    }
}

TEST_F(AccountStoreTest, SignOutAndDelete) {
    make();
    http.handler = [](const platform::HttpRequest&) { return offline(); };
    store->updateProfile(named("Bo"));

    // Offline: deleting fails and nothing changes.
    // Set once the deletion answered: its error, or none for success.
    std::optional<std::optional<AccountError>> deleted;
    // The outer optional says whether the callback has run, the inner one carries its error.
    // failedWith(std::nullopt) is thus true for a deletion that succeeded, and false while no
    // answer has come.
    auto failedWith = [&](std::optional<AccountError> error) { return deleted.has_value() && *deleted == error; };
    deleted.reset();
    store->deleteAccount([&](std::optional<AccountError> e) { deleted = e; });
    world.advance(2);
    EXPECT_TRUE(failedWith(AccountError::offline()));
    EXPECT_EQ(store->phase(), AccountPhase::active);

    // An unfollowed redirect deleted nothing on the server.
    http.handler = [](const platform::HttpRequest& r) {
        return r.method == "DELETE" ? reply(302, "") : reply(200, "{}");
    };
    // Forgets the previous answer, so that it cannot pass for this one.
    deleted.reset();
    store->deleteAccount([&](std::optional<AccountError> e) { deleted = e; });
    world.advance(2);
    EXPECT_TRUE(failedWith(AccountError::invalidResponse()));
    EXPECT_EQ(store->phase(), AccountPhase::active);

    // Both tokens refused: signed out, the pending profile kept.
    http.handler = [](const platform::HttpRequest&) { return reply(401, ""); };
    deleted.reset();
    store->deleteAccount([&](std::optional<AccountError> e) { deleted = e; });
    world.advance(2);
    EXPECT_TRUE(failedWith(AccountError::unauthorized()));
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);
    // Bo's profile is still unsent from the offline start, though the server of the redirect step
    // would have accepted it: a failed deletion does not push.
    EXPECT_TRUE(cacheFile().profilePending);

    // The user's own sign-out drops the pending profile, at once.
    auth.user = "u1";
    http.handler = [](const platform::HttpRequest& r) {
        return r.method == "DELETE" ? reply(204, "") : reply(200, meBody("u1"));
    };
    store->refresh(true);
    world.advance(2);
    // Stops here if the account is not back, since the sign-out below would prove nothing.
    ASSERT_EQ(store->phase(), AccountPhase::active);
    store->updateProfile(named("Again"));
    // No time passes between the change, the sign-out and the checks, so memory and file must both
    // be cleared before signOut returns.
    store->signOut();
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);
    EXPECT_EQ(store->profile(), std::nullopt);
    EXPECT_EQ(cacheFile(), CachedAccount{});
    EXPECT_FALSE(auth.user) << "the service's session is gone before its revocation";

    // Deleting (204) signs out and empties the cache.
    auth.user = "u1";
    store->refresh(true);
    world.advance(2);
    deleted.reset();
    store->deleteAccount([&](std::optional<AccountError> e) { deleted = e; });
    world.advance(2);
    EXPECT_TRUE(failedWith(std::nullopt));
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);
    // An empty cache also means that no pending mark is left to send a profile into a later
    // account.
    EXPECT_EQ(cacheFile(), CachedAccount{});
}

TEST_F(AccountStoreTest, PurgingCredentials) {
    world.keychain.items["com.tembrook.corve.mac.clerk"] = "x";
    world.keychain.items["com.tembrook.corve.mac.session"] = "y";
    world.keychain.items["com.tembrook.corve.mac.holds"] = "z";
    AccountStore::purgeStoredCredentials(world.keychain);
    AccountStore::purgeStoredCredentials(world.keychain); // nothing left: no complaint
    // Two of the three items are removed and one stays.
    EXPECT_EQ(world.keychain.items.size(), 1u);
}

TEST(AccountSetup, TheApplicationsStoreWithoutSignInConfigured) {
    platform::sim::SimWorld world;
    auto platform = world.platform();
    int forward = 0;
    // The bundle names an issuer and nothing more, which leaves the store signed out. The null
    // argument gives it no way to hear of the app's activation.
    auto store = makeApplicationAccountStore(
        platform, BundleInfo::fromJSON(R"({"CorveAuthIssuer":"https://a.test"})"), world.files.root() / "Corve",
        [&] { ++forward; }, nullptr);
    world.advance(5);
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);
    EXPECT_TRUE(store->handleDeepLink("corve://open"));
    EXPECT_EQ(forward, 1);
    world.advance(5);
    EXPECT_TRUE(world.http.requests.empty()) << "signed out: the link only brings the app forward";
}

TEST_F(AccountStoreTest, TheModelsGoalFallsBackToTheSignedInProfile) {
    writeCache(R"({"me":{"user":{"id":"u1"}},"provider":"google","profile":{"name":"Ana","goal":"Ship it",)"
               R"("answers":{},"plan":{}},"profilePending":false,"profileOwner":"u1"})");
    http.handler = [](const platform::HttpRequest&) { return offline(); };
    make(false);
    // Has to be read before the store is moved away below, which leaves the fixture's pointer
    // null.
    ASSERT_EQ(store->profileGoal(), "Ship it");
    // The model reads the shared store, so it is installed before the model is built.
    AccountStore::installShared(std::move(store));
    MacModel::Services services;
    // Returns an empty ledger, so the model under test starts no real crash recorder.
    services.installCrashRecorder = [](const std::filesystem::path&) { return CrashLedger{}; };
    MacModel model(world.platform(), services);
    EXPECT_EQ(model.goal(), "Ship it") << "a blank goal in the settings";
}
