// The permission primers' screen: what it shows per permission and result, the tiles, clicks
// reaching the model's moves, and a reference picture of the accessibility primer.
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/onboarding/PrimerView.hpp"

#include "OnboardingWorld.hpp"

#include "CorveDesign/CorveColors.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {
namespace {

using State = PermissionState;
using Control = PrimerShown::Control;
using Line = PrimerShown::Connector;
using Phase = PrimerKey::Phase;

// Checks the permission primers' screen from its plain values up to its pixels. A table compares
// PrimerView::shown with the expected state for each permission and result, and small tests cover
// the browser tiles and the spinner. PrimerScreen then draws one PrimerView over a simulated
// desktop and clicks it by its visible text, and the last test draws the whole flow and compares
// it with a picture. In PrimerScreen a click passes no virtual time, so the waiting state can be
// read before run() lets the answer arrive. These five browsers are shared by the tests, and their
// order matters: the tiles take the first three.
const std::vector<OnboardingBrowser> kFive{{"com.apple.Safari", "Safari"},
                                           {"com.google.Chrome", "Chrome"},
                                           {"company.thebrowser.Browser", "Arc"},
                                           {"org.mozilla.firefox", "Firefox"},
                                           {"com.brave.Browser", "Brave"}};

// Nothing is drawn here. Whole PrimerShown values are compared, so a field that a row's helper
// leaves alone must also keep its default.
TEST(PrimerShownTable, perPermissionAndResult) {
    const auto accessibility = OnboardingPermission::accessibility(kFive);
    const auto notifications = OnboardingPermission::notifications();
    const auto login = OnboardingPermission::openAtLogin();
    const std::string waitAccessibility = "Waiting for Stillwend to be switched on. I'll notice.";
    const std::string captionAccessibility = "This turns on your desktop's accessibility switch.";
    const std::string captionNotifications = "Your desktop may ask you to confirm.";
    const std::string notice = "Stillwend is added to your desktop's startup apps.";
    const std::string loginItems = "Turn on Stillwend in your startup apps, then come back.";
    struct Row {
        const char* name;
        OnboardingPermission permission;
        std::optional<State> result;
        bool asking;
        PrimerShown shown;
    };
    // Expected state for a primer with a key. Hidden texts stay in the value: a granted row still
    // carries its caption and "Not now", with the hidden flags set.
    const auto key = [](Phase phase, std::optional<std::string> waiting, std::optional<std::string> note,
                        bool noteHidden, std::string link, bool linkHidden, Line line) {
        PrimerShown s;
        s.control = Control::key;
        s.keyPhase = phase;
        s.waiting = std::move(waiting);
        s.note = std::move(note);
        s.noteHidden = noteHidden;
        s.bottomLink = std::move(link);
        s.bottomLinkHidden = linkHidden;
        s.connector = line;
        return s;
    };
    // Expected state after a refusal: the bottom link reads "Continue" in place of "Not now", and
    // only the connector depends on the permission.
    const auto declined = [](Line line) {
        PrimerShown s;
        s.control = Control::declined;
        s.bottomLink = "Continue";
        s.connector = line;
        return s;
    };
    // Expected state for the login switch. The link is hidden exactly when the row is done, and
    // the connector stays at its default because login has no tiles to join.
    const auto toggle = [](bool on, std::optional<std::string> waiting, bool done, std::optional<std::string> note) {
        PrimerShown s;
        s.control = Control::login;
        s.switchOn = on;
        s.waiting = std::move(waiting);
        s.done = done;
        s.note = std::move(note);
        s.bottomLink = "Not now";
        s.bottomLinkHidden = done;
        return s;
    };
    // The same result can look different per permission: needsApproval keeps the key for
    // accessibility, shows the declined block for notifications and leaves the login switch off
    // with instructions. A running request outranks the recorded result, so login with needed
    // recorded shows on while asking.
    const std::vector<Row> rows{
        {"accessibility, nothing yet", accessibility, std::nullopt, false,
         key(Phase::idle, {}, captionAccessibility, false, "Not now", false, Line::dashed)},
        {"accessibility, unknown", accessibility, State::unknown, false,
         key(Phase::idle, {}, captionAccessibility, false, "Not now", false, Line::dashed)},
        {"accessibility, asking", accessibility, std::nullopt, true,
         key(Phase::asking, {}, captionAccessibility, false, "Not now", false, Line::dashed)},
        {"accessibility, waits for the user", accessibility, State::needsApproval, false,
         key(Phase::idle, waitAccessibility, {}, false, "Not now", false, Line::dashed)},
        {"accessibility, refused", accessibility, State::needed, false, declined(Line::dashed)},
        {"accessibility, granted", accessibility, State::granted, false,
         key(Phase::done, {}, captionAccessibility, true, "Not now", true, Line::solid)},
        {"notifications, nothing yet", notifications, std::nullopt, false,
         key(Phase::idle, {}, captionNotifications, false, "Not now", false, Line::none)},
        {"notifications, asking", notifications, State::unknown, true,
         key(Phase::asking, {}, captionNotifications, false, "Not now", false, Line::none)},
        {"notifications, refused", notifications, State::needed, false, declined(Line::none)},
        {"notifications, waits for the user", notifications, State::needsApproval, false, declined(Line::none)},
        {"notifications, granted", notifications, State::granted, false,
         key(Phase::done, {}, captionNotifications, true, "Not now", true, Line::none)},
        {"login, nothing yet", login, std::nullopt, false, toggle(false, {}, false, notice)},
        {"login, unknown", login, State::unknown, false, toggle(false, {}, false, notice)},
        {"login, switched off", login, State::needed, false, toggle(false, {}, false, notice)},
        {"login, asking", login, State::needed, true, toggle(true, notice, false, {})},
        {"login, waits for the user", login, State::needsApproval, false, toggle(false, loginItems, false, {})},
        {"login, granted", login, State::granted, false, toggle(true, {}, true, {})},
    };
    // A mismatch does not stop the loop, so one run names every row that differs.
    for (const Row& row : rows)
        EXPECT_EQ(PrimerView::shown(row.permission, row.result, row.asking), row.shown) << row.name;
    // With no browser there is no connector at all.
    EXPECT_EQ(PrimerView::shown(OnboardingPermission::accessibility({}), State::granted, false).connector, Line::none);
    // A desktop that takes in what was installed at the next login: accessibility waits for the log-out; the other
    // permissions look as ever.
    const std::string newLogin = "Stillwend needs to finish setting up after you log out and back in.";
    EXPECT_EQ(PrimerView::shown(accessibility, State::needsApproval, false, true),
              key(Phase::idle, newLogin, {}, false, "Not now", false, Line::dashed));
    EXPECT_EQ(PrimerView::shown(login, State::needsApproval, false, true), toggle(false, loginItems, false, {}));
    // No accessibility service on the desktop: the line says what to install, whatever else waits.
    const std::string missing = "No accessibility service answers. Install at-spi2-core, then log out and back in.";
    // Runs with the log-out flag both off and on, and the missing service must win each time:
    // installing it comes first.
    for (const bool newLoginToo : {false, true})
        EXPECT_EQ(PrimerView::shown(accessibility, State::needsApproval, false, newLoginToo, true),
                  key(Phase::idle, missing, {}, false, "Not now", false, Line::dashed));
    // A grant outranks the missing-service flag as well, so the key shows done and the install
    // line is gone.
    EXPECT_EQ(PrimerView::shown(accessibility, State::granted, false, false, true),
              key(Phase::done, {}, captionAccessibility, true, "Not now", true, Line::solid));
}

TEST(PrimerApps, tilesNameAtMostThreeBrowsersWhileTheBodyCountsAll) {
    const auto five = OnboardingPermission::accessibility(kFive);
    const auto none = OnboardingPermission::accessibility({});
    // Takes the first three of the five in list order, so the third is Arc, and Firefox and Brave
    // get no tile.
    const auto shown = PrimerView::shownBrowsers(five);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].name, "Arc");
    EXPECT_EQ(PrimerApps::accessibilityLabel(shown), "Stillwend and Safari, Chrome and Arc");
    EXPECT_NE(PrimerView::bodyCopy(five).find("every browser"), std::string::npos);
    EXPECT_TRUE(PrimerView::shownBrowsers(none).empty());
    EXPECT_EQ(PrimerApps::accessibilityLabel({}), "Stillwend");
    EXPECT_NE(PrimerView::bodyCopy(none).find("every browser"), std::string::npos);
    // One browser alone is not called "every browser", while an empty list above is, so the
    // wording does not simply follow a count above one.
    EXPECT_EQ(PrimerView::bodyCopy(OnboardingPermission::accessibility({kFive[0]})).find("every browser"),
              std::string::npos);
    EXPECT_TRUE(PrimerView::shownBrowsers(OnboardingPermission::notifications()).empty());
}

