/*
 * Checks on a real X session that the backend keeps the time since any input apart from the time
 * since the last key press.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/linux/tests/x11/Backend.hpp"

using namespace platform;
using namespace platform::testing;

namespace {

TEST(X11InputIdle, AKeyResetsBothTimesAndMotionOnlyAnyInput) {
    XSession session;
    Backend backend(session);
    auto& idle = backend.inputIdle();
    // Lets both times grow past the 1.0 s bound, so that a later value under 0.8 s can only come
    // from a reset.
    spin(1.5);
    ASSERT_TRUE(idle.secondsSinceLastInput());
    ASSERT_TRUE(idle.secondsSinceLastKeyDown());
    EXPECT_GE(*idle.secondsSinceLastInput(), 1.0);
    EXPECT_GE(*idle.secondsSinceLastKeyDown(), 1.0);

    session.fakeMotion(300, 300);
    const double inputAfterMotion = *idle.secondsSinceLastInput();
    const double keyAfterMotion = *idle.secondsSinceLastKeyDown();
    std::printf("after motion: input %.3f s, key %.3f s\n", inputAfterMotion, keyAfterMotion);
    EXPECT_LT(inputAfterMotion, 0.8);
    EXPECT_GE(keyAfterMotion, 1.0);

    // Ages the motion beyond 0.8 s; otherwise it, and not the key, could account for the low input
    // time.
    spin(1.2);
    session.fakeKey();
    const double inputAfterKey = *idle.secondsSinceLastInput();
    const double keyAfterKey = *idle.secondsSinceLastKeyDown();
    std::printf("after key: input %.3f s, key %.3f s\n", inputAfterKey, keyAfterKey);
    EXPECT_LT(inputAfterKey, 0.8);
    EXPECT_LT(keyAfterKey, 0.8);
}

} // namespace
