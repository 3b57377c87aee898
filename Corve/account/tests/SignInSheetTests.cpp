/*
 * Checks the sign-in overlay without a real window: which look and title a key gets, how the sheet
 * closes, how its keys follow a running sign-in, and how it is drawn. Each overlay test builds a
 * SheetWorld of its own, opens the sheet through the presenter and sends it clicks and keys. The
 * fake auth leaves a started sign-in waiting until finishSignIn answers it, so a test can look at
 * the state in between. Changes are read from the element tree after a frame or settle.
 */
#include "Corve/account/SignInKeys.hpp"
#include "Corve/account/SignInSheet.hpp"
#include "Corve/account/tests/AccountViewWorld.hpp"

#include "ui/tests/Golden.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace corve;
using namespace corve::testing;

namespace {

// The overlay over a window with one button of its own underneath.
struct SheetWorld : AccountViewWorld {
    // This body runs after the members below are initialised, so the overlay can take the
    // presenter's address and the callbacks can count into this object.
    SheetWorld() {
        show(ui::ZStack({ui::Button(ui::Text("Beneath"), [this] { ++beneath; }).id("beneath"),
                         ui::View(SignInOverlay{&presenter, [this](SignInMode) { ++signedIn; }})}));
    }
    // Presenting changes the presenter; the frame after it brings the sheet into the tree, where
    // has, byId and click look for it.
    void open() {
        presenter.present(SignInMode::returning);
        frame();
    }

    // The auth and the store belong to the base, which is built before this member and destroyed
    // after it.
    SignInPresenter presenter{auth, *store};
    int beneath = 0;
    int signedIn = 0;
};

} // namespace

TEST(SignInKeys, LooksAndTitles) {
    using K = SignInKeyStyle::Kind;
    struct Case {
        K kind;
        bool pressed, hovering;
        // A reference, because the test compares which object is returned.
        const Look& look;
    };
    const Case cases[] = {
        {K::ink, false, false, SignInLook::inkKey()},
        {K::ink, false, true, Lit::inkKeyHover().light},
        {K::ink, true, false, Lit::inkKeyPressed().light},
        {K::ink, true, true, Lit::inkKeyPressed().light}, // pressed before hovered
        {K::snow, false, false, SignInLook::snowKey()},
        {K::snow, false, true, SignInLook::snowKeyHover()},
        {K::snow, true, false, Lit::keyPressed().light},
        {K::snow, true, true, Lit::keyPressed().light},
    };
    // Addresses are compared, so look must return the stored object itself. An equal copy would
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(&SignInKeyBody::look(c.kind, c.pressed, c.hovering), &c.look)
            << static_cast<int>(c.kind) << c.pressed << c.hovering;
    EXPECT_EQ(SignInLook::inkKey().shadows.size(), 4u); // read once, every shadow parsed
    EXPECT_EQ(SignInLook::snowKeyHover().shadows.size(), 3u);

    EXPECT_EQ(keyTitle(SignInProvider::apple, false), "Continue with Apple");
    EXPECT_EQ(keyTitle(SignInProvider::google, true), "Waiting for Google\u2026");
    EXPECT_EQ(signInStatusLine(SignInMode::returning, std::nullopt), "No password needed.");
    EXPECT_EQ(signInStatusLine(SignInMode::returning, SignInProvider::apple),
              "Finish in the Apple window that just opened.");
    EXPECT_EQ(signInStatusLine(SignInMode::returning, SignInProvider::google),
              "Finish in the Google window that just opened.");
}

TEST(SignInOverlayView, WithoutAModeDrawsNothingAndTakesNoClicks) {
    SheetWorld w;
    EXPECT_FALSE(w.has("signin.sheet"));
    EXPECT_FALSE(w.has("signin.backdrop"));
    w.click("beneath");
    EXPECT_EQ(w.beneath, 1);

    // Open, the backdrop takes the click and closes the sheet; the button beneath gets nothing.
    w.open();
    ASSERT_TRUE(w.has("signin.sheet"));
    w.frame(1);
    w.clickAt({20, 20});
    EXPECT_EQ(w.beneath, 1);
    EXPECT_EQ(w.presenter.mode(), std::nullopt);
    // The mode is cleared by the click itself, while the sheet is looked for again after another
    // second of frames.
    w.frame(1);
    EXPECT_FALSE(w.has("signin.sheet"));

    // Escape closes it too; a click inside the card does not.
    w.open();
    const ui::Rect card = w.byId("signin.sheet")->frame;
    // Eight points inside the left edge: a click area smaller than the card would let this one
    // through and close the sheet.
    w.clickAt({card.minX() + 8, card.center().y});
    EXPECT_EQ(w.presenter.mode(), SignInMode::returning);
    w.key(ui::Key::escape);
    EXPECT_EQ(w.presenter.mode(), std::nullopt);
}

