/*
 * Checks how uninstalling is decided, carried out and kept final. A test builds a World: an
 * onboarded, launched delegate on a simulated platform, plus an uninstaller environment whose
 * service wrappers and traces append to one shared list of steps. The first test walks a table of
 * running blocks through the quit policy, the second compares the whole list with the expected
 * order under working and failing services, and the third swaps in the Linux traces to see that
 * the state folder stays gone. The environment and the uninstalling flag are reached through
 * static calls, so World clears them at both ends of its life.
 */
#include "Corve/settings/Uninstaller.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/enforcement/GuardAgent.hpp"
#include "Corve/settings/UninstallerLinux.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

// Panels and quit requests, as the quit flow's desktop sees them.
class Desktop : public QuitDesktop {
public:
    class Panel : public QuitPanel {
    public:
        void center() override {}
        void makeKeyAndOrderFront() override {}
        void orderOut() override {}
    };
    void activateMainWindow() override {}
    std::unique_ptr<QuitPanel> makePanel(ui::Size, ui::View, std::function<void()>) override {
        // Counts panels made, so a row can tell a waiting room that opened (1) from a removal or
        // refusal that went ahead without one (0).
        ++panels;
        return std::make_unique<Panel>();
    }
    void terminate() override {}
    int panels = 0;
};

// The platform's services the removal asks, recording into one list of steps.
class Agent : public platform::ServiceRegistration {
public:
    Agent(platform::ServiceRegistration& real, Steps& steps, std::string name, std::function<std::string()> extra = {})
        : real_(real), steps_(steps), name_(std::move(name)), extra_(std::move(extra)) {}
    platform::ServiceStatus status() const override { return real_.status(); }
    std::optional<std::string> registerService() override { return real_.registerService(); }
    void unregisterService(std::function<void(std::optional<std::string>)> completion) override {
        // Recorded before the real call, so an unregister that fails still leaves its step. The
        // extra text is evaluated here and not at construction, which captures the enforcer's stop
        // count at the moment the service is removed.
        steps_.push_back(name_ + (extra_ ? extra_() : ""));
        real_.unregisterService(std::move(completion));
    }
    void openSystemSettings() override {}

private:
    platform::ServiceRegistration& real_;
    Steps& steps_;
    std::string name_;
    std::function<std::string()> extra_;
};

// Forwards each call and records just the two clearing ones, so adding or querying notifications
// never disturbs the compared list.
class Notices : public platform::NotificationCenter {
public:
    Notices(platform::NotificationCenter& real, Steps& steps) : real_(real), steps_(steps) {}
    void add(const platform::NotificationRequest& r, std::function<void(bool)> c) override {
        real_.add(r, std::move(c));
    }
    void pendingRequests(std::function<void(std::vector<platform::NotificationRequest>)> c) override {
        real_.pendingRequests(std::move(c));
    }
    void removePending(const std::vector<std::string>& ids) override { real_.removePending(ids); }
    void removeAllPending() override {
        steps_.push_back("pending notices");
        real_.removeAllPending();
    }
    void removeAllDelivered() override {
        steps_.push_back("delivered notices");
        real_.removeAllDelivered();
    }
    void requestAuthorization(bool s, std::function<void(bool)> c) override {
        real_.requestAuthorization(s, std::move(c));
    }
    void authorizationStatus(std::function<void(platform::NotificationAuthorization)> c) override {
        real_.authorizationStatus(std::move(c));
    }

private:
    platform::NotificationCenter& real_;
    Steps& steps_;
};

// Records deletions alone, with the string they were given, so the list shows which items were
// asked for and in what order. The step is written first and therefore appears even when the
// keychain refuses.
class Keys : public platform::Keychain {
public:
    Keys(platform::Keychain& real, Steps& steps) : real_(real), steps_(steps) {}
    platform::KeychainRead read(std::string_view s) const override { return real_.read(s); }
    platform::KeychainStatus update(std::string_view s, std::string_view d) override { return real_.update(s, d); }
    platform::KeychainStatus add(std::string_view s, std::string_view d) override { return real_.add(s, d); }
    platform::KeychainStatus removeAll(std::string_view s) override {
        steps_.push_back("keychain " + std::string(s));
        return real_.removeAll(s);
    }

private:
    platform::Keychain& real_;
    Steps& steps_;
};

