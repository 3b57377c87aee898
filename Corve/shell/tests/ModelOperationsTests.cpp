/*
 * The tests here drive the operations a user can ask of a running MacModel: breaks, pauses,
 * removals, the emergency pass, ending and starting sessions, break links and the notice shown for
 * a blocked thing. Rules are saved to the store first, then a model is brought up over them, one
 * operation is called, and its effect is read from the model or from what the fake enforcer and
 * the simulated world recorded. Since startup itself writes files and runs passes, tests that
 * count such effects take a snapshot just before the call.
 */
#include "Corve/shell/MacModel.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "ModelWorld.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace corve;
using corve::testing::easySession;
using corve::testing::hardcoreSession;
using corve::testing::ModelWorld;

namespace {

constexpr const char* kChrome = "com.google.Chrome";

struct OperationsWorld : ModelWorld {
    // The state has to be on disk before runningModel() makes the model, because the rules reach
    // it through the store and not as an argument.
    std::unique_ptr<MacModel> runningWith(std::vector<Rule> rules) {
        world.files.createDirectories(folder);
        store().save(corve::testing::stateWith(std::move(rules)));
        return runningModel();
    }
    // Turns a one-hour session into a standing limit: both times are cleared, so the Date{0}
    // passed in leaves no trace in them. normalized() comes last so that it sees the final kind
    // and numbers.
    static Rule openLimit(std::int64_t opens, std::int64_t minutesPerOpen, std::string name = "Feeds") {
        Rule rule = easySession(Date{0}, std::move(name));
        rule.id = UUID::random();
        rule.kind = RuleKind::openLimit;
        rule.endsAt.reset();
        rule.startedAt.reset();
        rule.opensPerDay = opens;
        rule.minutesPerOpen = minutesPerOpen;
        return rule.normalized();
    }
};

// TEST_F names a suite after the token it is given, so the BreakLink alias reports the link tests
// as their own suite while sharing this fixture.
class ModelOperations : public ::testing::Test, public OperationsWorld {};
using BreakLink = ModelOperations;

} // namespace

TEST_F(ModelOperations, RefusalsBecomeTheErrorMessageAndChangeNothing) {
    const Rule hard = hardcoreSession(wall());
    auto model = runningWith({hard});
    const AppState before = model->state();
    const std::string hardcoreText = "This block is Hardcore. Only the emergency pass can end it.";
    model->takeBreak(hard);
    EXPECT_EQ(model->errorMessage(), hardcoreText);
    // Cleared between the calls, or the text left by the first refusal would satisfy the next
    // check even if pause() or remove() set nothing.
    model->setErrorMessage(std::nullopt);
    model->pause(hard, wall().adding(600));
    EXPECT_EQ(model->errorMessage(), hardcoreText);
    model->setErrorMessage(std::nullopt);
    model->remove(hard);
    EXPECT_EQ(model->errorMessage(), hardcoreText);
    EXPECT_EQ(model->state(), before);

    AppState used = model->state();
    // A pass used one day (86400 s) ago is still spent, as it takes 604800 s to come back, so the
    // call below must be refused.
    used.emergencyPassUsedAt = wall().adding(-86400);
    model->commit(used);
    // Counted after the commit, which writes files of its own; only writes made by
    // useEmergencyPass() can then raise the number.
    const auto vaultWrites = world.files.writes.size();
    model->useEmergencyPass();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->starts_with("Your emergency pass is back ")) << *model->errorMessage();
    EXPECT_GT(world.files.writes.size(), vaultWrites) << "the vault is rewritten all the same";
}