TEST(SignInOverlayView, KeysFollowTheRunningSignIn) {
    SheetWorld w;
    w.open();
    EXPECT_TRUE(
        w.content->host().root()->find([](const ui::Element& e) { return e.textAsSet() == "No password needed."; }));

    // Return presses the Apple key; a second Return while it runs starts nothing.
    w.key(ui::Key::returnKey);
    // The test runs no frame between the two presses, so the refusal must not wait for a redraw.
    w.key(ui::Key::returnKey);
    EXPECT_EQ(w.auth.signIns, std::vector{SignInProvider::apple});
    w.frame(1);
    // Searches the current tree for an element with exactly this text, so a frame or settle must
    // come first after a change.
    auto shows = [&](const std::string& text) {
        return w.content->host().root()->find([&](const ui::Element& e) { return e.textAsSet() == text; }) != nullptr;
    };
    EXPECT_TRUE(shows("Waiting for Apple\u2026"));
    EXPECT_TRUE(shows("Continue with Google"));
    EXPECT_TRUE(shows("Finish in the Apple window that just opened."));
    EXPECT_FALSE(w.isEnabled("signin.google"));
    // A click on the dimmed Google key does nothing.
    w.click("signin.google");
    EXPECT_EQ(w.auth.signIns.size(), 1u);

    // A failure shows its notice; both keys come back.
    w.auth.finishSignIn(AccountError::offline());
    w.settle();
    EXPECT_TRUE(w.has("signin.failure"));
    EXPECT_TRUE(shows("Couldn't reach Stillwend."));
    EXPECT_TRUE(shows("Continue with Apple"));
    EXPECT_TRUE(w.isEnabled("signin.google"));

    // Google succeeds with the sheet open: the owner is told once; the notice went when it started.
    w.click("signin.google");
    EXPECT_EQ(w.auth.signIns.back(), SignInProvider::google);
    w.frame(1);
    EXPECT_FALSE(w.has("signin.failure"));
    w.auth.finishSignIn(std::nullopt);
    w.settle(3);
    // The count runs over the whole test, so the failed Apple attempt must not have raised it
    // either.
    EXPECT_EQ(w.signedIn, 1);

    // A cancelled sign-in shows nothing.
    w.click("signin.apple");
    w.auth.finishSignIn(AccountError::cancelled());
    w.settle();
    EXPECT_FALSE(w.has("signin.failure"));
    EXPECT_TRUE(shows("Continue with Apple"));
}

TEST(SignInOverlayView, Pictures) {
    struct Case {
        const char* name;
        std::function<void(SheetWorld&)> setUp;
    };
    const Case cases[] = {
        {"signin-idle", [](SheetWorld&) {}},
        {"signin-waiting-apple", [](SheetWorld& w) { w.key(ui::Key::returnKey); }},
        {"signin-failure",
         [](SheetWorld& w) {
             w.click("signin.google");
             w.auth.finishSignIn(AccountError::server(500, "google_rejected", "x"));
             w.settle();
         }},
    };
    for (const auto& c : cases) {
        // A new world for each picture, so no running sign-in or notice carries over to the next.
        SheetWorld w;
        w.open();
        c.setUp(w);
        EXPECT_TRUE(ui::testing::matchesGolden(w.render(ui::Color::hex(0xE9EEE8)), c.name)) << c.name;
    }
}

TEST(SignInOverlayView, ASpinnerFrameChangesOnlyItsKey) {
    SheetWorld w;
    w.open();
    w.key(ui::Key::returnKey);
    // Gives other motion time to end; anything still moving outside the key would fail the
    // comparison.
    w.frame(5);
    // Moves time on by dt and draws that frame at scale 1, so a pixel's position can be compared
    // with the key's frame directly.
    auto paint = [&](double dt) {
        w.frame(dt);
        ui::Bitmap bitmap(980, 680);
        ui::RasterRenderer().render(w.last, bitmap, 1);
        return bitmap;
    };
    const ui::Bitmap before = paint(1.0 / 60);
    const ui::Bitmap after = paint(0.2); // the arc a quarter turn on
    const ui::Rect key = w.byId("signin.apple")->frame;
    int changed = 0;
    for (int y = 0; y < 680; ++y)
        for (int x = 0; x < 980; ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                // Tests the pixel's centre: with a key edge at 100, pixel 100 (centre 100.5) is
                // inside and pixel 99 (centre 99.5) is outside.
                EXPECT_TRUE(key.contains({x + 0.5, y + 0.5})) << x << "," << y;
                // One stray pixel is enough; going on could report thousands.
                if (!key.contains({x + 0.5, y + 0.5})) return;
            }
    EXPECT_GT(changed, 0); // the arc turned
}
