#pragma once
// What is on screen while views animate. The view tree is rebuilt whole on each change; the
// presentation remembers, per view identity and property, what was shown, and when a new
// tree asks for a different value it moves there under the change's transaction (or the
// view's own animation) instead of jumping. It also keeps views that left the tree on
// screen while their removal transition runs, brings new ones in by their insertion
// transition, and glides a matched element from its old place to its new one.
//
// A host drives it:
//   beginUpdate(time, transaction, reduceMotion) … present(…) while drawing … endUpdate()
// after a state change, and setFrameTime(t) before redrawing on animation frames; while
// isAnimating(t), it asks its frame clock for another frame.

#include "ui/draw/DisplayList.hpp"
#include "ui/motion/Animatable.hpp"
#include "ui/motion/Transaction.hpp"
#include "ui/motion/Transition.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

class Presentation {
public:
    // Property keys a view uses with present(); views may add their own above `custom`.
    enum Property : std::uint32_t {
        frame = 1,
        opacity,
        scale,
        offset,
        rotation,
        fill,
        stroke,
        shadows,
        shapeData,
        blurRadius,
        custom = 100
    };

    void beginUpdate(double time, Transaction transaction, bool reduceMotion = false);
    void endUpdate();
    // The area views move in from and out to (the window's bounds).
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    const Rect& bounds() const { return bounds_; }

    // Time of a redraw between updates (an animation frame).
    void setFrameTime(double time) { now_ = time; }
    double time() const { return now_; }

    // The view's own animation for its subtree, when its watched value changed in this update
    // (`.animation(curve, value)`); pushes nest.
    void pushImplicitAnimation(std::optional<Animation> animation) { implicit_.push_back(std::move(animation)); }
    void popImplicitAnimation() {
        if (!implicit_.empty()) implicit_.pop_back();
    }
    // Drawing enters and leaves the subtree of a view with its own animation, `changed` when its
    // watched value changed in this update. A view inside that leaves the tree goes out under
    // that animation, as it would have come in.
    void enterAnimationScope(std::uint64_t identity, bool changed, std::optional<Animation> animation);
    void leaveAnimationScope() {
        if (!scopes_.empty()) scopes_.pop_back();
    }

    // The value to show for `property` of the view with `identity` whose new value is `target`.
    template <class T>
    T present(std::uint64_t identity, std::uint32_t property, const T& target);

    // The look of a view with an insertion/removal transition at this moment. Call it for the
    // view on every draw with the view's drawing, so it can stay on screen after removal.
    TransitionEffect presentTransition(std::uint64_t identity, const Transition& transition, const Rect& frame,
                                       const Rect& container, const DisplayList& drawing);

    // The frame to show for the matched-geometry source `id` in `space`, now laid out at
    // `frame` by the view `identity`. When the source moved to another view under an
    // animated change, it glides and resizes from where it was.
    Rect presentMatched(std::uint64_t space, const std::string& id, std::uint64_t identity, const Rect& frame);

    // Views that left the tree and are still on their way out: their last drawing and the look
    // to draw it with.
    struct Ghost {
        std::uint64_t identity;
        DisplayList drawing;
        Rect frame;
        TransitionEffect effect;
    };
    std::vector<Ghost> ghosts() const;

