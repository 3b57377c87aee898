/*
 * Checks the block screen: its layout by panel size, its texts, and what its buttons and keys do
 * to the model. OverlayWorld puts a BlockOverlay into real window content over a running model, so
 * that clicks and keys pass through layout and focus before they reach the overlay's callbacks.
 * The tests then look for elements by identifier, count closes, and compare the model's state and
 * the apps the enforcer was told to reveal. Two clocks are involved: mw.world.advance() moves the
 * model's time, while frame() and render() move the drawing time. Tests that compare formatted
 * dates or pixels pin the calendar first and unpin it at the end.
 */
#include "Corve/enforcement/BlockOverlay.hpp"

#include "Corve/settings/BlockScreenLine.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "kit/foundation/Uuid.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corve::testing {
namespace {

// The predicate keeps the bare pointer, so the identifier's text must outlive it. Elements without
// an explicit identifier never match.
std::function<bool(const ui::Element&)> isId(const char* id) {
    return [id](const ui::Element& e) { return e.explicitId && *e.explicitId == ui::Identity(id); };
}

Rule openLimitRule(std::string name, std::int64_t opensPerDay, std::int64_t minutes) {
    Rule rule;
    // A fresh id keeps the use counts of two such rules apart, since the model's state is kept by
    // rule id.
    rule.id = UUID::random();
    rule.name = std::move(name);
    rule.kind = RuleKind::openLimit;
    rule.difficulty = Difficulty::easy;
    rule.opensPerDay = opensPerDay;
    rule.minutesPerOpen = minutes;
    // The same bundle identifier as in noticeFor(), so the rule applies to the app the notice is
    // about.
    rule.targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::limit});
    return rule;
}

// The overlay over a running model, in a window's content so that it takes keys and clicks.
struct OverlayWorld {
    explicit OverlayWorld(std::vector<Rule> rules = {}) {
        model = mw.runningModel();
        // Rules are committed before the tick, so the model has already evaluated them when a test
        // asks for a notice.
        if (!rules.empty()) model->commit(stateWith(std::move(rules)));
        model->tick();
    }

    // Builds new content on each call, so focus and an open waiting room don't carry over. The
    // closes counter and the last focusedAction do carry over, because they live in this struct.
    void show(BlockNotice n, ui::Size at = {800, 600}, ui::ColorScheme scheme = ui::ColorScheme::light) {
        notice = std::move(n);
        size = at;
        // Both callbacks capture this, so the world must stay in place while the content lives.
        // The second one receives the focused button's action, or an empty function once nothing
        // on the card holds focus.
        BlockOverlay overlay{notice, [this] { ++closes; },
                             [this](std::function<void()> action) { focusedAction = std::move(action); }};
        ui::Environment environment;
        environment.colorScheme = scheme;
        environment.set<ModelKey>(model.get());
        environment.set<ui::PlatformKey>(&platform);
        content = std::make_unique<ui::ViewWindowContent>(overlay, environment);
        // Draws once, because elements can be found and clicked only after a layout.
        frame();
    }
    void frame() { content->draw(size, time += 1.0 / 60); }
    // The pixels once every animation has arrived, over the page colour of `scheme`.
    ui::Bitmap render(ui::ColorScheme scheme) {
        // A change first seen by a drawing animates from it (a countdown's digits roll): the
        // second drawing shows it settled.
        content->draw(size, time += 5);
        // Five seconds per step is meant to outlast the animations. Only the list from the third
        // drawing is rasterised.
        content->draw(size, time += 5);
        const ui::DisplayList list = content->draw(size, time += 1.0 / 60);
        ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
        // The bitmap gets the page colour first, so that anything the overlay leaves uncovered or
        // translucent has a defined background in the comparison.
        bitmap.fill(CorvePalette::bg.resolve(scheme).color());
        ui::RasterRenderer().render(list, bitmap, 1);
        return bitmap;
    }
    // The element belongs to the current content, which show() replaces, so look it up again after
    // each call.
    const ui::Element* byId(const char* id) const { return content->host().root()->find(isId(id)); }
    bool has(const char* id) const { return byId(id) != nullptr; }
    // Takes the first text found under the element. A missing element and one without text both
    // give an empty string, which fails a comparison with real wording.
    std::string textOf(const char* id) const {
        const ui::Element* e = byId(id);
        const ui::Element* t = e ? e->find([](const ui::Element& x) { return x.kind == ui::ViewKind::text; }) : nullptr;
        return t ? t->text() : "";
    }
    void click(const char* id) {
        const ui::Element* e = byId(id);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on without the
        // click.
        ASSERT_TRUE(e) << id;
        // Sends press and release at the same point, as a click needs both, and draws only
        // afterwards so that the next lookup sees the result.
        for (auto kind : {ui::PointerEvent::Kind::down, ui::PointerEvent::Kind::up}) {
            ui::PointerEvent p;
            p.kind = kind;
            p.location = e->frame.center();
            content->pointer(p);
        }
        frame();
    }
    void key(ui::Key k) {
        content->key(ui::KeyEvent::down(k));
        frame();
    }
    BlockNotice noticeFor(const Rule& rule) const {
        return model->blockNotice(BlockedThing::app("com.example.game", "Game"), {rule});
    }

