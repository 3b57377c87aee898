#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A new thread's first small allocation starts a fresh run of the allocator, so its dynamic TLS
// block lies 16 bytes past a page boundary: the layout the leak check used to misread. The check
// runs while those threads are alive and must come back instead of crashing its tracer.
TEST(LeakCheck, ThreadsWithDynamicTlsBlocksOfALoadedLibrary) {
    void* library = dlopen(CORVE_TLS_PROBE, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    using Touch = char* (*)();
    auto touch = reinterpret_cast<Touch>(dlsym(library, "touchProbeBlock"));
    ASSERT_NE(touch, nullptr);

    std::mutex mutex;
    std::condition_variable changed;
    int touched = 0;
    int atPageStart = 0;
    bool release = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&] {
            char* block = touch();
            std::unique_lock lock(mutex);
            ++touched;
            if (reinterpret_cast<std::uintptr_t>(block) % 4096 == 16) ++atPageStart;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return touched == 16; });
    }
    EXPECT_GT(atPageStart, 0) << "no block 16 bytes past a page boundary: the test no longer shows the layout";
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    dlclose(library);
}

}  // namespace
