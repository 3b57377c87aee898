// The sound controls: the volume slider (its values, its drag reaching the mix at once and the stored
// volume at most four times a second and at the end, its accessibility element), the soundscape grid
// and the running session's sound pill with the model's pause.
#include "Corve/dashboard/SoundControls.hpp"
#include "Corve/dashboard/VolumeControl.hpp"
#include "Corve/dashboard/tests/FocusWorld.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "platform/MemoryUserDefaults.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace corve::testing {
namespace {

// Counts how often the defaults are written out.
class CountingDefaults final : public platform::MemoryUserDefaults {
public:
    using MemoryUserDefaults::MemoryUserDefaults;
    // Tests compare this with an earlier reading, so writes made during setup do not count.
    int persists = 0;

protected:
    // Reports success and drops the JSON, so what is observed is the number of writes; the values
    // are read back through the defaults themselves.
    bool persist(const nlohmann::json&) override {
        ++persists;
        return true;
    }
};

// The member order is needed: the defaults take the world's run loop, and the player takes parts
// of both, so they must be built before it and destroyed after it.
struct PlayerWorld {
    platform::sim::SimWorld world;
    CountingDefaults defaults{world.runLoop};
    SoundscapePlayer player{
        {world.runLoop, world.clocks, defaults, world.logger}, std::make_unique<FakeAudioBackend>(), 1};
    platform::Platform platform = world.platform();
};

TEST(VolumeControl, ValuesFromPositionsPercentagesAndSteps) {
    struct Case {
        double x, width, volume;
    };
    // The volume is x / width held within 0 and 1, so 70 of 140 is 0.5. A width of zero and a
    // position that is not a number both have to give 0, so neither can reach the mix as NaN.
    for (const Case c : {Case{70, 140, 0.5}, Case{-20, 140, 0}, Case{400, 140, 1}, Case{0, 140, 0}, Case{140, 140, 1},
                         Case{10, 0, 0}, Case{std::nan(""), 140, 0}})
        EXPECT_DOUBLE_EQ(VolumeControl::volumeAt(c.x, c.width), c.volume) << c.x << " of " << c.width;

    struct Shown {
        double volume;
        const char* percent;
        const char* spoken;
    };
    // The shown percentage rounds while the spoken one cuts down, so 0.456 is "46%" but "45
    // percent". The float cases guard the cut: 0.9f widened to double lies just below 0.9, and a
    // bare cut would speak 89.
    for (const Shown s :
         {Shown{0.456, "46%", "45 percent"}, Shown{0.005, "1%", "0 percent"}, Shown{0, "0%", "0 percent"},
          Shown{1, "100%", "100 percent"}, Shown{static_cast<double>(0.9f), "90%", "90 percent"},
          Shown{static_cast<double>(0.456f), "46%", "45 percent"}}) {
        EXPECT_EQ(VolumeControl::percentText(s.volume), s.percent) << s.volume;
        EXPECT_EQ(VolumeControl::accessibilityValue(s.volume), s.spoken) << s.volume;
    }

    // Five increments from 0.7 reach 1.0 and stop there; decrements stop at 0.
    double v = 0.7;
    for (int i = 0; i < 5; ++i) v = VolumeControl::adjusted(v, true);
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_DOUBLE_EQ(VolumeControl::adjusted(0.05, false), 0.0);
}

TEST(VolumeControl, ADragReachesTheMixAtOnceAndTheFileAtMostFourTimesASecond) {
    PlayerWorld w;
    VolumeDrag drag;
    const int before = w.defaults.persists;
    // Sixty pointer events over one second.
    for (int i = 0; i < 60; ++i) {
        const double volume = i / 60.0;
        // The event times are passed in, from 100 to just under 101 seconds, so the test covers a
        // second without waiting.
        drag.change(w.player, volume, 100 + i / 60.0);
        // Read straight after the change, with no run loop turn between, so the mix has to be
        // updated within the call itself.
        EXPECT_FLOAT_EQ(w.player.renderer().controls().words[0].load(), static_cast<float>(volume)) << i;
        EXPECT_DOUBLE_EQ(*drag.shown(), volume);
    }
    const int during = w.defaults.persists - before;
    // The lower bound rules out a drag that stores its volume only when it ends. The upper one
    // fits writes a quarter second apart, at 0, 0.25, 0.5 and 0.75.
    EXPECT_GE(during, 1);
    EXPECT_LE(during, 4);
    drag.end(w.player, 0.25);
    // One more write is due however recently the last one happened, or the final position could be
    // lost to the rate limit.
    EXPECT_EQ(w.defaults.persists - before, during + 1) << "the drag's end is stored";
    EXPECT_FLOAT_EQ(w.player.volume(), 0.25f);
    // 0.25 is exact as a float, so the stored value can be compared as a double without a
    // tolerance.
    EXPECT_DOUBLE_EQ(*w.defaults.floatValue(SoundscapePlayer::kVolumeKey), 0.25);
    EXPECT_FALSE(drag.shown());
}

TEST(VolumeControl, SliderDragAndAccessibility) {
    PlayerWorld w;
    w.player.setVolume(0.7f);
    // The view and its environment closure hold raw pointers into w, so w must outlive the content
    // declared after it.
    SoundscapePlayer* player = &w.player;
    platform::Platform* platform = &w.platform;
    auto content = std::make_shared<ui::ViewWindowContent>(
        ui::View(VolumeControl{140, false, player}).padding(20).environment([platform](ui::Environment& e) {
            e.set<ui::PlatformKey>(platform);
        }));
    double time = 0;
    auto draw = [&] {
        // Two frames per call, with time moving on by 0.01 for each, give a change made in the
        // first frame another one to appear in.
        for (int i = 0; i < 2; ++i) content->draw({180, 58}, time += 0.01);
    };
    draw();

    auto element = [&] {
        // Takes a fresh tree on each call and returns a copy, because a pointer into the local
        // tree would dangle. A missing slider gives an empty element, whose value then fails the
        // comparison.
        const ui::AccessibilityElement tree = content->accessibility();
        const ui::AccessibilityElement* found = tree.find("Volume");
        return found ? *found : ui::AccessibilityElement{};
    };
    EXPECT_EQ(element().value, "70 percent");
    for (int i = 0; i < 5; ++i) {
        // The element is looked up again for each step, so the action comes from the tree of the
        // latest draw.
        element().perform("increment");
        draw();
    }
    EXPECT_FLOAT_EQ(w.player.volume(), 1.0f);
    EXPECT_EQ(element().value, "100 percent");

    // The slider spans x 20…160 of the window: left of it is 0, a quarter in is 0.25, right of it 1.
    const double y = 20 + VolumeControl::kHeight / 2;
    auto pointer = [&](ui::PointerEvent::Kind kind, double x) {
        content->pointer(ui::PointerEvent{kind, {x, y}, ui::PointerButton::primary, {}, time});
        draw();
    };
    // Position 55 less the padding of 20 is 35, a quarter of the 140 width.
    pointer(ui::PointerEvent::Kind::down, 55);
    EXPECT_NEAR(w.player.volume(), 0.25, 1e-6);
    // The pointer has left the slider but the drag goes on: 5 maps to -15 and is held at 0, and
    // 300 maps to 280, twice the width, and is held at 1.
    pointer(ui::PointerEvent::Kind::move, 5);
    EXPECT_EQ(element().value, "0 percent");
    pointer(ui::PointerEvent::Kind::move, 300);
    pointer(ui::PointerEvent::Kind::up, 300);
    EXPECT_FLOAT_EQ(w.player.volume(), 1.0f);
    EXPECT_DOUBLE_EQ(*w.defaults.floatValue(SoundscapePlayer::kVolumeKey), 1.0);
}

TEST(SoundGrid, TitlesInCaseOrderThenSilence) {
    std::vector<std::string> titles;
    for (const auto& option : SoundGrid::options()) titles.push_back(soundTitle(option));
    // The pill's menu follows the same order, with a divider put in before Silence.
    EXPECT_EQ(titles, (std::vector<std::string>{"Rain", "Storm", "Ocean", "Stream", "Forest", "Wind", "Fireplace",
                                                "Caf\u00e9", "Brown noise", "Pink noise", "White noise", "Silence"}));
}

// Each test gets its own world, player and defaults, so a sound or a pause cannot carry over from
// one test to the next.
class SoundViews : public ::testing::Test, public FocusWorld {};

// Clicks the accessibility element with this label where it is drawn.
void press(WindowHarness& h, std::string_view label) {
    // The tree is kept in a local because the element found is a pointer into it.
    const ui::AccessibilityElement tree = h.content->accessibility();
    const ui::AccessibilityElement* element = tree.find(label);
    // On a missing label this leaves press alone; the calling test carries on with its next line.
    ASSERT_NE(element, nullptr) << label;
    const ui::Point at{element->frame.midX(), element->frame.midY()};
    h.content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, 0});
    h.content->pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, 0});
    h.draw();
}

