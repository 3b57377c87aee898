/*
 * Pins the decisions about covering blocked windows: whether to cover at all and with or without
 * focus, whether a presentation is running, and which rectangle to cover. The rectangle tests come
 * first because the other two geometric decisions rest on overlap and area. Coordinates are plain
 * numbers, with screens side by side sharing an edge, so each expected value can be worked out by
 * hand.
 */
#include "kit/enforcement/OverlayPolicy.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace corve;

namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(OverlayPolicy, Mode) {
    struct Case {
        bool shared;
        bool presenting;
        double sinceTyping;
        OverlayMode expected;
    };
    // A shared or presented screen hides the cover whatever the typing time, even NaN. Otherwise
    // typing less than two seconds ago keeps focus away from the cover, and exactly 2.0 no longer
    // does. A negative time counts as recent, while NaN, which is less than nothing, gives the
    // normal cover.
    const Case cases[] = {
        {false, false, 1.99, OverlayMode::coverWithoutFocus}, {false, false, 2.0, OverlayMode::cover},
        {false, false, -1, OverlayMode::coverWithoutFocus},   {false, false, nan, OverlayMode::cover},
        {true, false, 100, OverlayMode::hideQuietly},         {false, true, 0, OverlayMode::hideQuietly},
        {true, true, nan, OverlayMode::hideQuietly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverlayPolicy::mode(c.shared, c.presenting, c.sinceTyping), c.expected)
            << c.shared << c.presenting << " " << c.sinceTyping;
    }
}

TEST(OverlayPolicy, RectangleArithmetic) {
    // A negative or NaN side makes the area zero, so two negative sides can't pass for a positive
    // area. Infinity times zero would be NaN in floating point and must come out as zero too.
    const std::pair<CGRectValue, double> areas[] = {
        {{0, 0, 10, 20}, 200}, {{5, 5, -10, 20}, 0}, {{0, 0, 10, -1}, 0},
        {{0, 0, nan, 20}, 0},  {{0, 0, inf, 0}, 0},  {{-3, -4, 2, 2}, 4},
    };
    for (const auto& [rect, area] : areas) EXPECT_EQ(rect.area(), area) << rect.width << "x" << rect.height;

    const CGRectValue a{0, 0, 100, 100};
    EXPECT_EQ(a.intersection({50, 60, 100, 100}), (CGRectValue{50, 60, 50, 40}));
    EXPECT_EQ(a.intersection({100, 20, 50, 50}), (CGRectValue{100, 20, 0, 0})); // touching edge
    // Without overlap the size is zero and the origin is the larger of the two left and top edges,
    // here 300 and 400. The sizes never go negative.
    EXPECT_EQ(a.intersection({300, 400, 10, 10}), (CGRectValue{300, 400, 0, 0}));
    EXPECT_EQ(a.intersection({10, 10, 5, 5}), (CGRectValue{10, 10, 5, 5}));
    // The box runs from 0 to 160 across and from -50 to 100 down, hence 160 by 150.
    EXPECT_EQ(a.unionWith({150, -50, 10, 10}), (CGRectValue{0, -50, 160, 150}));
    EXPECT_EQ(a.unionWith({200, 200, 0, 0}), (CGRectValue{0, 0, 200, 200})); // empty ones widen it too
}

