/*
 * Checks what a request to quit does while blocks are running, with a real delegate, model and
 * quit flow on a simulated world. The request enters through the delegate and is answered now or
 * cancel; a cancelled one may leave an alert, a waiting-room panel or a notice behind. The test
 * then answers through the flow or the card. If that ends the blocks, the flow asks the desktop to
 * terminate, which puts a second request to the flow and records its reply. A confirmed quit
 * therefore shows as one cancel followed by one recorded now.
 */
#include "Corve/blocks/QuitFlow.hpp"

#include "Corve/settings/Updater.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/tests/ModelWorld.hpp"
#include "Corve/shell/tests/WindowHarness.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

// The panel registry: every panel the flow asked for, and the requests its "terminate" made
// through the application's quit path, with their answers.
class RecordingDesktop : public QuitDesktop {
public:
    // Outlives the panel it describes: the desktop owns the records, while the panels belong to
    // the caller of makePanel(). That is how a test can still read destroyed after a panel is
    // gone.
    struct Record {
        ui::Size size;
        ui::View content;
        std::function<void()> onClose;
        bool onScreen = false;
        bool centered = false;
        bool destroyed = false;
    };
    class Panel : public QuitPanel {
    public:
        explicit Panel(Record& r) : record(r) {}
        ~Panel() override { record.destroyed = true; }
        void center() override { record.centered = true; }
        void makeKeyAndOrderFront() override { record.onScreen = true; }
        void orderOut() override { record.onScreen = false; }
        Record& record;
    };

    void activateMainWindow() override { ++activations; }
    std::unique_ptr<QuitPanel> makePanel(ui::Size size, ui::View content, std::function<void()> onClose) override {
        panels.push_back(std::make_unique<Record>(Record{size, std::move(content), std::move(onClose)}));
        return std::make_unique<Panel>(*panels.back());
    }
    // Puts the new request to the flow within this same call, so the reply is there as soon as the
    // answer that led to it returns. The flow pointer must be set by then.
    void terminate() override { replies.push_back(flow->shouldTerminate(false)); }

    int onScreen() const {
        int n = 0;
        for (const auto& p : panels) n += p->onScreen;
        return n;
    }

    QuitFlow* flow = nullptr;
    int activations = 0;
    // Each record has its own place on the heap, so the reference a panel holds stays good when
    // the vector grows for a second panel.
    std::vector<std::unique_ptr<Record>> panels;
    std::vector<TerminateReply> replies;
};

Rule runningSession(Difficulty difficulty, Date now, std::string name) {
    BlockTargets targets;
    // The name is read here, before the next statement moves it away. It also makes the app
    // identifier, so sessions with different names block different apps.
    targets.apps.push_back(AppRule{"com.example." + name, AppRule::Level::block});
    return Rule::blockNow(std::move(name), 60, difficulty, targets, std::nullopt, now);
}

// The delegate, its model and its quit flow on the simulation, onboarded and running.
class QuitWorld {
public:
    QuitWorld() {
        // The preference is in place before the delegate is built and launched. Fonts and the app
        // library are replaced by stubs, so these tests do not depend on either.
        world.world.defaults.setBool(MacModel::kOnboardedKey, true);
        AppDelegate::Services services;
        services.model = world.services();
        services.registerFonts = [] { return true; };
        services.loadAppLibrary = [] {};
        delegate = std::make_unique<AppDelegate>(world.world.platform(), std::move(services));
        delegate->didFinishLaunching({});
        // The two point at each other: the flow opens panels through the desktop, and the desktop
        // sends its quit requests back to the flow. Both links are needed before the first
        // request.
        desktop.flow = &flow();
        flow().setDesktop(&desktop);
    }

    QuitFlow& flow() { return delegate->quitFlow(); }
    MacModel& model() { return delegate->model(); }

