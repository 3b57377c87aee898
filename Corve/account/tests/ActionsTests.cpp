/*
 * Checks when a Hardcore block refuses signing out and deleting the account, and how the sign-in
 * presenter treats overlapping attempts, closing and failures. The fixture keeps one store over a
 * state file; tests set the wall clock, write rules into that file and then ask the store, which
 * has to answer from what was just saved. Presenter tests finish each sign-in by hand through the
 * fake sign-in service, so they decide whether the answer comes before or after the sheet closes.
 */
#include <gtest/gtest.h>

#include "Corve/account/SignInPresenter.hpp"
#include "Corve/account/tests/AccountFakes.hpp"

#include "kit/model/Store.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

// A store over a state file with the given rules, signed in as u1.
class Actions : public ::testing::Test {
protected:
    platform::sim::SimWorld world;
    FakeHttp http{world.runLoop};
    FakeAuth auth{world.runLoop};
    std::filesystem::path folder = world.files.root() / "Corve";
    // The store's calendar is made from zone and locale each time it is asked for, so a test can
    // change both without building a new store.
    std::string zone = "Europe/London";
    std::string locale = "en_GB";
    std::unique_ptr<AccountStore> store;

    void SetUp() override {
        http.handler = [](const platform::HttpRequest& r) -> platform::HttpResult {
            // One body answers each GET, whatever its path; other methods get an empty 204.
            if (r.method == "GET") return reply(200, R"({"user":{"id":"u1"}})");
            return reply(204, "");
        };
        world.files.createDirectories(folder);
        store = std::make_unique<AccountStore>(AccountStore::Environment{
            world.runLoop, world.clocks, world.files, world.haptics,
            APIClient(http, world.runLoop, "https://api.test", "Corve/1 macOS"),
            AccountCacheFile::inFolder(world.files, folder), auth, Store(folder / "state.json"),
            [this] { return Calendar(zone, locale); }, [] {}, nullptr});
        // Lets the store's start-up requests be answered, so that each test begins signed in.
        world.advance(2);
    }

    // Wall time at hh:mm on Saturday 12 December 2026 in the test's zone.
    Date at(int hour, int minute) const {
        // Uses the zone as it is at the call, so set zone before calling. Both results are
        // dereferenced unchecked: the zone must be valid and the time must exist on that day.
        const Calendar calendar(zone, locale);
        return *calendar.settingTime(hour, minute, 0, *calendar.date(2026, 12, 12));
    }
    Rule session(Difficulty difficulty, Date now, Date end) const {
        Rule rule = Rule::blockNow("Focus", 60, difficulty, BlockTargets{}, std::nullopt, now);
        // Overwrites the end that blockNow worked out, so a test can choose any end, even one
        // already past.
        rule.endsAt = end;
        return rule;
    }
    // Writes to the path the store was built with, which is how rules reach it. A failed save ends
    // only this helper, not the test.
    void saveState(const AppState& state) { ASSERT_TRUE(Store(folder / "state.json").save(state)); }
};

} // namespace

