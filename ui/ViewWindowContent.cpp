/*
 * Turns a view tree into a window's drawing and passes the window's input back to it. An
 * invalidated tree stores its transaction and asks for a repaint; the next draw updates the host
 * under that transaction, builds the display list through the presentation, and gives the router
 * the regions of the resulting tree. Pointer and key events thus act on regions set by an earlier
 * draw.
 */
#include "ui/ViewWindowContent.hpp"

#include "ui/Interaction.hpp"

namespace ui {

ViewWindowContent::ViewWindowContent(View root, Environment environment)
    : host_(std::move(root), environment), environment_(std::move(environment)) {
    host_.setOnInvalidate([this] {
        // A change made inside withAnimation carries that transaction to the next update.
        const Transaction& now = currentTransaction();
        // The first change since the last update is stored whatever it carries. A later one
        // replaces it only if it animates or disables animations, so a plain change following an
        // animated one leaves the animation in place.
        if (!hasPending_ || now.animation || now.disablesAnimations) pending_ = now;
        hasPending_ = true;
        setNeedsDisplay();
    });
}

DisplayList ViewWindowContent::draw(Size size, double time) {
    host_.setSize(size);
    presentation_.setBounds({0, 0, size.width, size.height});
    const bool rebuild = host_.needsUpdate();
    if (rebuild) {
        presentation_.beginUpdate(time, hasPending_ ? pending_ : Transaction{}, environment_.reduceMotion);
        // Cleared before the host updates, so an invalidation raised during the update is kept for
        // the next one.
        pending_ = {};
        hasPending_ = false;
        detail::FocusedScope focus(router_.focused());
        host_.update();
    } else {
        presentation_.setFrameTime(time);
    }
    DisplayList list;
    {
        PresentationScope scope(&presentation_);
        list = host_.displayList();
    }
    if (rebuild) presentation_.endUpdate();
    for (const auto& ghost : presentation_.ghosts()) list.append(applyTransitionEffect(ghost.drawing, ghost.frame, ghost.effect));
    if (const Element* root = host_.root()) {
        auto regions = interactionRegions(*root);
        for (auto& r : regions) {
            // A focus change redraws the tree: views inside read isFocused.
            r.onFocusChange = [this, inner = std::move(r.onFocusChange)](bool f) {
                if (inner) inner(f);
                host_.invalidate();
            };
        }
        router_.setRegions(regions);
        // Focus bound to flags: follow what the owners ask for.
        const auto focused = router_.focused();
        // Focus was read once, before this loop. If no region has it and two ask for it, both
        // calls are made and the later region's comes last.
        for (const auto& r : regions) {
            if (!r.focusRequested) continue;
            const bool wanted = r.focusRequested();
            if (wanted && focused != r.identity) router_.focus(r.identity);
            if (!wanted && focused == r.identity) router_.clearFocus();
        }
    }
    return list;
}

bool ViewWindowContent::pointer(const PointerEvent& event) { return router_.pointer(event); }
KeyResult ViewWindowContent::key(const KeyEvent& event) { return router_.key(event); }

void ViewWindowContent::environmentChanged(const WindowEnvironment& w) {
    environment_.colorScheme = w.appearance == Appearance::dark ? ColorScheme::dark : ColorScheme::light;
    environment_.reduceMotion = w.reduceMotion;
    environment_.isActive = w.isActive;
    host_.setEnvironment(environment_);
}

AccessibilityElement ViewWindowContent::accessibility() const {
    if (const Element* root = host_.root()) return buildAccessibilityTree(accessibilityNodes(*root));
    return {};
}

}  // namespace ui