// Unlike the wrappers above, this has no real object behind it: each call leaves a step and
// deletes nothing. The state folder's path is part of its step, so handing over a different folder
// fails the comparison.
class Traces : public UninstallTraces {
public:
    explicit Traces(Steps& steps) : steps_(steps) {}
    void begin() override { steps_.push_back("begin"); }
    void removeWatchdogFiles() override { steps_.push_back("watchdog files"); }
    void removeLoginItem() override { steps_.push_back("login item file"); }
    void removeDefaults() override { steps_.push_back("defaults file"); }
    void removeStateFolder(const fs::path& folder) override { steps_.push_back("state folder " + folder.string()); }
    void removeLinkHandler() override { steps_.push_back("link handler"); }
    void removeDesktopExtension() override { steps_.push_back("desktop extension"); }
    void trashApplication() override { steps_.push_back("trash"); }

private:
    Steps& steps_;
};

// The delegate with its model and quit flow on the simulation, onboarded and running, and the
// uninstaller's environment over recording services.
class World {
public:
    // Order matters here: leftover uninstall state is cleared first, then the defaults and
    // keychain items are seeded, and only then is the delegate built and launched on them. The
    // environment is installed last because it points at the delegate's quit flow.
    explicit World(std::shared_ptr<UninstallTraces> traces = nullptr) {
        CorveUninstaller::resetForTests();
        world.world.defaults.setBool(MacModel::kOnboardedKey, true);
        world.world.defaults.setBool("corve.menuBarCountdown", true);
        // Two items with different fates: removal is expected to delete the session item and to
        // leave the holds item in place.
        world.world.keychain.items["com.tembrook.corve.mac.session"] = "token";
        world.world.keychain.items["com.tembrook.corve.mac.holds"] = "{}";
        AppDelegate::Services services;
        services.model = world.services();
        services.registerFonts = [] { return true; };
        services.loadAppLibrary = [] {};
        delegate = std::make_unique<AppDelegate>(world.world.platform(), std::move(services));
        delegate->didFinishLaunching({});
        delegate->quitFlow().setDesktop(&desktop);

        // The delegate was built on the plain simulated platform, so the recorders see only what
        // goes through the uninstaller's environment. The initialiser below is positional:
        // notices, loginItem, agent and keys must stay in the slots of the services they replace.
        platform::Platform p = world.world.platform();
        CorveUninstaller::Environment env{
            platform::Platform{p.runLoop,      p.clocks,    p.queues,    p.files,        p.defaults, p.workspace,
                               p.windowServer, p.inputIdle, p.power,     p.systemEvents, notices,    loginItem,
                               agent,          p.processes, p.http,      keys,           p.scripts,  p.accessibility,
                               p.haptics,      p.logger,    p.catalogue, p.fileManager},
            &delegate->quitFlow(), traces ? traces : std::make_shared<Traces>(steps),
            [this] { steps.push_back("sign out"); },
            [this] {
                // Besides leaving its step, this asks the delegate whether the app may quit, and
                // keeps the reply so a test can check that nothing held the quit back.
                steps.push_back("terminate");
                replies.push_back(delegate->shouldTerminate());
            }};
        CorveUninstaller::install(std::move(env));
    }
    ~World() {
        // Must run before the members are destroyed: the installed environment refers to the
        // recorders and the delegate's quit flow, all owned by this object.
        CorveUninstaller::install(std::nullopt);
        CorveUninstaller::resetForTests();
    }

    MacModel& model() { return delegate->model(); }