    ModelWorld mw;
    // Built from mw, so it has to be declared after it. Members are destroyed in reverse order, so
    // the content goes before the model and the platform whose addresses its environment holds.
    platform::Platform platform = mw.world.platform();
    std::unique_ptr<MacModel> model;
    BlockNotice notice;
    ui::Size size;
    std::unique_ptr<ui::ViewWindowContent> content;
    // Drawing time in seconds, which only increases. It is separate from the simulated clock that
    // runs waits and rules.
    double time = 0;
    int closes = 0;
    std::function<void()> focusedAction;
};

TEST(BlockOverlay, FitsItsPanelInEachSizeClass) {
    OverlayWorld w;
    BlockNotice notice;
    notice.thing = BlockedThing::app("com.example.game", "Game");
    // Rule name, end, hardcore and pass date are all set, so the card has plenty of lines to fit.
    notice.ruleName = "Deep work";
    notice.endsAt = w.model->now().adding(3600);
    notice.hardcore = true;
    notice.passBackAt = w.model->now().adding(86400);
    struct Case {
        ui::Size size;
        BlockOverlay::Fit fit;
    };
    // Being short in one direction is enough to leave regular: 700 × 450 lacks height and 500 ×
    // 700 lacks width, and both are compact. At 800 × 299 the height alone makes it tight.
    const Case cases[] = {{{700, 500}, BlockOverlay::Fit::regular},
                          {{700, 450}, BlockOverlay::Fit::compact},
                          {{500, 700}, BlockOverlay::Fit::compact},
                          {{800, 299}, BlockOverlay::Fit::tight}};
    for (const auto& c : cases) {
        EXPECT_EQ(BlockOverlay::fit(c.size), c.fit);
        w.show(notice, c.size);
        const bool tight = c.fit == BlockOverlay::Fit::tight;
        EXPECT_EQ(w.has("overlay.icon"), !tight) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(w.has("overlay.reason"), !tight);
        EXPECT_EQ(w.has("overlay.pass"), !tight);
        const ui::Element* card = w.byId("overlay.card");
        ASSERT_TRUE(card);
        EXPECT_GE(card->frame.minX(), 0);
        EXPECT_GE(card->frame.minY(), 0);
        EXPECT_LE(card->frame.maxX(), c.size.width);
        // Half a point of slack allows for rounding in the layout.
        EXPECT_LE(card->frame.maxY(), c.size.height + 0.5) << c.size.width << "x" << c.size.height;
        EXPECT_LE(card->frame.width(), 720 + 2 * 40); // the stack and the card's padding
    }
}

