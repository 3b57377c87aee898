/*
 * Marks and sweeps what a view tree draws: beginUpdate clears the touched marks, drawing between
 * the two calls sets them again, and endUpdate treats whatever stayed unmarked as gone. A gone
 * property is dropped, while a gone view with a transition either vanishes or becomes a leaving
 * one that ghosts() still returns. Values are sampled at now_, so redraws between updates only
 * need a new time. Two thread-local slots tell drawing code which presentation is current and
 * which one is in an update.
 */
#include "ui/motion/Presentation.hpp"
#include "ui/motion/UpdateTransaction.hpp"

namespace ui {

namespace {
Presentation*& presentationSlot() {
    thread_local Presentation* current = nullptr;
    return current;
}

// The presentation between its beginUpdate and endUpdate on this thread, with the update's transaction.
struct Updating {
    // Compared by address only, never followed.
    const Presentation* presentation = nullptr;
    Transaction transaction;
};
Updating& updatingSlot() {
    thread_local Updating updating;
    return updating;
}
} // namespace

Presentation* currentPresentation() { return presentationSlot(); }

// Gives nothing when a nested scope has made another presentation current, so the transaction of
// one update does not reach the drawing of another.
std::optional<Transaction> drawnUpdateTransaction() {
    const Updating& updating = updatingSlot();
    if (!updating.presentation || updating.presentation != currentPresentation()) return std::nullopt;
    return updating.transaction;
}
PresentationScope::PresentationScope(Presentation* p) : saved_(std::exchange(presentationSlot(), p)) {}
PresentationScope::~PresentationScope() { presentationSlot() = saved_; }

void Presentation::beginUpdate(double time, Transaction transaction, bool reduceMotion) {
    ++changes_;
    now_ = time;
    updating_ = true;
    transaction_ = std::move(transaction);
    reduceMotion_ = reduceMotion;
    // Copied from the member, since the parameter has already been moved from.
    updatingSlot() = {this, transaction_};
    implicit_.clear();
    scopes_.clear();
    changedScopes_.clear();
    for (auto& [key, entry] : entries_) entry->touched = false;
    for (auto& [id, t] : transitions_) t.touched = false;
    // Views that finished leaving are gone for good.
    std::erase_if(transitions_, [&](const auto& e) { return e.second.leaving && !e.second.effect.isAnimating(now_); });
}

std::optional<Animation> Presentation::changeAnimation() const {
    if (!updating_) return std::nullopt; // a value that changes between updates (a resize) jumps
    std::optional<Animation> implicit;
    // Innermost first, and an empty push does not hide an outer one: with a spring pushed and then
    // nullopt, the spring is used.
    for (auto it = implicit_.rbegin(); it != implicit_.rend(); ++it)
        if (*it) {
            implicit = *it;
            break;
        }
    return transaction_.animationFor(implicit, reduceMotion_);
}

void Presentation::endUpdate() {
    ++changes_;
    // Properties of views that went are forgotten; a view that comes back starts afresh.
    std::erase_if(moving_, [](Entry* e) {
        if (e->touched && e->hasAnimation()) return false;
        e->listed = false;
        return true;
    });
    // Comes after the sweep of moving_, which holds raw pointers to the entries freed here.
    std::erase_if(entries_, [](const auto& e) { return !e.second->touched; });
    // Must run while updating_ is still set; afterwards it would return nothing, and views outside
    // a changed scope would vanish without their removal transition.
    const auto animation = changeAnimation();
    for (auto it = transitions_.begin(); it != transitions_.end();) {
        auto& t = it->second;
        if (t.touched || t.leaving) {
            ++it;
            continue;
        }
        // The animation of the innermost scope around it that changed now, else the change's own.
        std::optional<Animation> leaveWith = animation;
        // With scopes A then B around the view and only A changed, B is passed over and A's
        // animation is taken.
        for (auto scope = t.scopes.rbegin(); scope != t.scopes.rend(); ++scope)
            if (const auto found = changedScopes_.find(*scope); found != changedScopes_.end()) {
                leaveWith = transaction_.animationFor(found->second, reduceMotion_);
                break;
            }
        // Nothing to animate with, so the view goes at once and leaves no ghost.
        if (!leaveWith) {
            it = transitions_.erase(it);
            continue;
        }
        t.leaving = true;
        const Transition shown = t.transition.forReduceMotion(reduceMotion_);
        t.effect.set(shown.effect(Transition::Phase::removal, t.frame, t.container), leaveWith, now_);
        ++it;
    }
    updating_ = false;
    hadUpdate_ = true;
    // Cleared only if still ours: another presentation may have begun its update on this thread
    // since.
    if (updatingSlot().presentation == this) updatingSlot() = {};
    implicit_.clear();
    scopes_.clear();
}

void Presentation::enterAnimationScope(std::uint64_t identity, bool changed, std::optional<Animation> animation) {
    ++changes_;
    // Pushed even when unchanged, so that leaveAnimationScope pops the matching one.
    scopes_.push_back(identity);
    if (updating_ && changed) changedScopes_[identity] = std::move(animation);
}

TransitionEffect Presentation::presentTransition(std::uint64_t identity, const Transition& transition,
                                                 const Rect& placed, const Rect& container,
                                                 const DisplayList& drawing) {
    ++changes_;
    auto found = transitions_.find(identity);
    if (found == transitions_.end() || found->second.leaving) {
        Transitioning t;
        t.transition = transition;
        const auto animation = changeAnimation();
        if (found != transitions_.end()) {
            // Back before it had left: it returns from where it is.
            t.effect = found->second.effect;
            // The default effect is the look of a view at rest.
            t.effect.set(TransitionEffect{}, animation, now_);
        } else if (hadUpdate_ && updating_ && animation) {
            // Jumps to the insertion look first, so that the animation has somewhere to start. In
            // the first update, or without an animation, the effect stays at rest.
            const Transition shown = transition.forReduceMotion(reduceMotion_);
            t.effect.jump(shown.effect(Transition::Phase::insertion, placed, container));
            t.effect.set(TransitionEffect{}, animation, now_);
        }
        // Replaces a leaving record with a fresh one, which also clears its leaving flag.
        found = transitions_.insert_or_assign(identity, std::move(t)).first;
    }
    auto& t = found->second;
    t.transition = transition;
    t.drawing = drawing;
    t.frame = placed;
    t.container = container;
    // Kept for endUpdate, when a removed view is no longer drawn and cannot report its scopes.
    t.scopes = scopes_;
    if (updating_) t.touched = true;
    return t.effect.value(now_);
}

Rect Presentation::presentMatched(std::uint64_t space, const std::string& id, std::uint64_t identity,
                                  const Rect& placed) {
    ++changes_;
    auto [it, inserted] = matched_.try_emplace({space, id});
    auto& m = it->second;
    if (inserted) {
        m.frame.jump(placed);
    } else if (!(m.frame.target() == placed)) {
        // Moving to another view, or this one moving, goes under the change's animation.
        m.frame.set(placed, changeAnimation(), now_);
    }
    m.identity = identity;
    return m.frame.value(now_);
}

std::vector<Presentation::Ghost> Presentation::ghosts() const {
    std::vector<Ghost> out;
    // A view whose removal has ended is skipped here, though its record stays until the next
    // beginUpdate.
    for (const auto& [id, t] : transitions_)
        if (t.leaving && t.effect.isAnimating(now_)) out.push_back({id, t.drawing, t.frame, t.effect.value(now_)});
    return out;
}

bool Presentation::isAnimating(double time) const {
    // changes_ counts up from 0 and answeredAt_ starts at the largest value, so the first call
    // always computes.
    if (answeredAt_ == changes_ && answeredTime_ == time) return answer_;
    answeredAt_ = changes_;
    answeredTime_ = time;
    answer_ = [&] {
        for (const Entry* e : moving_)
            if (e->animating(time)) return true;
        for (const auto& [id, t] : transitions_)
            if (t.effect.isAnimating(time)) return true;
        for (const auto& [key, m] : matched_)
            if (m.frame.isAnimating(time)) return true;
        return false;
    }();
    return answer_;
}

AffineTransform transformBetween(const Rect& from, const Rect& to) {
    // An empty side keeps scale 1 instead of dividing by zero. From width 100 to 200 gives 2.
    const double sx = from.width() > 0 ? to.width() / from.width() : 1;
    const double sy = from.height() > 0 ? to.height() / from.height() : 1;
    // Move the origin of `from` to 0, scale, then move to the origin of `to`.
    return AffineTransform::translation(-from.minX(), -from.minY())
        .concatenating(AffineTransform::scale(sx, sy))
        .concatenating(AffineTransform::translation(to.minX(), to.minY()));
}

DisplayList applyTransitionEffect(DisplayList drawing, const Rect& frame, const TransitionEffect& effect) {
    if (effect == TransitionEffect{}) return drawing;
    // The anchor is a fraction of the frame: 0.5 across a frame at x 100 with width 200 is x 200.
    const Point anchor{frame.minX() + effect.anchor.x * frame.width(), frame.minY() + effect.anchor.y * frame.height()};
    Layer layer;
    // A spring can pass its target, so an opacity of 1.04 is drawn as 1.
    layer.opacity = std::max(0.0, std::min(1.0, effect.opacity));
    // Scaling happens with the anchor at the origin, so that point stays put; the offset is added
    // afterwards and is not scaled.
    layer.transform =
        AffineTransform::translation(-anchor.x, -anchor.y)
            .concatenating(AffineTransform::scale(effect.scale, effect.scale))
            .concatenating(AffineTransform::translation(anchor.x + effect.offset.x, anchor.y + effect.offset.y));
    layer.content = std::move(drawing);
    DisplayList out;
    out.add(Command(std::move(layer)));
    return out;
}

} // namespace ui
