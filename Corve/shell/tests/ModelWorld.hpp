/*
 * Tests build a model through ModelWorld, which points the model's services at a simulated clock,
 * file system and set of defaults. The model owns its fake enforcer, but everything that enforcer
 * sees goes into a Log owned by ModelWorld, where a test can read it or set the answers given
 * next. The services hold references into the world, so a model must be destroyed before the
 * ModelWorld it came from. Switches that shape startup, such as the folder or the enforcer, have
 * to be set before the model is made.
 */
#pragma once
// A simulated machine with a model on it, a fake enforcer and a stand-in crash recorder, shared by
// the model's test suites.

#include "Corve/enforcement/EnforcementHost.hpp"
#include "Corve/shell/EnforcerQueries.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corve::testing {

// Records what the model asks of it; its pass returns the wall time plus `skew`.
class FakeEnforcer : public EnforcerInterface, public EnforcerQueries {
public:
    // Kept apart from the enforcer so that it can be prepared before the enforcer exists and read
    // after the model has destroyed it. Some fields are records of calls, others are answers a
    // test sets, and "paused" is both.
    struct Log {
        int starts = 0;
        std::optional<bool> startedPaused;
        int passes = 0;
        int stops = 0;
        int reinstalls = 0;
        std::vector<std::optional<Date>> quits;
        std::vector<bool> quitsKeepingHold;
        bool paused = false;
        std::set<std::string> blockedApps;
        std::set<std::string> blockedURLs;
        // Seconds added to the simulated clock in both tick() and trustedNow(): with 5, the two
        // report a time five seconds ahead of wall().
        double skew = 0;
        std::optional<FrontTab> frontTab;
        bool screenLocked = false;
        std::optional<platform::Rect> turnedAway;
        std::vector<std::string> revealed;
        std::vector<std::int32_t> activated;
        std::vector<std::pair<std::string, std::string>> opened; // url, browser
        std::function<void()> onStart;
    };

    // The clocks and the log are kept by reference and must outlive the enforcer; the folder is
    // its own copy.
    FakeEnforcer(platform::Clocks& clocks, std::filesystem::path folder, Log& log)
        : clocks_(clocks), folder_(std::move(folder)), log_(log) {}

    void start(bool paused) override {
        ++log_.starts;
        // Runs after the start is counted but before the pause flags are set, so on a first start
        // the callback sees starts at 1 and startedPaused still empty.
        if (log_.onStart) log_.onStart();
        log_.startedPaused = paused;
        log_.paused = paused;
    }
    Date tick() override {
        ++log_.passes;
        return clocks_.now().adding(log_.skew);
    }
    void stop() override {
        ++log_.stops;
        // A stopped enforcer reports itself as paused until start() or setPaused() says otherwise.
        log_.paused = true;
    }
    bool isPaused() const override { return log_.paused; }
    void setPaused(bool paused) override { log_.paused = paused; }
    const std::filesystem::path& folder() const override { return folder_; }
    // Exact lookup in the set the test filled; no pattern or parent domain is considered, and the
    // same holds for URLs below.
    bool isBlocked(std::string_view bundleID) override { return log_.blockedApps.count(std::string(bundleID)) > 0; }
    bool isBlockedURL(std::string_view url) override { return log_.blockedURLs.count(std::string(url)) > 0; }
    void reinstallGuardAgent() override { ++log_.reinstalls; }
    void releaseForQuit(std::optional<Date> nextStart, bool keepHold) override {
        log_.paused = true;
        // Both lists grow together, so the same index in each describes one quit.
        log_.quits.push_back(nextStart);
        log_.quitsKeepingHold.push_back(keepHold);
    }
    Date trustedNow() const override { return clocks_.now().adding(log_.skew); }

