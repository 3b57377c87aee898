/*
 * Checks the exact sentence shown for each difficulty, and that the runs it is drawn from carry a
 * font of their own just where a part is set apart.
 */
#include "Corve/dashboard/DifficultyNote.hpp"

#include <gtest/gtest.h>

using namespace corve;

TEST(DifficultyNote, OneSentencePerDifficultyWithTheEngineWaits) {
    EXPECT_EQ(DifficultyNote::text(Difficulty::easy), "Take a break whenever you need one.");
    EXPECT_EQ(DifficultyNote::text(Difficulty::harder), "Each break waits longer, from 0:15 up to\u00A05:00.");
    EXPECT_EQ(DifficultyNote::text(Difficulty::hardcore),
              "No way out. No breaks until it ends. One emergency pass a week, and that's all.");
    // The waits and the hardcore lead carry their own face; the rest takes the note's style.
    const auto harder = DifficultyNote::runs(Difficulty::harder);
    // Five runs because the two waits, at 1 and 3, split the sentence into three plain pieces.
    ASSERT_EQ(harder.size(), 5u);
    EXPECT_TRUE(harder[1].font && harder[3].font);
    EXPECT_FALSE(harder[0].font || harder[2].font || harder[4].font);
    EXPECT_TRUE(DifficultyNote::runs(Difficulty::hardcore).front().font.has_value());
}
