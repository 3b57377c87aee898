#include "platform/linux/MimeAppsList.hpp"
#include "platform/linux/X11Properties.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::linux_backend {
namespace {

using namespace std::string_literals;

TEST(X11Properties, NamesKeepToThePropertysForm) {
    namespace props = x11_properties;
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
    EXPECT_EQ(props::pid({0x80000000u}), std::nullopt);
    EXPECT_EQ(props::pid({}), std::nullopt);

    // WM_NAME of type STRING is Latin-1; _NET_WM_NAME is UTF-8 already. Both end at a NUL.
    EXPECT_EQ(props::title("Caf\xe9\0tail"s, true), "Caf\xc3\xa9");
    EXPECT_EQ(props::title("Caf\xc3\xa9"s, false), "Caf\xc3\xa9");
}

TEST(MimeAppsList, TheDefaultIsSetOnceAndEveryOtherLineKept) {
    const std::string key = "x-scheme-handler/corve";
    const std::string id = "com.tembrook.corve.mac.desktop";
    struct Case {
        const char* name;
        std::string current;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", "[Default Applications]\nx-scheme-handler/corve=" + id + ";\n"},
        {"another group only", "[Added Associations]\na=b;",
         "[Added Associations]\na=b;\n\n[Default Applications]\nx-scheme-handler/corve=" + id + ";\n"},
        {"the key replaced in place", "[Default Applications]\nx-scheme-handler/corve = old.desktop;\ntext/html=f;\n",
         "[Default Applications]\nx-scheme-handler/corve=" + id + ";\ntext/html=f;\n"},
        {"added before the blank lines closing the group", "[Default Applications]\ntext/html=f;\n\n[Other]\nx=y\n",
         "[Default Applications]\ntext/html=f;\nx-scheme-handler/corve=" + id + ";\n\n[Other]\nx=y\n"},
        {"the key in another group is not ours", "[Other]\nx-scheme-handler/corve=z;\n[Default Applications]\n",
         "[Other]\nx-scheme-handler/corve=z;\n[Default Applications]\nx-scheme-handler/corve=" + id + ";\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto once = withDefaultApplication(c.current, key, id);
        EXPECT_EQ(once, c.expected);
        EXPECT_EQ(withDefaultApplication(once, key, id), once);
    }
}

} // namespace
} // namespace platform::linux_backend
