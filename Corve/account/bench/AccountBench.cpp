// The Hardcore check the settings ask each second: 50 rules in state.json, with and without a
// Hardcore block that holds, the file unchanged between calls or rewritten before each.
#include <benchmark/benchmark.h>

#include "Corve/account/AccountStore.hpp"

#include "kit/model/Store.hpp"
#include "platform/sim/SimWorld.hpp"

using namespace corve;

namespace {

// Answers as a service that is not set up: no session, an empty token and a failed sign-in.
// Callbacks are posted to the run loop, so none runs inside the call that asked for it.
class SignedOut : public AuthService {
public:
    explicit SignedOut(platform::RunLoop& runLoop) : runLoop_(runLoop) {}
    bool isConfigured() const override { return false; }
    bool hasSession() const override { return false; }
    std::optional<std::string> currentUserID() const override { return std::nullopt; }
    std::optional<std::string> firstName() const override { return std::nullopt; }
    void token(bool, std::function<void(AccountResult<std::optional<std::string>>)> done) override {
        runLoop_.post([done] { done(std::optional<std::string>()); });
    }
    void signIn(SignInProvider, std::function<void(std::optional<AccountError>)> done) override {
        runLoop_.post([done] { done(AccountError::notConfigured("Sign-in")); });
    }
    void signOut(std::function<void()> done) override { runLoop_.post(std::move(done)); }

private:
    platform::RunLoop& runLoop_;
};

// Members are built top to bottom and destroyed in reverse: `auth` needs the world's run loop, and
// the store, built on both, goes before them.
struct Fixture {
    platform::sim::SimWorld world;
    SignedOut auth{world.runLoop};
    std::filesystem::path folder = world.files.root() / "Corve";
    std::unique_ptr<AccountStore> store;
    AppState state;

    explicit Fixture(bool hardcoreHolds) {
        world.files.createDirectories(folder);
        const Date now = world.clocks.now();
        // Difficulties cycle by i % 3, so of the 50 rules 17 are easy, 17 harder and 16 Hardcore
        // (2, 5, ... 47). With `hardcoreHolds` only rule 2 of the Hardcore ones keeps its end; the
        // other 15 ended 3600 seconds before now.
        for (int i = 0; i < 50; ++i) {
            const auto difficulty = i % 3 == 0   ? Difficulty::easy
                                    : i % 3 == 1 ? Difficulty::harder
                                                 : Difficulty::hardcore;
            Rule rule = Rule::blockNow("Rule " + std::to_string(i), 60, difficulty, BlockTargets{}, std::nullopt, now);
            // Hardcore ones ended an hour ago unless one is asked to hold.
            if (difficulty == Difficulty::hardcore && !(hardcoreHolds && i == 2)) rule.endsAt = now.adding(-3600);
            state.rules.push_back(rule);
        }
        // Written before the store is built, so that state.json is there from its first read on.
        save();
        store = std::make_unique<AccountStore>(AccountStore::Environment{
            world.runLoop, world.clocks, world.files, world.haptics,
            APIClient(world.http, world.runLoop, "https://api.test", "ua"),
            AccountCacheFile::inFolder(world.files, folder), auth, Store(folder / "state.json"),
            [] { return Calendar("Europe/Berlin", "de_DE"); }, [] {}, nullptr});
        // Work queued while the store was built runs here, ahead of the timed loops.
        world.runLoop.runPending();
    }
    void save() { (void)Store(folder / "state.json").save(state); }
};

void BM_SignOutBlockedReason(benchmark::State& s) {
    Fixture f(s.range(0) != 0);
    for (auto _ : s) benchmark::DoNotOptimize(f.store->signOutBlockedReason());
    s.SetLabel(s.range(0) ? "hardcore holds, file unchanged" : "none holds, file unchanged");
}
// The argument is `hardcoreHolds`: 0 has all 16 Hardcore rules ended, 1 leaves rule 2 running.
BENCHMARK(BM_SignOutBlockedReason)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The file changed before every call: a decode each time (the save itself is not timed).
void BM_SignOutBlockedReasonAfterChange(benchmark::State& s) {
    Fixture f(true);
    for (auto _ : s) {
        s.PauseTiming();
        // Writes the same rules again: the file is new for each call while the state to decode
        // stays the same.
        f.save();
        s.ResumeTiming();
        benchmark::DoNotOptimize(f.store->signOutBlockedReason());
    }
}
BENCHMARK(BM_SignOutBlockedReasonAfterChange)->Unit(benchmark::kMicrosecond);

} // namespace
