#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/ThreadQueues.hpp"
#include "platform/linux/tests/QtWait.hpp"

using namespace platform;
using namespace platform::linux_backend;
using platform::testing::spin;
using platform::testing::waitUntil;

namespace {

TEST(QtRunLoop, TimersFireInTimeOrderAfterPostedTasks) {
    QtRunLoop loop;
    std::vector<std::string> order;
    loop.postAfter(0.06, [&] { order.push_back("60ms"); });
    loop.postAfter(0.02, [&] { order.push_back("20ms"); });
    loop.postAfter(0.04, [&] { order.push_back("40ms"); });
    loop.post([&] { order.push_back("posted"); });
    EXPECT_TRUE(order.empty()) << "nothing runs inside the call";
    ASSERT_TRUE(waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "20ms", "40ms", "60ms"}));
}

TEST(QtRunLoop, CancelledTimersDoNotFireAndRepeatingTimersStop) {
    QtRunLoop loop;
    int once = 0, ticks = 0;
    loop.postAfter(0.02, [&] { ++once; }).cancel();
    auto timer = loop.repeating(0.01, 0, [&] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
    timer.cancel();
    const int atCancel = ticks;
    spin(0.08);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(ticks, atCancel);
}

// Qt gives the id of a timer that fired to the next one it starts: cancelling the handle of a timer
// that already ran stops nothing else, over many rounds of reused ids.
TEST(QtRunLoop, TheHandleOfATimerThatRanStopsNoLaterTimer) {
    QtRunLoop loop;
    for (int round = 0; round < 20; ++round) {
        bool first = false, second = false;
        TimerHandle ran = loop.postAfter(0, [&] { first = true; });
        ASSERT_TRUE(waitUntil([&] { return first; }));
        const TimerHandle later = loop.postAfter(0.005, [&] { second = true; });
        ran.cancel();
        ASSERT_TRUE(waitUntil([&] { return second; })) << "round " << round;
    }
}

TEST(QtRunLoop, CancelledTimersDoNotWakeTheLoop) {
    QtRunLoop loop;
    // Twenty timers and a repeating one, all cancelled at once: none of them may wake the loop
    // when it would have fallen due. A timer kept past all their times ends the wait.
    std::vector<TimerHandle> cancelled;
    for (int i = 1; i <= 20; ++i) cancelled.push_back(loop.postAfter(0.01 * i, [] {}));
    cancelled.push_back(loop.repeating(0.01, 0, [] {}));
    for (const auto& handle : cancelled) handle.cancel();
    int wakes = 0;
    const auto counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    QEventLoop wait;
    loop.postAfter(0.3, [&] { wait.quit(); });
    wait.exec();
    QObject::disconnect(counting);
    std::printf("loop woke %d times in 0.3 s\n", wakes);
    EXPECT_LT(wakes, 10);
}

TEST(QtRunLoop, PostsFromOtherThreadsArriveOnTheMainThreadInOrder) {
    QtRunLoop loop;
    ThreadQueueFactory queues;
    auto queue = queues.makeQueue("corve.test");
    std::vector<int> order;
    std::atomic<bool> offMain{true};
    std::atomic<bool> allOnMain{true};
    for (int i = 0; i < 20; ++i) {
        queue->async([&, i] {
            if (loop.isMainThread()) offMain = false;
            loop.post([&, i] {
                if (!loop.isMainThread()) allOnMain = false;
                order.push_back(i);
            });
        });
    }
    // A delayed post from another thread is scheduled on the main loop too.
    bool late = false;
    queue->async([&] { loop.postAfter(0.01, [&] { late = loop.isMainThread(); }); });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 20 && late; }));
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

// Captured by a task: notes whether its last copy died on the main thread.
struct DeathWitness {
    const QtRunLoop& loop;
    std::atomic<int>& died;
    std::atomic<int>& diedOffMain;
    ~DeathWitness() {
        if (!loop.isMainThread()) ++diedOffMain;
        ++died;
    }
};

TEST(QtRunLoop, TasksPostedFromAWorkerAreDestroyedOnTheMainThread) {
    // Qt drops its own reference to a queued call on the posting thread; when the main loop has
    // already run it by then, that reference was the last one.
    QtRunLoop loop;
    constexpr int kPosts = 10'000;
    std::atomic<int> ran{0}, died{0}, diedOffMain{0};
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i) {
            auto witness = std::make_shared<DeathWitness>(loop, died, diedOffMain);
            loop.post([&ran, witness = std::move(witness)] { ++ran; });
        }
    });
    const bool finished = waitUntil([&] { return died == kPosts; }, 30);
    worker.join();
    ASSERT_TRUE(finished) << died << " of " << kPosts << " destroyed";
    EXPECT_EQ(ran, kPosts);
    EXPECT_EQ(diedOffMain, 0);
}

TEST(ThreadQueues, ADroppedQueueStillFinishesItsWork) {
    QtRunLoop loop;
    ThreadQueueFactory queues;
    std::atomic<int> done{0};
    {
        auto queue = queues.makeQueue("corve.test");
        for (int i = 0; i < 3; ++i)
            queue->async([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++done;
            });
    } // dropped at once; nobody waits
    ASSERT_TRUE(waitUntil([&] { return done == 3; }));
}

TEST(QtRunLoop, TasksPostedAfterTheLoopIsGoneAreDropped) {
    auto loop = std::make_unique<QtRunLoop>();
    bool ran = false;
    loop->post([&] { ran = true; });
    loop.reset();
    spin(0.03);
    EXPECT_FALSE(ran);
}

} // namespace
