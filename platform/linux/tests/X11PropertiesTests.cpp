/*
 * Feeds raw X11 property values to the parsing helpers, with no X server, to fix how they treat
 * NUL separators, missing parts, bad pids and text encodings.
 */
#include "platform/linux/X11Properties.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::linux_backend {
namespace {

using namespace std::string_literals;

TEST(X11Properties, NamesKeepToThePropertysForm) {
    namespace props = x11_properties;
    // The s suffix keeps the embedded NULs; a plain literal would end at the first.
    const auto both = props::windowClass("Navigator\0firefox-esr\0"s);
    EXPECT_EQ(both.instance, "Navigator");
    EXPECT_EQ(both.windowClass, "firefox-esr");
    const auto instanceOnly = props::windowClass("xterm"s);
    EXPECT_EQ(instanceOnly.instance, "xterm");
    EXPECT_EQ(instanceOnly.windowClass, "");
    EXPECT_EQ(props::windowClass("a\0b\0c"s).windowClass, "b");
    EXPECT_EQ(props::text("org.gnome.Nautilus\0junk"s), "org.gnome.Nautilus");
    EXPECT_EQ(props::machine("host\0\0"s), "host");

    EXPECT_EQ(props::pid({4242, 7}), 4242);
    EXPECT_EQ(props::pid({0}), std::nullopt);
    // 0x80000000 is one more than a signed 32-bit pid can hold, so it is refused, not turned
    // negative.
    EXPECT_EQ(props::pid({0x80000000u}), std::nullopt);
    EXPECT_EQ(props::pid({}), std::nullopt);

    // WM_NAME of type STRING is Latin-1; _NET_WM_NAME is UTF-8 already. Both end at a NUL.
    EXPECT_EQ(props::title("Caf\xe9\0tail"s, true), "Caf\xc3\xa9");
    EXPECT_EQ(props::title("Caf\xc3\xa9"s, false), "Caf\xc3\xa9");
}

} // namespace
} // namespace platform::linux_backend
