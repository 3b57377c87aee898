// The status item's label: which arch it shows, the countdown in its tooltip, and what the updater
// hands the tray (the icon only when its variant or the appearance changes).

#include "Corve/shell/MenuBar.hpp"

#include "Corve/interface/PathData.hpp"
#include "Corve/shell/tests/MenuBarFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corve;
using namespace corve::testing;

namespace {

class MenuBarLabelTest : public MenuBarFixture {
protected:
    // A one-off easy session of `minutes` from now.
    Rule session(std::int64_t minutes) {
        Rule rule = easySession(world.wall());
        rule.endsAt = world.wall().adding(static_cast<double>(minutes) * 60);
        return rule;
    }
};

} // namespace

TEST_F(MenuBarLabelTest, NoSessionShowsTheWholeArchAndNoCountdown) {
    MacModel& m = running();
    EXPECT_FALSE(MenuBarLabel::onBreak(m));
    EXPECT_EQ(MenuBarLabel::countdown(m, true), std::nullopt);
    EXPECT_EQ(MenuBarLabel::countdown(m, false), std::nullopt);
    // The two variants are the two arch paths, parsed once each.
    EXPECT_EQ(&MenuBarLabel::icon(false), &cachedSVGPath(MenuBarLabel::kArch));
    EXPECT_EQ(&MenuBarLabel::icon(true), &cachedSVGPath(MenuBarLabel::kBrokenArch));
    EXPECT_NE(&MenuBarLabel::icon(true), &MenuBarLabel::icon(false));
}

TEST_F(MenuBarLabelTest, CountdownFieldsAndTheDroppedFraction) {
    MacModel& m = running();
    m.commit(stateWith({session(60)}));
    m.refresh();
    // Exactly an hour: three fields; a second less: two.
    EXPECT_EQ(MenuBarLabel::countdown(m, true), "1:00:00");
    world.world.advance(1);
    EXPECT_EQ(MenuBarLabel::countdown(m, true), "59:59");
    // Switched off: no text in any state.
    EXPECT_EQ(MenuBarLabel::countdown(m, false), std::nullopt);
    // The fraction is dropped: 0.6 s left reads 0:00 (the trusted time runs 0.4 s ahead).
    world.enforcer.skew = 0.4;
    world.world.advance(3598);
    EXPECT_EQ(MenuBarLabel::countdown(m, true), "0:00");
}

TEST_F(MenuBarLabelTest, ABreakOpensTheArchAndCountsToItsEnd) {
    MacModel& m = running();
    const Rule rule = session(60);
    m.commit(stateWith({rule}));
    m.takeBreak(rule);
    ASSERT_TRUE(MenuBarLabel::onBreak(m)) << m.errorMessage().value_or("");
    // The default break of 5 minutes, not the session's hour.
    EXPECT_EQ(MenuBarLabel::countdown(m, true), "5:00");
    world.world.advance(5 * 60 + 1);
    EXPECT_FALSE(MenuBarLabel::onBreak(m));
    EXPECT_EQ(MenuBarLabel::countdown(m, true), "54:59");
}

TEST_F(MenuBarLabelTest, TheUpdaterHandsOverTheIconOnlyWhenItsVariantOrTheAppearanceChanges) {
    MacModel& m = running();
    std::vector<std::pair<const ui::Path*, ui::Appearance>> icons;
    std::vector<std::string> tips;
    MenuBarLabelUpdater updater({[&](const ui::Path& path, ui::Appearance a) { icons.emplace_back(&path, a); },
                                 [&](const std::string& tip) { tips.push_back(tip); }});

    updater.update(m, true, ui::Appearance::light);
    updater.update(m, true, ui::Appearance::light);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].first, &MenuBarLabel::icon(false));
    EXPECT_EQ(tips, std::vector<std::string>{""}); // no session: an empty tooltip

    const Rule rule = session(60);
    m.commit(stateWith({rule}));
    m.refresh();
    updater.update(m, true, ui::Appearance::light);
    EXPECT_EQ(icons.size(), 1u); // still the whole arch
    EXPECT_EQ(tips.back(), "1:00:00");
    world.world.advance(1);
    updater.update(m, true, ui::Appearance::light);
    updater.update(m, true, ui::Appearance::light); // the same second: nothing new
    EXPECT_EQ(tips, (std::vector<std::string>{"", "1:00:00", "59:59"}));

    m.takeBreak(rule);
    updater.update(m, true, ui::Appearance::light);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[1].first, &MenuBarLabel::icon(true));
    updater.update(m, true, ui::Appearance::dark);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[2], std::make_pair(&MenuBarLabel::icon(true), ui::Appearance::dark));

    // The countdown switched off: the tooltip empties, the icon stays.
    updater.update(m, false, ui::Appearance::dark);
    EXPECT_EQ(tips.back(), "");
    EXPECT_EQ(icons.size(), 3u);
    EXPECT_EQ(updater.shownVariant(), true);
}

TEST_F(MenuBarLabelTest, TheCountdownSwitchDefaultsToOn) {
    auto platform = world.world.platform();
    EXPECT_TRUE(MenuBarLabel::countdownSwitchedOn(platform));
    world.world.defaults.setBool(MenuBarLabel::kCountdownKey, false);
    EXPECT_FALSE(MenuBarLabel::countdownSwitchedOn(platform));
}
