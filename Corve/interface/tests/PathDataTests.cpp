// Path data: tokens, commands, arcs, the fitting of the design box, the builders and the cache.
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/PathData.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <latch>
#include <thread>

using namespace corve;
using ui::Path;

namespace {

// "M0 0 L10 -5 Q1 1 3 3 C… Z": each element with its points, numbers to four decimals.
std::string describe(const Path& path) {
    std::string out;
    auto num = [](double v) {
        char s[32];
        std::snprintf(s, sizeof s, "%.4g", std::abs(v) < 1e-9 ? 0.0 : v);
        return std::string(s);
    };
    for (const auto& e : path.elements()) {
        if (!out.empty()) out += ' ';
        int points = 1;
        switch (e.verb) {
        case Path::Verb::move: out += 'M'; break;
        case Path::Verb::line: out += 'L'; break;
        case Path::Verb::quad:
            out += 'Q';
            points = 2;
            break;
        case Path::Verb::cubic:
            out += 'C';
            points = 3;
            break;
        case Path::Verb::close:
            out += 'Z';
            points = 0;
            break;
        }
        for (int i = 0; i < points; ++i) out += (i ? " " : "") + num(e.points[i].x) + " " + num(e.points[i].y);
    }
    return out;
}

TEST(PathData, readsCommandsNumbersAndFaults) {
    struct Case {
        const char* d;
        const char* path;
    };
    const Case cases[] = {
        {"", ""},
        {" ,\n ,", ""},
        {"M0 0L10-5", "M0 0 L10 -5"},    // a sign starts the next number
        {"M0 0L1.5.5", "M0 0 L1.5 0.5"}, // a second point starts the next number
        {"M0 0L.5 5.", "M0 0 L0.5 5"},
        {"M0 0L1e-3 0", "M0 0 L0.001 0"},
        {"M0 0L+2 -0", "M0 0 L2 0"},
        {"M0 0L10", "M0 0"},       // the unfinished line is dropped
        {"M1 2 3 4", "M1 2 L3 4"}, // pairs after a move draw lines
        {"m1 2 3 4", "M1 2 L4 6"},
        {"10 10 20 20", "M10 10 L20 20"}, // no command letter: an absolute move
        {"M0 0h5v5H0V1", "M0 0 L5 0 L5 5 L0 5 L0 1"},
        {"M0 0L10 10T5 5", "M0 0 L10 10"}, // no T: the parse ends
        {"M0 0L10 10X", "M0 0 L10 10"},
        {"M0 0L10 10L5", "M0 0 L10 10"},
        {"M0 0L10 L5 5", "M0 0"},                   // a command where a number is due ends it
        {"M0 0L1 1Z5 5", "M0 0 L1 1 Z"},            // a number after Z ends the parse
        {"M0 0L1 1zl2 0", "M0 0 L1 1 Z M0 0 L2 0"}, // after a close, relative to the subpath start
        {"M0 0L1e999 5 6", "M0 0 L5 6"},            // an overflowing number is a failed one
        {"M0 0\tL5 5", "M0 0 L5 5"},                // a tab forms no token and is dropped
        {"M0 0\r\nL5 5", "M0 0 L5 5"},              // CR LF is one character, no separator
        {"M0 0e5L5 5", "M0 0 L5 5"},                // "e" never starts a command
        {"M0 0L1e5e3 2 3 4", "M0 0 L2 3"},          // two exponent marks: a failed number
        {"M0 0L１ 2 3", "M0 0 L2 3"},               // a digit outside ASCII: a failed number
        {"M0 0C1 1 2 2 3 3S5 5 6 6", "M0 0 C1 1 2 2 3 3 C4 4 5 5 6 6"},
        {"M0 0c1 1 2 2 3 3s2 2 3 3", "M0 0 C1 1 2 2 3 3 C4 4 5 5 6 6"},
        {"M0 0Q1 1 3 3S5 5 6 6", "M0 0 Q1 1 3 3 C3 3 5 5 6 6"}, // S after Q starts at the point
        {"M0 0L3 3S5 5 6 6", "M0 0 L3 3 C3 3 5 5 6 6"},
        {"M0 0C1 1 2 2", "M0 0"},
        {"M0 0a0 5 0 0 1 10 0", "M0 0 L10 0"}, // a zero radius draws a line
        {"M5 5A3 3 0 0 1 5 5", "M5 5 L5 5"},   // so does an arc back to its start
    };
    for (const Case& c : cases) EXPECT_EQ(describe(svgPath(c.d)), c.path) << "data \"" << c.d << "\"";
}

TEST(PathData, tokensAndPoints) {
    SVGTokenStream tokens = svgTokens("M10-5.5.5eL");
    EXPECT_EQ(tokens.next(), SVGToken::command("M"));
    EXPECT_EQ(tokens.next(), SVGToken::number(10));
    EXPECT_EQ(tokens.next(), SVGToken::number(-5.5));
    // ".5e" ends in an exponent mark: it fails and takes the "L" that ended it along.
    EXPECT_EQ(tokens.next(), std::nullopt);

    SVGTokenStream pair = svgTokens("1 L");
    EXPECT_EQ(pair.point({1, 1}), std::nullopt);
    EXPECT_EQ(pair.next(), SVGToken::command("L")); // pushed back
    SVGTokenStream relative = svgTokens("2 3");
    EXPECT_EQ(relative.point({1, 1}), (ui::Point{3, 4}));
}

TEST(PathData, arcsFollowTheCentreConversion) {
    struct Case {
        const char* d;
        ui::Rect bounds;
    };
    const Case cases[] = {
        {"M0 0A1 1 0 0 1 10 0", {0, -5, 10, 5}},       // radii scaled up to 5; sweep 1 bulges up
        {"M0 0A1 1 0 0 0 10 0", {0, 0, 10, 5}},        // sweep 0: the other side
        {"M0 0A5 5 0 1 1 0 10", {0, 0, 5, 10}},        // half circle, large flag irrelevant
        {"M0 0A10 5 90 0 1 0 20", {0, 0, 5, 20}},      // rotated: the x radius runs along y
        {"M0 0a10 10 0 1 0 10 0", {-5, 0, 20, 18.66}}, // large arc about (5, 8.66)
    };
    for (const Case& c : cases) {
        const Path p = svgPath(c.d);
        const ui::Rect b = p.bounds();
        EXPECT_NEAR(b.minX(), c.bounds.minX(), 0.02) << c.d;
        EXPECT_NEAR(b.minY(), c.bounds.minY(), 0.02) << c.d;
        EXPECT_NEAR(b.width(), c.bounds.width(), 0.02) << c.d;
        EXPECT_NEAR(b.height(), c.bounds.height(), 0.02) << c.d;
        ASSERT_TRUE(p.currentPoint()) << c.d;
    }
    const auto end = svgPath("M0 0A1 1 0 0 1 10 0").currentPoint();
    EXPECT_NEAR(end->x, 10, 1e-9);
    EXPECT_NEAR(end->y, 0, 1e-9);
}

TEST(PathData, buildersWriteShortestNumbers) {
    EXPECT_EQ(svgCircle(9, 10, 6.2), "M2.8 10.0a6.2 6.2 0 1 0 12.4 0a6.2 6.2 0 1 0 -12.4 0z");
    EXPECT_EQ(svgRoundedRect(0, 0, 10, 6, 2),
              "M2.0 0.0h6.0a2.0 2.0 0 0 1 2.0 2.0v2.0a2.0 2.0 0 0 1 -2.0 2.0h-6.0a2.0 2.0 0 0 1 -2.0 -2.0"
              "v-2.0a2.0 2.0 0 0 1 2.0 -2.0z");
    struct Case {
        double v;
        const char* text;
    };
    for (Case c : {Case{100000, "100000.0"}, Case{0.1, "0.1"}, Case{-0.25, "-0.25"}, Case{0, "0.0"},
                   Case{1e20, "1e+20"}, Case{1.5e-7, "1.5e-07"}, Case{0.0001, "0.0001"}})
        EXPECT_EQ(detail::svgNumber(c.v), c.text);
    // What the builders write reads back as a circle.
    const ui::Rect b = svgPath(svgCircle(9, 10, 6.2)).bounds();
    EXPECT_NEAR(b.minX(), 2.8, 1e-6);
    EXPECT_NEAR(b.maxY(), 16.2, 1e-6);
}

TEST(SVGShape, fitsTheDesignBoxIntoTheShorterSide) {
    const ui::Rect b = SVGShape{"M0 0h18v18h-18z", 18}.path({0, 0, 100, 50}).bounds();
    EXPECT_EQ(b, (ui::Rect{25, 0, 50, 50}));
    EXPECT_TRUE((SVGShape{"", 18}.path({0, 0, 100, 50}).isEmpty()));
}

TEST(PathCache, oneParsePerStringAcrossThreads) {
    const std::string data = "M0 0L" + std::to_string(reinterpret_cast<std::uintptr_t>(&data) % 997) + " 7";
    const auto before = detail::cachedSVGPathParses();
    std::latch start(2);
    const Path* seen[2] = {};
    auto ask = [&](int i) {
        start.arrive_and_wait();
        seen[i] = &cachedSVGPath(data);
    };
    std::thread a(ask, 0), b(ask, 1);
    a.join();
    b.join();
    EXPECT_EQ(detail::cachedSVGPathParses(), before + 1);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(*seen[0], svgPath(data));
    cachedSVGPath(data);
    EXPECT_EQ(detail::cachedSVGPathParses(), before + 1);
}

} // namespace
