/*
 * Checks the edits made in the settings pane: the goal, the weekly hours, the default sound, the
 * volume and the always allowed list. Some tests call the pane's static functions directly; others
 * open the pane in the fixture's harness, work a control through its accessibility element and
 * then look at the model's state. Where a change must not be saved, the test compares the model's
 * count of local writes before and after. The harness has to draw again before a control or text
 * reflects a change made directly on the model.
 */
#include "Corve/settings/SettingsAlwaysAllowed.hpp"
#include "Corve/settings/tests/SettingsFixture.hpp"

#include <gtest/gtest.h>

namespace corve::testing {
namespace {

// MARK: - Goal

TEST(SettingsGoal, TheStoredFormIsTrimmedCutTo200CharactersAndAbsentWhenEmpty) {
    // "👍🏽" is two code points and one user-perceived character.
    const std::string thumbs = "👍🏽";
    // One thumb takes 8 bytes in UTF-8, so this text has 250 characters, 500 code points and 2000
    // bytes. The cut must leave 200 thumbs; counting code points would leave 100, counting bytes
    // 25.
    std::string long250;
    for (int i = 0; i < 250; ++i) long250 += thumbs;
    std::string first200;
    for (int i = 0; i < 200; ++i) first200 += thumbs;
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> stored;
    };
    // Trimming comes with a second rule: a text with nothing left is stored as absent. The last
    // case sits exactly on the limit and must come through whole.
    const Case cases[] = {
        {"spaces and line breaks", "  ship the book \n", std::string("ship the book")},
        {"only white space", " \t\n ", std::nullopt},
        {"empty", "", std::nullopt},
        {"250 characters", long250, first200},
        {"200 characters", first200, first200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsView::storedGoal(c.text), c.stored);
    }
}

TEST_F(SettingsPane, TypingSavesTheGoalOnlyWhenTheTrimmedTextChanges) {
    makeModel();
    // A baseline rather than zero, since making the model may already have written.
    const std::int64_t before = model->localWrites();
    EXPECT_TRUE(SettingsView::saveGoal(*model, "  ship the book  "));
    EXPECT_EQ(model->state().settings.goal, std::optional<std::string>("ship the book"));
    EXPECT_FALSE(SettingsView::saveGoal(*model, "  ship the book   ")) << "a trailing space writes nothing";
    // Two calls, one write: the second text trims to the goal already stored.
    EXPECT_EQ(model->localWrites(), before + 1);
    EXPECT_TRUE(SettingsView::saveGoal(*model, ""));
    EXPECT_FALSE(model->state().settings.goal) << "cleared: absent, not empty";
}

TEST_F(SettingsPane, AProfileGoalFillsAnEmptyFieldAndIsStoredOnce) {
    world.services();
    std::optional<std::string> profileGoal = "run a marathon";
    // The model's goal falls back to the account profile's.
    model = std::make_unique<MacModel>(world.world.platform(), [&] {
        // The usual services with one replaced: the profile's goal comes from the variable above.
        MacModel::Services s = world.services();
        s.profileGoal = [&profileGoal] { return profileGoal; };
        return s;
    }());
    // This model doesn't come from makeModel, so the test marks it started and evaluates it itself
    // before opening the pane.
    model->markStarted();
    model->evaluate();
    open();
    // Opening the pane is enough to store the profile's goal; nothing has been typed.
    EXPECT_EQ(model->state().settings.goal, std::optional<std::string>("run a marathon"));
    EXPECT_TRUE(harness->shows("run a marathon")) << harness->texts();
    const std::int64_t writes = model->localWrites();
    // Drops the first pane, so that the second one loads its goal afresh, this time from the
    // stored settings.
    harness.reset();
    open();
    EXPECT_EQ(model->localWrites(), writes) << "opening again writes nothing";

    // A goal stored as an empty text is loaded as empty, even with a profile goal.
    AppState empty = model->state();
    // Present but empty, which differs from absent: it keeps the profile's goal from coming back.
    empty.settings.goal = "";
    model->commit(empty);
    EXPECT_EQ(SettingsView::loadedGoal(*model), "");
}

TEST(SettingsGoal, TheProfileIsSentOnlyWhenItsGoalDiffersFromTheStoredOne) {
    AccountProfile profile;
    profile.name = "Ada";
    profile.goal = "ship the book";
    AccountProfile noGoal = profile;
    noGoal.goal.reset();
    struct Case {
        const char* name;
        std::optional<AccountProfile> profile;
        std::optional<std::string> stored;
        // The outer optional says whether a profile is sent, the inner one which goal it carries.
        // "Cleared" needs both: a profile is sent, and its goal is absent.
        std::optional<std::optional<std::string>> sent; // none: nothing sent
    };
    const Case cases[] = {
        {"signed out", std::nullopt, std::string("x"), std::nullopt},
        {"same goal", profile, std::string("ship the book"), std::nullopt},
        {"absent on both", noGoal, std::nullopt, std::nullopt},
        {"changed", profile, std::string("run"), std::optional<std::string>("run")},
        {"cleared", profile, std::nullopt, std::optional<std::string>()},
        {"new", noGoal, std::string("run"), std::optional<std::string>("run")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sent = SettingsView::profileToSync(c.profile, c.stored);
        // Has to stop the test on a mismatch, because *c.sent is read below whenever something was
        // sent.
        ASSERT_EQ(sent.has_value(), c.sent.has_value());
        if (!sent) continue;
        EXPECT_EQ(sent->goal, *c.sent);
        EXPECT_EQ(sent->name, std::optional<std::string>("Ada")) << "the rest of the profile is kept";
    }
}

TEST_F(SettingsPane, TheWeeklyGoalIsWholeHoursBetweenOneAndSixty) {
    struct Case {
        std::optional<std::int64_t> minutes;
        std::int64_t hours;
    };
    // An absent goal reads as 10 hours, and a part of an hour is dropped: 90 minutes are 1.5 hours
    // and give 1.
    for (const Case c : {Case{std::nullopt, 10}, Case{90, 1}, Case{600, 10}, Case{3600, 60}}) {
        Settings settings;
        settings.goalWeeklyMinutes = c.minutes;
        EXPECT_EQ(SettingsView::weeklyFocusHours(settings), c.hours);
    }
    makeModel();
    open();
    ASSERT_TRUE(harness->shows("10")) << harness->texts();
    control("hr")->perform("increment");
    // One step is one hour: from the default of 10 to 11 hours, 11 * 60 = 660 minutes.
    EXPECT_EQ(model->state().settings.goalWeeklyMinutes, std::optional<std::int64_t>(660));
    SettingsView::setWeeklyFocusHours(*model, 60);
    // Draws so that the control works from the 60 hours just set, not from the 11 it showed
    // before.
    harness->draw();
    control("hr")->perform("increment");
    // 60 * 60 = 3600 minutes, unchanged by the increment.
    EXPECT_EQ(model->state().settings.goalWeeklyMinutes, std::optional<std::int64_t>(3600)) << "60 holds";
    SettingsView::setWeeklyFocusHours(*model, 1);
    harness->draw();
    control("hr")->perform("decrement");
    EXPECT_EQ(model->state().settings.goalWeeklyMinutes, std::optional<std::int64_t>(60)) << "1 holds";
}

// MARK: - Soundscapes

TEST(SettingsSounds, NamesAreInSentenceCaseAndAnUnknownDefaultReadsSilence) {
    std::vector<std::string> names;
    for (const Soundscape s : allSoundscapes) names.push_back(SettingsView::soundName(s));
    // The order counts as well as the spelling, since the whole list is compared.
    EXPECT_EQ(names, (std::vector<std::string>{"Rain", "Storm", "Ocean", "Stream", "Forest", "Wind", "Fireplace",
                                               "Café", "Brown noise", "Pink noise", "White noise"}));
    struct Case {
        std::optional<std::string> stored;
        const char* label;
    };
    // Stored names match by exact case: "brownNoise" is known, while "BrownNoise" reads as silence
    // just like the unknown "thunder".
    for (const Case& c : {Case{std::nullopt, "Silence"}, Case{"brownNoise", "Brown noise"}, Case{"thunder", "Silence"},
                          Case{"BrownNoise", "Silence"}}) {
        Settings settings;
        settings.lastSoundscape = c.stored;
        EXPECT_EQ(SettingsView::defaultSoundLabel(settings), c.label);
    }
}

TEST_F(SettingsPane, ChoosingADefaultSoundStoresItAndPlaysNothing) {
    open();
    ASSERT_TRUE(harness->shows("Silence")) << harness->texts();
    SettingsView::setDefaultSound(*model, Soundscape::brownNoise);
    EXPECT_EQ(model->state().settings.lastSoundscape, std::optional<std::string>("brownNoise"));
    // The choice is a setting only; the player must stay idle.
    EXPECT_FALSE(player->isPlaying());
    harness->draw();
    EXPECT_TRUE(harness->shows("Brown noise"));
    SettingsView::clearDefaultSound(*model);
    // Silence is stored as an absent value, not as a name of its own.
    EXPECT_FALSE(model->state().settings.lastSoundscape);
}

TEST_F(SettingsPane, TheVolumeControlSetsThePlayerClampedToItsEnds) {
    open();
    const auto* volume = control("Volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->value, "70 percent");
    // Five steps up from 70 percent must end at exactly 1.0. The control is looked up anew for
    // each step.
    for (int i = 0; i < 5; ++i) control("Volume")->perform("increment");
    EXPECT_FLOAT_EQ(player->volume(), 1.0f);
    // The clamped volume is also what the defaults keep.
    EXPECT_EQ(world.world.defaults.floatValue(SoundscapePlayer::kVolumeKey), std::optional<double>(1.0));
}

// MARK: - Always allowed

TEST_F(SettingsPane, TheAlwaysAllowedListAddsRemovesEveryCopyAndIsNeverStoredEmpty) {
    makeModel();
    platform::Platform platform = world.world.platform();
    const InstalledApp slack{"com.slack", "Slack", std::nullopt, {}};
    const InstalledApp zoom{"us.zoom", "Zoom", std::nullopt, {}};
    EXPECT_TRUE(AlwaysAllowedEditor::add(*model, &platform, slack));
    EXPECT_TRUE(AlwaysAllowedEditor::add(*model, &platform, zoom));
    EXPECT_TRUE(AlwaysAllowedEditor::add(*model, &platform, slack));
    // Adding doesn't look for duplicates: the second Slack goes to the end of the list and both
    // copies stay, in the order they were added.
    EXPECT_EQ(AlwaysAllowedEditor::listed(*model), (std::vector<std::string>{"com.slack", "us.zoom", "com.slack"}));
    // Of the three installed apps, Slack and Zoom are already listed, so the menu is left with
    // GIMP.
    EXPECT_EQ(AlwaysAllowedEditor::menuApps({slack, zoom, {"org.gimp", "GIMP", std::nullopt, {}}},
                                            AlwaysAllowedEditor::listed(*model))
                  .size(),
              1u);
    EXPECT_TRUE(AlwaysAllowedEditor::remove(*model, &platform, "com.slack"));
    // One removal takes out both copies of Slack, which brings the list from three entries to one.
    EXPECT_EQ(model->state().settings.alwaysAllowed, std::optional<std::vector<std::string>>({"us.zoom"}));
    EXPECT_TRUE(AlwaysAllowedEditor::remove(*model, &platform, "us.zoom"));
    EXPECT_FALSE(model->state().settings.alwaysAllowed) << "absent, not empty";
    // Three additions and two removals, each of which saved.
    EXPECT_EQ(world.world.haptics.performed.size(), 5u) << "one tap per save";
}

TEST_F(SettingsPane, WhileHardcoreRunsTheListIsLockedAndNothingIsSavedOrFelt) {
    // The session is committed together with a list that has one entry, so there is a chip whose
    // remove key can be tried under the lock.
    AppState state = stateWith({hardcoreSession(world.wall())});
    state.settings.alwaysAllowed = std::vector<std::string>{"com.slack"};
    makeModel();
    model->commit(state);
    open();
    EXPECT_TRUE(harness->shows(AlwaysAllowedEditor::kLockedNote)) << harness->texts();
    const std::int64_t writes = model->localWrites();
    // Kept in a variable because find gives a pointer into this tree, which must outlive the calls
    // below.
    const ui::AccessibilityElement chips = tree();
    const ui::AccessibilityElement* removeKey = chips.find("Remove com.slack");
    ASSERT_NE(removeKey, nullptr);
    // The remove key is still in the tree while the list is locked, so pressing it must change
    // nothing.
    removeKey->perform();
    platform::Platform platform = world.world.platform();
    EXPECT_FALSE(AlwaysAllowedEditor::add(*model, &platform, {"us.zoom", "Zoom", std::nullopt, {}}));
    // Covers both attempts, the key press and the direct call to add.
    EXPECT_EQ(model->localWrites(), writes);
    EXPECT_TRUE(world.world.haptics.performed.empty());
    EXPECT_EQ(AlwaysAllowedEditor::listed(*model), std::vector<std::string>{"com.slack"});
}

} // namespace
} // namespace corve::testing