TEST(Spinner, turnsOnceEveryEightTenthsOfASecond) {
    EXPECT_DOUBLE_EQ(Spinner::angle(0), 0);
    // A turn takes 0.8 s, so 0.2 s is a quarter turn, π/2. At 1.0 s one full turn is over and 0.2
    // s of the next has passed, which gives the same angle again.
    EXPECT_NEAR(Spinner::angle(0.2), std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(Spinner::angle(1.0), Spinner::angle(0.2), 1e-9);
    // The stroke is an eighth of the size in both cases: 12 gives 1.5 and 16 gives 2.
    EXPECT_DOUBLE_EQ(Spinner::lineWidth(12), 1.5);
    EXPECT_DOUBLE_EQ(Spinner::lineWidth(16), 2);
}

// One primer screen over a model whose moves run on the simulation.
class PrimerScreen : public ::testing::Test {
protected:
    PrimerScreen() {
        testing::withPrimers(w);
        w.world.accessibility.trusted = false;
        w.model->setBrowsers(kFive);
        w.begin();
    }
    void show(OnboardingPermission::Kind kind) {
        const auto& path = w.model->path();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i].is(OnboardingStep::Case::primer) && path[i].permission()->kind() == kind) {
                w.model->go(i);
                // The view wants a shared pointer but the world owns the model, so the deleter
                // does nothing; a normal one would delete the model a second time.
                model = std::shared_ptr<OnboardingModel>(w.model.get(), [](OnboardingModel*) {});
                // The view's environment gets the address of services, so that member has to
                // outlive content.
                content = std::make_shared<ui::ViewWindowContent>(
                    ui::View(PrimerView{model, *path[i].permission()}).environment<ui::PlatformKey>(&services));
                run(2); // the headline types, the controls rise
                return;
            }
        FAIL() << "no primer";
    }
    void run(double seconds) {
        // 0.05 is not exact in binary and the sum can end a hair short of the wanted time; the
        // small tolerance keeps that from adding a step. 0.3 s makes six steps.
        for (double done = 0; done < seconds - 1e-9; done += 0.05) {
            w.world.advance(0.05);
            w.world.settle();
            content->draw({980, 680}, t += 0.05);
        }
        // Ends with a forced rebuild, so the checks that follow see what the model became during
        // the last step.
        content->host().invalidate();
        content->draw({980, 680}, t += 0.01);
    }
    // Finds a text element by either form of its text, the given one or the one as set. Gives null
    // when nothing matches or no tree has been built, which the tests use to show that a text is
    // absent.
    const ui::Element* text(std::string_view wanted) const {
        const ui::Element* root = content->host().root();
        return root ? root->find([wanted](const ui::Element& e) {
            return e.kind == ui::ViewKind::text && (e.text() == wanted || e.textAsSet() == wanted);
        })
                    : nullptr;
    }
    // Presses and releases at the middle of the text, so the click reaches whatever control lies
    // around it. A missing text ends only this helper: the failure is recorded and the calling
    // test goes on.
    void click(std::string_view wanted) {
        const ui::Element* element = text(wanted);
        ASSERT_NE(element, nullptr) << wanted;
        const ui::Point at{element->frame.midX(), element->frame.midY()};
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, t});
        content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, t});
        // Rebuilt as the flow does when the model changes.
        content->host().invalidate();
        content->draw({980, 680}, t += 0.01);
    }
    // The result points into the tree passed in, so callers keep that tree in a variable for as
    // long as they use it.
    const ui::AccessibilityElement* labelled(const ui::AccessibilityElement& tree, std::string_view label) const {
        return tree.find(label);
    }

    // Declared first because services is built from it. Members are destroyed in reverse order, so
    // the view and the borrowed model pointer go before the world that owns the model.
    testing::OnboardingWorld w;
    platform::Platform services = w.world.platform();
    std::shared_ptr<OnboardingModel> model;
    std::shared_ptr<ui::ViewWindowContent> content;
    double t = 0;
};

