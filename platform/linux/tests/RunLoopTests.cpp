#include <gtest/gtest.h>

#include "platform/linux/QtRunLoop.hpp"

TEST(QtRunLoop, Placeholder) { SUCCEED(); }
