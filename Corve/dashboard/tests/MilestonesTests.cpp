// The milestones screen's figures and texts, its badges on the view harness, and the arch drawing.
#include "Corve/dashboard/MilestoneArch.hpp"
#include "Corve/dashboard/MilestonesView.hpp"
#include "Corve/interface/PathData.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "ui/view/ViewHarness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

// Checks the milestones screen from its wording down to its drawing: summary sentences, the choice
// of the next focus badge, the sun paths, and the draw commands of one arch. The text tests feed
// MilestoneFigures built by hand from a count of earned streaks, a current streak and a focus
// total in seconds. The agreement test instead derives the figures from a History plus today's
// Usage, so both ways of counting a streak meet there. The helpers share one calendar, built on
// the first call, whose en_US locale fixes the expected separators and month names.
const Calendar& berlin() {
    static const Calendar calendar("Europe/Berlin", "en_US");
    return calendar;
}

// The four streak milestones with the first `earned` of them earned.
std::vector<Milestone> streaks(std::size_t earned, std::int64_t current) {
    std::vector<Milestone> list;
    for (std::size_t i = 0; i < Milestones::streakDays.size(); ++i) {
        const std::int64_t days = Milestones::streakDays[i];
        // For an unearned milestone, progress is the plain ratio and is not capped: a current
        // streak of 5 gives 5/7, about 0.71, towards 7 days.
        Milestone m{Milestone::Kind::streak, days, std::nullopt,
                    static_cast<double>(current) / static_cast<double>(days)};
        if (i < earned) {
            m.earnedOn = DayKey(2026, 3, 5);
            // Replaces the ratio, which can pass 1 once a milestone is behind the current streak:
            // 120 days against 3 would give 40.
            m.progress = 1;
        }
        list.push_back(m);
    }
    return list;
}

// The six focus milestones as the kit makes them for a total, each earned once reached.
std::vector<Milestone> focus(double total) {
    std::vector<Milestone> list;
    for (const std::int64_t hours : Milestones::focusHours) {
        // The total is in seconds and the threshold in hours, hence the 3600: a total of 3600
        // gives 1 for the 1 hour badge and 0.1 for the 10 hour one.
        Milestone m{Milestone::Kind::focusHours, hours, std::nullopt,
                    std::min(1.0, total / (static_cast<double>(hours) * 3600))};
        // Reaching the threshold exactly earns it, so 3600 seconds earn the first badge and 3599
        // do not.
        if (total >= static_cast<double>(hours) * 3600) m.earnedOn = DayKey(2026, 3, 5);
        list.push_back(m);
    }
    return list;
}

// The earned count and the current streak are independent here, so a caller must pass a pair that
// fits together, such as 3 earned with a streak of 45.
MilestoneFigures figures(std::size_t streaksEarned, std::int64_t current, double total) {
    return MilestoneFigures{streaks(streaksEarned, current), focus(total), current, total};
}

// A vacation day made here carries the same app use and focus as an ordinary one, so the flag
// alone tells them apart.
Usage counting(DayKey key, bool vacation = false) {
    Usage u(key);
    u.apps["com.example.editor"] = 600;
    u.focus = 1800;
    u.onVacation = vacation;
    return u;
}

} // namespace

// Days to go are the next threshold less the current streak, 100 - 45 = 55, with "day" in the
// singular for 1. Focus hours so far are cut down, not rounded, so 9.5 hours read as 9. The
// no-break spaces are part of the expected text, and the hours so far stay ungrouped (1200) while
// the next threshold is grouped (1,000).
TEST(MilestoneTexts, SummariesOfStreaksAndFocusHours) {
    const struct {
        const char* name;
        MilestoneFigures figures;
        std::string streak, focus;
    } cases[] = {
        {"nothing yet", figures(0, 0, 0), "Next: 3 days, 3 days from now", "0\u00A0hr so far. Next: 1\u00A0hr"},
        {"a streak of 2", figures(0, 2, 3599), "Next: 3 days, 1 day from now", "0\u00A0hr so far. Next: 1\u00A0hr"},
        {"a streak of 5", figures(1, 5, 3600), "Next: 7 days, 2 days from now", "1\u00A0hr so far. Next: 10\u00A0hr"},
        {"hours truncated", figures(3, 45, 9.5 * 3600), "Next: 100 days, 55 days from now",
         "9\u00A0hr so far. Next: 10\u00A0hr"},
        {"the next is grouped", figures(4, 120, 600 * 3600), "Every streak milestone, kept.",
         "600\u00A0hr so far. Next: 1,000\u00A0hr"},
        {"every one earned", figures(4, 120, 1200 * 3600), "Every streak milestone, kept.", "1200\u00A0hr so far."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MilestonesView::streakSummary(c.figures), c.streak) << c.name;
        EXPECT_EQ(MilestonesView::focusSummary(c.figures, berlin()), c.focus) << c.name;
    }
}