TEST_F(PrimerScreen, theKeyAsksOnceThenShowsDone) {
    w.world.notifications.grantsWhenAsked = true;
    show(OnboardingPermission::Kind::notifications);
    EXPECT_NE(content->accessibility().find("I'll tap you on the shoulder 5 minutes before a session starts."),
              nullptr);
    click("Turn on notifications");
    {
        // No virtual time has passed since the click, so the request is still unanswered and the
        // key keeps its label with a waiting value.
        const ui::AccessibilityElement tree = content->accessibility();
        const auto* key = labelled(tree, "Turn on notifications");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->value, "Waiting for your desktop");
    }
    click("Turn on notifications"); // turning: takes no clicks
    // Long enough for the answer but short of the 0.8 s pause after a grant, so "Done" can still
    // be seen. The further 0.6 s brings the total to 0.9 s and the flow has moved on.
    run(0.3);
    EXPECT_EQ(w.world.notifications.authorizationRequests, 1);
    const ui::AccessibilityElement tree = content->accessibility();
    EXPECT_NE(labelled(tree, "Done"), nullptr);
    run(0.6);
    EXPECT_EQ(w.step(), "primer:login");
}

TEST_F(PrimerScreen, aRefusalShowsTheDeclinedBlockAndCheckAgainFindsTheGrant) {
    w.world.notifications.grantsWhenAsked = false;
    show(OnboardingPermission::Kind::notifications);
    click("Turn on notifications");
    run(0.3);
    EXPECT_NE(text("No problem. You can allow it later in your desktop's settings."), nullptr);
    EXPECT_NE(text("Continue"), nullptr);
    // The declined block's "Continue" takes the link's place, so the two must not show together.
    EXPECT_EQ(text("Not now"), nullptr);
    click("Open desktop settings");
    EXPECT_EQ(w.world.notifications.settingsOpened, 1);
    // Opening the settings changes nothing by itself. The grant is made in the simulation, and the
    // "Check again" click is what makes the model read it.
    w.world.notifications.authorization = platform::NotificationAuthorization::authorized;
    click("Check again");
    run(0.3);
    EXPECT_EQ(w.model->permissionResult().at(OnboardingPermission::notifications()), State::granted);
    run(0.6);
    EXPECT_EQ(w.step(), "primer:login");
}