    // Adds running sessions to the state, in order.
    std::vector<Rule> start(const std::vector<Difficulty>& difficulties) {
        // Works on a copy and commits once, so the sessions arrive together. Names come from the
        // number of rules so far: after a first call that made block0, the next one makes block1
        // and not block0 again.
        AppState state = model().state();
        std::vector<Rule> added;
        for (std::size_t i = 0; i < difficulties.size(); ++i) {
            added.push_back(
                runningSession(difficulties[i], world.wall(), "block" + std::to_string(state.rules.size())));
            state.rules.push_back(added.back());
        }
        model().commit(std::move(state));
        // Runs a model step at once, so the new sessions are taken in without moving the virtual
        // clock.
        model().tick();
        return added;
    }
    // A session on a break still counts as held, since it has not ended. The rule is looked up by
    // id in the present state and must still be there, because the result is dereferenced
    // unchecked.
    bool holds(const Rule& rule) {
        const auto kind = model().status(*model().state().rule(rule.id)).kind;
        return kind == RuleStatus::Kind::blocking || kind == RuleStatus::Kind::onBreak;
    }
    // Searching backwards from position 0 can match only at the very start, so this counts the
    // notices whose identifier begins with the prefix.
    int refusals() const {
        int n = 0;
        for (const auto& notice : world.world.notifications.delivered)
            n += notice.identifier.rfind("quit.refused.", 0) == 0;
        return n;
    }
    // Moves virtual time on (the model's step runs).
    void wait(double seconds) { world.world.advance(seconds); }

    // The delegate is declared last and so destroyed first, while the desktop its flow points to
    // still exists. A panel that is open at that moment writes to its record as it goes.
    ModelWorld world;
    RecordingDesktop desktop;
    std::unique_ptr<AppDelegate> delegate;
};

// What the user does after the first reply: keep and quit answer the alert, proceed and back
// answer the waiting-room card, close shuts the panel's window, and none does nothing.
enum class Answer { none, keep, quit, proceed, back, close };

TEST(QuitFlow, DecisionTable) {
    using D = Difficulty;
    using R = TerminateReply;
    // The fields reply, alert and panel describe the moment right after the first request. The
    // fields quitsAfterAnswer, notices and sessionsEnd are checked once the answer has been given.
    struct Row {
        const char* name;
        std::vector<D> sessions;
        std::optional<double> installAgo; // seconds since an update install started
        bool systemQuit;
        Answer answer;
        R reply;
        bool alert;
        bool panel;
        bool quitsAfterAnswer; // the flow's own new request was answered terminate-now
        int notices;
        bool sessionsEnd;
    };
    // The first three rows mark the edges of the update exception: a start 60 seconds ago lets the
    // quit through, 61 seconds ago does not, and neither does a start in the future. The mixed
    // rows show that the strictest session decides: easy with harder gets the panel and not the
    // alert, and hardcore with easy gets neither.
    const std::vector<Row> rows{
        {"update started 60 s ago, hardcore",
         {D::hardcore},
         60,
         false,
         Answer::none,
         R::now,
         false,
         false,
         false,
         0,
         false},
        {"update started 61 s ago, hardcore",
         {D::hardcore},
         61,
         false,
         Answer::none,
         R::cancel,
         false,
         false,
         false,
         1,
         false},
        {"update starts in the future",
         {D::hardcore},
         -5,
         false,
         Answer::none,
         R::cancel,
         false,
         false,
         false,
         1,
         false},
        {"system quit during hardcore",
         {D::hardcore},
         std::nullopt,
         true,
         Answer::none,
         R::now,
         false,
         false,
         false,
         0,
         false},
        {"nothing holding", {}, std::nullopt, false, Answer::none, R::now, false, false, false, 0, false},
        {"easy, keep running", {D::easy}, std::nullopt, false, Answer::keep, R::cancel, true, false, false, 0, false},
        {"easy, quit and end blocks",
         {D::easy, D::easy},
         std::nullopt,
         false,
         Answer::quit,
         R::cancel,
         true,
         false,
         true,
         0,
         true},
        {"harder and easy, proceed",
         {D::easy, D::harder},
         std::nullopt,
         false,
         Answer::proceed,
         R::cancel,
         false,
         true,
         true,
         0,
         true},
        {"harder, back", {D::harder}, std::nullopt, false, Answer::back, R::cancel, false, true, false, 0, false},
        {"harder, the close button",
         {D::harder},
         std::nullopt,
         false,
         Answer::close,
         R::cancel,
         false,
         true,
         false,
         0,
         false},
        {"hardcore",
         {D::hardcore, D::easy},
         std::nullopt,
         false,
         Answer::none,
         R::cancel,
         false,
         false,
         false,
         1,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QuitWorld w;
        const auto rules = w.start(row.sessions);
        // The sign is turned to make an instant out of an age: 60 becomes a minute before now, and
        // -5 becomes five seconds after it.
        if (row.installAgo) w.delegate->updater().quitGate().updateWillInstall(w.world.wall().adding(-*row.installAgo));
        w.world.world.systemEvents.sessionEnding = row.systemQuit;

        EXPECT_EQ(w.delegate->shouldTerminate(), row.reply);
        EXPECT_EQ(w.flow().isConfirming(), row.alert);
        EXPECT_EQ(w.desktop.activations, row.alert ? 1 : 0) << "the main window comes forward for the alert";
        EXPECT_EQ(w.desktop.onScreen(), row.panel ? 1 : 0);
        if (row.reply == R::now) {
            // Prepared once: for an update the watchdog returns a minute later, else at the next start.
            ASSERT_EQ(w.world.enforcer.quits.size(), 1u);
            EXPECT_EQ(w.world.enforcer.quits[0],
                      row.installAgo ? std::optional<Date>(w.world.wall().adding(60)) : std::nullopt);
            // The session ending keeps the hold for the watchdog: it reopens the application if the
            // session goes on after all. Every other quit leaves an idle state.
            EXPECT_EQ(w.world.enforcer.quitsKeepingHold.at(0), row.systemQuit && !row.installAgo);
        } else {
            EXPECT_TRUE(w.world.enforcer.quits.empty()) << "a cancelled request changes nothing";
        }
        if (row.panel) {
            const auto& card = w.flow().waitingRoomCard();
            ASSERT_TRUE(card);
            EXPECT_EQ(card->rule.difficulty, D::harder);
            EXPECT_EQ(card->purpose, WaitingRoomCard::Purpose::endSession);
            EXPECT_EQ(card->proceedLabel(), "End the session");
            // The expected wait is asked of the policy for the same state rather than written as a
            // number, so the row holds whatever length the policy gives.
            EXPECT_EQ(card->wait,
                      QuitPolicy::decide(w.model().liveState(), w.model().engine(), w.model().now(), false).seconds);
            EXPECT_EQ(w.desktop.panels[0]->size, (ui::Size{520, 560}));
            EXPECT_TRUE(w.desktop.panels[0]->centered);
        }

        switch (row.answer) {
        case Answer::none: break;
        case Answer::keep: w.flow().answerConfirmation(false); break;
        case Answer::quit: w.flow().answerConfirmation(true); break;
        case Answer::proceed: w.flow().waitingRoomCard()->onProceed(); break;
        case Answer::back: w.flow().waitingRoomCard()->onBack(); break;
        case Answer::close: w.desktop.panels[0]->onClose(); break;
        }
        EXPECT_FALSE(w.flow().isConfirming());
        EXPECT_EQ(w.desktop.onScreen(), row.panel && row.answer == Answer::none ? 1 : 0);
        // The whole list is compared, so a second request by the flow, or one that was cancelled,
        // would fail here as well.
        EXPECT_EQ(w.desktop.replies, row.quitsAfterAnswer ? std::vector<R>{R::now} : std::vector<R>{});
        EXPECT_EQ(w.flow().blocksEndedForQuit(), row.quitsAfterAnswer);
        EXPECT_EQ(w.refusals(), row.notices);
        for (const auto& rule : rules) EXPECT_EQ(w.holds(rule), !row.sessionsEnd) << rule.name;
        if (row.answer == Answer::back || row.answer == Answer::close) {
            // Forgotten: the next request opens a new one; the old window goes on a later turn.
            EXPECT_FALSE(w.flow().hasWaitingRoomPanel());
            // The flow has already forgotten the panel, but the object may live until this turn.
            // Destroying it inside onClose() would pull the window from under its own running
            // callback.
            w.world.world.runLoop.runPending();
            EXPECT_TRUE(w.desktop.panels[0]->destroyed);
            EXPECT_EQ(w.delegate->shouldTerminate(), R::cancel);
            // Two records but one on screen: the second request made a new panel instead of
            // bringing back the old one.
            EXPECT_EQ(w.desktop.panels.size(), 2u);
            EXPECT_EQ(w.desktop.onScreen(), 1);
        }
        if (row.quitsAfterAnswer) {
            // Ending and the quit that followed each prepared the model; one more request still passes.
            EXPECT_EQ(w.world.enforcer.quits.size(), 2u);
            EXPECT_EQ(w.delegate->shouldTerminate(), R::now);
            EXPECT_EQ(w.desktop.panels.size(), row.panel ? 1u : 0u) << "no second dialog";
        }
    }
}

TEST(QuitFlow, HardcoreRefusesWithOneNoticeAMinuteOnTheWallClock) {
    QuitWorld w;
    w.start({Difficulty::hardcore});
    // To the start of a wall-clock minute.
    const double intoMinute = std::fmod(w.world.wall().unixTime(), 60);
    w.wait(intoMinute == 0 ? 0 : 60 - intoMinute);
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
    w.wait(30);
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
    EXPECT_EQ(w.refusals(), 1);
    w.wait(31);
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
    ASSERT_EQ(w.refusals(), 2);
    const auto& last = w.world.world.notifications.delivered.back();
    // The identifier ends in the number of whole minutes of Unix time, by integer division: 125
    // seconds gives 2, and so does 170. Requests within one minute therefore produce the same
    // identifier.
    EXPECT_EQ(last.identifier,
              "quit.refused." + std::to_string(static_cast<std::int64_t>(w.world.wall().unixTime()) / 60));
    EXPECT_EQ(last.title, "Stillwend stays on during Hardcore");
    EXPECT_EQ(last.body, "This block ends on its own, or with your emergency pass.");
    EXPECT_TRUE(w.desktop.panels.empty());
    EXPECT_EQ(w.desktop.activations, 0);
    EXPECT_TRUE(w.world.enforcer.quits.empty());
}

TEST(QuitFlow, ARequestWhileTheAlertOrThePanelIsUpIsCancelledAndLeavesIt) {
    QuitWorld w;
    w.start({Difficulty::easy});
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
    // The repeated request is cancelled without bringing the main window forward again, which is
    // why the activations stay at 1.
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
    EXPECT_TRUE(w.flow().isConfirming());
    EXPECT_EQ(w.desktop.activations, 1);

    QuitWorld h;
    h.start({Difficulty::harder});
    EXPECT_EQ(h.delegate->shouldTerminate(), TerminateReply::cancel);
    h.wait(5);
    // Read after five seconds and before the second request, so a card that was built anew or
    // restarted by that request could be noticed.
    const std::int64_t wait = h.flow().waitingRoomCard()->wait;
    EXPECT_EQ(h.delegate->shouldTerminate(), TerminateReply::cancel);
    EXPECT_EQ(h.desktop.panels.size(), 1u);
    EXPECT_EQ(h.desktop.onScreen(), 1);
    EXPECT_EQ(h.flow().waitingRoomCard()->wait, wait) << "the panel stays as it was";
    // A system quit still passes while it is up.
    h.world.world.systemEvents.sessionEnding = true;
    EXPECT_EQ(h.delegate->shouldTerminate(), TerminateReply::now);
}

TEST(QuitFlow, StaleDecisionsAreTakenAgainWhenTheUserAnswers) {
    // A hardcore session starts behind the alert: confirming posts the notice and nothing quits.
    {
        QuitWorld w;
        const auto easy = w.start({Difficulty::easy});
        EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
        w.wait(120);
        w.start({Difficulty::hardcore});
        // The answer is judged by the sessions running now and not by those that were there when
        // the alert opened.
        w.flow().answerConfirmation(true);
        EXPECT_EQ(w.refusals(), 1);
        EXPECT_TRUE(w.desktop.replies.empty());
        EXPECT_FALSE(w.flow().blocksEndedForQuit());
        EXPECT_TRUE(w.world.enforcer.quits.empty());
        // The refusal covers the whole request: the easy session could have been ended by itself,
        // but it keeps running too.
        EXPECT_TRUE(w.holds(easy[0]));
    }
    // A harder session starts behind the alert: confirming opens its waiting room; proceeding ends
    // every session and quits.
    {
        QuitWorld w;
        const auto easy = w.start({Difficulty::easy});
        EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
        const auto harder = w.start({Difficulty::harder});
        w.flow().answerConfirmation(true);
        EXPECT_TRUE(w.desktop.replies.empty());
        ASSERT_TRUE(w.flow().waitingRoomCard());
        EXPECT_EQ(w.flow().waitingRoomCard()->rule.id, harder[0].id);
        w.flow().waitingRoomCard()->onProceed();
        EXPECT_EQ(w.desktop.replies, std::vector<TerminateReply>{TerminateReply::now});
        EXPECT_FALSE(w.holds(easy[0]));
        EXPECT_FALSE(w.holds(harder[0]));
    }
    // A hardcore session starts behind the waiting room: proceeding refuses.
    {
        QuitWorld w;
        const auto harder = w.start({Difficulty::harder});
        EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
        w.start({Difficulty::hardcore});
        w.flow().waitingRoomCard()->onProceed();
        EXPECT_EQ(w.refusals(), 1);
        // The panel closes even though proceeding was refused, so the notice is all that remains
        // and the harder session runs on.
        EXPECT_FALSE(w.flow().hasWaitingRoomPanel());
        EXPECT_TRUE(w.desktop.replies.empty());
        EXPECT_TRUE(w.holds(harder[0]));
    }
}

TEST(QuitFlow, EndingSkipsUnknownIdsAndOtherKindsAndStillCommits) {
    QuitWorld w;
    const auto rules = w.start({Difficulty::easy, Difficulty::hardcore});
    AppState state = w.model().state();
    // Built by hand, because start() makes sessions only and this test needs a rule of another
    // kind.
    Rule limit;
    limit.id = UUID::random();
    limit.name = "Limit";
    limit.kind = RuleKind::timeLimit;
    limit.dailyMinutes = 30;
    state.rules.push_back(limit);
    w.model().commit(state);
    // Taken after the setup has been committed, so the difference checked below counts only what
    // the ending writes.
    const auto writes = w.model().localWrites();

    // Calls the ending directly, past the decision that would refuse during hardcore. The one
    // session that can end comes last on purpose: stopping early at the unknown id, the limit or
    // the refusal would leave it running.
    w.flow().endBlocksAndQuit({UUID::random(), limit.id, rules[1].id, rules[0].id});
    EXPECT_FALSE(w.holds(rules[0]));
    EXPECT_TRUE(w.holds(rules[1])) << "the hardcore refusal is ignored";
    // Two sessions and the limit are all still stored, so ending a session changes its status and
    // does not remove its rule.
    EXPECT_EQ(w.model().state().rules.size(), 3u);
    EXPECT_EQ(w.model().localWrites(), writes + 1);
    EXPECT_TRUE(w.flow().blocksEndedForQuit());
    EXPECT_EQ(w.world.enforcer.quits.size(), 1u);
    // A second preparation does no harm, and the next request passes.
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::now);
    EXPECT_EQ(w.world.enforcer.quits.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(w.world.folder / "usage.json"));
}

TEST(QuitFlow, TheWaitingRoomCountsOnlyTodaysBreaksAndTakesTheFirstHarderRule) {
    QuitWorld w;
    const auto rules = w.start({Difficulty::easy, Difficulty::harder, Difficulty::harder});
    AppState state = w.model().state();
    const DayKey today = w.model().engine().today(w.model().now());
    // The first harder rule has three breaks dated yesterday and the second has two dated today.
    // The cards must show 0 and 2, so a count is worth something only together with its day.
    RuleState yesterday;
    yesterday.breaksTaken = 3;
    yesterday.breaksDay = DayKey(w.model().now().adding(-86400), w.model().engine().calendar);
    state.states[rules[1].id] = yesterday;
    RuleState todays;
    todays.breaksTaken = 2;
    todays.breaksDay = today;
    state.states[rules[2].id] = todays;
    state.settings.breakMinutes = 10;
    w.model().commit(state);

    // The ids are looked through in the order given: the unknown one and the easy session are
    // passed over, and rules[1] is taken although rules[2] would fit as well.
    w.flow().openQuitWaitingRoom({UUID::random(), rules[0].id, rules[1].id, rules[2].id}, 42,
                                 WaitingRoomCard::Purpose::uninstall, [] {});
    ASSERT_TRUE(w.flow().waitingRoomCard());
    EXPECT_EQ(w.flow().waitingRoomCard()->rule.id, rules[1].id);
    EXPECT_EQ(w.flow().waitingRoomCard()->breaksTaken, 0);
    EXPECT_EQ(w.flow().waitingRoomCard()->wait, 42);
    EXPECT_EQ(w.flow().waitingRoomCard()->breakMinutes, 10);
    EXPECT_EQ(w.flow().waitingRoomCard()->purpose, WaitingRoomCard::Purpose::uninstall);
    // Closed before the next call, so the second card comes with a panel of its own. The count of
    // two panels at the end depends on it.
    w.flow().dismissQuitWaitingRoom();

    int proceeded = 0;
    w.flow().openQuitWaitingRoom({rules[2].id}, 5, WaitingRoomCard::Purpose::uninstall, [&] { ++proceeded; });
    EXPECT_EQ(w.flow().waitingRoomCard()->breaksTaken, 2);
    // Proceeding runs the callback that was passed in, here a counter, exactly once and closes the
    // panel.
    w.flow().waitingRoomCard()->onProceed();
    EXPECT_EQ(proceeded, 1);
    EXPECT_FALSE(w.flow().hasWaitingRoomPanel());

    // No harder rule among the ids: nothing opens.
    w.flow().openQuitWaitingRoom({rules[0].id, UUID::random()}, 5, WaitingRoomCard::Purpose::endSession, [] {});
    EXPECT_FALSE(w.flow().hasWaitingRoomPanel());
    // These are the two panels opened above; the call without a harder rule added none.
    EXPECT_EQ(w.desktop.panels.size(), 2u);
    // The uninstaller's flag lets every request through.
    w.flow().setUninstalling();
    EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::now);
}

// The panel's window is opaque: the card stands on the window's light ground, with no black band
// left around it.
TEST(QuitFlow, TheWaitingRoomPanelIsDrawnOnItsOwnGround) {
    QuitWorld w;
    const auto rules = w.start({Difficulty::harder});
    w.flow().openQuitWaitingRoom({rules[0].id}, 20, WaitingRoomCard::Purpose::endSession, [] {});
    ASSERT_EQ(w.desktop.panels.size(), 1u);
    const RecordingDesktop::Record& panel = *w.desktop.panels.back();
    // The content recorded by the desktop is drawn by itself, in a default environment and at the
    // size the flow asked for.
    ui::ViewWindowContent content(panel.content, ui::Environment{});
    ui::DisplayList list;
    // Draws at 0, 0.25, 0.5 and 0.75 seconds and keeps the last list, so changes during the first
    // moments are past when the picture is made.
    for (double t = 0; t < 1; t += 0.25) list = content.draw(panel.size, t);
    ui::Bitmap bitmap(static_cast<int>(panel.size.width), static_cast<int>(panel.size.height));
    // Black on purpose: a corner that the panel does not paint stays at a red of 0 and fails the
    // check for more than 0.9.
    bitmap.fill(ui::Color::rgb(0, 0, 0));
    ui::RasterRenderer().render(list, bitmap, 1);
    // Each point lies two pixels in from a corner of the 520 by 560 panel: the last column is 519
    // and the last row 559, which gives 517 and 557.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{517, 2}, std::pair{2, 557}, std::pair{517, 557}})
        EXPECT_GT(bitmap.colorAt(x, y).red, 0.9) << x << "," << y;
    EXPECT_TRUE(ui::testing::matchesGolden(bitmap, "waiting-room-panel"));
}

