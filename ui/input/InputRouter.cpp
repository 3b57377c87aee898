/*
 * Routes pointer, key and text input to handlers on the listed regions. Setting the regions or the
 * modal barrier rebuilds the working list, then settles focus, the held press and hover against
 * it. A pointer down captures the region it hits, and moves and the release go to that region;
 * keys start at the focused region and climb its parents. Identities, not pointers, carry this
 * state between events, because each rebuild replaces the regions.
 */
#include "ui/input/InputRouter.hpp"

#include <algorithm>

namespace ui {

const InteractionRegion* InputRouter::find(std::uint64_t identity) const {
    for (const auto& r : regions_)
        if (r.identity == identity) return &r;
    return nullptr;
}

bool InputRouter::insideModal(const InteractionRegion& region) const {
    if (!modal_ || region.identity == *modal_) return true;
    std::uint64_t parent = region.parent;
    // Climbs the parents until it meets the modal, a 0 or an unlisted parent; the depth limit ends
    // the walk if parents form a loop.
    for (int depth = 0; parent && depth < 1000; ++depth) {
        if (parent == *modal_) return true;
        std::uint64_t next = 0;
        for (const auto& g : given_)
            if (g.identity == parent) {
                next = g.parent;
                break;
            }
        parent = next;
    }
    return false;
}

void InputRouter::setModal(std::optional<std::uint64_t> identity) {
    modal_ = identity;
    applyModal();
}

void InputRouter::setRegions(std::vector<InteractionRegion> regions) {
    given_ = std::move(regions);
    applyModal();
}

void InputRouter::setRegions(std::vector<InteractionRegion> regions, std::optional<std::uint64_t> modal) {
    given_ = std::move(regions);
    modal_ = modal;
    applyModal();
}

// Starts from `given_` each time, so lifting the barrier brings back the enabled flags it had
// turned off. The focus is noted first because `setPlaces` drops it without telling the region.
void InputRouter::applyModal() {
    const auto before = chain_.focused();
    regions_ = given_;
    for (auto& r : regions_)
        if (!insideModal(r)) r.enabled = false;
    // `bounds_` must stay index for index with `regions_`, as `hitTest` reads both by the same
    // index.
    bounds_.clear();
    for (const auto& r : regions_) {
        Rect b = r.shape.bounds();
        if (r.clips)
            for (const auto& clip : *r.clips) b = b.intersection(clip.bounds());
        bounds_.push_back(b);
    }
    std::vector<FocusChain::Place> places;
    for (const auto& r : regions_)
        if (r.focusable) places.push_back({r.identity, r.enabled});
    chain_.setPlaces(std::move(places));
    if (before && !chain_.focused())
        if (const auto* r = find(*before); r && r->onFocusChange) r->onFocusChange(false);
    // A held place that went away or became disabled loses the press.
    if (captured_) {
        const auto* r = find(*captured_);
        if (!r || !r->enabled) {
            if (r && wasPressed_ && r->onPressedChange) r->onPressedChange(false);
            endCapture();
        }
    }
    // Hover ends on places that went away or became disabled.
    std::vector<std::uint64_t> keep;
    for (const auto& r : regions_)
        if (hover_.isInside(r.identity) && r.enabled) keep.push_back(r.identity);
    // `keep` holds only regions already hovered, so this can report exits but no entries; a
    // removed region has no handler left to hear its exit.
    applyHover(keep);
}

const InteractionRegion* InputRouter::hitTest(Point at) const {
    for (size_t i = regions_.size(); i-- > 0;) {
        const auto& r = regions_[i];
        const Rect& b = bounds_[i];
        // Bounds first: the exact shape test flattens curves.
        if (at.x < b.minX() || at.x > b.maxX() || at.y < b.minY() || at.y > b.maxY()) continue;
        if (r.hitTesting && r.wantsPointer() && shows(r, at)) return &r;
    }
    return nullptr;
}

bool InputRouter::shows(const InteractionRegion& region, Point at) {
    if (region.clips)
        for (const auto& clip : *region.clips)
            if (!clip.contains(at)) return false;
    return region.shape.contains(at);
}

// Climbs from the hit region to its ancestors and inserts each at the front, giving the
// outermost-first order `HoverTracker::update` expects.
std::vector<std::uint64_t> InputRouter::hoverChain(Point at) const {
    std::vector<std::uint64_t> chain;
    // A disabled place takes no hover, but the enabled places around it still do (a hover help
    // over a disabled button).
    for (const InteractionRegion* r = hitTest(at); r; r = r->parent ? find(r->parent) : nullptr)
        if (r->enabled && r->onHover) chain.insert(chain.begin(), r->identity);
    return chain;
}

void InputRouter::applyHover(const std::vector<std::uint64_t>& chain) {
    for (const auto& change : hover_.update(chain))
        if (const auto* r = find(change.region); r && r->onHover) r->onHover(change.entered);
}

// Forgets the press without calling handlers; `applyModal` reports the release before this, while
// `wasPressed_` still holds.
void InputRouter::endCapture() {
    captured_.reset();
    press_.cancel();
    tap_.cancel();
    drag_.cancel();
    wasPressed_ = false;
}

bool InputRouter::pointer(const PointerEvent& e) {
    using K = PointerEvent::Kind;
    if (e.kind == K::exit) {
        applyHover({});
        return false;
    }
    if (e.kind == K::move && !captured_) {
        applyHover(hoverChain(e.location));
        return hitTest(e.location) != nullptr;
    }
    if (e.kind == K::down) {
        if (captured_) return true; // a second button while one is held
        const auto* r = hitTest(e.location);
        if (!r) return false;
        if (!r->enabled || e.button != PointerButton::primary) return true;
        captured_ = r->identity;
        if (r->focusOnPress && r->focusable) changeFocus(r->identity);
        press_.down(true);
        tap_.down(e.location);
        // Without a drag distance the tracker still runs, at 10, but its reports are dropped
        // below. A distance of 0 makes the down itself report a change.
        drag_ = DragTracker(r->dragMinimumDistance.value_or(10));
        if (r->onPressedChange) r->onPressedChange(true);
        wasPressed_ = true;
        if (auto v = drag_.down(e.location, e.time); v && r->dragMinimumDistance && r->onDragChanged)
            r->onDragChanged(*v);
        return true;
    }
    if (!captured_) return false;
    const auto* r = find(*captured_);
    if (!r || !r->enabled) {
        endCapture();
        return true;
    }
    // Tested against the held region alone, so another region lying over it does not end the
    // press.
    const bool inside = shows(*r, e.location);
    if (e.kind == K::move) {
        press_.move(inside);
        tap_.move(e.location);
        if (press_.isPressed() != wasPressed_) {
            wasPressed_ = press_.isPressed();
            if (r->onPressedChange) r->onPressedChange(wasPressed_);
        }
        if (auto v = drag_.move(e.location, e.time); v && r->dragMinimumDistance && r->onDragChanged)
            r->onDragChanged(*v);
        return true;
    }
    // Up or cancel. Copy the handlers first: an action may replace the regions.
    const InteractionRegion held = *r;
    const bool up = e.kind == K::up;
    // The comma expression runs `cancel` and yields false, so a cancel fires no action.
    const bool fires = up ? press_.up(inside) : (press_.cancel(), false);
    const bool tapped = up && tap_.up(e.location, inside);
    const auto dragEnd = up ? drag_.up(e.location, e.time) : drag_.cancel();
    const bool pressedBefore = wasPressed_;
    // Let go before any handler runs: one that calls `setRegions` would otherwise reach
    // `applyModal` with the press still held, and the region could hear a second release.
    captured_.reset();
    wasPressed_ = false;
    if (pressedBefore && held.onPressedChange) held.onPressedChange(false);
    if (dragEnd && held.dragMinimumDistance && held.onDragEnded) held.onDragEnded(*dragEnd);
    if (fires && held.onPressAction) held.onPressAction();
    if (tapped && held.onTap) held.onTap();
    // Hit-test afresh, as the handlers may have moved or replaced what lies under the pointer.
    applyHover(hoverChain(e.location));
    return true;
}

// Updates `chain_` before calling handlers, so they see the new focus. The old region hears its
// loss before the new one hears its gain, and a refused target leaves focus as it was.
void InputRouter::changeFocus(std::optional<std::uint64_t> to) {
    const auto from = chain_.focused();
    if (from == to) return;
    if (to) {
        if (!chain_.focus(*to)) return;
    } else {
        chain_.clear();
    }
    if (from)
        if (const auto* r = find(*from); r && r->onFocusChange) r->onFocusChange(false);
    if (to)
        if (const auto* r = find(*to); r && r->onFocusChange) r->onFocusChange(true);
}

bool InputRouter::focus(std::uint64_t identity) {
    const auto* r = find(identity);
    if (!r || !r->focusable || !r->enabled) return false;
    changeFocus(identity);
    return true;
}

void InputRouter::clearFocus() { changeFocus(std::nullopt); }

bool InputRouter::focusedTakesText() const {
    const auto id = chain_.focused();
    const InteractionRegion* r = id ? find(*id) : nullptr;
    return r && r->enabled && (r->onCommitText || r->onComposing);
}

KeyResult InputRouter::key(const KeyEvent& e) {
    const auto focusedId = chain_.focused();
    // The focused place, then the places around it.
    bool modalAsked = false;
    for (const InteractionRegion* r = focusedId ? find(*focusedId) : nullptr; r;
         r = r->parent ? find(r->parent) : nullptr) {
        if (!r->enabled) return KeyResult::ignored; // never into a disabled subtree
        // Remembers whether the climb reached the modal, so that it is not asked twice.
        modalAsked = modalAsked || (modal_ && r->identity == *modal_);
        if (r->onKey && r->onKey(e) == KeyResult::handled) return KeyResult::handled;
    }
    // A sheet hears the keys nothing inside it used, also with nothing focused.
    if (modal_ && !modalAsked)
        if (const auto* m = find(*modal_); m && m->enabled && m->onKey) {
            auto handler = m->onKey;
            if (handler(e) == KeyResult::handled) return KeyResult::handled;
        }
    // Key releases can reach `onKey` above, but the built-in Tab, Return and Space behaviour acts
    // on the down alone.
    if (e.phase != KeyEvent::Phase::down) return KeyResult::ignored;
    if (e.key == Key::tab && !e.modifiers.anyExcept(Modifiers::shift)) {
        // Read again rather than using `focusedId`, since an `onKey` that ignored the key may
        // still have moved focus.
        const auto before = chain_.focused();
        const auto after = e.modifiers.has(Modifiers::shift) ? chain_.previous() : chain_.next();
        if (after != before) {
            if (before)
                if (const auto* r = find(*before); r && r->onFocusChange) r->onFocusChange(false);
            if (after)
                if (const auto* r = find(*after); r && r->onFocusChange) r->onFocusChange(true);
        }
        return after ? KeyResult::handled : KeyResult::ignored;
    }
    if (!focusedId) return KeyResult::ignored;
    if ((e.key == Key::returnKey || e.key == Key::keypadEnter) && e.modifiers.none()) {
        // The nearest `onSubmit` from the focused region outward wins, so a form can handle Return
        // for its fields.
        for (const InteractionRegion* r = find(*focusedId); r; r = r->parent ? find(r->parent) : nullptr)
            if (r->onSubmit) {
                auto submit = r->onSubmit;
                submit();
                return KeyResult::handled;
            }
    }
    // Repeats are left out so that holding Space runs the action once.
    if (e.key == Key::space && e.modifiers.none() && !e.isRepeat) {
        if (const auto* r = find(*focusedId); r && r->onPressAction) {
            auto action = r->onPressAction;
            action();
            return KeyResult::handled;
        }
    }
    return KeyResult::ignored;
}

} // namespace ui

namespace ui {

bool InputRouter::composing(const std::string& text) {
    const auto id = chain_.focused();
    const auto* r = id ? find(*id) : nullptr;
    if (!r || !r->enabled || !r->onComposing) return false;
    // Run a copy: the handler may replace the regions and destroy the original while it is
    // running.
    auto handler = r->onComposing;
    handler(text);
    return true;
}

bool InputRouter::commitText(const std::string& text) {
    const auto id = chain_.focused();
    const auto* r = id ? find(*id) : nullptr;
    if (!r || !r->enabled || !r->onCommitText) return false;
    // Copied for the same reason as in `composing`.
    auto handler = r->onCommitText;
    handler(text);
    return true;
}

} // namespace ui
