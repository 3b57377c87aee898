/*
 * Checks the boot session name a fresh simulated world starts with.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimWorld.hpp"

using namespace platform;
using namespace platform::sim;

TEST(SimWorld, Placeholder) {
    SimWorld world;
    EXPECT_EQ(world.clocks.bootSession(), "sim-boot-1");
}