// The index points at the first threshold above the total, so exactly 3600 seconds already give
// index 1, the 10 hour badge. Past the last threshold the answer is 0 again, so the index alone
// does not tell that case from a fresh start. Hours to go round up, so half an hour short of 1000
// is still 1, and they stop at 0 instead of turning negative.
TEST(MilestoneTexts, NextFocusBadgeIsStrictlyBeyondAndHoursToGoRoundUp) {
    const struct {
        double total;
        int next;
        std::int64_t threshold, toGo;
    } cases[] = {
        {0, 0, 1, 1},           {3599, 0, 1, 1},    {3600, 1, 10, 9},
        {9.5 * 3600, 1, 10, 1}, {0, 0, 1000, 1000}, {999.5 * 3600, 5, 1000, 1},
        {4e6, 0, 1000, 0}, // beyond every milestone: no bar; nothing left to go
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FocusBadge::nextIndex(c.total), c.next) << c.total;
        EXPECT_EQ(FocusBadge::hoursToGo(c.threshold, c.total), c.toGo) << c.total;
    }
    EXPECT_EQ(groupedNumber(1000, "en_US"), "1,000");
    EXPECT_EQ(groupedNumber(1000, "de_DE"), "1.000");
    EXPECT_EQ(groupedNumber(500, "en_US"), "500");
    EXPECT_EQ(earnedDateText({2026, 3, 5}, berlin()), "March 5");
}

// A streak the history counts is a streak the milestones count: vacation days passed over and today
// adding only when it counts. A disagreement would show "0 days from now".
TEST(MilestoneTexts, CurrentStreakAndStreakMilestonesAgree) {
    const DayKey today(2026, 12, 14);
    const struct {
        const char* name;
        std::vector<Usage> history;
        Usage today;
    } cases[] = {
        {"vacation between counting days",
         {counting({2026, 12, 10}), counting({2026, 12, 11}), counting({2026, 12, 12}, true), counting({2026, 12, 13})},
         counting(today)},
        {"today not counting yet",
         {counting({2026, 12, 11}), counting({2026, 12, 12}), counting({2026, 12, 13})},
         Usage(today)},
        {"vacation yesterday, today counting",
         {counting({2026, 12, 11}), counting({2026, 12, 12}), counting({2026, 12, 13}, true)},
         counting(today)},
        {"a vacation day that does not count",
         {counting({2026, 12, 11}), counting({2026, 12, 12}),
          [] {
              Usage u({2026, 12, 13});
              // Built without the helper because this vacation day must have no use or focus at
              // all.
              u.onVacation = true;
              return u;
          }()},
         counting(today)},
    };
    for (const auto& c : cases) {
        // History gets the past days, oldest first, and today is handed over separately, because
        // an unfinished today may add to the streak but must not break it.
        const History history(c.history, berlin());
        const MilestoneFigures f = MilestoneFigures::of(history, c.today, berlin());
        // Each case leaves at least three counting days, enough for the first milestone. The first
        // has four, the 10th, 11th, 13th and 14th, with the vacation on the 12th skipped.
        EXPECT_GE(f.currentStreak, 3) << c.name;
        for (const Milestone& m : f.streaks) {
            // The check runs one way: milestones above the current streak are not looked at.
            if (m.threshold <= f.currentStreak) {
                EXPECT_TRUE(m.isEarned()) << c.name << ": " << m.id();
            }
        }
        // The leading space matters: "10 days" contains "0 days" but not " 0 days".
        EXPECT_EQ(MilestonesView::streakSummary(f).find(" 0 days"), std::string::npos) << c.name;
    }
}

