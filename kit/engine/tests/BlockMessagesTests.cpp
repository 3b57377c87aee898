/*
 * Checks how message styles combine into one pool and how a moment selects a message from it. The
 * first test fixes the pool's order and size, and the second relies on that order to check the
 * choice by index. Times are given as Unix seconds, so the expected indexes can be worked out by
 * hand.
 */
#include "kit/engine/BlockMessages.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace corve;

namespace {

Date unix(double seconds) { return Date::fromUnix(seconds); }

std::vector<std::string> titles(const std::vector<BlockMessage>& pool) {
    std::vector<std::string> out;
    for (const auto& m : pool) out.push_back(m.title);
    return out;
}

} // namespace

// The argument order differs from the expected one on purpose: haiku fill 0 to 3, offline ideas 4
// to 9, plain 10 and quotes 11 to 14. An empty set still yields one message.
TEST(Messages, PoolOrdersStylesByRawValue) {
    EXPECT_EQ(Messages::pool({}),
              (std::vector<BlockMessage>{{"Blocked by Stillwend", "You set this up for a reason."}}));
    EXPECT_EQ(Messages::pool({MessageStyle::quotes, MessageStyle::haiku}).size(), 8u);
    EXPECT_EQ(titles(Messages::pool({MessageStyle::quotes, MessageStyle::haiku})).front(), "Thumb hovers, then stops");

    const auto all =
        Messages::pool({MessageStyle::plain, MessageStyle::haiku, MessageStyle::quotes, MessageStyle::offlineIdeas});
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(all[3], (BlockMessage{"Nothing new in there", "only the same bright noise\nwearing a new face"}));
    EXPECT_EQ(all[4].title, "Go for a 10 minute walk");
    EXPECT_EQ(all[9], (BlockMessage{"Tidy one small thing", "A drawer, a desk, a shelf."}));
    EXPECT_EQ(all[10].title, "Blocked by Stillwend");
    EXPECT_EQ(all[11].subtitle, "Pick one thing. Do that.");
    EXPECT_EQ(all[14].subtitle, "You're making it right now.");
    EXPECT_EQ(all[0].subtitle, "the feed will scroll without you \u2014\nlet it, and breathe in");
    for (std::size_t i = 11; i < 15; ++i) {
        EXPECT_EQ(all[i].title.front(), '"');
        EXPECT_EQ(all[i].title.back(), '"');
    }
    EXPECT_EQ(Messages::pool(Settings{}.messageStyles).size(), 11u);
}

TEST(Messages, PickWalksThePoolOneMessageAMinute) {
    const std::set<MessageStyle> defaults = Settings{}.messageStyles;
    const auto pool = Messages::pool(defaults);
    EXPECT_EQ(Messages::pick(defaults, unix(0)), pool[0]);
    EXPECT_EQ(Messages::pick(defaults, unix(59.9)), pool[0]);
    EXPECT_EQ(Messages::pick(defaults, unix(60)), pool[1]);
    // The default pool has 11 messages, so minutes 600 and 611 both leave remainder 6.
    EXPECT_EQ(Messages::pick(defaults, unix(600 * 60 + 1)), Messages::pick(defaults, unix(611 * 60 + 59)));
    // The pool for no styles has a single entry, so the minute makes no difference.
    EXPECT_EQ(Messages::pick({}, unix(1234567)).title, "Blocked by Stillwend");

    // Before 1970: whole minutes round down and the index stays in the pool.
    EXPECT_EQ(Messages::pick(defaults, unix(-1)), pool[10]);
    EXPECT_EQ(Messages::pick(defaults, unix(-60)), pool[10]);
    EXPECT_EQ(Messages::pick(defaults, unix(-61)), pool[9]);
    // The extreme date must still give a valid index, and the same one 59 s later.
    EXPECT_EQ(Messages::pick(defaults, Date::distantPast()), Messages::pick(defaults, Date::distantPast().adding(59)));
}