TEST_F(PrimerScreen, withoutASettingsPageTheRefusalOffersCheckAgainAsItsKey) {
    w.world.notifications.grantsWhenAsked = false;
    w.world.notifications.hasSettings = false;
    show(OnboardingPermission::Kind::notifications);
    click("Turn on notifications");
    run(0.3);
    // The settings button must be gone rather than lead nowhere; "Check again" is then the way to
    // pick up a later grant.
    EXPECT_EQ(text("Open desktop settings"), nullptr);
    w.world.notifications.authorization = platform::NotificationAuthorization::authorized;
    click("Check again");
    run(0.3);
    EXPECT_EQ(w.model->permissionResult().at(OnboardingPermission::notifications()), State::granted);
    EXPECT_EQ(w.world.notifications.settingsOpened, 0);
}

TEST_F(PrimerScreen, theLoginSwitchShowsOnWhileItsRequestRunsAndTakesNoClick) {
    // Registration will end in waiting for approval, so the switch shows on only while the request
    // runs and the row then turns to instructions.
    w.world.loginItem.statusAfterRegister = platform::ServiceStatus::requiresApproval;
    show(OnboardingPermission::Kind::openAtLogin);
    EXPECT_NE(text("Stillwend is added to your desktop's startup apps."), nullptr);
    click("Open Stillwend at login");
    {
        const ui::AccessibilityElement tree = content->accessibility();
        const auto* row = labelled(tree, "Open Stillwend at login");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->value, "On");
    }
    // Taken as a click to switch off, this would add an unregistration; the count below stays at
    // 0.
    click("Open Stillwend at login");
    run(0.3);
    EXPECT_EQ(w.world.loginItem.unregistrations, 0);
    EXPECT_NE(text("Turn on Stillwend in your startup apps, then come back."), nullptr);
    // Switched off: the plain notice again, never the declined block.
    w.model->setPermissionResult(OnboardingPermission::openAtLogin(), State::needed);
    // The result was put straight into the model, and run() ends with a rebuild, so the texts
    // checked next reflect it.
    run(0.1);
    EXPECT_NE(text("Stillwend is added to your desktop's startup apps."), nullptr);
    EXPECT_EQ(text("No problem. You can allow it later in your desktop's settings."), nullptr);
}

