/*
 * Chooses how the block screen appears and which rectangle it takes. isPresenting() supplies a
 * condition that mode() weighs against screen sharing and recent typing, while coverArea() works
 * out the place separately. Both geometric questions rest on the rectangle operations here, where
 * an area of 0 means that nothing is visible.
 */
#include "kit/enforcement/OverlayPolicy.hpp"

#include <algorithm>

namespace corve {
namespace {

constexpr double kTypingGrace = 2.0;
constexpr double kPresentationShare = 0.98;

// The larger of the side and 0, with NaN as 0.
double side(double length) { return length > 0 ? length : 0; }

} // namespace

double CGRectValue::area() const {
    const double w = side(width);
    const double h = side(height);
    // An infinite side times an empty one is still empty, not NaN.
    if (w == 0 || h == 0) return 0;
    return w * h;
}

CGRectValue CGRectValue::intersection(const CGRectValue& other) const {
    const double originX = std::max(x, other.x);
    const double originY = std::max(y, other.y);
    const double farX = std::min(x + width, other.x + other.width);
    const double farY = std::min(y + height, other.y + other.height);
    // Horizontal spans 0 to 10 and 8 to 20 overlap from 8 with width 2. Spans 0 to 10 and 10 to 20
    // only touch, fail the strict test and give a zero-sized rectangle.
    if (originX < farX && originY < farY) return {originX, originY, farX - originX, farY - originY};
    return {originX, originY, 0, 0};
}

CGRectValue CGRectValue::unionWith(const CGRectValue& other) const {
    const double originX = std::min(x, other.x);
    const double originY = std::min(y, other.y);
    const double farX = std::max(x + width, other.x + other.width);
    const double farY = std::max(y + height, other.y + other.height);
    return {originX, originY, farX - originX, farY - originY};
}

const std::unordered_set<std::string>& OverlayPolicy::presentationApps() {
    // Desktop entry ids, then the window classes or application ids a window without an entry goes by.
    // LibreOffice's slide show, Okular's presentation mode, Evince's and Papers' presentation and
    // pdfpc's windows all fill a screen, which is what tells them from the same app's ordinary window.
    static const std::unordered_set<std::string> apps{
        "libreoffice-impress",
        "org.libreoffice.LibreOffice.impress",
        "org.libreoffice.LibreOffice",
        "org.kde.okular",
        "okular",
        "org.gnome.Evince",
        "evince",
        "org.gnome.Papers",
        "papers",
        "pdfpc",
    };
    return apps;
}

OverlayMode OverlayPolicy::mode(bool screenShared, bool presenting, double secondsSinceTyping) {
    // Tested before typing, so a shared screen stays uncovered even while someone types.
    if (screenShared || presenting) return OverlayMode::hideQuietly;
    // Typing 1.9 seconds ago still keeps the focus away; at exactly 2 seconds the screen takes it.
    if (secondsSinceTyping < kTypingGrace) return OverlayMode::coverWithoutFocus;
    return OverlayMode::cover;
}

bool OverlayPolicy::isPresenting(const std::vector<Window>& windows, const std::vector<CGRectValue>& screens) {
    const auto& apps = presentationApps();
    for (const Window& window : windows) {
        if (!apps.contains(window.owner)) continue;
        for (const CGRectValue& screen : screens) {
            // On a 1920 by 1080 screen, a full-width window 1070 high covers about 99 % and
            // counts; one 1040 high, leaving room for a panel, covers about 96 % and does not.
            if (window.frame.intersection(screen).area() >= kPresentationShare * screen.area()) return true;
        }
    }
    return false;
}

std::optional<CGRectValue> OverlayPolicy::coverArea(const std::vector<CGRectValue>& windows,
                                                    const std::vector<CGRectValue>& screens) {
    if (windows.empty()) return std::nullopt;

    // Points into the caller's vector, so nothing is copied. The strict comparison below keeps the
    // first of equally large windows.
    const CGRectValue* largest = &windows.front();
    double largestArea = largest->area();
    for (const CGRectValue& window : windows) {
        const double area = window.area();
        if (area > largestArea) {
            largest = &window;
            largestArea = area;
        }
    }
    if (screens.empty()) return *largest;

    // The first screen is the fallback: it stays chosen when no screen shows the largest window,
    // and other windows on it can still form the box.
    const CGRectValue* screen = &screens.front();
    double shown = largest->intersection(*screen).area();
    for (const CGRectValue& candidate : screens) {
        const double area = largest->intersection(candidate).area();
        if (area > shown) {
            screen = &candidate;
            shown = area;
        }
    }

    std::optional<CGRectValue> covered;
    for (const CGRectValue& window : windows) {
        const CGRectValue clipped = window.intersection(*screen);
        // Windows outside the screen must be skipped, because unionWith() would stretch the box to
        // their empty rectangles.
        if (!(clipped.area() > 0)) continue;
        covered = covered ? covered->unionWith(clipped) : clipped;
    }
    return covered ? covered : *largest;
}

} // namespace corve
