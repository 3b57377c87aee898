#pragma once
// Delivers a window's input to the interactive places on it. A host lists the places after
// drawing (their hit shapes in window points, in drawing order, each with its handlers); the
// router hit-tests, keeps the pointer with the place it went down on, tracks presses, taps,
// drags and hover, moves keyboard focus, and sends keys to the focused place and then up
// through its ancestors.
//
// A disabled place takes no input of any kind: no press, tap, drag, hover, focus or key. It
// still takes the hit, so a click on a disabled key never reaches what lies beneath it.

#include "ui/draw/Path.hpp"
#include "ui/input/Input.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct InteractionRegion {
    std::uint64_t identity = 0;
    std::uint64_t parent = 0; // identity of the enclosing place, 0 for none
    Path shape;               // hit shape in window points
    bool enabled = true;      // false anywhere in a disabled subtree
    bool hitTesting = true;   // false: the pointer passes through to what lies beneath
    // The clips it is drawn inside (a scroll view's frame, a clip shape), in window points: the
    // pointer reaches it only inside every one, as only that part is on screen.
    std::shared_ptr<const std::vector<Path>> clips;

    std::function<void()> onTap;
    std::function<void(bool inside)> onHover;
    // A button: pressed while held inside, its action on release inside.
    std::function<void(bool pressed)> onPressedChange;
    std::function<void()> onPressAction;
    std::optional<double> dragMinimumDistance; // set for a place with a drag gesture
    std::function<void(const DragValue&)> onDragChanged;
    std::function<void(const DragValue&)> onDragEnded;

    bool focusable = false;
    bool focusOnPress = false; // text fields take focus when clicked
    std::function<void(bool focused)> onFocusChange;
    std::function<KeyResult(const KeyEvent&)> onKey;
    std::function<void()> onSubmit;       // Return or Enter while it or a place inside it has focus
    bool isModal = false;                 // holds the window's input while shown (see InputRouter::setModal)
    std::function<bool()> focusRequested; // focus bound to a flag: whether the owner wants it here
    // Input-method text while it has focus: the composing text (empty when done) and commits.
    std::function<void(const std::string&)> onComposing;
    std::function<void(const std::string&)> onCommitText;

    bool wantsPointer() const {
        return onTap || onHover || onPressedChange || onPressAction || dragMinimumDistance || focusOnPress;
    }
};

class InputRouter {
public:
    // The places of the latest drawing, in drawing order (later ones on top). Focus, a press
    // in progress and hover carry over by identity.
    void setRegions(std::vector<InteractionRegion> regions);
    // Both at once, so that focus is judged against the new barrier.
    void setRegions(std::vector<InteractionRegion> regions, std::optional<std::uint64_t> modal);

    // Returns whether a place took the event.
    bool pointer(const PointerEvent& event);
    KeyResult key(const KeyEvent& event);
    // Input-method text for the focused place; false when no enabled place takes it.
    bool composing(const std::string& text);
    bool commitText(const std::string& text);

    // A sheet or alert shown inside the window: only the place `identity` and what lies inside
    // it take input; everything else behaves as disabled (and still blocks the pointer) until
    // the barrier is lifted with std::nullopt. Focus outside it is dropped.
    void setModal(std::optional<std::uint64_t> identity);

    std::optional<std::uint64_t> focused() const { return chain_.focused(); }
    // Whether the focused place takes typed text (a text field is being edited).
    bool focusedTakesText() const;
    bool focus(std::uint64_t identity);
    void clearFocus();
    // The place the pointer is held on, if any.
    std::optional<std::uint64_t> captured() const { return captured_; }
    // The topmost place under `at` that takes hits.
    const InteractionRegion* hitTest(Point at) const;
    // Whether `at` lies on the part of the place that is drawn: in its shape and inside its clips.
    static bool shows(const InteractionRegion& region, Point at);

private:
    const InteractionRegion* find(std::uint64_t identity) const;
    std::vector<std::uint64_t> hoverChain(Point at) const;
    void applyHover(const std::vector<std::uint64_t>& chain);
    void changeFocus(std::optional<std::uint64_t> to);
    void endCapture();

    bool insideModal(const InteractionRegion& region) const;
    void applyModal();

    std::vector<InteractionRegion> given_; // as set, before the modal barrier
    std::optional<std::uint64_t> modal_;
    std::vector<InteractionRegion> regions_;
    std::vector<Rect> bounds_; // of each place's shape, to pass over most places cheaply
    FocusChain chain_;
    HoverTracker hover_;
    std::optional<std::uint64_t> captured_;
    PressTracker press_;
    TapTracker tap_;
    DragTracker drag_{0};
    bool wasPressed_ = false;
};

} // namespace ui
