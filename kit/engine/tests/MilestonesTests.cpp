/*
 * Checks the milestone lists built from a day history plus today's live record. Streak goals are
 * fed runs of days with kept blocks, focus goals are fed running totals of focus seconds, and both
 * report an earned day and a progress fraction per goal. The last test joins the two lists to pin
 * their ids and order, then edits earned days by hand to see which goal comes next.
 */
#include "kit/engine/Milestones.hpp"
#include "kit/engine/tests/UsageFixtures.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::usagetest;

namespace {

const DayKey kToday{2026, 12, 14};
// Steps through the Berlin calendar, so back(5) is 2026-12-09 whatever the clocks did in between.
DayKey back(int n) { return kToday.adding(-n, berlin()); }
Usage good(DayKey k) { return day(k, 0, 1); }

std::vector<std::optional<DayKey>> earned(const std::vector<Milestone>& ms) {
    std::vector<std::optional<DayKey>> out;
    for (const auto& m : ms) out.push_back(m.earnedOn);
    return out;
}

} // namespace

TEST(Milestones, StreakGoalsFromRunsAndCurrentStreak) {
    // Runs 1, 2, 3 ending five days ago, a gap, then 1, 2, 3 again up to today.
    const History twice({good(back(7)), good(back(6)), good(back(5)), good(back(2)), good(back(1))}, berlin());
    const auto ms = Milestones::streaks(twice, good(kToday), berlin());
    ASSERT_EQ(ms.size(), 4u);
    // The run ending at back(5) reached three days first. The second run reaches three again
    // today, yet the earlier date stays.
    EXPECT_EQ(earned(ms), (std::vector<std::optional<DayKey>>{back(5), std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(ms[0].progress, 1);
    EXPECT_DOUBLE_EQ(ms[1].progress, 3.0 / 7);
    EXPECT_DOUBLE_EQ(ms[3].progress, 3.0 / 100);

    // Six good days up to yesterday and a good vacation day today: current 7, no run of 7.
    std::vector<Usage> six;
    // Counts down from 6 so that the records are added oldest first.
    for (int i = 6; i >= 1; --i) six.push_back(good(back(i)));
    Usage vacation = good(kToday);
    vacation.onVacation = true;
    const auto seven = Milestones::streaks(History(six, berlin()), vacation, berlin());
    EXPECT_FALSE(seven[1].isEarned());
    // Progress follows the current streak, 7 of 7, while earning needs a run of seven days; the
    // two can therefore disagree.
    EXPECT_EQ(seven[1].progress, 1);
    // The third good day of back(6), back(5), back(4) earns the three-day goal.
    EXPECT_EQ(seven[0].earnedOn, back(4));

    // Empty history: from today alone.
    const auto alone = Milestones::streaks(History(), good(kToday), berlin());
    EXPECT_FALSE(alone[0].isEarned());
    EXPECT_DOUBLE_EQ(alone[0].progress, 1.0 / 3);
}

TEST(Milestones, FocusGoalsFromRunningTotals) {
    const History h({day(back(2), 1800), day(back(1), 1800)}, berlin());
    const auto ms = Milestones::focus(h, day(kToday, 0));
    ASSERT_EQ(ms.size(), 6u);
    EXPECT_EQ(ms[0].earnedOn, back(1)); // 3600 s reached exactly on the second day
    EXPECT_EQ(ms[0].progress, 1);
    EXPECT_FALSE(ms[1].isEarned());
    // 3600 s of the 36,000 s in ten hours.
    EXPECT_DOUBLE_EQ(ms[1].progress, 0.1);

    // Today's live focus counts; progress stops at 1.
    const auto big = Milestones::focus(History(), day(kToday, 11 * 3600));
    EXPECT_EQ(earned(big), (std::vector<std::optional<DayKey>>{kToday, kToday, std::nullopt, std::nullopt, std::nullopt,
                                                               std::nullopt}));
    EXPECT_EQ(big[1].progress, 1);
    EXPECT_DOUBLE_EQ(big[2].progress, 11.0 / 50);
}

TEST(Milestones, NextAndIds) {
    const auto all = [] {
        auto s = Milestones::streaks(History(), Usage(kToday), berlin());
        const auto f = Milestones::focus(History(), Usage(kToday));
        s.insert(s.end(), f.begin(), f.end());
        return s;
    }();
    std::vector<std::string> ids;
    for (const auto& m : all) ids.push_back(m.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"streak-3", "streak-7", "streak-30", "streak-100", "focusHours-1",
                                             "focusHours-10", "focusHours-50", "focusHours-100", "focusHours-500",
                                             "focusHours-1000"}));

    std::vector<Milestone> list = Milestones::focus(History(), Usage(kToday));
    // Earned days are set by hand, so the choice of the next goal is tested apart from the totals.
    list[0].earnedOn = kToday;
    list[1].earnedOn = kToday;
    EXPECT_EQ(Milestones::next(list), list[2]);
    for (auto& m : list) m.earnedOn = kToday;
    EXPECT_EQ(Milestones::next(list), std::nullopt);
    EXPECT_EQ(Milestones::next({}), std::nullopt);
}