TEST(BlockOverlay, StatusLinesHeadlinesAndBackLabels) {
    // The expected times depend on the zone, so it is fixed here. The checks below are all
    // EXPECTs, which let a failing test still reach the unpin at its end.
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    const Calendar berlin("Europe/Berlin", "en_US");
    const Date at1830 = *berlin.settingTime(18, 30, 0, *berlin.date(2026, 12, 14));
    auto base = [] {
        BlockNotice n;
        n.thing = BlockedThing::app("com.example.mail", "Game");
        n.ruleName = "Focus";
        return n;
    };
    struct Case {
        BlockNotice notice;
        std::string headline, status, back;
    };
    std::vector<Case> cases;
    {
        BlockNotice n = base();
        // The fields are the rule ids, the opens left and the minutes for each open. Going from 1
        // to 3 changes "open" to "opens", and 0 switches to the refusing headline and drops "Not
        // now" from the back label.
        n.openLimit = BlockNotice::OpenLimit{{UUID::random()}, 1, 10};
        n.backTo = "Mail";
        cases.push_back(
            {n, "Game, on purpose?", "1 open left today. Each one lasts 10\u00A0min.", "Not now, back to Mail"});
        n.openLimit->opensLeft = 3;
        n.backTo.reset();
        cases.push_back({n, "Game, on purpose?", "3 opens left today. Each one lasts 10\u00A0min.", "Not now, close"});
        n.openLimit->opensLeft = 0;
        n.backTo = "Mail";
        cases.push_back({n, "Not right now.", "No opens left today. Game opens again tomorrow.", "Back to Mail"});
    }
    {
        BlockNotice n = base();
        n.endsAt = at1830;
        // Hardcore takes precedence over the plain end line, although both have the same end time.
        n.hardcore = true;
        cases.push_back({n, "Not right now.", "Hardcore is on until 18:30. No breaks, no way around it.", "Close"});
        n.hardcore = false;
        cases.push_back({n, "Not right now.", "Game opens again at 18:30, when Focus ends.", "Close"});
        // endsAt is still 18:30 here, so this also shows that the midnight wording wins over the
        // time.
        n.endsAtMidnight = true;
        cases.push_back({n, "Not right now.", "Game opens again tomorrow. Focus is done for today.", "Close"});
    }
    {
        BlockNotice n = base();
        cases.push_back({n, "Not right now.", "Focus is keeping this closed.", "Close"});
        n.ruleName.clear();
        cases.push_back({n, "Not right now.", " is keeping this closed.", "Close"});
        n.thing = BlockedThing::site("news.example", "https://news.example/a", "org.example.browser");
        n.backTo = "";
        cases.push_back({n, "Not right now.", " is keeping this closed.", "Back to "});
    }
    for (const auto& c : cases) {
        EXPECT_EQ(BlockOverlay::headline(c.notice), c.headline);
        EXPECT_EQ(BlockOverlay::statusText(c.notice), c.status);
        EXPECT_EQ(BlockOverlay::backLabel(c.notice), c.back);
    }
    // The emphasised runs: the count and the time.
    EXPECT_EQ(BlockOverlay::statusLine(cases[0].notice)[0].kind, BlockOverlay::StatusRun::Kind::count);
    EXPECT_EQ(BlockOverlay::statusLine(cases[3].notice)[1],
              (BlockOverlay::StatusRun{"18:30", BlockOverlay::StatusRun::Kind::time}));

    // The pass line, in British English whatever the user's locale.
    BlockNotice pass = base();
    EXPECT_EQ(BlockOverlay::passLine(pass), "Your weekly emergency pass is in Stillwend, if you truly need it.");
    pass.passBackAt = at1830;
    // ICU's British form of weekday, day and month (its data decides the comma).
    const std::string line = BlockOverlay::passLine(pass);
    // 14 December 2026 is a Monday. Only the start and the end are compared, which leaves the
    // punctuation between them open.
    EXPECT_TRUE(line.starts_with("Your emergency pass is back on Mon")) << line;
    EXPECT_TRUE(line.ends_with(" 14 Dec.")) << line;
    Calendar::unpinCurrent();
}

