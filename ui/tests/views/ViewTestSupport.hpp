/*
 * Gives the view tests readable failure messages, small views of known place and size, and the
 * text runs of a drawn result. The stream operators sit in `ui` so that GoogleTest finds them by
 * argument-dependent lookup when it prints a value. Tests usually place a view, build a
 * ViewHarness on it, then compare frames or pass its display list to runsOf.
 */
#pragma once

#include "TestFonts.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace ui {

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.minX() << ", " << r.minY() << ", " << r.width() << " x " << r.height() << "}";
}
inline std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << " x " << s.height; }

namespace testing {

// The view pinned to the top-leading corner of a host of `size`.
inline View topLeading(View v) {
    FrameLimits l;
    // An unbounded maximum lets the frame fill the host, which gives the alignment spare room to
    // act in.
    l.maxWidth = infinity;
    l.maxHeight = infinity;
    l.alignment = Alignment::topLeading();
    return v.frame(l);
}

inline View box(double w, double h, const char* id) { return Rectangle().frame(w, h).id(id); }

// Position and size are each allowed the tolerance, and a difference equal to it still passes.
inline ::testing::AssertionResult near(const Rect& actual, const Rect& expected, double tolerance = 0.01) {
    if (std::abs(actual.minX() - expected.minX()) <= tolerance &&
        std::abs(actual.minY() - expected.minY()) <= tolerance &&
        std::abs(actual.width() - expected.width()) <= tolerance &&
        std::abs(actual.height() - expected.height()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got {" << actual.minX() << ", " << actual.minY() << ", " << actual.width()
                                         << " x " << actual.height() << "}, want {" << expected.minX() << ", "
                                         << expected.minY() << ", " << expected.width() << " x " << expected.height()
                                         << "}";
}

// All text runs of a display list, layers included, in drawing order.
inline void collectRuns(const DisplayList& list, std::vector<TextRun>& out) {
    for (const auto& c : list.commands) {
        if (auto* t = std::get_if<TextRun>(&c.variant())) out.push_back(*t);
        // Recurses at the layer's own place in the list, which keeps the runs in drawing order.
        if (auto* l = std::get_if<Layer>(&c.variant())) collectRuns(l->content, out);
    }
}
inline std::vector<TextRun> runsOf(const DisplayList& list) {
    std::vector<TextRun> out;
    collectRuns(list, out);
    return out;
}

} // namespace testing
} // namespace ui
