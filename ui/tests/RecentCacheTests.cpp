#include "ui/text/RecentCache.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace ui;

namespace {

// A screen's title laid out on every drawing, beside a countdown's text that changes each second.
TEST(RecentCacheTest, KeepsWhatIsInUseAndLetsGoOfWhatIsNoLongerShown) {
    RecentCache<std::string, int> cache(60);
    int titleMade = 0;
    std::size_t largest = 0;
    for (int second = 0; second < 600; ++second) {
        const double now = 1000 + second;
        if (!cache.find("title", now)) {
            ++titleMade;
            cache.add("title", 0, now);
        }
        const std::string countdown = std::to_string(600 - second);
        EXPECT_FALSE(cache.find(countdown, now)) << second;
        cache.add(countdown, second, now);
        largest = std::max(largest, cache.size());
    }
    EXPECT_EQ(titleMade, 1);
    // The last minute's texts, and those up to half a minute older still waiting to be looked at.
    EXPECT_LE(largest, 92u);
    EXPECT_GE(largest, 61u);
    ASSERT_TRUE(cache.find("1", 1599));
    EXPECT_EQ(*cache.find("1", 1599), 599);

    // Left unused for longer than it is kept: gone once something is added again.
    cache.add("later", 0, 1700);
    EXPECT_FALSE(cache.find("title", 1700));
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
