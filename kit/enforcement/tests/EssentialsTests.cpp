#include "kit/enforcement/Essentials.hpp"

#include <gtest/gtest.h>

using corve::Essentials;

TEST(Essentials, ListedIdentifiersAndPrefixes) {
    EXPECT_EQ(Essentials::bundleIDs().size(), 35u);
    const std::pair<const char*, bool> cases[] = {
        {"com.tembrook.corve.mac", true},
        {"com.keepersecurity.passwordmanager", true},
        {"com.apple.accessibility.AXVisualSupportAgent", true},
        {"com.apple.inputmethod.Kotoeri", true},
        {"com.apple.dt.instruments", true},
        {"com.apple.dt.instrumentsCLI", true},  // no dot after the last prefix
        {"com.apple.accessibility", false},      // the prefix needs its dot
        {"com.apple.Finder", false},             // letter case matters
        {"COM.APPLE.INPUTMETHOD.x", false},
        {"com.tembrook.corve.mac.guard", false},
        {"", false},
        {"com.google.Chrome", false},
    };
    for (const auto& [id, essential] : cases) EXPECT_EQ(Essentials::contains(id), essential) << id;
}
