/*
 * Compares a rendered bitmap with a stored PNG, or overwrites that PNG when the environment asks
 * for it. Static initialisation selects Qt's offscreen platform before any test runs, unless
 * QT_QPA_PLATFORM is already set. Sizes are checked first, then pixels, and a mismatch saves the
 * actual image for inspection.
 */
#include "Golden.hpp"

#include <cstdlib>
#include <filesystem>

namespace {
// Tests paint without a display server.
const bool offscreenPlatform = [] { return ::setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
} // namespace

namespace ui::testing {

::testing::AssertionResult matchesGolden(const Bitmap& actual, const std::string& name, int tolerance,
                                         double maxBadFraction) {
    (void)offscreenPlatform;
    const std::string path = std::string(CORVE_TEST_DATA_DIR) + "/golden/" + name + ".png";
    const char* update = std::getenv("CORVE_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the reference; the comparison is then skipped.
    if (update && std::string(update) == "1") {
        if (!actual.savePng(path)) return ::testing::AssertionFailure() << "could not write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    auto expected = Bitmap::loadPng(path);
    if (!expected) {
        return ::testing::AssertionFailure()
               << "no reference image " << path << " (run with CORVE_UPDATE_GOLDEN=1 to create it)";
    }
    auto failureCopy = [&] {
        std::string out = ::testing::TempDir() + name + ".actual.png";
        actual.savePng(out);
        return out;
    };
    // Must precede the pixel loop, which uses one set of coordinates for both images.
    if (expected->width() != actual.width() || expected->height() != actual.height()) {
        return ::testing::AssertionFailure()
               << name << ": size " << actual.width() << "x" << actual.height() << ", reference " << expected->width()
               << "x" << expected->height() << "; actual written to " << failureCopy();
    }
    long bad = 0;
    int worst = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            std::uint32_t a = actual.pixel(x, y), e = expected->pixel(x, y);
            int diff = 0;
            // Visits the four bytes of the pixel, so channel order doesn't matter. The int casts
            // let differences go negative instead of wrapping.
            for (int shift = 0; shift < 32; shift += 8)
                diff = std::max(diff, std::abs(int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF)));
            worst = std::max(worst, diff);
            if (diff > tolerance) ++bad;
        }
    }
    double fraction = double(bad) / (double(actual.width()) * actual.height());
    // The limit itself passes: at 0.002, a 100x100 image may have 20 bad pixels, but 21 fail.
    if (fraction > maxBadFraction) {
        return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                             << " (worst " << worst << "); actual written to " << failureCopy();
    }
    return ::testing::AssertionSuccess();
}

} // namespace ui::testing