    // Changes a copy of the state and commits it whole, then ticks the model once so that the new
    // rule is taken into account before the test goes on.
    Rule add(Rule rule) {
        AppState state = model().state();
        state.rules.push_back(rule);
        model().commit(std::move(state));
        model().tick();
        return rule;
    }
    // The blocked app is derived from the name: "block0" gives com.example.block0, so the sessions
    // of one row each block a different app.
    Rule session(Difficulty difficulty, std::string name) {
        BlockTargets targets;
        targets.apps.push_back(AppRule{"com.example." + name, AppRule::Level::block});
        return add(Rule::blockNow(std::move(name), 60, difficulty, targets, std::nullopt, world.wall()));
    }
    // An easy open limit: it holds (blocking) until an open is used.
    Rule openLimit() {
        Rule rule = easySession(world.wall(), "Feeds");
        // Built from an easy session, so the difficulty carries over; start and end are cleared
        // because the limit must not run out like a timed session.
        rule.kind = RuleKind::openLimit;
        rule.endsAt.reset();
        rule.startedAt.reset();
        return add(rule.normalized());
    }
    // Looks the rule up by id in the current state, so a copy taken earlier can be passed in. The
    // rule must still be present, since the result is dereferenced unchecked; a session that has
    // ended may stay in the state but must no longer be blocking or on a break.
    bool holds(const Rule& rule) {
        const auto kind = model().status(*model().state().rule(rule.id)).kind;
        return kind == RuleStatus::Kind::blocking || kind == RuleStatus::Kind::onBreak;
    }
    // "terminate" closes the removal sequence, so finding it means the steps were run through to
    // the end and not merely begun.
    bool removed() const { return std::find(steps.begin(), steps.end(), "terminate") != steps.end(); }
    // Moves the simulation on by 5, giving queued completions a chance to run before anything is
    // checked.
    void settle() { world.world.advance(5); }

    // Declaration order carries meaning: the recorders bind to world and steps, so both are
    // declared before them, and the delegate comes after the desktop so that it is destroyed
    // first, while its quit flow still points at a live desktop.
    ModelWorld world;
    Desktop desktop;
    std::unique_ptr<AppDelegate> delegate;
    Steps steps;
    Agent agent{world.world.launchAgent, steps, "watchdog service",
                [this] { return " (enforcer stops: " + std::to_string(world.enforcer.stops) + ")"; }};
    Agent loginItem{world.world.loginItem, steps, "login item"};
    Notices notices{world.world.notifications, steps};
    Keys keys{world.world.keychain, steps};
    std::vector<TerminateReply> replies;
};

// What the test does with an open waiting room. It is consulted only for rows that expect a panel.
enum class Then { nothing, back, proceed, hardcoreThenProceed };

