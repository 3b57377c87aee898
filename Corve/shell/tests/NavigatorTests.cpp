/*
 * The tests check which writes to a navigator change it and which of its observers hear about
 * them. The fixture subscribes to four properties of a fresh navigator before each test and counts
 * the calls for each, so a test can tell a real change from a write of an equal value. Choosing
 * the focus screen has a side effect on the session flag, and several tests pin down its limits. A
 * last test, without the fixture, covers the names and order of the screens.
 */
#include "Corve/shell/Navigator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corve::Rule;
using corve::Screen;
using corve::ScreenInfo;
using corve::WaitingRoomPurpose;

namespace {

// Counts the notifications of each field of a fresh navigator.
class Navigator : public ::testing::Test {
protected:
    void SetUp() override {
        using P = corve::Navigator::Property;
        // The enum value serves as index into counts, which therefore needs a slot for each of the
        // four properties listed here.
        for (auto property : {P::screen, P::waiting, P::editing, P::showsSession})
            subscriptions.push_back(
                navigator.observe(property, [this, property] { ++counts[static_cast<std::size_t>(property)]; }));
    }
    int count(corve::Navigator::Property property) const { return counts[static_cast<std::size_t>(property)]; }
    int total() const { return counts[0] + counts[1] + counts[2] + counts[3]; }

    // The number goes into the last byte of the id and into the name, so two calls with the same
    // number give equal rules and different small numbers give different ones. Only 0 to 255 fit
    // into the byte.
    static Rule rule(int n) {
        Rule made;
        made.id.bytes[15] = static_cast<std::uint8_t>(n);
        made.name = "Rule " + std::to_string(n);
        return made;
    }

    // Spelled out in full because the fixture has the same short name. The order of the members
    // matters as well: subscriptions are destroyed first, while the navigator and the counters
    // they refer to still exist.
    corve::Navigator navigator;
    int counts[4] = {0, 0, 0, 0};
    std::vector<platform::Subscription> subscriptions;
};

using Property = corve::Navigator::Property;

} // namespace

TEST_F(Navigator, StartsOnTodayWithNothingPending) {
    EXPECT_EQ(navigator.screen(), Screen::today);
    EXPECT_FALSE(navigator.waiting());
    EXPECT_FALSE(navigator.editing());
    EXPECT_TRUE(navigator.showsSession());
    // The shared navigator is one object however often it is asked for; the other checks use the
    // fixture's own, so no state passes between tests.
    EXPECT_EQ(&corve::Navigator::shared(), &corve::Navigator::shared());
}

TEST_F(Navigator, ChoosingFocusShowsTheRunningSessionAgain) {
    // The user left the running-session view.
    navigator.setShowsSession(false);
    // Today is already the screen, so this changes nothing, and the session flag's count stays at
    // 1 from the line before.
    navigator.setScreen(Screen::today);
    EXPECT_EQ(count(Property::showsSession), 1);

    navigator.setScreen(Screen::focus);
    EXPECT_EQ(navigator.screen(), Screen::focus);
    EXPECT_TRUE(navigator.showsSession());
    EXPECT_EQ(count(Property::screen), 1);
    EXPECT_EQ(count(Property::showsSession), 2);

    // Focus again while focus is shown: the session view is shown again without a screen change.
    navigator.setShowsSession(false);
    navigator.setScreen(Screen::focus);
    EXPECT_TRUE(navigator.showsSession());
    EXPECT_EQ(count(Property::screen), 1);
    // The flag went false, true, false, true, which makes four notifications, while the screen
    // changed just once.
    EXPECT_EQ(count(Property::showsSession), 4);
}

TEST_F(Navigator, EqualWritesNotifyNobody) {
    navigator.setScreen(Screen::focus);
    // Taken after moving to focus, so that the one real change is left out of the comparison.
    const int before = total();
    navigator.setScreen(Screen::focus); // focus shown, session shown
    navigator.setShowsSession(true);
    navigator.setWaiting(std::nullopt);
    navigator.setEditing(std::nullopt);
    EXPECT_EQ(total(), before);

    navigator.setEditing(rule(1));
    // rule(1) builds a new object each time, so the single notification shows that values are
    // compared and not identities.
    navigator.setEditing(rule(1));
    navigator.setWaiting(corve::Navigator::Waiting{rule(1), WaitingRoomPurpose::takeBreak});
    navigator.setWaiting(corve::Navigator::Waiting{rule(1), WaitingRoomPurpose::takeBreak});
    EXPECT_EQ(count(Property::editing), 1);
    EXPECT_EQ(count(Property::waiting), 1);
}

TEST_F(Navigator, OtherScreensLeaveTheSessionFlagAlone) {
    for (bool shows : {true, false}) {
        // Run with both values: starting from true alone would not reveal a screen that switches
        // the flag on, as focus does.
        navigator.setShowsSession(shows);
        for (auto screen : {Screen::today, Screen::blocks, Screen::insights, Screen::milestones, Screen::settings}) {
            navigator.setScreen(screen);
            EXPECT_EQ(navigator.showsSession(), shows) << ScreenInfo::rawValue(screen);
        }
    }
}

// Only one request is pending at a time and a new one takes its place without being queued.
// Equality covers the purpose and the whole rule, so the same rule with another purpose or another
// name notifies again, and so does clearing it.
TEST_F(Navigator, ARequestForAnotherPurposeReplacesThePendingOne) {
    navigator.setWaiting(corve::Navigator::Waiting{rule(1), WaitingRoomPurpose::endSession});
    navigator.setWaiting(corve::Navigator::Waiting{rule(1), WaitingRoomPurpose::takeBreak});
    ASSERT_TRUE(navigator.waiting());
    EXPECT_EQ(navigator.waiting()->purpose, WaitingRoomPurpose::takeBreak);
    EXPECT_EQ(count(Property::waiting), 2);

    // A changed copy of the rule is a different request too.
    auto renamed = rule(1);
    renamed.name = "Renamed";
    navigator.setWaiting(corve::Navigator::Waiting{renamed, WaitingRoomPurpose::takeBreak});
    EXPECT_EQ(count(Property::waiting), 3);
    navigator.setWaiting(std::nullopt);
    EXPECT_EQ(count(Property::waiting), 4);
}

TEST(Screen, RawValuesTitlesAndOrder) {
    const std::vector<std::pair<Screen, std::string>> expected{
        {Screen::today, "Today"},       {Screen::focus, "Focus"},           {Screen::blocks, "Blocks"},
        {Screen::insights, "Insights"}, {Screen::milestones, "Milestones"}, {Screen::settings, "Settings"}};
    ASSERT_EQ(ScreenInfo::allCases().size(), expected.size());
    // Checks position as well as title, so reordering the screens fails here even if every title
    // is right.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ScreenInfo::allCases()[i], expected[i].first);
        EXPECT_EQ(ScreenInfo::title(expected[i].first), expected[i].second);
    }
    // Raw values are lower case and matched exactly: a title, another case, an empty string or a
    // trailing space gives no screen at all, with no fallback to a default.
    for (const auto& [raw, screen] :
         std::vector<std::pair<std::string, std::optional<Screen>>>{{"focus", Screen::focus},
                                                                    {"milestones", Screen::milestones},
                                                                    {"Focus", std::nullopt},
                                                                    {"Today", std::nullopt},
                                                                    {"", std::nullopt},
                                                                    {"focus ", std::nullopt}})
        EXPECT_EQ(ScreenInfo::fromRawValue(raw), screen) << '"' << raw << '"';
}
