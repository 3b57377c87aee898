#pragma once
// What a window shows and how it answers input, independent of the windowing system that
// hosts it (ui/qt/host). The host asks for a drawing on each frame of the window's clock and
// hands over input; the content says when it needs another frame.

#include "ui/access/Accessibility.hpp"
#include "ui/draw/DisplayList.hpp"
#include "ui/input/Input.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class Appearance : std::uint8_t { light, dark };

// What the desktop and the window say about how to draw.
struct WindowEnvironment {
    Appearance appearance = Appearance::light;
    bool reduceMotion = false;
    bool isActive = false;   // the window has the keyboard
    bool isVisible = false;  // on screen and not entirely covered
    double displayScale = 1; // pixels per point of the window's screen
    double textScale = 1;    // the desktop's text size factor
    friend bool operator==(const WindowEnvironment&, const WindowEnvironment&) = default;
};

class WindowContent {
public:
    virtual ~WindowContent() = default;

    // The drawing at `size` (points) for the frame at `time` (seconds on the frame clock).
    virtual DisplayList draw(Size size, double time) = 0;
    // The same drawing, for a host that only reads it before it asks again: a content that keeps
    // its last drawing hands that one over instead of a copy (a countdown rolling its digits
    // changes a few commands of a large drawing on every frame). Else it is made in `fresh`.
    virtual const DisplayList& drawing(Size size, double time, DisplayList& fresh) {
        fresh = draw(size, time);
        return fresh;
    }
    // Right after drawing() handed over the drawing it keeps: where that can differ from the kept
    // drawing it handed over on the call before (with no draw() between), which is only in the
    // content of the layers at these paths; none when it may differ anywhere.
    virtual std::optional<std::vector<LayerPath>> keptChanges() const { return std::nullopt; }
    // Asked first on a frame after one that was drawn: when nothing but the content of the
    // drawing's first layer that moves on its own (`Layer::animates`) can differ from that
    // drawing, the frame needs no draw(). Then `content` is that layer's new content, or none
    // when nothing changed at all. None: draw() as usual.
    struct LiveUpdate {
        std::optional<DisplayList> content;
    };
    virtual std::optional<LiveUpdate> liveUpdate(Size /*size*/, double /*time*/) { return std::nullopt; }
    // Whether anything still moves after `time`; the host then asks for the next frame.
    virtual bool isAnimating(double /*time*/) const { return false; }
    // While it animates: when the next frame is due, when only views that redraw on a timer of
    // their own move; none: as soon as the window's frame clock allows.
    virtual std::optional<double> nextFrameTime(double /*time*/) const { return std::nullopt; }

    // Pointer input in window points. Returns whether the content used it (a press the content
    // does not use in a window's title area moves the window).
    virtual bool pointer(const PointerEvent&) { return false; }
    // Wheel and touchpad scrolling; returns whether something scrolled.
    virtual bool scroll(const ScrollEvent&) { return false; }
    virtual KeyResult key(const KeyEvent&) { return KeyResult::ignored; }
    // Input-method text: composing (replaced on each call, empty when done) and committed.
    virtual void composing(const std::string&) {}
    virtual void commitText(const std::string&) {}
    virtual void environmentChanged(const WindowEnvironment&) {}
    // The size the content wants at `width` (a popover sizes itself by its content); none:
    // whatever the window is given.
    virtual std::optional<Size> preferredSize(double /*width*/) { return std::nullopt; }
    // What a screen reader finds in the latest drawing (nothing, unless the content says).
    virtual AccessibilityElement accessibility() const { return {}; }

    // Set by the host: asks for a redraw on the next frame.
    std::function<void()> setNeedsDisplay = [] {};
};

// Where a popover of `size` goes under the status item at `anchor`, inside `available` (the
// screen's usable area): centred under the item, above it when there is no room below (a
// panel at the bottom of the screen), and moved sideways to stay on the screen.
inline Rect popoverFrame(const Rect& anchor, Size size, const Rect& available, double gap = 4) {
    double x = anchor.midX() - size.width / 2;
    double y = anchor.maxY() + gap;
    if (y + size.height > available.maxY() && anchor.minY() - gap - size.height >= available.minY())
        y = anchor.minY() - gap - size.height;
    x = std::max(available.minX(), std::min(x, available.maxX() - size.width));
    y = std::max(available.minY(), std::min(y, available.maxY() - size.height));
    return {x, y, size.width, size.height};
}

} // namespace ui