// The whole flow on the accessibility primer, with the model's own moves held.
TEST(PrimerPicture, accessibilityWithFiveBrowsers) {
    testing::OnboardingWorld w;
    platform::sim::SimTimeline heldTime;
    // A run loop on a timeline of its own that is never advanced, so moves the model schedules do
    // not fire while the world's time runs for the animations.
    platform::sim::SimRunLoop held{heldTime};
    platform::Platform services = w.world.platform();
    auto model = std::make_shared<OnboardingModel>(OnboardingModel::Environment{
        held, w.world.clocks, w.world.haptics, *w.account, w.store, &w.auth, nullptr, w.soundtrack, {}});
    auto content = std::make_shared<ui::ViewWindowContent>(
        ui::View(OnboardingFlow{model}).environment<ui::PlatformKey>(&services));
    double t = 0;
    ui::DisplayList list = content->draw({980, 680}, t += 0.01);
    model->setBrowsers(kFive);
    // The path is set again once the browsers are known, and the tile label checked below names
    // the first three of them.
    model->setPath(model->defaultPath());
    const auto step = OnboardingStep::primer(OnboardingPermission::accessibility(kFive));
    const auto& path = model->path();
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == step) model->go(i);
    // The loop above passes silently when no step matches, so this stops the test before it
    // pictures some other step.
    ASSERT_EQ(model->currentStep(), step);
    // 60 frames of 0.05 s, 3 s in all, give the screen time to finish its entrance before the
    // picture is taken.
    for (int i = 0; i < 60; ++i) {
        w.world.advance(0.05);
        list = content->draw({980, 680}, t += 0.05);
    }
    // One last rebuild, so the accessibility tree and the display list used below come from the
    // same final frame.
    content->host().invalidate();
    list = content->draw({980, 680}, t += 0.01);

    const ui::AccessibilityElement tree = content->accessibility();
    EXPECT_NE(tree.find("Stillwend and Safari, Chrome and Arc"), nullptr);
    EXPECT_NE(tree.find("One permission, and every browser is covered."), nullptr);
    EXPECT_NE(tree.find("Turn on accessibility"), nullptr);
    EXPECT_NE(tree.find("Not now"), nullptr);

    ui::Bitmap bitmap(980, 680);
    // The list is drawn over the dark background colour, so places it leaves unpainted or half
    // transparent compare the same way on each run.
    bitmap.fill(CorvePalette::bg.resolve(ui::ColorScheme::dark).color());
    ui::RasterRenderer().render(list, bitmap, 1);
    EXPECT_TRUE(ui::testing::matchesGolden(bitmap, "onboarding-primer-accessibility", 8, 0.01));
}

} // namespace
} // namespace corve
