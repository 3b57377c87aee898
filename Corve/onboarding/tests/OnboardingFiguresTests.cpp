/*
 * Checks the arithmetic behind the time the onboarding says can be won back, and how those numbers
 * are written out. Daily hours give a daily cut, and the expected days per year and years up to
 * age 80 follow from that cut. The same table rows check both number and text, so a change in
 * rounding shows up in both. The last tests cover the number sequence from rollValues and the
 * lookup of chosen options.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"

using namespace corve;

TEST(OnboardingFigures, WorkedExamplesOfTheDailyCut) {
    struct Case {
        double hours;
        double cut;
        std::int64_t days;
        const char* cutText;
        const char* hoursText;
    };
    // The cuts fit a third of the hours rounded to the nearest half, and at least 0.5: 4 ÷ 3 =
    // 1.33 gives 1.5, and 0 still gives 0.5. Days are the cut × 365 ÷ 24, rounded down: 1.5 × 365
    // ÷ 24 = 22.8 gives 22.
    for (const Case& c : std::vector<Case>{{1, 0.5, 7, "30\u00A0min", "1\u00A0hr"},
                                           {2, 0.5, 7, "30\u00A0min", "2\u00A0hr"},
                                           {3, 1, 15, "1\u00A0hr", "3\u00A0hr"},
                                           {4, 1.5, 22, "1\u00A0hr 30\u00A0min", "4\u00A0hr"},
                                           {6, 2, 30, "2\u00A0hr", "6\u00A0hr"},
                                           {8, 2.5, 38, "2\u00A0hr 30\u00A0min", "8\u00A0hr"},
                                           {12, 4, 60, "4\u00A0hr", "12\u00A0hr"},
                                           {0, 0.5, 7, "30\u00A0min", "0\u00A0min"},
                                           {0.74, 0.5, 7, "30\u00A0min", "44\u00A0min"}}) {
        SCOPED_TRACE(c.hours);
        // Exact comparison of doubles works because multiples of a half have an exact binary form.
        EXPECT_EQ(hoursBackPerDay(c.hours), c.cut);
        EXPECT_EQ(daysBackPerYear(c.hours), c.days);
        EXPECT_EQ(durationTextHours(hoursBackPerDay(c.hours)), c.cutText);
        EXPECT_EQ(durationTextHours(c.hours), c.hoursText);
    }
}

TEST(OnboardingFigures, YearsBackAndTheirExplanation) {
    struct Case {
        double hours, age;
        std::int64_t years;
        const char* text;
    };
    // Years are cut ÷ 16 × (80 − age), rounded to the nearest, unlike the days above, which round
    // down. For 6 hours at 44 that is 2 ÷ 16 × 36 = 4.5, giving 5. From age 80 on, the years left
    // are 0.
    for (const Case& c :
         std::vector<Case>{{4, 34, 4, "Cut 1.5 of your 4 hours a day: 1.5 ÷ 16 waking hours × 46 years = 4 years."},
                           {1, 17, 2, "Cut 0.5 of your 1 hours a day: 0.5 ÷ 16 waking hours × 63 years = 2 years."},
                           {6, 44, 5, "Cut 2 of your 6 hours a day: 2 ÷ 16 waking hours × 36 years = 5 years."},
                           {8, 54, 4, "Cut 2.5 of your 8 hours a day: 2.5 ÷ 16 waking hours × 26 years = 4 years."},
                           {8, 60, 3, "Cut 2.5 of your 8 hours a day: 2.5 ÷ 16 waking hours × 20 years = 3 years."},
                           {4, 90, 0, "Cut 1.5 of your 4 hours a day: 1.5 ÷ 16 waking hours × 0 years = 0 years."},
                           {4, 80, 0, "Cut 1.5 of your 4 hours a day: 1.5 ÷ 16 waking hours × 0 years = 0 years."}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(yearsBack(c.hours, c.age), c.years);
        EXPECT_EQ(yearsBackExplanation(c.hours, c.age), c.text);
    }
}

TEST(OnboardingFigures, TextsOfNumbersAndDurations) {
    EXPECT_EQ(numberText(2), "2");
    EXPECT_EQ(numberText(34), "34");
    EXPECT_EQ(numberText(1.5), "1.5");
    EXPECT_EQ(numberText(-3), "-3");
    using Parts = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(hoursParts(0.25), (Parts{{"15", "min"}}));
    EXPECT_EQ(hoursParts(1.25), (Parts{{"1", "hr"}, {"15", "min"}}));
    // Rounding to whole minutes comes before the split: 59.94 minutes become 60 and so one hour,
    // not "60 min".
    EXPECT_EQ(hoursParts(0.999), (Parts{{"1", "hr"}}));
    // A negative duration has its sign on both parts.
    EXPECT_EQ(hoursParts(-1.5), (Parts{{"-1", "hr"}, {"-30", "min"}}));
    EXPECT_EQ(durationTextHours(1), "1\u00A0hr");
    // Just under half a minute rounds down, so this stays below the hour.
    EXPECT_EQ(durationTextHours(59.4 / 60), "59\u00A0min");
    // Outside input of any size converts without overflow.
    EXPECT_EQ(durationTextHours(std::numeric_limits<double>::quiet_NaN()), "0\u00A0min");
    // Pins no particular text for a huge value, just that the call returns something.
    EXPECT_FALSE(durationTextHours(1e300).empty());
}

TEST(OnboardingFigures, RollValues) {
    // Zero and negative targets both give a lone 0, so the result is not empty.
    EXPECT_EQ(rollValues(0), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(rollValues(-4), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(rollValues(5), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    // 24 is the largest target reached in steps of one, and it already fills the 25 values.
    const auto by24 = rollValues(24);
    ASSERT_EQ(by24.size(), 25u);
    for (std::size_t i = 0; i < by24.size(); ++i) EXPECT_EQ(by24[i], static_cast<std::int64_t>(i));
    const auto by30 = rollValues(30);
    ASSERT_EQ(by30.size(), 25u);
    // Above 24 the values are spread evenly and rounded: steps of 30 ÷ 24 = 1.25 give 2.5, which
    // becomes 3, and 7.5, which becomes 8.
    EXPECT_EQ((std::vector<std::int64_t>(by30.begin(), by30.begin() + 7)),
              (std::vector<std::int64_t>{0, 1, 3, 4, 5, 6, 8}));
    EXPECT_EQ(by30[23], 29);
    EXPECT_EQ(by30.back(), 30);
    const auto by91 = rollValues(91);
    ASSERT_EQ(by91.size(), 25u);
    EXPECT_EQ(by91.back(), 91);
    // 91 ÷ 24 is about 3.79, so after rounding neighbours lie 3 or 4 apart.
    for (std::size_t i = 1; i < by91.size(); ++i) {
        const auto step = by91[i] - by91[i - 1];
        EXPECT_TRUE(step == 3 || step == 4) << i << ": " << step;
    }
}

TEST(OnboardingFigures, SelectedOptionsFollowTheStoredOrder) {
    const auto* pulls = OnboardingQuestion::find("pulls");
    ASSERT_NE(pulls, nullptr);
    EXPECT_TRUE(pulls->selectedOptions({}).empty());
    // The result follows the stored answer, not the catalogue: an unknown id is dropped, and an id
    // stored twice comes back twice.
    const auto chosen = pulls->selectedOptions({{"pulls", {"chats", "nope", "shorts", "chats"}}});
    std::vector<std::string> ids;
    for (const auto& option : chosen) ids.push_back(option.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"chats", "shorts", "chats"}));
}
