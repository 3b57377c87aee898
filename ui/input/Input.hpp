#pragma once
// Input as plain values, and the small state machines that turn pointer events over hit-test
// results into presses, taps, drags and hover changes. Windows feed them; tests feed them
// synthetic events.

#include "ui/draw/Geometry.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Modifier keys. `command` is the Control key on Linux desktops' shortcut sense; `option` is Alt.
struct Modifiers {
    enum Bit : std::uint8_t { shift = 1, control = 2, option = 4, command = 8 };
    std::uint8_t bits = 0;
    constexpr Modifiers() = default;
    constexpr Modifiers(Bit b) : bits(b) {}
    constexpr Modifiers operator|(Modifiers o) const {
        Modifiers m;
        m.bits = bits | o.bits;
        return m;
    }
    constexpr bool has(Bit b) const { return bits & b; }
    constexpr bool none() const { return bits == 0; }
    // Whether any modifier other than those in `allowed` is held.
    constexpr bool anyExcept(Modifiers allowed) const { return (bits & ~allowed.bits) != 0; }
    friend constexpr bool operator==(Modifiers, Modifiers) = default;
};
constexpr Modifiers operator|(Modifiers::Bit a, Modifiers::Bit b) { return Modifiers(a) | b; }

enum class Key : std::uint8_t {
    character, // a key that types text; see KeyEvent::text
    returnKey,
    keypadEnter,
    escape,
    space,
    tab,
    backspace,
    deleteForward,
    left,
    right,
    up,
    down,
    home,
    end,
    pageUp,
    pageDown,
    other,
};

struct KeyEvent {
    enum class Phase : std::uint8_t { down, up };
    Key key = Key::other;
    std::string text; // what the key types (UTF-8), empty for keys that type nothing
    Modifiers modifiers;
    Phase phase = Phase::down;
    bool isRepeat = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;

    static KeyEvent down(Key key, Modifiers modifiers = {}) { return {key, {}, modifiers, Phase::down, false}; }
    static KeyEvent typed(std::string text, Modifiers modifiers = {}) {
        return {Key::character, std::move(text), modifiers, Phase::down, false};
    }
};

// What a key handler answers: whether it used the event, or it should go on to the next one.
enum class KeyResult : std::uint8_t { handled, ignored };

enum class PointerButton : std::uint8_t { primary, secondary, middle };

struct PointerEvent {
    enum class Kind : std::uint8_t { down, move, up, cancel, exit };
    Kind kind = Kind::move;
    Point location; // in the window, points
    PointerButton button = PointerButton::primary;
    Modifiers modifiers;
    double time = 0;
    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// A turn of the wheel or a touchpad swipe over the window. `delta` is how far the visible part
// of the content should travel, in points: positive y shows what lies further down, positive x
// what lies further right.
struct ScrollEvent {
    Point location; // in the window, points
    Point delta;
    bool precise = false; // from a touchpad (pixel deltas) rather than wheel notches
    Modifiers modifiers;
    friend bool operator==(const ScrollEvent&, const ScrollEvent&) = default;
};

// A button's press: pressed while the pointer is held inside, not while it is held outside,
// the action when it is released inside. A cancel (the window lost the pointer) ends it with
// no action.
class PressTracker {
public:
    // Each call says whether the pointer is over the target now. Returns whether the action
    // fires (only for an up inside).
    void down(bool inside);
    void move(bool inside);
    bool up(bool inside);
    void cancel();

    bool isTracking() const { return tracking_; }
    bool isPressed() const { return tracking_ && inside_; }

private:
    bool tracking_ = false;
    bool inside_ = false;
};

// A tap: down and up on the same target, the pointer not having wandered far.
class TapTracker {
public:
    explicit TapTracker(double slop = 10) : slop_(slop) {}
    void down(Point at);
    void move(Point at);
    // Whether this up completes a tap (released over the target).
    bool up(Point at, bool inside);
    void cancel() { down_.reset(); }

private:
    double slop_;
    std::optional<Point> down_;
    bool wandered_ = false;
};

struct DragValue {
    Point startLocation;
    Point location;
    Point translation() const { return location - startLocation; }
    double time = 0;
    friend bool operator==(const DragValue&, const DragValue&) = default;
};

// A drag that begins once the pointer has moved `minimumDistance` from where it went down.
// With 0 the press itself begins it (the first change comes with the down).
class DragTracker {
public:
    explicit DragTracker(double minimumDistance = 10) : minimum_(minimumDistance) {}
    // Each returns the change to report, if any.
    std::optional<DragValue> down(Point at, double time = 0);
    std::optional<DragValue> move(Point at, double time = 0);
    // The end to report: only for a drag that began.
    std::optional<DragValue> up(Point at, double time = 0);
    // Cancelled: a begun drag ends at its last location.
    std::optional<DragValue> cancel();

    bool isActive() const { return active_; }

private:
    double minimum_;
    std::optional<Point> start_;
    DragValue last_;
    bool active_ = false;
};

// Which hover regions the pointer is in. Regions are named by ids the caller chooses; the
// chain is the hit-test result from the outermost region to the innermost.
class HoverTracker {
public:
    struct Change {
        std::uint64_t region;
        bool entered;
        friend bool operator==(const Change&, const Change&) = default;
    };
    // Exits come first, innermost first; then entries, outermost first.
    std::vector<Change> update(const std::vector<std::uint64_t>& chain);
    // The pointer left the window.
    std::vector<Change> exitAll() { return update({}); }
    bool isInside(std::uint64_t region) const;

private:
    std::vector<std::uint64_t> inside_;
};

// Keyboard focus among focusable places, in the order they come in the tree. Tab moves
// forward, Shift-Tab back, both wrapping; places that cannot take focus now are skipped.
class FocusChain {
public:
    struct Place {
        std::uint64_t id;
        bool canFocus = true; // enabled, shown, focusable
    };
    void setPlaces(std::vector<Place> places);
    const std::optional<std::uint64_t>& focused() const { return focused_; }
    // Focus a place; false (and no change) when it cannot take focus.
    bool focus(std::uint64_t id);
    void clear() { focused_.reset(); }
    std::optional<std::uint64_t> next();
    std::optional<std::uint64_t> previous();

private:
    std::optional<std::uint64_t> step(int direction);
    std::vector<Place> places_;
    std::optional<std::uint64_t> focused_;
};

} // namespace ui