TEST(Uninstaller, DecisionsFollowTheQuitPolicy) {
    using D = Difficulty;
    // failure is what the uninstall callback reports, not the outcome of a later proceed.
    // sessionsHoldAfter is matched to sessions by index, so both lists need the same length.
    struct Row {
        const char* name;
        std::vector<D> sessions;
        bool withOpenLimit;
        Then then;
        std::optional<CorveUninstaller::Failure> failure;
        int panels;
        bool removes;
        std::vector<bool> sessionsHoldAfter;
    };
    // Traced for "proceed": a harder and an easy session open one panel and the callback reports
    // no failure; after onProceed both sessions have ended, {false, false}, the open limit still
    // holds, and the removal has run. With a Hardcore session beside the harder one, no panel
    // opens and the callback reports hardcore.
    const std::vector<Row> rows{
        {"no block holds", {}, false, Then::nothing, std::nullopt, 0, true, {}},
        {"easy only: the session ends, the open limit is untouched",
         {D::easy},
         true,
         Then::nothing,
         std::nullopt,
         0,
         true,
         {false}},
        {"harder: the waiting room, nothing yet", {D::harder}, false, Then::nothing, std::nullopt, 1, false, {true}},
        {"harder: back changes nothing", {D::harder, D::easy}, false, Then::back, std::nullopt, 1, false, {true, true}},
        {"harder: proceed ends the sessions and removes",
         {D::harder, D::easy},
         true,
         Then::proceed,
         std::nullopt,
         1,
         true,
         {false, false}},
        {"Hardcore with harder refuses",
         {D::harder, D::hardcore},
         false,
         Then::nothing,
         CorveUninstaller::Failure::hardcore,
         0,
         false,
         {true, true}},
        {"Hardcore begun during the countdown refuses at proceed",
         {D::harder},
         false,
         Then::hardcoreThenProceed,
         std::nullopt,
         1,
         false,
         {true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh World for each row, because a row that removes leaves the uninstalling flag set
        // and would decide the next one.
        World w;
        std::vector<Rule> sessions;
        for (std::size_t i = 0; i < row.sessions.size(); ++i)
            sessions.push_back(w.session(row.sessions[i], "block" + std::to_string(i)));
        std::optional<Rule> limit;
        if (row.withOpenLimit) limit = w.openLimit();

        // The count is needed beside the failure: an empty failure alone could also mean that the
        // callback never ran.
        int calls = 0;
        std::optional<CorveUninstaller::Failure> failure;
        CorveUninstaller::uninstall(w.model(), [&](std::optional<CorveUninstaller::Failure> f) {
            ++calls;
            failure = f;
        });
        w.settle();
        EXPECT_EQ(calls, 1) << "answered once, at once for the waiting room and the refusal";
        EXPECT_EQ(failure, row.failure);
        EXPECT_EQ(w.desktop.panels, row.panels);
        if (row.panels) {
            const auto& card = w.delegate->quitFlow().waitingRoomCard();
            ASSERT_TRUE(card);
            EXPECT_EQ(card->purpose, WaitingRoomCard::Purpose::uninstall);
            // With a harder and an easy session running, the card must be about the harder one.
            EXPECT_EQ(card->rule.difficulty, D::harder);
            switch (row.then) {
            case Then::nothing: break;
            case Then::back: card->onBack(); break;
            case Then::hardcoreThenProceed:
                // The late block begins after the callback has already answered, so the refusal
                // shows only in what follows: no steps, and block0 still holding. The card is
                // fetched again so that the handler called belongs to the card shown after the new
                // commit.
                w.session(D::hardcore, "late");
                w.delegate->quitFlow().waitingRoomCard()->onProceed();
                break;
            case Then::proceed: card->onProceed(); break;
            }
            w.settle();
        }
        EXPECT_EQ(w.removed(), row.removes);
        // The uninstaller's flag and the quit flow's own must agree with the steps; a refusal or
        // an unanswered waiting room leaves both unset.
        EXPECT_EQ(CorveUninstaller::isUninstalling(), row.removes);
        EXPECT_EQ(w.delegate->quitFlow().isUninstalling(), row.removes);
        if (row.removes) {
            EXPECT_EQ(w.replies, std::vector<TerminateReply>{TerminateReply::now});
        }
        for (std::size_t i = 0; i < sessions.size(); ++i)
            EXPECT_EQ(w.holds(sessions[i]), row.sessionsHoldAfter[i]) << sessions[i].name;
        if (limit) {
            EXPECT_TRUE(w.holds(*limit)) << "a limit is never stopped";
        }
        // Not even "begin" may have been recorded: a refused or pending uninstall leaves
        // enforcement running and the preferences as they were.
        if (!row.removes) {
            EXPECT_TRUE(w.steps.empty());
            EXPECT_EQ(w.world.enforcer.stops, 0);
            EXPECT_TRUE(w.world.world.defaults.boolValue("corve.menuBarCountdown"));
        }
    }
    {
        SCOPED_TRACE("no environment installed: nothing changes, not even an easy session");
        World w;
        const Rule easy = w.session(D::easy, "reading");
        // Takes out the environment that World's constructor installed. The callback still has to
        // answer once, without a failure, and the easy session must survive, so the environment
        // has to be checked before any session is ended.
        CorveUninstaller::install(std::nullopt);
        int calls = 0;
        CorveUninstaller::uninstall(w.model(), [&](std::optional<CorveUninstaller::Failure> f) {
            ++calls;
            EXPECT_FALSE(f);
        });
        w.settle();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(w.holds(easy));
        EXPECT_FALSE(CorveUninstaller::isUninstalling());
    }
    EXPECT_EQ(CorveUninstaller::description(CorveUninstaller::Failure::hardcore),
              "This block is Hardcore. Only the emergency pass can end it.");
}

TEST(Uninstaller, RemovesInOrderDroppingEveryFailureThenEveryQuitPasses) {
    // The same list is expected in both passes: a failing step is dropped and the next one still
    // runs, so an error cannot leave the removal halfway.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "every service fails" : "every service works");
        World w;
        w.world.world.launchAgent.unregisterFailure = failing ? std::optional<std::string>("no manager") : std::nullopt;
        w.world.world.loginItem.unregisterFailure = failing ? std::optional<std::string>("read-only") : std::nullopt;
        w.world.world.keychain.available = !failing;
        w.world.world.notifications.add({"later", "t", "b", 600.0});
        int done = 0;
        // Called directly, past the policy and the waiting room, to test the sequence alone.
        CorveUninstaller::removeEverything(w.model(), [&] { ++done; });
        w.settle();

        // The count of 1 in the second step shows that enforcement was stopped before the watchdog
        // service was unregistered. Sign-out comes ahead of the keychain deletions, and
        // "terminate" is last because the quit it requests must find everything else done.
        const Steps expected{"begin",
                             "watchdog service (enforcer stops: 1)",
                             "watchdog files",
                             "login item",
                             "login item file",
                             "pending notices",
                             "delivered notices",
                             "sign out",
                             "keychain com.tembrook.corve.mac.clerk",
                             "keychain com.tembrook.corve.mac.session",
                             "defaults file",
                             "state folder " + w.world.folder.string(),
                             "link handler",
                             "desktop extension",
                             "trash",
                             "terminate"};
        EXPECT_EQ(w.steps, expected);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(w.world.world.notifications.pending().empty());
        // The recorded "defaults file" step deletes nothing, so this value can only have been
        // cleared in the simulated defaults themselves.
        EXPECT_FALSE(w.world.world.defaults.boolValue("corve.menuBarCountdown"));
        EXPECT_EQ(w.world.world.keychain.items.count("com.tembrook.corve.mac.holds"), 1u) << "the holds item stays";
        // Checked only while the keychain works; when it is unavailable the deletion is attempted,
        // as the steps show, but its result is not tested.
        if (!failing) {
            EXPECT_EQ(w.world.world.keychain.items.count("com.tembrook.corve.mac.session"), 0u);
        }

        // A Hardcore block now changes nothing: every request passes, and nothing is prepared again.
        w.session(Difficulty::hardcore, "late");
        // Asked directly and not through the environment's terminate callback, which is why
        // replies still holds the single entry from the removal.
        EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::now);
        EXPECT_EQ(w.replies, (std::vector<TerminateReply>{TerminateReply::now}));
        EXPECT_TRUE(w.world.enforcer.quits.empty()) << "no idle guard state written while uninstalling";
    }
}

