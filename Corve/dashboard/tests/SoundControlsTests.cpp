// The volume slider: its values, its drag (the mix at once, the stored volume at most four times a
// second and at the end) and its accessibility element.
#include "Corve/dashboard/VolumeControl.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "platform/MemoryUserDefaults.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace corve::testing {
namespace {

// Counts how often the defaults are written out.
class CountingDefaults final : public platform::MemoryUserDefaults {
public:
    using MemoryUserDefaults::MemoryUserDefaults;
    int persists = 0;

protected:
    bool persist(const nlohmann::json&) override {
        ++persists;
        return true;
    }
};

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
    for (const Case c : {Case{70, 140, 0.5}, Case{-20, 140, 0}, Case{400, 140, 1}, Case{0, 140, 0}, Case{140, 140, 1},
                         Case{10, 0, 0}, Case{std::nan(""), 140, 0}})
        EXPECT_DOUBLE_EQ(VolumeControl::volumeAt(c.x, c.width), c.volume) << c.x << " of " << c.width;

    struct Shown {
        double volume;
        const char* percent;
        const char* spoken;
    };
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
        drag.change(w.player, volume, 100 + i / 60.0);
        EXPECT_FLOAT_EQ(w.player.renderer().controls().words[0].load(), static_cast<float>(volume)) << i;
        EXPECT_DOUBLE_EQ(*drag.shown(), volume);
    }
    const int during = w.defaults.persists - before;
    EXPECT_GE(during, 1);
    EXPECT_LE(during, 4);
    drag.end(w.player, 0.25);
    EXPECT_EQ(w.defaults.persists - before, during + 1) << "the drag's end is stored";
    EXPECT_FLOAT_EQ(w.player.volume(), 0.25f);
    EXPECT_DOUBLE_EQ(*w.defaults.floatValue(SoundscapePlayer::kVolumeKey), 0.25);
    EXPECT_FALSE(drag.shown());
}

TEST(VolumeControl, SliderDragAndAccessibility) {
    PlayerWorld w;
    w.player.setVolume(0.7f);
    SoundscapePlayer* player = &w.player;
    platform::Platform* platform = &w.platform;
    auto content = std::make_shared<ui::ViewWindowContent>(
        ui::View(VolumeControl{140, false, player}).padding(20).environment([platform](ui::Environment& e) {
            e.set<ui::PlatformKey>(platform);
        }));
    double time = 0;
    auto draw = [&] {
        for (int i = 0; i < 2; ++i) content->draw({180, 58}, time += 0.01);
    };
    draw();

    auto element = [&] {
        const ui::AccessibilityElement tree = content->accessibility();
        const ui::AccessibilityElement* found = tree.find("Volume");
        return found ? *found : ui::AccessibilityElement{};
    };
    EXPECT_EQ(element().value, "70 percent");
    for (int i = 0; i < 5; ++i) {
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
    pointer(ui::PointerEvent::Kind::down, 55);
    EXPECT_NEAR(w.player.volume(), 0.25, 1e-6);
    pointer(ui::PointerEvent::Kind::move, 5);
    EXPECT_EQ(element().value, "0 percent");
    pointer(ui::PointerEvent::Kind::move, 300);
    pointer(ui::PointerEvent::Kind::up, 300);
    EXPECT_FLOAT_EQ(w.player.volume(), 1.0f);
    EXPECT_DOUBLE_EQ(*w.defaults.floatValue(SoundscapePlayer::kVolumeKey), 1.0);
}

} // namespace
} // namespace corve::testing
