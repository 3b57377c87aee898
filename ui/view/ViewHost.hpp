#pragma once
// Keeps a view tree alive: resolves the root view (evaluating components and keeping their
// state by identity), lays it out at a size, draws it, and runs appear, disappear and change
// actions. A state change marks the host for an update that evaluates again only the component
// owning that state (with everything inside it) and keeps the rest of the tree; a new root,
// environment or size, or invalidate(), evaluates everything. Either way a component that has an
// equality and is met with the same value and environment keeps what it made; inside it run only
// those whose state changed, whose places focus reached or left, and, after invalidate(), those
// that read a typed environment entry (a shared model).

#include "ui/view/View.hpp"

#include <functional>
#include <memory>

namespace ui {

class ViewHost {
public:
    ViewHost(View root, Environment environment = {});
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    void setRoot(View root);
    void setEnvironment(Environment environment);
    const Environment& environment() const;
    void setSize(Size size);
    Size size() const;

    // Rebuilds when something changed (state, root, environment, size, or invalidate()),
    // then runs the actions the rebuild caused; those may change state again, which is
    // rebuilt in turn (a bounded number of rounds). Returns whether anything was rebuilt.
    // After a change of state alone the tree is laid out again whole, but the elements kept
    // answer from their measures.
    bool update();
    // Called while update() runs (by an action it ran): ends the update after the current round
    // and leaves what the next rounds would rebuild to the next update, so that a host can show
    // the tree as it is first (and animate the change from it). Not from an appear action:
    // what that sets belongs to the view's first frame.
    void holdRemainingRounds();
    // Marks the whole tree for rebuild, e.g. when a model it reads has changed.
    void invalidate();
    bool needsUpdate() const;
    // Called whenever the tree becomes dirty (to schedule a frame).
    void setOnInvalidate(std::function<void()> callback);

    const Element* root() const;
    // The laid-out tree, for a host that shows it differently from its layout (frames moved
    // by an animation) between update() and drawing. The next update replaces it.
    Element* root();
    DisplayList displayList() const;

    // Scroll offset of a scroll view kept by the host (one without its own binding).
    void setScrollOffset(const Element& scrollView, double offset);
    // Moves the innermost scroll view under `at` (window points) that can still move in the
    // direction of `delta` by it, held within its content; one that is at its end passes the
    // scroll on to the scroll view around it. With `within`, only scroll views inside the element
    // of that identity (a sheet holding the input) move. Returns whether one moved.
    bool scroll(Point at, Point delta, std::optional<std::uint64_t> within = std::nullopt);
    // How many identities hold state or lifecycle records (for tests of dropping state).
    size_t recordCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui
