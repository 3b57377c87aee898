#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/tests/FakeBlockWindow.hpp"

#include "kit/foundation/Calendar.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corve::testing {
namespace {

BlockNotice noticeFor(std::string name, bool opensWaitingRoom = false) {
    BlockNotice notice;
    notice.thing = BlockedThing::app("com.example." + name, name);
    notice.ruleName = "Focus";
    notice.opensWaitingRoom = opensWaitingRoom;
    return notice;
}

struct PanelWorld {
    PanelWorld() {
        Calendar::pinCurrent("Europe/Berlin", "en_US");
        world.windowServer.screenList = {{{0, 0, 1440, 900}, {0, 25, 1440, 875}}};
        // A plain view: these tests are about the window, not what it shows.
        panel.makeOverlay = [this](const BlockNotice& n, std::function<void()> close) {
            ++overlaysMade;
            lastClose = std::move(close);
            return ui::Text(n.ruleName);
        };
    }
    ~PanelWorld() { Calendar::unpinCurrent(); }

    FakeBlockWindow& window() { return *desktop.last; }
    FakeWindowLog& log() { return desktop.log; }
    bool key(ui::Key k, ui::Modifiers modifiers = {}, bool repeat = false,
             ui::KeyEvent::Phase phase = ui::KeyEvent::Phase::down) {
        ui::KeyEvent e = ui::KeyEvent::down(k, modifiers);
        e.isRepeat = repeat;
        e.phase = phase;
        return window().press(e);
    }
    void finishFades() {
        auto fades = std::move(log().fades);
        log().fades.clear();
        for (auto& f : fades)
            if (f.done) f.done();
    }

    platform::sim::SimWorld world;
    platform::Platform platform = world.platform();
    FakeBlockDesktop desktop;
    BlockPanel panel{platform, desktop};
    int overlaysMade = 0;
    std::function<void()> lastClose;
};

TEST(BlockPanel, TheSameNoticeTwiceKeepsTheContentAndOnlyMovesOrTakesKeyWhenAsked) {
    PanelWorld w;
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    ASSERT_TRUE(w.desktop.last);
    EXPECT_EQ(w.overlaysMade, 1);
    EXPECT_EQ(w.log().titles.back(), "Stillwend: Game is blocked");
    ASSERT_EQ(w.log().announcements.size(), 1u);
    EXPECT_EQ(w.log().announcements[0], "Stillwend: Game is blocked. Close is on the overlay.");
    EXPECT_EQ(w.log().makeKeys, 0);
    ASSERT_EQ(w.log().fades.size(), 1u);
    EXPECT_EQ(w.log().fades[0].to, 1);
    EXPECT_EQ(w.log().fades[0].duration, BlockPanel::kFadeIn);
    EXPECT_EQ(w.window().alpha, 0);
    w.panel.setFocusedAction([] {});

    // Again, same place: nothing at all.
    const auto frames = w.log().frames.size();
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    EXPECT_EQ(w.overlaysMade, 1);
    EXPECT_EQ(w.log().frames.size(), frames);
    EXPECT_EQ(w.log().fades.size(), 1u);
    EXPECT_TRUE(w.panel.focusedAction());
    // Elsewhere and asked for the keyboard: moved and made key, still no new content or fade.
    w.panel.show(noticeFor("Game"), platform::Rect{200, 100, 800, 600}, true);
    EXPECT_EQ(w.overlaysMade, 1);
    EXPECT_EQ(w.window().frame(), (platform::Rect{200, 100, 800, 600}));
    EXPECT_EQ(w.log().makeKeys, 1);
    EXPECT_EQ(w.log().fades.size(), 1u);
    EXPECT_EQ(w.log().announcements.size(), 1u);
    EXPECT_TRUE(w.panel.focusedAction());
}

TEST(BlockPanel, ANewNoticeFadesInFromZeroAndClearsTheFocusedAction) {
    PanelWorld w;
    w.desktop.reduce = true;
    BlockNotice first = noticeFor("Game");
    first.backTo = "Mail";
    w.panel.show(first, platform::Rect{100, 100, 800, 600}, false);
    EXPECT_EQ(w.log().announcements.back(), "Stillwend: Game is blocked. Back to Mail is on the overlay.");
    w.window().alpha = 1;
    w.panel.setFocusedAction([] {});
    w.panel.show(noticeFor("Chat"), platform::Rect{100, 100, 800, 600}, true);
    EXPECT_EQ(w.overlaysMade, 2);
    EXPECT_EQ(w.window().alpha, 0);
    EXPECT_FALSE(w.panel.focusedAction());
    EXPECT_EQ(w.log().fades.back().duration, BlockPanel::kFadeInReduced);
    EXPECT_EQ(w.log().titles.back(), "Stillwend: Chat is blocked");
    EXPECT_EQ(w.log().announcements.size(), 1u); // made key instead of announced
}

TEST(BlockPanel, AShowDuringTheFadeOutKeepsThePanelOnScreen) {
    PanelWorld w;
    // A dismissal before any show only clears the fields.
    w.panel.dismiss();
    EXPECT_FALSE(w.desktop.last);

    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    w.finishFades();
    w.panel.dismiss();
    EXPECT_FALSE(w.panel.notice());
    ASSERT_EQ(w.log().fades.size(), 1u);
    EXPECT_EQ(w.log().fades[0].to, 0);
    EXPECT_EQ(w.log().fades[0].duration, BlockPanel::kFadeOut);
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    EXPECT_EQ(w.overlaysMade, 2); // still visible but without a notice: a full show
    w.finishFades();
    EXPECT_EQ(w.log().orderOuts, 0);
    EXPECT_TRUE(w.window().isVisible());

    // A dismissal left alone orders the panel out.
    w.panel.dismiss();
    w.finishFades();
    EXPECT_EQ(w.log().orderOuts, 1);
    EXPECT_FALSE(w.window().isVisible());
}

TEST(BlockPanel, KeyTableGoesBackRunsTheFocusedActionOrPassesOn) {
    using M = ui::Modifiers;
    struct Case {
        ui::Key key;
        ui::Modifiers modifiers;
        bool handled;
        int backs; // what the back function saw
        int focused;
    };
    const Case cases[] = {
        {ui::Key::returnKey, {}, true, 1, 0},
        {ui::Key::escape, {}, true, 1, 0},
        {ui::Key::keypadEnter, {}, true, 1, 0},
        {ui::Key::returnKey, M::shift, true, 1, 0},
        {ui::Key::returnKey, M::command, false, 0, 0},   // Ctrl
        {ui::Key::escape, M::option, false, 0, 0},       // Alt
        {ui::Key::keypadEnter, M::control, false, 0, 0}, // Meta
        {ui::Key::space, {}, true, 0, 1},
        {ui::Key::space, M::shift, false, 0, 0},
        {ui::Key::tab, {}, false, 0, 0},
    };
    for (const auto& c : cases) {
        PanelWorld w;
        int focused = 0;
        w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
        w.panel.setFocusedAction([&] { ++focused; });
        EXPECT_EQ(w.key(c.key, c.modifiers), c.handled) << static_cast<int>(c.key) << " " << int(c.modifiers.bits);
        EXPECT_EQ(w.panel.notice().has_value(), c.backs == 0);
        EXPECT_EQ(focused, c.focused);
    }

    // A held Return goes back once and swallows its repeats; the key-up then finds no notice.
    PanelWorld w;
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
    EXPECT_TRUE(w.key(ui::Key::returnKey));
    EXPECT_FALSE(w.panel.notice());
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
    EXPECT_TRUE(w.key(ui::Key::returnKey, {}, true));
    EXPECT_TRUE(w.panel.notice()); // a repeat does not act
    EXPECT_TRUE(w.key(ui::Key::returnKey));
    EXPECT_FALSE(w.key(ui::Key::returnKey, {}, false, ui::KeyEvent::Phase::up));

    // Space runs the focused action once and clears it; without one it passes on.
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
    int runs = 0;
    w.panel.setFocusedAction([&] { ++runs; });
    EXPECT_TRUE(w.key(ui::Key::space, {}, true)); // a repeat is swallowed without running
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(w.key(ui::Key::space));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(w.panel.focusedAction());
    EXPECT_FALSE(w.key(ui::Key::space, {}, false, ui::KeyEvent::Phase::up));

    // Not the key window: every key passes on untouched.
    w.window().key = false;
    w.panel.setFocusedAction([&] { ++runs; });
    EXPECT_FALSE(w.key(ui::Key::escape));
    EXPECT_FALSE(w.key(ui::Key::space));
    EXPECT_TRUE(w.panel.notice());
    EXPECT_EQ(runs, 1);
}

TEST(BlockPanel, MakeKeyRetriesTwiceAQuarterSecondApartWhileTheNoticeStays) {
    {
        // Never granted: three attempts 0.25 s apart, then left.
        PanelWorld w;
        w.desktop.grantsKey = false;
        w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
        EXPECT_EQ(w.log().makeKeys, 1);
        w.world.advance(0.24);
        EXPECT_EQ(w.log().makeKeys, 1);
        w.world.advance(0.02);
        EXPECT_EQ(w.log().makeKeys, 2);
        w.world.advance(1);
        EXPECT_EQ(w.log().makeKeys, 3);
    }
    {
        // Granted at once: the check finds the panel key and stops.
        PanelWorld w;
        w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
        w.world.advance(1);
        EXPECT_EQ(w.log().makeKeys, 1);
    }
    for (const bool dismissed : {false, true}) {
        // The notice changed or went before the check: it stops.
        PanelWorld w;
        w.desktop.grantsKey = false;
        w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
        if (dismissed)
            w.panel.dismiss();
        else
            w.panel.show(noticeFor("Chat"), platform::Rect{100, 100, 800, 600}, false);
        w.world.advance(1);
        EXPECT_EQ(w.log().makeKeys, 1) << dismissed;
    }
    {
        // The application was not active: it asks to be, and its activation makes the panel key.
        PanelWorld w;
        w.desktop.active = false;
        w.desktop.grantsActivation = false;
        w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
        EXPECT_TRUE(w.panel.keyOnActivate());
        EXPECT_EQ(w.desktop.activations, 1);
        w.world.advance(1);
        EXPECT_EQ(w.log().makeKeys, 3);
        w.desktop.becomeActive();
        EXPECT_EQ(w.log().makeKeys, 4);
        EXPECT_FALSE(w.panel.keyOnActivate());
        // A dismissal clears a pending request.
        w.desktop.active = false;
        w.panel.show(noticeFor("Chat"), platform::Rect{100, 100, 800, 600}, true);
        w.panel.dismiss();
        EXPECT_FALSE(w.panel.keyOnActivate());
    }
}

TEST(BlockPanel, FramesTakeTheMinimumSizeStayOnTheScreenAndFollowTheAppsLargestWindow) {
    const std::vector<platform::ScreenInfo> screens{{{0, 0, 1440, 900}, {0, 25, 1440, 875}},
                                                    {{1440, 0, 1000, 700}, {1440, 0, 1000, 700}}};
    struct Case {
        platform::Rect in;
        bool waitingRoom;
        platform::Rect out;
    };
    const Case cases[] = {
        {{500, 300, 300, 200}, false, {470, 240, 360, 320}},    // widened and heightened about the centre
        {{500, 300, 300, 200}, true, {370, 100, 560, 600}},     // the waiting room's minimum
        {{0, 0, 300, 200}, false, {0, 25, 360, 320}},           // moved inside the visible frame
        {{1300, 700, 300, 200}, false, {1080, 580, 360, 320}},  // the first screen it overlaps
        {{1800, 100, 300, 200}, true, {1670, 0, 560, 600}},     // on the second screen
        {{-10, 0, 2000, 1000}, false, {-560, 25, 2000, 1000}},  // larger: right and top edges held
        {{5000, 5000, 100, 100}, false, {1080, 580, 360, 320}}, // no screen: onto the primary one
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockPanel::fittedFrame(c.in, c.waitingRoom, screens), c.out)
            << c.in.x << "," << c.in.y << " " << c.waitingRoom;

    PanelWorld w;
    auto& apps = w.world.workspace;
    const auto pid = apps.launch({"com.example.game", "Game"});
    const auto browser = apps.launch({"com.example.browser", "Browser"});
    w.world.windowServer.windowList = std::vector<platform::WindowInfo>{
        {pid, 0, {10, 10, 199, 400}, false},     // too narrow
        {pid, 3, {0, 0, 1000, 800}, true},       // not an ordinary window
        {pid, 0, {50, 60, 400, 300}, false},     // the largest, off screen (hidden)
        {pid, 0, {70, 80, 300, 400}, true},      // as large: the first one wins
        {browser, 0, {100, 100, 900, 700}, true} // a site's browser
    };
    EXPECT_EQ(w.panel.targetFrame(BlockedThing::app("com.example.game", "Game")), (platform::Rect{50, 60, 400, 300}));
    EXPECT_EQ(w.panel.targetFrame(BlockedThing::site("news.example", "https://news.example/", "com.example.browser")),
              (platform::Rect{100, 100, 900, 700}));
    // Small windows only, or an app that is not running, or no window list: the visible frame.
    w.world.windowServer.windowList = std::vector<platform::WindowInfo>{{pid, 0, {10, 10, 150, 149}, true}};
    EXPECT_EQ(w.panel.targetFrame(BlockedThing::app("com.example.game", "Game")), (platform::Rect{0, 25, 1440, 875}));
    EXPECT_EQ(w.panel.targetFrame(BlockedThing::app("com.example.none", "None")), (platform::Rect{0, 25, 1440, 875}));
    w.world.windowServer.windowList.reset();
    EXPECT_EQ(w.panel.targetFrame(BlockedThing::app("com.example.game", "Game")), (platform::Rect{0, 25, 1440, 875}));

    // Without a frame the show covers the target; the window server listing no screens leaves
    // the toolkit's.
    w.world.windowServer.screenList.clear();
    w.desktop.toolkitScreens = {{{0, 0, 1280, 800}, {0, 0, 1280, 770}}};
    w.panel.show(noticeFor("Game"), std::nullopt, false);
    EXPECT_EQ(w.window().frame(), (platform::Rect{0, 0, 1280, 770}));
    w.panel.show(noticeFor("Other", true), platform::Rect{1000, 600, 300, 200}, false);
    EXPECT_EQ(w.window().frame(), (platform::Rect{720, 170, 560, 600}));
}

TEST(BlockPanel, TheScreenLeavesOnceTheUserGoesToAnotherAppOrTheDesktop) {
    PanelWorld w;
    auto& apps = w.world.workspace;
    const auto game = apps.launch({"com.example.Game", "Game"});
    const auto editor = apps.launch({"com.example.Editor", "Editor"});
    const auto mail = apps.launch({"com.example.Mail", "Mail"});
    const auto look = [&] { w.world.advance(BlockPanel::kFrontCheckInterval); };

    // Shown with the keyboard: the user goes from it to the editor.
    w.desktop.grantsActivation = false;
    apps.userActivates(game);
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
    look();
    EXPECT_TRUE(w.panel.notice());
    w.desktop.active = false;
    apps.userActivates(editor);
    look();
    EXPECT_FALSE(w.panel.notice());
    w.finishFades();
    EXPECT_FALSE(w.window().isVisible());

    // The same before the screen had a look of its own: that the app became active is enough.
    apps.userActivates(game);
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
    w.desktop.becomeActive();
    w.desktop.active = false;
    apps.userActivates(editor);
    look();
    EXPECT_FALSE(w.panel.notice());

    // Shown without the keyboard (the user was typing): the window manager puts the editor in
    // front when the game is hidden; that is not the user leaving, going on to mail is.
    apps.userActivates(game);
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    look();
    apps.hide(game);
    apps.userActivates(editor);
    look();
    look();
    EXPECT_TRUE(w.panel.notice());
    // The blocked app brought back is covered again: still the same screen.
    apps.userActivates(game);
    look();
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    apps.userActivates(editor);
    look();
    EXPECT_TRUE(w.panel.notice());
    apps.userActivates(mail);
    look();
    EXPECT_FALSE(w.panel.notice());

    // The desktop taking focus (no app in front) is leaving too.
    apps.userActivates(editor);
    w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, false);
    look();
    apps.hide(editor);
    look();
    EXPECT_FALSE(w.panel.notice());

    // A screen that opens the waiting room stays until the user acts.
    apps.userActivates(editor);
    w.panel.show(noticeFor("Game", true), platform::Rect{100, 100, 800, 600}, false);
    look();
    apps.userActivates(mail);
    look();
    look();
    EXPECT_TRUE(w.panel.notice());
}

// Where the desktop places and focuses the screen (Wayland), the blocked app brought forward under the
// screen is hidden again by the guard, the desktop picks what comes to the front next, and the
// screen takes the focus back from it. Those steps come as events that are handled after the desktop
// has already moved on, and the toolkit may still call the application active from before; neither
// makes the screen leave. The user then going to another app or to the desktop does.
TEST(BlockPanel, TheScreenOutlivesTheFocusComingBackButNotTheUserGoingElsewhere) {
    struct Case {
        bool answerIsAnApp; // what the desktop puts in front when the blocked app is hidden again
        bool userGoesToAnApp;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "answer is an app: " << c.answerIsAnApp << ", the user goes to an app: " << c.userGoesToAnApp);
        PanelWorld w;
        w.desktop.placing = true;
        auto& apps = w.world.workspace;
        const auto game = apps.launch({"com.example.Game", "Game"});
        const auto editor = apps.launch({"com.example.Editor", "Editor"});
        const auto mail = apps.launch({"com.example.Mail", "Mail"});
        const auto own = apps.launch({"com.tembrook.corve.mac", "Stillwend"});
        apps.ownPid = own;
        const auto look = [&] { w.world.advance(BlockPanel::kFrontCheckInterval); };

        apps.userActivates(editor);
        apps.userActivates(game);
        w.panel.show(noticeFor("Game"), platform::Rect{100, 100, 800, 600}, true);
        apps.userActivates(own);
        look();
        ASSERT_TRUE(w.panel.notice());

        // Brought forward under the screen, hidden, the desktop's pick, the screen again. First the
        // events of these steps are handled only once the desktop has moved on; then one by one,
        // with the toolkit still calling the application active from before.
        for (const bool stepwise : {false, true}) {
            SCOPED_TRACE(stepwise ? "one by one" : "handled late");
            w.desktop.active = stepwise;
            apps.userActivates(game);
            if (stepwise) look();
            apps.hide(game);
            if (c.answerIsAnApp) apps.userActivates(editor);
            look();
            look();
            EXPECT_TRUE(w.panel.notice());
            apps.userActivates(own);
            look();
            EXPECT_TRUE(w.panel.notice());
        }

        // The user leaves the screen.
        w.desktop.active = false;
        if (c.userGoesToAnApp)
            apps.userActivates(mail);
        else
            apps.hide(own);
        look();
        EXPECT_FALSE(w.panel.notice());
    }
}

} // namespace
} // namespace corve::testing