    // EnforcerQueries.
    std::optional<FrontTab> frontURL() const override { return log_.frontTab; }
    bool isScreenLocked() const override { return log_.screenLocked; }
    std::optional<platform::Rect> turnedAwayFrame() const override { return log_.turnedAway; }
    void reveal(std::string_view bundleID) override { log_.revealed.emplace_back(bundleID); }
    void activate(std::int32_t pid, bool) override { log_.activated.push_back(pid); }
    void openInFrontTab(const std::string& url, const std::string& browser) override {
        log_.opened.emplace_back(url, browser);
    }

private:
    platform::Clocks& clocks_;
    std::filesystem::path folder_;
    Log& log_;
};

class ModelWorld {
public:
    // Pins zone and locale, so that day boundaries and formatted dates do not depend on the
    // machine running the tests.
    ModelWorld() { Calendar::pinCurrent("Europe/Berlin", "en_US"); }
    ~ModelWorld() { Calendar::unpinCurrent(); }

    // Has to stay the first member: members are initialized in the order of declaration, and the
    // folder below is computed from it.
    platform::sim::SimWorld world;
    std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    FakeEnforcer::Log enforcer;
    bool withEnforcer = true;
    bool crashLoop = false;
    // The ledger the recorder answers, instead of what crashLoop makes.
    std::optional<CrashLedger> crashRecords;
    int crashInstalls = 0;

    // Makes a new Store for the present folder on each call, so it follows a folder the test has
    // moved, and what it loads comes from disk and not from the model's memory.
    Store store() const { return Store(folder / "state.json"); }

    MacModel::Services services() {
        MacModel::Services s;
        // The default place unless a test moved it (onto a small file system, say).
        s.stateFolder = folder;
        // The callback captures this world, so the crash settings are read when the model calls it
        // and not when services() runs. An explicit ledger takes precedence over crashLoop.
        s.installCrashRecorder = [this](const std::filesystem::path&) {
            ++crashInstalls;
            if (crashRecords) return *crashRecords;
            CrashLedger ledger;
            // Three crashes in the last minute: a loop.
            if (crashLoop)
                for (double ago : {40.0, 20.0, 5.0}) ledger.crashes.push_back(world.clocks.now().adding(-ago));
            return ledger;
        };
        // Decided when services() is called: clearing the flag later does not affect services
        // already handed out. Without it makeEnforcer stays unset.
        if (withEnforcer) {
            s.makeEnforcer = [this](EnforcementHost&, const std::filesystem::path& at) {
                return std::make_unique<FakeEnforcer>(world.clocks, at, enforcer);
            };
        }
        return s;
    }

    std::unique_ptr<MacModel> makeModel() { return std::make_unique<MacModel>(world.platform(), services()); }

    // Launch finished with onboarding complete: the model runs.
    std::unique_ptr<MacModel> runningModel() {
        // The flag is set before the model is made, and markStarted() goes before evaluate(), so
        // that the evaluation finds both conditions for running met.
        world.defaults.setBool(MacModel::kOnboardedKey, true);
        auto model = makeModel();
        model->markStarted();
        model->evaluate();
        return model;
    }

    Date wall() const { return world.clocks.now(); }

    // Every regular file under the world's folders, for "nothing was written" checks.
    std::set<std::filesystem::path> filesOnDisk() const {
        std::set<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(world.files.root()))
            if (entry.is_regular_file()) found.insert(entry.path());
        return found;
    }
};

// A one-off hardcore session running from now for an hour.
inline Rule hardcoreSession(Date now, std::string name = "Deep work") {
    BlockTargets targets;
    targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::block});
    return Rule::blockNow(std::move(name), 60, Difficulty::hardcore, targets, std::nullopt, now);
}

// The counterpart whose block can be ended or paused. Two sessions made with the same time have
// the same end, which the tests about ties build on.
inline Rule easySession(Date now, std::string name = "Reading") {
    BlockTargets targets;
    targets.apps.push_back(AppRule{"com.example.video", AppRule::Level::block});
    return Rule::blockNow(std::move(name), 60, Difficulty::easy, targets, std::nullopt, now);
}

// All other fields keep their defaults, so comparing whole states comes down to the rules given.
inline AppState stateWith(std::vector<Rule> rules) {
    AppState state;
    state.rules = std::move(rules);
    return state;
}

} // namespace corve::testing
