/*
 * Checks conversion between Unix time and seconds from the reference date, and the two fixed far
 * bounds.
 */
#include "kit/foundation/Date.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using corve::Date;

TEST(Date, UnixConversionsAndSaturation) {
    EXPECT_EQ(Date::fromUnix(978307200.0).secondsSinceReferenceDate, 0.0);
    EXPECT_EQ(Date{0}.unixSecondsSaturated(), 978307200);
    // The fraction is dropped, not rounded: 978307199.5 becomes 978307199.
    EXPECT_EQ(Date{-0.5}.unixSecondsSaturated(), 978307199);
    EXPECT_EQ(Date{1e300}.unixSecondsSaturated(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Date{-1e300}.unixSecondsSaturated(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Date{std::nan("")}.unixSecondsSaturated(), 0);
    EXPECT_EQ(Date{INFINITY}.unixSecondsSaturated(), std::numeric_limits<std::int64_t>::max());
}

TEST(Date, StoredSentinels) {
    // Exact values are compared, so shifting either bound fails even if their order stays right.
    EXPECT_EQ(Date::distantPast().secondsSinceReferenceDate, -63114076800.0);
    EXPECT_EQ(Date::distantFuture().secondsSinceReferenceDate, 63113904000.0);
    EXPECT_LT(Date::distantPast(), Date{0});
}