TEST_F(SoundViews, TilesPreviewAndSilenceStops) {
    auto model = runningWith({});
    std::optional<Soundscape> chosen;
    // The binding reads and writes the local variable by reference, so chosen has to be declared
    // before the harness and outlive it.
    ui::Binding<std::optional<Soundscape>> binding([&chosen] { return chosen; },
                                                   [&chosen](std::optional<Soundscape> s) { chosen = s; });
    WindowHarness h(world.platform(), *model, ui::View(SoundGrid{binding}).frame(680, std::nullopt), {720, 120});
    // Bound to none, Silence is the selected tile.
    const ui::AccessibilityElement tree = h.content->accessibility();
    ASSERT_NE(tree.find("Silence"), nullptr);
    EXPECT_TRUE(tree.find("Silence")->traits.has(ui::AccessibilityTraits::selected));
    EXPECT_FALSE(tree.find("Rain")->traits.has(ui::AccessibilityTraits::selected));

    h.click("Rain");
    EXPECT_EQ(chosen, Soundscape::rain);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.current(), Soundscape::rain);
    EXPECT_EQ(haptics(), std::vector<platform::HapticPattern>{platform::HapticPattern::alignment});
    h.click("Rain");
    // Choosing the current tile again must not act as a toggle; stopping is left to Silence.
    EXPECT_TRUE(player.isPlaying()) << "the playing tile keeps playing";
    h.click("Silence");
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_FALSE(player.isPlaying());
    // Three clicks give three patterns, so the second click on Rain is felt although the sound did
    // not change.
    EXPECT_EQ(haptics().size(), 3u);
}