TEST(BlockOverlay, TheBreakButtonOnlyForARunningEasyOrHarderSession) {
    // A world takes its rules when it is built, so the rules are dated by a separate world's
    // clock. This needs the later worlds to start at about the same time.
    OverlayWorld probe;
    const Date now = probe.model->now();
    Rule easy = easySession(now);
    Rule harder = easySession(now, "Harder");
    harder.difficulty = Difficulty::harder;
    Rule hardcore = hardcoreSession(now);
    Rule paused = easySession(now, "Paused");
    // A rule already on a break has nothing to pause, so it offers no second one.
    paused.pausedUntil = now.adding(3600);
    Rule limit = openLimitRule("Limit", 3, 5);
    struct Case {
        Rule rule;
        bool offers;
    };
    const Case cases[] = {{easy, true}, {harder, true}, {hardcore, false}, {paused, false}, {limit, false}};
    for (const auto& c : cases) {
        OverlayWorld w({c.rule});
        BlockNotice notice = w.noticeFor(c.rule);
        // Without this the limit rule would bring up the question about opening the app. Removing
        // it makes the missing break button depend on the rule alone.
        notice.openLimit.reset();
        w.show(notice);
        EXPECT_EQ(w.has("overlay.break"), c.offers) << c.rule.name;
        EXPECT_EQ(BlockOverlay::breakRule(notice, w.model.get()).has_value(), c.offers) << c.rule.name;
    }
    // A notice without a rule, or whose rule is gone, offers none.
    OverlayWorld w({easy});
    BlockNotice notice = w.noticeFor(easy);
    notice.ruleID.reset();
    EXPECT_FALSE(BlockOverlay::breakRule(notice, w.model.get()));
    notice.ruleID = UUID::random();
    EXPECT_FALSE(BlockOverlay::breakRule(notice, w.model.get()));
    // A notice that opens the waiting room for a rule that no longer qualifies shows the main card.
    OverlayWorld gone({hardcore});
    BlockNotice opens = gone.noticeFor(hardcore);
    opens.opensWaitingRoom = true;
    gone.show(opens);
    // The same extra frame after which the waiting room does appear for an easy session, so its
    // absence here is a real refusal.
    gone.frame();
    EXPECT_TRUE(gone.has("overlay.card"));
    EXPECT_FALSE(gone.has("overlay.waiting"));
}

TEST(BlockOverlay, TwoOpenLimitsWhereTheSecondRefusesCommitNothing) {
    Rule first = openLimitRule("Games", 3, 10);
    Rule second = openLimitRule("Evenings", 1, 5);
    OverlayWorld w({first, second});
    // The second has no opens left today.
    AppState state = w.model->state();
    state.states[second.id].opensUsed = 1;
    // The count goes with a day, so today has to be set as well for the one open to count as used.
    state.states[second.id].opensDay = w.model->engine().today(w.model->now());
    w.model->commit(state);
    BlockNotice notice = w.model->blockNotice(BlockedThing::app("com.example.game", "Game"), {first, second});
    // With 0 left the card would refuse by itself and have no open button to click. The outdated
    // count makes the refusal come from the model at the moment of the click.
    notice.openLimit->opensLeft = 1; // as a notice built a moment earlier would show
    w.show(notice);
    ASSERT_TRUE(w.has("overlay.open"));
    // The label gives the 10 minutes of "Games", not the 5 of "Evenings".
    EXPECT_EQ(w.content->accessibility().find("Open Game for 10 minutes") != nullptr, true);
    const AppState before = w.model->state();
    w.click("overlay.open");
    EXPECT_EQ(w.closes, 1);
    // Compares the whole state, so an open spent on the first rule before the second refused would
    // show up here. The overlay still closes and asks for the app to be revealed.
    EXPECT_EQ(w.model->state(), before);
    EXPECT_TRUE(w.model->errorMessage());
    ASSERT_FALSE(w.mw.enforcer.revealed.empty());
    EXPECT_EQ(w.mw.enforcer.revealed.back(), "com.example.game");
    EXPECT_EQ(w.mw.world.haptics.performed.size(), 1u);

    // With opens left on both, one open is spent on each and committed.
    OverlayWorld ok({first, openLimitRule("Evenings", 2, 5)});
    // Takes the rules from the model's state, because the second one was made in place and its
    // random id isn't known here.
    ok.show(ok.model->blockNotice(BlockedThing::app("com.example.game", "Game"), ok.model->state().rules));
    ok.click("overlay.open");
    EXPECT_FALSE(ok.model->errorMessage());
    for (const auto& rule : ok.model->state().rules) EXPECT_EQ(ok.model->state().state(rule.id).opensUsed, 1);
}

