#include "kit/enforcement/Essentials.hpp"

#include <gtest/gtest.h>

using corve::Essentials;

TEST(Essentials, ListedIdentifiersAndPrefixes) {
    // 35 of the original table and 38 of the Linux desktops.
    EXPECT_EQ(Essentials::bundleIDs().size(), 73u);
    const std::pair<const char*, bool> cases[] = {
        {"com.tembrook.corve.mac", true},
        {"com.keepersecurity.passwordmanager", true},
        {"com.apple.accessibility.AXVisualSupportAgent", true},
        {"com.apple.inputmethod.Kotoeri", true},
        {"com.apple.dt.instruments", true},
        {"com.apple.dt.instrumentsCLI", true}, // no dot after the last prefix
        {"com.apple.accessibility", false},    // the prefix needs its dot
        {"com.apple.Finder", false},           // letter case matters
        {"COM.APPLE.INPUTMETHOD.x", false},
        {"com.tembrook.corve.mac.guard", false},
        {"", false},
        {"com.google.Chrome", false},
        {"org.gnome.Settings", true},
        {"polkit-gnome-authentication-agent-1", true},
        {"org.keepassxc.KeePassXC", true},
        {"onboard", true},
        {"org.gnome.settings", false},
    };
    for (const auto& [id, essential] : cases) EXPECT_EQ(Essentials::contains(id), essential) << id;
}
