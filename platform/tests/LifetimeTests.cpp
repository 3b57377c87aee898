/*
 * Checks that work tied to an object stops once the object is gone. Watches and guarded callbacks
 * are taken from an owner, the owner is destroyed or its token renewed, and the test then asks
 * whether the watch is still alive or the callback still runs. The last test does this with real
 * defaults, whose change signal waits in the simulated main loop until runPending().
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/Lifetime.hpp"
#include "platform/MemoryUserDefaults.hpp"
#include "platform/sim/SimWorld.hpp"

using namespace platform;

namespace {

struct Owner {
    Lifetime lifetime;
};

TEST(Lifetime, WatchesEndWithTheirOwnerAndCopiesHaveTheirOwnToken) {
    Lifetime::Watch watch;
    EXPECT_FALSE(watch.alive()) << "a watch of nothing";

    std::optional<Owner> first(std::in_place);
    watch = first->lifetime.watch();
    EXPECT_TRUE(watch);

    std::optional<Owner> copy(*first);
    const auto copyWatch = copy->lifetime.watch();
    Owner assigned;
    const auto assignedWatch = assigned.lifetime.watch();
    // assignedWatch was taken before this line, so it would end here if the target took over the
    // source's token or a new one.
    assigned = *first;
    EXPECT_TRUE(assignedWatch) << "assignment keeps the target's own token";

    first.reset();
    EXPECT_FALSE(watch);
    EXPECT_TRUE(copyWatch) << "the copy lives on with a token of its own";
    copy.reset();
    EXPECT_FALSE(copyWatch);

    const auto beforeRenew = assigned.lifetime.watch();
    assigned.lifetime.renew();
    EXPECT_FALSE(beforeRenew);
    EXPECT_TRUE(assigned.lifetime.watch());
}

TEST(Lifetime, GuardSkipsTheCallAfterTheOwnerDied) {
    int calls = 0;
    int last = 0;
    std::function<void(int)> callback;
    {
        Owner owner;
        callback = owner.lifetime.guard([&](int value) {
            ++calls;
            last = value;
        });
        callback(7);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(last, 7);
    }
    // The callback outlives its owner and can still be called; the lambda is skipped, so last
    // stays 7.
    callback(8);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, 7);
}

// A change signal posted by defaults that are gone by the next turn must not run (it would touch
// the freed object).
TEST(Lifetime, DefaultsDestroyedBeforeTheirChangeSignalRunsDeliverNothing) {
    sim::SimWorld world;
    int changes = 0;
    {
        MemoryUserDefaults defaults(world.runLoop);
        auto subscription = defaults.observe("corve.onboarded", [&] { ++changes; });
        defaults.setBool("corve.onboarded", true);
    }
    world.runLoop.runPending();
    EXPECT_EQ(changes, 0);
}

} // namespace