TEST(OverlayPolicy, IsPresenting) {
    const CGRectValue screen{0, 0, 1000, 1000};
    const CGRectValue second{1000, 0, 1000, 1000};
    const std::string impress = "libreoffice-impress";
    const std::string okular = "org.kde.okular";
    struct Case {
        const char* label;
        std::vector<OverlayPolicy::Window> windows;
        std::vector<CGRectValue> screens;
        bool presenting;
    };
    // A single window of a known presenter must cover at least 98 % of a single screen. The
    // overlap is measured against the screen, so an oversized window counts as full, and shares on
    // two screens aren't added up: half on each is 50 % twice. Owner ids are compared with their
    // case. A screen of no area passes, since an overlap of 0 is at least 98 % of 0.
    const Case cases[] = {
        {"97.9 %", {{impress, {0, 0, 979, 1000}}}, {screen}, false},
        {"98 %", {{impress, {0, 0, 980, 1000}}}, {screen}, true},
        {"larger than the screen", {{okular, {-10, -10, 1020, 1020}}}, {screen}, true},
        {"another owner", {{"com.example.Viewer", {0, 0, 1000, 1000}}}, {screen}, false},
        {"owner in another case", {{"org.kde.Okular", {0, 0, 1000, 1000}}}, {screen}, false},
        {"another system's presenter", {{"com.apple.iWork.Keynote", {0, 0, 1000, 1000}}}, {screen}, false},
        {"second screen",
         {{"com.example.Viewer", {0, 0, 1000, 1000}}, {impress, {1000, 0, 1000, 1000}}},
         {screen, second},
         true},
        {"half on each screen", {{impress, {500, 0, 1000, 1000}}}, {screen, second}, false},
        {"no screens", {{impress, {0, 0, 1000, 1000}}}, {}, false},
        {"no windows", {}, {screen}, false},
        {"zero-area screen", {{impress, {5000, 5000, 1, 1}}}, {{0, 0, 0, 0}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(OverlayPolicy::isPresenting(c.windows, c.screens), c.presenting) << c.label;
}

// Each presenter's full-screen window is a presentation; the same app in an ordinary window is not.
TEST(OverlayPolicy, LinuxPresenters) {
    const CGRectValue screen{0, 0, 1920, 1080};
    // It covers 1048 of 1080 rows, about 97 %, which falls just short of the 98 % needed. A lower
    // threshold would take every maximized document for a presentation.
    const CGRectValue maximized{0, 32, 1920, 1048}; // under a top panel
    const char* presenters[] = {"libreoffice-impress",
                                "org.libreoffice.LibreOffice.impress",
                                "org.libreoffice.LibreOffice",
                                "org.kde.okular",
                                "okular",
                                "org.gnome.Evince",
                                "evince",
                                "org.gnome.Papers",
                                "papers",
                                "pdfpc"};
    for (const char* id : presenters) {
        EXPECT_TRUE(OverlayPolicy::isPresenting({{id, screen}}, {screen})) << id;
        EXPECT_FALSE(OverlayPolicy::isPresenting({{id, maximized}}, {screen})) << id;
    }
    // These windows fill the screen exactly, so only their ids can make the answer false.
    const char* others[] = {"libreoffice-writer", "org.mozilla.firefox", "com.google.Chrome", "vlc", "eog"};
    for (const char* id : others) EXPECT_FALSE(OverlayPolicy::isPresenting({{id, screen}}, {screen})) << id;
}

TEST(OverlayPolicy, CoverArea) {
    const CGRectValue left{0, 0, 1000, 800};
    const CGRectValue right{1000, 0, 1000, 800};
    struct Case {
        const char* label;
        std::vector<CGRectValue> windows;
        std::vector<CGRectValue> screens;
        std::optional<CGRectValue> expected;
    };
    // The largest window picks the screen, the first one winning a tie. Windows that lie off that
    // screen are left out before the bounding box is built: in the tie case, the box of both
    // windows clipped to the right screen would start at 1000, not 1100. In the clipping case the
    // box spans 100 to 1200 by 100 to 900, and the left screen cuts it to 900 by 700. Empty
    // windows must be dropped beforehand, because unionWith would let them widen the box.
    const Case cases[] = {
        {"no windows", {}, {left}, std::nullopt},
        {"no screens", {{5, 5, 10, 10}, {0, 0, 50, 50}}, {}, CGRectValue{0, 0, 50, 50}},
        {"equal windows on two screens: the first one's screen",
         {{1100, 100, 200, 200}, {100, 100, 200, 200}},
         {left, right},
         CGRectValue{1100, 100, 200, 200}},
        {"window off every screen", {{5000, 5000, 300, 300}}, {left, right}, CGRectValue{5000, 5000, 300, 300}},
        {"bounding box clipped to the screen; other screen ignored",
         {{100, 100, 400, 300}, {600, 500, 600, 400}, {1500, 100, 100, 100}},
         {left, right},
         CGRectValue{100, 100, 900, 700}},
        {"largest window decides the screen",
         {{1900, 0, 50, 50}, {900, 0, 400, 400}},
         {left, right},
         CGRectValue{1000, 0, 950, 400}},
        {"empty windows add nothing", {{200, 200, 300, 300}, {10, 10, 0, 0}}, {left}, CGRectValue{200, 200, 300, 300}},
    };
    for (const Case& c : cases) EXPECT_EQ(OverlayPolicy::coverArea(c.windows, c.screens), c.expected) << c.label;
}