TEST_F(ModelOperations, ARefusedBreakStillSyncsTheSoundscape) {
    // Declared before the model so that it is destroyed after it: the services carry a plain
    // pointer to this player.
    SoundscapePlayer player({world.runLoop, world.clocks, world.defaults, world.logger},
                            std::make_unique<FakeAudioBackend>(), 1);
    Rule hard = hardcoreSession(wall());
    hard.soundscape = "rain";
    world.files.createDirectories(folder);
    store().save(corve::testing::stateWith({hard}));
    world.defaults.setBool(MacModel::kOnboardedKey, true);
    // The this-> is needed, because the new local hides the member function of the same name
    // within its own initializer.
    auto services = this->services();
    services.player = &player;
    MacModel model(world.platform(), services);
    model.markStarted();
    model.evaluate();
    // Stopping the player behind the model's back sets up the mismatch. If it plays again
    // afterwards, the refused break must have brought it back in line with the rule.
    player.stop();
    model.takeBreak(hard);
    EXPECT_TRUE(model.errorMessage());
    EXPECT_EQ(player.current(), Soundscape::rain);
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(ModelOperations, EndingATimeLimitResetsItsBaselineAndRunsOneStep) {
    Rule limit = openLimit(3, 5, "Video");
    limit.kind = RuleKind::timeLimit;
    limit.targets.apps.push_back(AppRule{"com.example.video", AppRule::Level::limit});
    // Normalized a second time because the kind and the targets changed after openLimit() had done
    // it.
    limit = limit.normalized();
    auto model = runningWith({limit});
    // Startup has already run passes, so the expectation is relative to this count.
    const int passes = enforcer.passes;
    model->endSession(limit);
    EXPECT_EQ(model->usage().baselines.count(limit.id), 1u);
    // The accepted stop refreshes (one pass), then one whole step (another).
    EXPECT_EQ(enforcer.passes, passes + 2);
}

// Three sessions compete to be the current one. The one with an end is preferred to the one
// without, and between two equal ends the earlier in the list wins, hence Early.
TEST_F(ModelOperations, CurrentSessionGoalAndStartAnother) {
    Rule early = easySession(wall(), "Early");
    Rule open = easySession(wall(), "Open");
    open.endsAt.reset();
    Rule same = easySession(wall(), "Same end");
    same.endsAt = early.endsAt;
    auto model = runningWith({early, open, same});
    ASSERT_TRUE(model->currentSession());
    EXPECT_EQ(model->currentSession()->id, early.id);

    AppState state = model->state();
    // A goal made only of spaces counts as no goal, which is also what lets the profile's goal
    // come through in the second model. That one is returned as it is, outer spaces included.
    state.settings.goal = "   ";
    model->commit(state);
    EXPECT_FALSE(model->goal());
    services(); // profile fallback needs a model made with it
    auto withProfile = this->services();
    withProfile.profileGoal = [] { return std::optional<std::string>(" Ship it "); };
    MacModel other(world.platform(), withProfile);
    EXPECT_EQ(other.goal(), " Ship it ");

    // The new session takes the finished one's name with the outer spaces removed, and falls back
    // to Focus when nothing remains. It is appended, so rules.back() finds it, and the 25 minutes
    // become the remembered length.
    for (const auto& [name, expected] : {std::pair{"  Writing  ", "Writing"}, std::pair{"   ", "Focus"}}) {
        Rule done = easySession(wall(), name);
        model->startAnother(CompletedSession{done, 25});
        EXPECT_FALSE(model->completed());
        EXPECT_EQ(model->state().rules.back().name, expected);
        EXPECT_EQ(model->state().settings.lastFocusMinutes, 25);
    }
    EXPECT_EQ(world.haptics.performed.back(), platform::HapticPattern::levelChange);
}

TEST_F(BreakLink, OnlyAWellFormedLinkForABreakableBlockShowsTheWaitingRoom) {
    const Rule easy = easySession(wall());
    const Rule hard = hardcoreSession(wall());
    Rule onBreak = easySession(wall(), "On break");
    const std::string e = easy.id.uuidString();
    // "handled" tells whether the link was taken as a break link at all, "shown" whether a notice
    // came up. A link naming an unusable rule is still handled. With a repeated rule the first
    // counts: the second is Hardcore and would show nothing. A page that is not a web address is
    // dropped, leaving page and host empty, but the notice still appears.
    struct Case {
        const char* name;
        std::string url;
        bool handled;
        bool shown;
        std::string page;
        std::string host;
    };
    const Case cases[] = {
        {"plain", "corve://break?rule=" + e + "&url=https://news.example.com/a", true, true,
         "https://news.example.com/a", "news.example.com"},
        {"capitals", "CORVE://break?rule=" + e, true, false, "", ""},
        {"hardcore", "corve://break?rule=" + hard.id.uuidString(), true, false, "", ""},
        {"on a break", "corve://break?rule=" + onBreak.id.uuidString(), true, false, "", ""},
        {"repeated rule", "corve://break?rule=" + e + "&rule=" + hard.id.uuidString(), true, true, "", ""},
        {"no url", "corve://break?rule=" + e, true, true, "", ""},
        {"javascript page", "corve://break?rule=" + e + "&url=javascript:alert(1)", true, true, "", ""},
        {"file page", "corve://break?rule=" + e + "&url=file:///etc/passwd", true, true, "", ""},
        {"not a uuid", "corve://break?rule=nope", true, false, "", ""},
        {"other host", "corve://settings", false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, so a notice or a break from one case cannot leak into the
        // next.
        ModelWorld fresh;
        fresh.world.files.createDirectories(fresh.folder);
        fresh.store().save(corve::testing::stateWith({easy, hard, onBreak}));
        // Chrome is put in front before the model exists, since the expected notice names it as
        // the browser the page belongs to.
        fresh.world.workspace.userActivates(fresh.world.workspace.launch({std::string(kChrome), "Chrome"}));
        fresh.world.runLoop.runPending();
        auto model = fresh.runningModel();
        // This break has to be accepted for the "on a break" case to mean anything, hence the
        // assertion that no error was set.
        model->takeBreak(onBreak);
        ASSERT_FALSE(model->errorMessage());
        EXPECT_EQ(model->handle(c.url), c.handled);
        const auto& shown = model->blockPanel().notice();
        EXPECT_EQ(shown.has_value(), c.shown);
        // Cases without a notice end here, as the checks below read through the optional.
        if (!shown) continue;
        EXPECT_TRUE(shown->opensWaitingRoom);
        EXPECT_EQ(shown->ruleID, easy.id);
        EXPECT_EQ(shown->thing, BlockedThing::site(c.host, c.page, kChrome));
    }
}

// Three requests, three outcomes: a site in Chrome activates its process and opens the page, a
// site whose recorded app is no browser does neither, and an app is only revealed. The exact lists
// prove that the second request left no mark.
TEST_F(BreakLink, ReopenLoadsAPageOnlyInABrowser) {
    auto model = runningWith({});
    const auto chrome = world.workspace.launch({std::string(kChrome), "Chrome"});
    world.runLoop.runPending();
    model->reopen(BlockedThing::site("example.com", "https://example.com/", kChrome));
    model->reopen(BlockedThing::site("example.com", "https://example.com/", "com.example.terminal"));
    model->reopen(BlockedThing::app("com.example.game", "Game"));
    EXPECT_EQ(enforcer.activated, std::vector<std::int32_t>{chrome});
    ASSERT_EQ(enforcer.opened.size(), 1u);
    EXPECT_EQ(enforcer.opened[0].second, kChrome);
    EXPECT_EQ(enforcer.revealed, std::vector<std::string>{"com.example.game"});
}

// The suite is named after the record, which a fixture type of that name would hide.
TEST(BlockNotice, TheNoticeNamesTheLatestEndingRuleAndTheOpenAllowance) {
    // A plain TEST has no fixture to inherit from, so the world is a local and wall() is a lambda
    // over it.
    OperationsWorld w;
    auto wall = [&] { return w.wall(); };
    const Rule first = easySession(wall(), "First");
    Rule later = hardcoreSession(wall(), "Later");
    later.endsAt = wall().adding(7200);
    Rule sameEnd = easySession(wall(), "Same end");
    // A fresh id, so that the tie check below can tell this rule from First.
    sameEnd.id = UUID::random();
    const Rule feeds = OperationsWorld::openLimit(3, 5);
    Rule empty = OperationsWorld::openLimit(3, 10, "Empty");
    auto model = w.runningWith({first, later, sameEnd, feeds, empty});
    AppState state = model->state();
    // Three uses exhaust the three opens allowed per day, leaving this rule with none.
    for (int i = 0; i < 3; ++i) model->engine().useOpen(empty.id, state, model->now());
    // Used 604799 s ago, one second short of the full wait, so the pass is back at now + 1.
    state.emergencyPassUsedAt = model->now().adding(-604800 + 1);
    model->commit(state);
    model->refresh();
    const auto thing = BlockedThing::app("com.example.game", "Game");

    const BlockNotice none = model->blockNotice(thing, {});
    EXPECT_EQ(none.ruleName, "");
    EXPECT_FALSE(none.ruleID || none.endsAt || none.openLimit || none.hardcore || none.endsAtMidnight);
    EXPECT_EQ(none.passBackAt, model->now().adding(1));

    const BlockNotice two = model->blockNotice(thing, {first, later});
    EXPECT_EQ(two.ruleID, later.id);
    EXPECT_TRUE(two.hardcore);
    // On equal ends the rule given first is kept. The next line puts Later in the middle, so it
    // can win only by its end and not by its place.
    EXPECT_EQ(model->blockNotice(thing, {first, sameEnd}).ruleID, first.id);
    EXPECT_EQ(model->blockNotice(thing, {first, later, first}).ruleID, later.id);

    // Several open limits are merged to the strictest values: opens left are the smaller of 3 and
    // 0, minutes the smaller of 5 and 10. The ids keep the order of the argument. One rule of
    // another kind in the list, as in the check with First, removes the allowance altogether.
    const BlockNotice opens = model->blockNotice(thing, {feeds, empty});
    ASSERT_TRUE(opens.openLimit);
    EXPECT_EQ(opens.openLimit->opensLeft, 0);
    EXPECT_EQ(opens.openLimit->minutes, 5);
    EXPECT_EQ(opens.openLimit->ids, (std::vector<UUID>{feeds.id, empty.id}));
    EXPECT_FALSE(model->blockNotice(thing, {feeds, first}).openLimit);
    EXPECT_EQ(model->blockNotice(thing, {feeds, empty}), opens) << "built again, the same notice";

    state = model->state();
    // Exactly 604800 s ago is the boundary at which the pass is available again, so no return time
    // is given.
    state.emergencyPassUsedAt = model->now().adding(-604800);
    model->commit(state);
    EXPECT_FALSE(model->blockNotice(thing, {}).passBackAt);
}