    // Asked a few times a frame (whether to ask for another, and when): the answer is kept until
    // the time or any presented value changes.
    bool isAnimating(double time) const;
    // Entries kept (for tests of forgetting views that went).
    std::size_t entryCount() const { return entries_.size(); }

private:
    // The address of typeTag<T> names T among entries without a dynamic_cast per lookup.
    template <class T>
    static inline const char typeTag = 0;
    struct Entry {
        explicit Entry(const void* t) : type(t) {}
        virtual ~Entry() = default;
        virtual bool animating(double time) const = 0;
        // Whether it was last set with an animation: without one it is animating at no time.
        virtual bool hasAnimation() const = 0;
        const void* type;
        bool touched = false;
        bool listed = false; // in `moving_`
    };
    template <class T>
    struct TypedEntry final : Entry {
        explicit TypedEntry(T v) : Entry(&typeTag<T>), value(std::move(v)) {}
        AnimatedValue<T> value;
        bool animating(double time) const override { return value.isAnimating(time); }
        bool hasAnimation() const override { return value.animation().has_value(); }
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint32_t>& k) const {
            std::uint64_t x = k.first ^ (std::uint64_t(k.second) * 0x9E3779B97F4A7C15ull);
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            return static_cast<std::size_t>(x ^ (x >> 31));
        }
    };
    struct Transitioning {
        Transition transition;
        AnimatedValue<TransitionEffect> effect;
        DisplayList drawing;
        Rect frame, container;
        bool touched = false;
        bool leaving = false;
        std::vector<std::uint64_t> scopes; // the animation scopes around it, innermost last
    };
    struct Matched {
        AnimatedValue<Rect> frame;
        std::uint64_t identity = 0;
    };

    std::optional<Animation> changeAnimation() const;

    double now_ = 0;
    Rect bounds_;
    bool updating_ = false;
    bool hadUpdate_ = false; // the first tree appears as it is, without transitions
    Transaction transaction_;
    bool reduceMotion_ = false;
    std::vector<std::optional<Animation>> implicit_;
    std::vector<std::uint64_t> scopes_;
    // The scopes whose watched value changed in this update, with their animation.
    std::map<std::uint64_t, std::optional<Animation>> changedScopes_;
    // Looked up for every view on every frame; never walked in an order that matters.
    std::unordered_map<std::pair<std::uint64_t, std::uint32_t>, std::unique_ptr<Entry>, KeyHash> entries_;
    // The entries set with an animation since they were made or last jumped (a few of the many):
    // only these can be animating, and isAnimating asks these alone. Those that went, or jumped
    // since, are let go at the end of an update.
    std::vector<Entry*> moving_;
    std::map<std::uint64_t, Transitioning> transitions_;
    std::map<std::pair<std::uint64_t, std::string>, Matched> matched_;
    // Counts the changes of what is presented; the last answer of isAnimating, at its time.
    std::uint64_t changes_ = 0;
    mutable std::uint64_t answeredAt_ = ~std::uint64_t{0};
    mutable double answeredTime_ = 0;
    mutable bool answer_ = false;
};

template <class T>
T Presentation::present(std::uint64_t identity, std::uint32_t property, const T& target) {
    auto& slot = entries_[{identity, property}];
    auto* entry = slot && slot->type == &typeTag<T> ? static_cast<TypedEntry<T>*>(slot.get()) : nullptr;
    if (!entry) {
        if (slot && slot->listed) std::erase(moving_, slot.get());
        slot = std::make_unique<TypedEntry<T>>(target);
        entry = static_cast<TypedEntry<T>*>(slot.get());
        ++changes_;
    } else if (!(animatableDataOf(entry->value.target()) == animatableDataOf(target))) {
        entry->value.set(target, changeAnimation(), now_);
        ++changes_;
        if (entry->value.animation() && !entry->listed) {
            entry->listed = true;
            moving_.push_back(entry);
        }
    }
    if (updating_) entry->touched = true;
    return entry->value.value(now_);
}

// The presentation of the drawing in progress on this thread, if any. A host sets it around
// drawing; view nodes read their animatable values through presented().
Presentation* currentPresentation();

class PresentationScope {
public:
    explicit PresentationScope(Presentation* presentation);
    ~PresentationScope();
    PresentationScope(const PresentationScope&) = delete;
    PresentationScope& operator=(const PresentationScope&) = delete;

private:
    Presentation* saved_;
};

// `value` as shown now for the view `identity`: through the current presentation when there
// is one, else as it is.
template <class T>
T presented(std::uint64_t identity, std::uint32_t property, const T& value) {
    Presentation* p = currentPresentation();
    return p ? p->present(identity, property, value) : value;
}

// Draws `drawing` (laid out at `frame`) with a transition's look.
DisplayList applyTransitionEffect(DisplayList drawing, const Rect& frame, const TransitionEffect& effect);
// The transform that takes a view laid out at `from` to be shown at `to`.
AffineTransform transformBetween(const Rect& from, const Rect& to);

} // namespace ui
