#pragma once
// Compares rendered images with reference PNGs in tests/golden/. Run the tests with
// CORVE_UPDATE_GOLDEN=1 to write the references afresh (then look at them before committing).

#include "ui/draw/Paint.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ui::testing {

// Passes when at most `maxBadFraction` of the pixels differ from the reference by more than
// `tolerance` in any channel (0…255). On failure the actual image is written beside the
// test's temporary files and its path given in the message.
::testing::AssertionResult matchesGolden(const Bitmap& actual, const std::string& name, int tolerance = 6,
                                         double maxBadFraction = 0.002);

} // namespace ui::testing
