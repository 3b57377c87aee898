/*
 * Exercises the simulated background queues against the main run loop. A task given to a queue
 * waits until the test calls settle or drainAll; what the task then posts runs on the main loop.
 * Each test builds its own SimWorld, submits closures that record what happened in local
 * variables, and drives the world by hand. Tests that need to look inside a queue or steer it find
 * it again by its label through queues().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimWorld.hpp"

using namespace platform;
using namespace platform::sim;

namespace {

TEST(SimQueues, RunOnlyWhenDrainedAndReturnResultsThroughTheMainLoop) {
    SimWorld world;
    auto queue = world.queues.makeQueue("corve.test");
    std::vector<std::string> order;
    queue->async([&] {
        order.push_back("work");
        world.runLoop.post([&] { order.push_back("result"); });
    });
    world.advance(10);
    // Advancing time does not drain queues, so the task has not started after ten seconds.
    EXPECT_TRUE(order.empty());
    // The count covers both sides: one queue task and the one result it posted to the main loop.
    EXPECT_EQ(world.settle(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"work", "result"}));
}

TEST(SimQueues, TasksRunInSubmissionOrderOffTheMainThread) {
    SimWorld world;
    auto queue = world.queues.makeQueue("corve.test");
    std::vector<int> order;
    bool onMain = true;
    // The tasks run in settle, after this loop has ended, so each one needs its own copy of i.
    for (int i = 0; i < 5; ++i)
        queue->async([&, i] {
            order.push_back(i);
            onMain = onMain && world.runLoop.isMainThread();
        });
    world.settle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(onMain);
}

TEST(SimQueues, WhatAQueuePostsIsRunAndDestroyedOnTheMainThread) {
    SimWorld world;
    struct Witness {
        SimRunLoop& loop;
        int& offMain;
        // Counts a destruction only when the last owner lets go away from the main thread.
        ~Witness() { offMain += loop.isMainThread() ? 0 : 1; }
    };
    int offMain = 0;
    int ran = 0;
    auto queue = world.queues.makeQueue("corve.test");
    queue->async([&] {
        // The local pointer goes at the end of each round while the posted closure keeps a copy,
        // so the destructor runs wherever that closure is dropped.
        for (int i = 0; i < 100; ++i) {
            auto witness = std::make_shared<Witness>(world.runLoop, offMain);
            world.runLoop.post([&ran, witness] { ++ran; });
        }
        // A cancelled timer is dropped on the main loop too.
        auto witness = std::make_shared<Witness>(world.runLoop, offMain);
        world.runLoop.postAfter(1, [&ran, witness] { ++ran; }).cancel();
    });
    world.settle();
    // Two seconds takes the loop past the cancelled timer's due time of one, so nothing may remain
    // pending, and ran stays at the 100 posted closures.
    world.advance(2);
    EXPECT_EQ(ran, 100);
    EXPECT_EQ(world.runLoop.pendingCount(), 0u);
    EXPECT_EQ(offMain, 0);
}

TEST(SimQueues, AHungTaskBlocksItsQueueOnlyUntilReleased) {
    SimWorld world;
    auto stuck = world.queues.makeQueue("corve.stuck");
    auto other = world.queues.makeQueue("corve.other");
    SimHang hang;
    std::vector<std::string> order;
    stuck->async([&] {
        order.push_back("before hang");
        hang.wait();
        order.push_back("after hang");
    });
    stuck->async([&] { order.push_back("queued behind"); });
    other->async([&] { order.push_back("other queue"); });

    world.settle();
    EXPECT_EQ(order, (std::vector<std::string>{"before hang", "other queue"}));
    auto simStuck = world.queues.queues("corve.stuck").front();
    EXPECT_TRUE(simStuck->isHung());
    // Two tasks were submitted, but the one that is hung has already started and no longer counts
    // as pending.
    EXPECT_EQ(simStuck->pendingCount(), 1u);
    world.settle();
    EXPECT_EQ(order.size(), 2u) << "draining again does not get past an unreleased hang";

    hang.release();
    world.settle();
    EXPECT_EQ(order, (std::vector<std::string>{"before hang", "other queue", "after hang", "queued behind"}));
    EXPECT_FALSE(simStuck->isHung());
}

TEST(SimQueues, AHeldQueueIsSkippedAndAnAbandonedOneCanStillBeDrained) {
    SimWorld world;
    int ran = 0;
    {
        auto queue = world.queues.makeQueue("corve.held");
        queue->async([&] { ++ran; });
    } // the caller dropped it; the world keeps it so its work can still run
    auto held = world.queues.queues("corve.held").front();
    // Draining passes over a held queue but keeps its task, which runs once the hold is lifted.
    held->setHeld(true);
    world.settle();
    EXPECT_EQ(ran, 0);
    held->setHeld(false);
    world.settle();
    EXPECT_EQ(ran, 1);
}

TEST(SimQueues, TheWorldEndsEvenWithAQueueLeftHung) {
    auto world = std::make_unique<SimWorld>();
    auto queue = world->queues.makeQueue("corve.stuck");
    SimHang hang;
    bool resumed = false;
    // The hang is captured by value; resumed is captured by reference and must outlive the world.
    queue->async([hang, &resumed] {
        hang.wait();
        resumed = true;
    });
    world->settle();
    queue.reset();
    world.reset();
    // Tearing the world down must not let the task continue past its wait.
    EXPECT_FALSE(resumed);
}

TEST(SimQueues, WorkTakingVirtualTimeMovesTheClocks) {
    SimWorld world;
    auto queue = world.queues.makeQueue("corve.slow");
    const double start = world.clocks.uptime();
    int fired = 0;
    world.runLoop.postAfter(1.0, [&] { ++fired; });
    queue->async([&] { world.timeline.elapse(2.0); });
    // Using settle here would also run the main loop and hide the moment when the timer, due at
    // 1.0, is overdue at 2.0.
    world.queues.drainAll();
    EXPECT_DOUBLE_EQ(world.clocks.uptime() - start, 2.0);
    EXPECT_EQ(fired, 0) << "overdue items wait for the main loop's next turn";
    world.runLoop.runPending();
    EXPECT_EQ(fired, 1);
}

} // namespace