// What the model and the savers would write, once the flag is set: nothing, and no folder.
TEST(Uninstaller, NothingIsWrittenIntoTheStateFolderOnceUninstalling) {
    // The resolved home is only a starting value: home and data home are both replaced by the
    // simulation's folders before the traces are built, because these traces really delete.
    auto paths = LinuxUninstallTraces::resolve("/nonexistent-home", std::nullopt, std::nullopt, std::nullopt);
    World w;
    // The real traces for this world's folders: its data folder is the simulation's.
    paths.home = w.world.world.files.root();
    paths.dataHome = w.world.folder.parent_path();
    auto traces = std::make_shared<LinuxUninstallTraces>(paths, w.world.world.logger);
    // Replaces the recording environment of World. Sign-out and terminate do nothing here, so the
    // model lives on after the removal and can be made to attempt writes.
    CorveUninstaller::Environment env{w.world.world.platform(), &w.delegate->quitFlow(), traces, [] {}, [] {}};
    CorveUninstaller::install(env);

    w.session(Difficulty::easy, "reading");
    w.world.world.advance(40); // the day files are written
    // Without this, the later checks for a missing folder would also pass if it had never been
    // written.
    ASSERT_TRUE(fs::exists(w.world.folder / "usage.json"));
    // An easy session needs no waiting room, so this one call goes straight on to the removal.
    CorveUninstaller::uninstall(w.model());
    w.settle();
    ASSERT_TRUE(CorveUninstaller::isUninstalling());
    ASSERT_FALSE(fs::exists(w.world.folder));

    // The model keeps stepping: usage, history, limit alerts, the vault, a commit, quitting.
    w.world.world.advance(120);
    w.session(Difficulty::hardcore, "late");
    w.model().save();
    w.model().prepareToQuit(false);
    // The watchdog's link and the account cache, asked directly.
    GuardAgent guard(w.world.world.files, w.world.world.clocks, w.world.world.launchAgent, 1, w.world.folder,
                     w.world.world.logger);
    // Success is reported although nothing is written, as the final check confirms, so the skipped
    // write does not look like a failure to the caller.
    EXPECT_TRUE(guard.writeIdle(std::nullopt));
    AccountCacheFile{w.world.folder / "account.json"}.write(w.world.world.files, CachedAccount{});
    // Leaves time for a delayed write to land before the last look at the folder.
    w.world.world.advance(60);
    EXPECT_FALSE(fs::exists(w.world.folder)) << "nothing created the state folder again";
}

} // namespace
} // namespace corve::testing
