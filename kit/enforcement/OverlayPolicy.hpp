#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace corve {

// A plain rectangle spanning (x, y) to (x + width, y + height). All rectangles given to one call
// share one coordinate space.
struct CGRectValue {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Negative or NaN sides count as 0.
    double area() const;
    // The overlap; rectangles that do not overlap (or only touch) give a zero-sized rectangle at the
    // overlap's would-be origin.
    CGRectValue intersection(const CGRectValue& other) const;
    // The smallest rectangle spanning both; empty rectangles widen it like any other.
    CGRectValue unionWith(const CGRectValue& other) const;

    friend bool operator==(const CGRectValue&, const CGRectValue&) = default;
};

// How the block screen is shown.
enum class OverlayMode {
    cover,             // shown, with the keyboard focus
    coverWithoutFocus, // shown, without taking the keyboard from someone typing
    hideQuietly,       // not shown: the blocked app is only hidden
};

// When and where the block screen covers a blocked application: never over a presentation or a
// shared screen, never stealing the keyboard from someone typing, and over the display that shows
// most of the application.
struct OverlayPolicy {
    OverlayPolicy() = delete;

    struct Window {
        std::string owner; // bundle identifier of the owning application
        CGRectValue frame;

        friend bool operator==(const Window&, const Window&) = default;
    };

    // The presentation applications, compared exactly.
    static const std::unordered_set<std::string>& presentationApps();

    static OverlayMode mode(bool screenShared, bool presenting, double secondsSinceTyping);
    // A window of a presentation application covers at least 98 % of some screen.
    static bool isPresenting(const std::vector<Window>& windows, const std::vector<CGRectValue>& screens);
    // The bounding box of the application's windows on the screen that shows most of its largest
    // window, clipped to that screen; the largest window itself when no screen shows any of them;
    // none without windows.
    static std::optional<CGRectValue> coverArea(const std::vector<CGRectValue>& windows,
                                                const std::vector<CGRectValue>& screens);
};

} // namespace corve
