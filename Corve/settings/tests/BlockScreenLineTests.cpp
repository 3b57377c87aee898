/*
 * Checks how the chosen block screen line is read from the user defaults and which sentence it
 * gives. Reading is strict: a text that isn't exactly one of the raw values gives the goal line,
 * as do an absent value and one of another type. The sentences are checked without a store,
 * straight from a line and an optional goal.
 */
#include "Corve/settings/BlockScreenLine.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corve::testing {
namespace {

TEST(BlockScreenLine, StoredValueReadsExactRawValuesAndFallsBackToGoal) {
    platform::sim::SimWorld world;
    struct Case {
        std::optional<std::string> stored;
        BlockScreenLine expected;
    };
    // The near misses differ from a raw value by case or by one trailing space.
    const Case cases[] = {
        {std::nullopt, BlockScreenLine::goal},  {"Your goal", BlockScreenLine::goal},
        {"Plain", BlockScreenLine::plain},      {"A question", BlockScreenLine::question},
        {"plain", BlockScreenLine::goal},       {"question", BlockScreenLine::goal},
        {"A question ", BlockScreenLine::goal}, {"", BlockScreenLine::goal},
    };
    for (const auto& c : cases) {
        // One store serves all cases, so an absent value is made by removing the key.
        if (c.stored)
            world.defaults.setString(BlockScreenLineInfo::kDefaultsKey, *c.stored);
        else
            world.defaults.remove(BlockScreenLineInfo::kDefaultsKey);
        EXPECT_EQ(BlockScreenLineInfo::stored(world.defaults), c.expected) << c.stored.value_or("(absent)");
    }
    // A value of another type is no text: the goal line.
    world.defaults.setBool(BlockScreenLineInfo::kDefaultsKey, true);
    EXPECT_EQ(BlockScreenLineInfo::stored(world.defaults), BlockScreenLine::goal);
}

TEST(BlockScreenLine, RawValuesRoundTripInChooserOrderAndGiveTheirLines) {
    const auto& all = BlockScreenLineInfo::allCases();
    // Stops the test here if the count is off, before the list is indexed.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(BlockScreenLineInfo::rawValue(all[0]), "Your goal");
    EXPECT_EQ(BlockScreenLineInfo::rawValue(all[1]), "Plain");
    EXPECT_EQ(BlockScreenLineInfo::rawValue(all[2]), "A question");
    for (auto line : all) EXPECT_EQ(BlockScreenLineInfo::fromRawValue(BlockScreenLineInfo::rawValue(line)), line);

    EXPECT_EQ(BlockScreenLineInfo::text(BlockScreenLine::goal, std::nullopt), "You set this block up for a reason.");
    // The goal is worked into the sentence: its first letter becomes small, "my" turns into "your"
    // and the exclamation mark gives way to a full stop. The plain line below ignores the same
    // goal.
    EXPECT_EQ(BlockScreenLineInfo::text(BlockScreenLine::goal, "Finish my thesis!"),
              "You said you'd finish your thesis.");
    EXPECT_EQ(BlockScreenLineInfo::text(BlockScreenLine::plain, "Finish my thesis!"), "You set this up for a reason.");
    EXPECT_EQ(BlockScreenLineInfo::text(BlockScreenLine::question, std::nullopt), "Is this what you came here to do?");
}

} // namespace
} // namespace corve::testing