TEST(MilestoneArchTables, SunsAndWidths) {
    // The sizes are asserted first because the lines below index up to the last entry.
    ASSERT_EQ(streakSuns().size(), 4u);
    ASSERT_EQ(focusSuns().size(), 6u);
    EXPECT_EQ(streakSuns()[0], "M14 31a3 3 0 0 1 6 0z");
    EXPECT_EQ(streakSuns()[2], "M10.5 31a6.5 6.5 0 0 1 13 0z");
    EXPECT_EQ(streakSuns()[3], "M12.0 22.0a5.0 5.0 0 1 0 10.0 0a5.0 5.0 0 1 0 -10.0 0z");
    EXPECT_EQ(focusSuns()[3], "M10 31a7 7 0 0 1 14 0z");
    EXPECT_EQ(focusSuns()[4], "M12.5 25.0a4.5 4.5 0 1 0 9.0 0a4.5 4.5 0 1 0 -9.0 0z");
    EXPECT_EQ(focusSuns()[5], "M12.0 19.0a5.0 5.0 0 1 0 10.0 0a5.0 5.0 0 1 0 -10.0 0z");
    // Compares addresses, not contents: two calls must hand out the same table.
    EXPECT_EQ(&streakSuns(), &streakSuns()) << "built once";

    // Whole discs stay off the ground line (y = 31); half discs stand on it.
    for (const auto* table : {&streakSuns(), &focusSuns()})
        for (const std::string& d : *table) {
            const ui::Rect bounds = svgPath(d).bounds();
            // A whole disc is two arcs with the flags 1 0, while a half disc is a single arc with
            // 0 1, so this substring tells them apart. The disc starting at "M12.0 22.0" with
            // radius 5 is centred on y = 22 and ends at 27, clear of the ground.
            const bool whole = d.find(" 1 0 ") != std::string::npos;
            if (whole) {
                EXPECT_LT(bounds.maxY(), 31 - 1e-9) << d;
            } else {
                EXPECT_NEAR(bounds.maxY(), 31, 1e-9) << d;
            }
            // The two limits lie 7.7 either side of the centre, x = 17. The half disc of radius 7
            // spans 10 to 24 and just fits.
            EXPECT_GT(bounds.minX(), 9.3) << d << " clears the arch's inner edge";
            EXPECT_LT(bounds.maxX(), 24.7) << d;
        }

    const struct {
        // Everything scales by size / 34: at 52 the unit is 1.529 and the arch 2.6 times that,
        // 3.976. The expected values are rounded to three decimals, hence the tolerance of 5e-4.
        double size, unit, arch, sun, dash;
    } cases[] = {{34, 1, 2.6, 1.2, 2}, {52, 1.529, 3.976, 1.835, 3.059}, {80, 2.353, 6.118, 2.824, 4.706}};
    for (const auto& c : cases) {
        const MilestoneArch::Widths w = MilestoneArch::widths(c.size);
        EXPECT_NEAR(w.unit, c.unit, 5e-4) << c.size;
        EXPECT_NEAR(w.arch, c.arch, 5e-4) << c.size;
        EXPECT_NEAR(w.sun, c.sun, 5e-4) << c.size;
        EXPECT_NEAR(w.dash, c.dash, 5e-4) << c.size;
    }
}

TEST(MilestoneArchDrawing, EarnedIsSolidEmberUnderPrimaryLockedIsOneUnlitColourDashed) {
    auto strokesAndFills = [](bool earned) {
        // At size 34 the unit is 1, so the widths and dashes below are the unscaled ones.
        ui::ViewHarness h(ui::View(MilestoneArch{earned, streakSuns()[1], 34}), {34, 34});
        std::vector<ui::StrokePath> strokes;
        std::vector<ui::FillPath> fills;
        for (const auto& command : h.displayList().commands) {
            // Commands are copied out because the harness and its display list end with this
            // lambda. Each vector keeps the drawing order.
            if (const auto* s = std::get_if<ui::StrokePath>(&command.variant())) strokes.push_back(*s);
            if (const auto* f = std::get_if<ui::FillPath>(&command.variant())) fills.push_back(*f);
        }
        return std::pair{strokes, fills};
    };
    const ui::Color unlit = ui::Color::rgb(0xC9 / 255.0, 0xD2 / 255.0, 0xC8 / 255.0, 1);

    const auto [earnedStrokes, earnedFills] = strokesAndFills(true);
    ASSERT_EQ(earnedStrokes.size(), 1u);
    ASSERT_EQ(earnedFills.size(), 1u);
    EXPECT_EQ(earnedFills[0].paint, ui::Paint(CorvePalette::ember.light.color()));
    EXPECT_EQ(earnedStrokes[0].paint, ui::Paint(CorvePalette::primary.light.color()));
    EXPECT_TRUE(earnedStrokes[0].style.dash.empty());
    EXPECT_EQ(earnedStrokes[0].style.cap, ui::LineCap::round);
    EXPECT_DOUBLE_EQ(earnedStrokes[0].style.width, 2.6);

    const auto [lockedStrokes, lockedFills] = strokesAndFills(false);
    EXPECT_TRUE(lockedFills.empty()) << "a locked sun is not filled";
    ASSERT_EQ(lockedStrokes.size(), 2u);
    const ui::StrokePath& sun = lockedStrokes[0]; // the sun below, the arch above
    // The butt cap checked below keeps these gaps open: round caps on a 1.2 wide stroke would
    // reach 0.6 into each end of a gap of 2 and leave 0.8.
    EXPECT_EQ(sun.style.dash, (std::vector<double>{2, 2}));
    EXPECT_DOUBLE_EQ(sun.style.width, 1.2);
    EXPECT_EQ(sun.style.cap, ui::LineCap::butt);
    EXPECT_EQ(sun.paint, ui::Paint(unlit));
    EXPECT_EQ(lockedStrokes[1].paint, ui::Paint(unlit));
    EXPECT_TRUE(lockedStrokes[1].style.dash.empty());
}