TEST_F(Actions, RefusalSentences) {
    struct Case {
        const char* name;
        std::string zone, locale;
        std::vector<std::pair<Difficulty, std::pair<int, int>>> ends; // hours after 12:00 and minutes
        std::optional<std::string> sentence;
    };
    // From noon on Saturday, 9 h 30 min gives 21:30 the same day, which the en_US case writes as
    // 09:30. The third case ends at 18:00 and on Sunday at 09:00, and the later one is named.
    // Eight days and five minutes lands on the Sunday after next at 12:05, still named by its
    // weekday without a date.
    const std::vector<Case> cases{
        {"same day, 24-hour",
         "Europe/London",
         "en_GB",
         {{Difficulty::hardcore, {9, 30}}},
         "You can do this when this block ends at 21:30."},
        {"same day, 12-hour, no marker",
         "America/New_York",
         "en_US",
         {{Difficulty::hardcore, {9, 30}}},
         "You can do this when this block ends at 09:30."},
        {"later of two ends",
         "Europe/London",
         "en_GB",
         {{Difficulty::hardcore, {6, 0}}, {Difficulty::hardcore, {21, 0}}},
         "You can do this when this block ends on Sunday at 09:00."},
        {"days away: the weekday alone",
         "Europe/London",
         "en_GB",
         {{Difficulty::hardcore, {24 * 8, 5}}},
         "You can do this when this block ends on Sunday at 12:05."},
        {"easy and harder never hold it",
         "Europe/London",
         "en_GB",
         {{Difficulty::easy, {5, 0}}, {Difficulty::harder, {5, 0}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        zone = c.zone;
        locale = c.locale;
        // Must follow the zone change, or noon would be taken in the previous case's zone.
        const Date now = at(12, 0);
        world.setWallClock(now);
        AppState state;
        for (const auto& [difficulty, offset] : c.ends)
            state.rules.push_back(session(difficulty, now, now.adding(offset.first * 3600.0 + offset.second * 60.0)));
        saveState(state);
        // The same store answers for each case, so a state remembered from the case before would
        // show up here as a wrong sentence.
        EXPECT_EQ(store->signOutBlockedReason(), c.sentence) << c.name;
    }
}

TEST_F(Actions, OnlyAHardcoreBlockThatHoldsRefuses) {
    const Date now = at(12, 0);
    world.setWallClock(now);
    // Three Hardcore blocks that don't hold, each for its own reason: paused for the next ten
    // minutes, suspended for its whole length, and ended an hour ago.
    Rule paused = session(Difficulty::hardcore, now, now.adding(7200));
    paused.pausedUntil = now.adding(600);
    Rule suspended = session(Difficulty::hardcore, now, now.adding(7200));
    Rule over = session(Difficulty::hardcore, now.adding(-7200), now.adding(-3600));
    AppState state;
    state.rules = {paused, suspended, over};
    // The suspension is kept in the state under the rule's id, not in the rule, so the rule in the
    // list must carry the same id.
    state.states[suspended.id].suspendedUntil = now.adding(7200);
    saveState(state);
    EXPECT_EQ(store->signOutBlockedReason(), std::nullopt);
    // A refusal would be thrown. The phase is checked with no advance in between, so signing out
    // must take effect at once.
    EXPECT_NO_THROW(store->signOut());
    EXPECT_EQ(store->phase(), AccountPhase::signedOut);

    // A holding one refuses both actions and changes nothing; the file is read again once changed.
    auth.user = "u1";
    // The sign-out above ended the session; the forced refresh picks up the restored user, so the
    // refusal is tested from the active phase.
    store->refresh(true);
    world.advance(2);
    // The three blocks that don't hold stay in the list, so the sentence must name the end of this
    // one, 13:00.
    state.rules.push_back(session(Difficulty::hardcore, now, now.adding(3600)));
    saveState(state);
    try {
        store->signOut();
        FAIL() << "signed out during a Hardcore block";
    } catch (const AccountError& e) {
        EXPECT_EQ(e.kind(), AccountError::Kind::hardcoreBlockRunning);
        EXPECT_STREQ(e.what(), "You can do this when this block ends at 13:00.");
    }
    std::optional<AccountError> refused;
    // Deletion reports its refusal through the callback, where signOut throws.
    store->deleteAccount([&](std::optional<AccountError> e) { refused = e; });
    world.advance(2);
    EXPECT_EQ(refused->kind(), AccountError::Kind::hardcoreBlockRunning);
    EXPECT_EQ(store->phase(), AccountPhase::active);
    // No request was sent, so the refusal came from the local state and not from the server's
    // answer.
    EXPECT_EQ(http.count("DELETE", "/api/me"), 0u);
}

// ---------------------------------------------------------------------------------------------
// The sign-in presenter.

TEST_F(Actions, PresenterRunsOneSignInAtATime) {
    SignInPresenter presenter(auth, *store);
    presenter.present(SignInMode::returning);
    std::vector<bool> results;
    presenter.signIn(SignInProvider::google, [&](bool r) { results.push_back(r); });
    presenter.signIn(SignInProvider::apple, [&](bool r) { results.push_back(r); });
    // The second attempt is answered false at once and never reaches the sign-in service; the
    // first stays pending.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(auth.signIns.size(), 1u);
    EXPECT_EQ(presenter.pending(), SignInProvider::google);

    // No error means success. The run loop moves before the result is read, whereas the failures
    // in the later tests are seen without an advance.
    auth.finishSignIn(std::nullopt);
    world.advance(5);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(presenter.pending(), std::nullopt);
    EXPECT_EQ(presenter.mode(), SignInMode::returning) << "the owner closes the sheet";
    EXPECT_EQ(store->provider(), SignInProvider::google);
}

TEST_F(Actions, PresenterAfterTheSheetClosed) {
    SignInPresenter presenter(auth, *store);
    int modeChanges = 0;
    auto watch = presenter.observe(SignInPresenter::Property::mode, [&] { ++modeChanges; });
    presenter.dismiss(); // closed already: nothing
    EXPECT_EQ(modeChanges, 0);
    presenter.present(SignInMode::returning);
    presenter.present(SignInMode::returning);
    // Presenting the mode that is already shown doesn't notify again.
    EXPECT_EQ(modeChanges, 1);

    std::optional<bool> result;
    presenter.signIn(SignInProvider::apple, [&](bool r) { result = r; });
    // Closing doesn't cancel the attempt: the store still signs in with Apple, and only the result
    // handed back turns false.
    presenter.dismiss();
    auth.finishSignIn(std::nullopt, "u9");
    world.advance(5);
    // An empty optional doesn't equal false, so this also proves that the callback ran.
    EXPECT_EQ(result, false) << "signed in, but the sheet is gone";
    EXPECT_EQ(store->provider(), SignInProvider::apple);

    presenter.present(SignInMode::returning);
    presenter.signIn(SignInProvider::google, [&](bool r) { result = r; });
    presenter.dismiss();
    auth.finishSignIn(AccountError::offline());
    EXPECT_EQ(result, false);
    EXPECT_EQ(presenter.failure(), std::nullopt) << "a failure after closing is dropped";
}

TEST_F(Actions, PresenterFailures) {
    struct Case {
        AccountFailure failure;
        SignInProvider provider;
        SignInFailure shown;
    };
    // The title names the provider that was tried and the advice names the other one. An offline
    // error replaces both sentences, and the rate limit has its own advice; the server's raw text
    // doesn't show in either case that carries it.
    const std::vector<Case> cases{
        {AccountError::offline(),
         SignInProvider::apple,
         {"Couldn't reach Stillwend.", "Check your connection, then try again."}},
        {AccountError::server(400, "google_denied", "raw"),
         SignInProvider::apple,
         {"Apple sign-in didn't finish.", "Try again, or continue with Google."}},
        {AccountError::server(400, "rate_limited", "raw"),
         SignInProvider::google,
         {"Google sign-in didn't finish.", "Too many tries. Wait a moment, then try again."}},
        {AccountError::server(400, "signin_failed", ""), SignInProvider::google, {"Google sign-in didn't finish.", ""}},
        {AccountError::cancelled(),
         SignInProvider::google,
         {"Google sign-in didn't finish.", "Try again, or continue with Apple."}},
        {AccountFailure::other("boom"),
         SignInProvider::google,
         {"Google sign-in didn't finish.", "Try again, or continue with Apple."}},
    };
    for (const auto& c : cases) EXPECT_EQ(SignInFailure::make(c.failure, c.provider), c.shown) << c.shown.message;

    // Recorded while open; a cancellation records nothing and frees the keys.
    SignInPresenter presenter(auth, *store);
    presenter.present(SignInMode::returning);
    presenter.signIn(SignInProvider::google, [](bool) {});
    auth.finishSignIn(AccountError::notConfigured("Sign-in"));
    EXPECT_EQ(presenter.failure(), (SignInFailure{"Google sign-in didn't finish.", "Sign-in isn't set up yet."}));
    presenter.signIn(SignInProvider::google, [](bool) {});
    // Starting again clears the earlier failure at once, before the service has answered.
    EXPECT_EQ(presenter.failure(), std::nullopt);
    // SignInFailure::make has words for a cancellation, so it is the presenter that has to keep it
    // from being shown.
    auth.finishSignIn(AccountError::cancelled());
    EXPECT_EQ(presenter.failure(), std::nullopt);
    EXPECT_EQ(presenter.pending(), std::nullopt);
}