TEST(BlockOverlay, TabThenSpaceOpensTheWaitingRoomWhichLeadsBackOrToTheBreak) {
    OverlayWorld probe;
    Rule easy = easySession(probe.model->now());
    OverlayWorld w({easy});
    BlockNotice notice = w.noticeFor(easy);
    w.show(notice);
    ASSERT_TRUE(w.has("overlay.break"));
    // The first Tab reaches the back button and the second the break button. Space then runs the
    // action of whichever has focus.
    w.key(ui::Key::tab);
    ASSERT_TRUE(w.focusedAction); // back has focus: Space would go back
    w.key(ui::Key::tab);
    ASSERT_TRUE(w.focusedAction);
    w.key(ui::Key::space);
    w.frame();
    EXPECT_TRUE(w.has("overlay.waiting"));
    EXPECT_FALSE(w.has("overlay.card"));
    // A leftover action would let Space press a button of the card that is no longer shown.
    EXPECT_FALSE(w.focusedAction); // cleared when the waiting room opened
    EXPECT_EQ(w.closes, 0);

    // Back in the waiting room leaves the screen.
    w.click("waiting.back");
    EXPECT_EQ(w.closes, 1);

    // Proceed after the wait: closes, takes the break, shows the app again.
    OverlayWorld p({easy});
    BlockNotice opens = p.noticeFor(easy);
    opens.opensWaitingRoom = true;
    p.show(opens);
    p.frame();
    ASSERT_TRUE(p.has("overlay.waiting"));
    // Half a second past the required wait, and the frame after it lets the waiting room notice
    // that the time is up.
    p.mw.world.advance(Engine::easyWait + 0.5);
    p.frame();
    p.click("waiting.proceed");
    EXPECT_EQ(p.closes, 1);
    // The break is recorded in the model, not just shown, and the app is revealed because it is
    // allowed again.
    EXPECT_EQ(p.model->state().state(easy.id).breaksTaken, 1);
    ASSERT_FALSE(p.mw.enforcer.revealed.empty());
    EXPECT_EQ(p.mw.enforcer.revealed.back(), "com.example.game");
}

TEST(BlockOverlay, EscapeGoesBackAndTheStoredLineChoosesTheReason) {
    OverlayWorld w;
    BlockNotice notice;
    notice.thing = BlockedThing::app("com.example.game", "Game");
    notice.goal = "Finish my thesis";
    struct Case {
        std::optional<std::string> stored;
        std::string reason;
    };
    // The goal is turned round to address the user: "Finish my thesis" becomes "finish your
    // thesis". Stored values must match exactly, so "question" is unknown and falls back to the
    // same line as no value at all.
    const Case cases[] = {{std::nullopt, "You said you'd finish your thesis."},
                          {"A question", "Is this what you came here to do?"},
                          {"Plain", "You set this up for a reason."},
                          {"question", "You said you'd finish your thesis."}};
    // One world serves all cases, so the case without a value has to remove the key rather than
    // rely on it being unset.
    for (const auto& c : cases) {
        if (c.stored)
            w.mw.world.defaults.setString(BlockScreenLineInfo::kDefaultsKey, *c.stored);
        else
            w.mw.world.defaults.remove(BlockScreenLineInfo::kDefaultsKey);
        w.show(notice);
        EXPECT_EQ(w.textOf("overlay.reason"), c.reason);
    }
    w.key(ui::Key::escape);
    // The counter runs across all the shows above, so 1 also means that none of them closed by
    // itself.
    EXPECT_EQ(w.closes, 1);
}

// The main card with the break button focused (its ring on after Tab moved focus), and the waiting
// room that the break opens, in both schemes: the screen is night-coloured in both, the waiting
// room's card light in both.
TEST(BlockOverlay, LooksAsItsReferencesInBothSchemes) {
    // The end time is part of the picture, so zone and locale must be the same on each machine.
    Calendar::pinCurrent("Europe/Berlin", "en_US");
    OverlayWorld probe;
    const Rule easy = easySession(probe.model->now());
    for (auto [scheme, suffix] :
         {std::pair{ui::ColorScheme::light, "light"}, std::pair{ui::ColorScheme::dark, "dark"}}) {
        // A new world for each scheme, so that the dark run doesn't start with a clock already
        // moved on by the light one.
        OverlayWorld w({easy});
        BlockNotice notice = w.noticeFor(easy);
        notice.backTo = "Mail";
        notice.goal = "Finish my thesis";
        w.show(notice, {800, 600}, scheme);
        w.key(ui::Key::tab);
        w.key(ui::Key::tab);
        EXPECT_TRUE(ui::testing::matchesGolden(w.render(scheme), std::string("overlay-") + suffix)) << suffix;
        w.key(ui::Key::space);
        // Moves the countdown on by exactly one second, so the picture has a fixed number in it.
        // The clock then stands still while render() lets the animations finish.
        w.mw.world.advance(1);
        EXPECT_TRUE(ui::testing::matchesGolden(w.render(scheme), std::string("overlay-waiting-") + suffix)) << suffix;
    }
    Calendar::unpinCurrent();
}

} // namespace
} // namespace corve::testing