TEST_F(SoundViews, ThePillsPauseHoldsUntilPlayAndTheMenuChangesTheSession) {
    Rule session = easySession(wall(), "Write");
    session.soundscape = "rain";
    auto model = runningWith({session});
    ASSERT_TRUE(player.isPlaying());
    WindowHarness h(world.platform(), *model, screen(ui::View(SoundPill{session})), {400, 100});
    ASSERT_TRUE(h.content->accessibility().find("Pause sound"));
    EXPECT_TRUE(h.shows("Rain"));

    press(h, "Pause sound");
    EXPECT_FALSE(player.isPlaying());
    // The rule still blocks and still names rain, so a step that ignored the pause would start the
    // player again.
    steps(5);
    EXPECT_FALSE(player.isPlaying()) << "the model's step does not undo the pause";
    h.draw();
    press(h, "Play sound");
    EXPECT_TRUE(player.isPlaying());
    steps(2);
    EXPECT_TRUE(player.isPlaying());

    // The menu: eleven titles, a divider, Silence; a choice goes to the model for the rule.
    const auto items = SoundPill::menuItems(session, model.get());
    // Eleven sounds, one divider and Silence make 13, which puts the divider at index 11 and
    // Silence at 12.
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0].title, "Rain");
    EXPECT_TRUE(items[0].checked);
    EXPECT_TRUE(items[11].isDivider);
    EXPECT_EQ(items[12].title, "Silence");
    // Pauses first, so that the choice below has a pause to end.
    SoundPill::toggle(session, &player, model.get());
    ASSERT_FALSE(player.isPlaying());
    items[1].action();
    // The choice changes the rule in the model, found by its id. The local session is a separate
    // copy and still says rain.
    EXPECT_EQ(model->state().rule(session.id)->soundscape, "storm");
    EXPECT_EQ(model->state().settings.lastSoundscape, "storm");
    EXPECT_TRUE(player.isPlaying()) << "a new choice ends the pause";
    EXPECT_EQ(player.current(), Soundscape::storm);
    items[12].action();
    // Silence is stored as no soundscape at all, not as a name of its own.
    EXPECT_EQ(model->state().rule(session.id)->soundscape, std::nullopt);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundViews, ThePillsMenuOpensAboveItAtTheBottomOfTheWindow) {
    Rule session = easySession(wall(), "Write");
    session.soundscape = "rain";
    auto model = runningWith({session});
    WindowHarness h(world.platform(), *model,
                    screen(ui::popupMenuLayer(ui::VStack(ui::HorizontalAlignment::center, 0,
                                                         {ui::Spacer(), ui::View(SoundPill{session}).padding(20)}))),
                    {400, 500});
    h.click("Change sound");
    const ui::AccessibilityElement tree = h.content->accessibility();
    // Rain is also the pill's own text, so looking that up could find the pill instead of a menu
    // item.
    const ui::AccessibilityElement* first = tree.find("Storm");
    const ui::AccessibilityElement* last = tree.find("Silence");
    ASSERT_TRUE(first && last) << "the menu is open";
    const ui::Element* label = h.find("Change sound");
    ASSERT_NE(label, nullptr);
    EXPECT_GE(first->frame.minY(), 0);
    EXPECT_LT(last->frame.maxY(), label->frame.minY()) << "the whole menu lies above the pill";
    press(h, "Storm");
    EXPECT_EQ(model->state().rule(session.id)->soundscape, "storm");
}