TEST(QuitFlow, TheConfirmationIsDrawnInTheWindowWithItsTextsAndKeepIsTheDefault) {
    struct Case {
        const char* name;
        std::function<void(WindowHarness&)> answer;
        bool quits;
    };
    // Both keys must have the same effect as the keep button, so the blocks end only when the
    // button that says so is clicked.
    const std::vector<Case> cases{
        {"Keep Stillwend running", [](WindowHarness& h) { h.click(kQuitKeepButton); }, false},
        {"Escape", [](WindowHarness& h) { h.key(ui::Key::escape); }, false},
        {"Return", [](WindowHarness& h) { h.key(ui::Key::returnKey); }, false},
        {"Quit and end blocks", [](WindowHarness& h) { h.click(kQuitEndButton); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuitWorld w;
        const auto easy = w.start({Difficulty::easy});
        // The confirmation is hosted over a plain text, so the alert can be tested without any of
        // the application's screens behind it.
        WindowHarness window(w.world.world.platform(), w.model(), QuitConfirmationHost{ui::Text("behind"), &w.flow()});
        EXPECT_FALSE(window.shows(kQuitConfirmTitle));
        EXPECT_EQ(w.delegate->shouldTerminate(), TerminateReply::cancel);
        // The request came through the delegate and not through the window, so a frame has to be
        // drawn before the alert's texts can be found.
        window.draw();
        EXPECT_TRUE(window.shows("Quit Stillwend and end your blocks?")) << window.texts();
        EXPECT_TRUE(window.shows("Your running blocks end now. Scheduled ones still start on time."));
        const auto* keep = window.find("Keep Stillwend running");
        const auto* end = window.find("Quit and end blocks");
        ASSERT_TRUE(keep && end);
        // The default sits last in a row of buttons, or on top when they are stacked.
        const bool stacked = std::abs(end->frame.midY() - keep->frame.midY()) > 1;
        EXPECT_TRUE(stacked ? keep->frame.midY() < end->frame.midY() : end->frame.midX() < keep->frame.midX());
        c.answer(window);
        EXPECT_FALSE(w.flow().isConfirming());
        EXPECT_FALSE(window.shows(kQuitConfirmTitle));
        EXPECT_EQ(w.desktop.replies.size(), c.quits ? 1u : 0u);
        EXPECT_EQ(w.holds(easy[0]), !c.quits);
    }
}

TEST(QuitFlow, CrashPauseAnswers) {
    QuitWorld w;
    w.delegate->showCrashPauseAlert();
    // Showing the report also closes the alert, and asks the file manager for exactly one file.
    w.delegate->showCrashReport();
    EXPECT_FALSE(w.delegate->isCrashPauseAlertShown());
    ASSERT_EQ(w.world.world.fileManager.shown.size(), 1u);
    EXPECT_EQ(w.world.world.fileManager.shown[0], std::vector<std::filesystem::path>{w.world.folder / "crashes.json"});

    // Safe mode: "Keep paused" leaves it on, "Resume" ends it.
    ModelWorld crashed;
    // This part cannot use QuitWorld, which launches its delegate in the constructor: the crash
    // loop must be set before the launch.
    crashed.crashLoop = true;
    crashed.world.defaults.setBool(MacModel::kOnboardedKey, true);
    AppDelegate::Services services;
    services.model = crashed.services();
    services.registerFonts = [] { return true; };
    services.loadAppLibrary = [] {};
    AppDelegate delegate(crashed.world.platform(), std::move(services));
    delegate.didFinishLaunching({});
    // Lets work that the launch left to the run loop finish before the alert is looked for.
    crashed.world.runLoop.runPending();
    ASSERT_TRUE(delegate.model().safeMode());
    ASSERT_TRUE(delegate.isCrashPauseAlertShown());
    delegate.keepPaused();
    EXPECT_TRUE(delegate.model().safeMode());
    // The model's flag and the enforcer's pause have to agree, so both are checked after each of
    // the two answers.
    EXPECT_TRUE(crashed.enforcer.paused);
    // Brings the alert up by hand, so the second answer also starts from an open alert.
    delegate.showCrashPauseAlert();
    delegate.resumeAfterCrashPause();
    EXPECT_FALSE(delegate.model().safeMode());
    EXPECT_FALSE(crashed.enforcer.paused);
    EXPECT_FALSE(delegate.isCrashPauseAlertShown());
}

} // namespace
} // namespace corve::testing