TEST_F(SoundViews, APauseEndsWithItsRuleBlocking) {
    Rule session = easySession(wall(), "Write");
    session.soundscape = "ocean";
    auto model = runningWith({session});
    // The sound is playing at this point, so the toggle pauses it.
    SoundPill::toggle(session, &player, model.get());
    EXPECT_TRUE(model->isSoundPaused(session));
    model->takeBreak(session);
    EXPECT_FALSE(model->isSoundPaused(session)) << "on a break the rule no longer blocks";
    // Ending the break edits a copy of the state, which takes effect once committed. The sync then
    // applies it to the player at once, and ocean plays because the break dropped the pause; a
    // pause that outlived the break would keep it silent.
    AppState state = model->state();
    model->engine().endBreak(session.id, state);
    model->commit(state);
    model->syncSoundscape();
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(SoundViews, APillWithoutAKnownSoundscapeIsSilenceWithADisabledKey) {
    Rule session = easySession(wall(), "Write");
    // The rule stores its soundscape as text, so it can hold a name that matches no known sound.
    session.soundscape = "thunder";
    auto model = runningWith({session});
    WindowHarness h(world.platform(), *model, screen(ui::View(SoundPill{session})), {400, 100});
    EXPECT_TRUE(h.shows("Silence"));
    press(h, "Play sound");
    EXPECT_FALSE(player.isPlaying());
    // Calls the toggle directly, past the disabled key, to show that it too refuses to start
    // anything.
    SoundPill::toggle(session, &player, model.get());
    EXPECT_FALSE(player.isPlaying());

    // The disabled key is dimmed: its triangle is much fainter than on a pill that can play.
    Rule playable = session;
    playable.soundscape = "rain";
    WindowHarness enabled(world.platform(), *model, screen(ui::View(SoundPill{playable})), {400, 100});
    // Draws the window's display list on white and returns the lowest mean of red, green and blue
    // inside the key, where 0 is black and 1 is white. The darkest pixel stands for the triangle's
    // ink, whatever lighter pixels surround it.
    auto darkestInKey = [](const WindowHarness& harness) {
        ui::Bitmap bitmap(400, 100);
        bitmap.fill(ui::Color::white());
        ui::RasterRenderer().render(harness.list, bitmap, 1);
        const ui::Element* key = harness.content->host().root()->find(
            [](const ui::Element& e) { return e.explicitId && *e.explicitId == ui::Identity("soundKey"); });
        EXPECT_NE(key, nullptr);
        // EXPECT_NE records the failure but does not stop, so this return keeps the null key from
        // being read.
        if (!key) return 0.0;
        double darkest = 1;
        // At scale 1 the frame's coordinates are also pixel coordinates; fractions are cut off and
        // the far edge is left out.
        for (int y = static_cast<int>(key->frame.minY()); y < static_cast<int>(key->frame.maxY()); ++y)
            for (int x = static_cast<int>(key->frame.minX()); x < static_cast<int>(key->frame.maxX()); ++x) {
                const ui::Color c = bitmap.colorAt(x, y);
                darkest = std::min(darkest, (c.red + c.green + c.blue) / 3);
            }
        return darkest;
    };
    const double dim = darkestInKey(h), lit = darkestInKey(enabled);
    EXPECT_LT(lit, 0.2) << "the enabled triangle is drawn in its dark ink";
    // The margin is relative to the enabled key: if that one measured 0.1, the dimmed one would
    // have to be above 0.4.
    EXPECT_GT(dim, lit + 0.3);
}

} // namespace
} // namespace corve::testing
