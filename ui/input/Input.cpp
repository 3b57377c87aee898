/*
 * Turns pointer positions into press, tap, drag and hover results and decides which place has
 * keyboard focus. The press, tap and drag trackers start at a down, follow moves and finish at an
 * up or cancel; without a down, later calls report nothing. No handlers are called here: the
 * caller acts on the returned values.
 */
#include "ui/input/Input.hpp"

#include <algorithm>

namespace ui {

void PressTracker::down(bool inside) {
    tracking_ = inside;
    inside_ = inside;
}

void PressTracker::move(bool inside) {
    if (tracking_) inside_ = inside;
}

bool PressTracker::up(bool inside) {
    const bool fires = tracking_ && inside;
    tracking_ = false;
    inside_ = false;
    return fires;
}

void PressTracker::cancel() {
    tracking_ = false;
    inside_ = false;
}

void TapTracker::down(Point at) {
    down_ = at;
    wandered_ = false;
}

void TapTracker::move(Point at) {
    // A distance of exactly the slop still counts as a tap, and coming back does not undo
    // wandering.
    if (down_ && Point::distance(*down_, at) > slop_) wandered_ = true;
}

bool TapTracker::up(Point at, bool inside) {
    if (!down_) return false;
    // The release point counts as a move, so a jump with no move events can still spoil the tap.
    move(at);
    const bool tap = inside && !wandered_;
    down_.reset();
    return tap;
}

std::optional<DragValue> DragTracker::down(Point at, double time) {
    start_ = at;
    last_ = {at, at, time};
    active_ = minimum_ <= 0;
    if (active_) return last_;
    return std::nullopt;
}

std::optional<DragValue> DragTracker::move(Point at, double time) {
    if (!start_) return std::nullopt;
    last_ = {*start_, at, time};
    // With a minimum of 10, a distance of 9 reports nothing and 10 begins the drag, which then
    // stays active even if the pointer returns.
    if (!active_ && Point::distance(*start_, at) >= minimum_) active_ = true;
    if (active_) return last_;
    return std::nullopt;
}

std::optional<DragValue> DragTracker::up(Point at, double time) {
    if (!start_) return std::nullopt;
    std::optional<DragValue> end;
    if (active_) end = DragValue{*start_, at, time};
    start_.reset();
    active_ = false;
    return end;
}

std::optional<DragValue> DragTracker::cancel() {
    if (!start_) return std::nullopt;
    std::optional<DragValue> end;
    if (active_) end = last_;
    start_.reset();
    active_ = false;
    return end;
}

std::vector<HoverTracker::Change> HoverTracker::update(const std::vector<std::uint64_t>& chain) {
    std::vector<Change> changes;
    // `inside_` is stored outermost first, so reading it backwards gives the innermost exit first:
    // going from {1, 2, 3} to {1, 4} reports 3 and 2 left, then 4 entered.
    for (auto it = inside_.rbegin(); it != inside_.rend(); ++it)
        if (std::find(chain.begin(), chain.end(), *it) == chain.end()) changes.push_back({*it, false});
    for (auto id : chain)
        if (std::find(inside_.begin(), inside_.end(), id) == inside_.end()) changes.push_back({id, true});
    inside_ = chain;
    return changes;
}

bool HoverTracker::isInside(std::uint64_t region) const {
    return std::find(inside_.begin(), inside_.end(), region) != inside_.end();
}

void FocusChain::setPlaces(std::vector<Place> places) {
    places_ = std::move(places);
    if (focused_) {
        auto it = std::find_if(places_.begin(), places_.end(), [&](const Place& p) { return p.id == *focused_; });
        // Focus does not stay on a place that is gone or can no longer take it.
        if (it == places_.end() || !it->canFocus) focused_.reset();
    }
}

bool FocusChain::focus(std::uint64_t id) {
    auto it = std::find_if(places_.begin(), places_.end(), [&](const Place& p) { return p.id == id; });
    if (it == places_.end() || !it->canFocus) return false;
    focused_ = id;
    return true;
}

std::optional<std::uint64_t> FocusChain::next() { return step(1); }
std::optional<std::uint64_t> FocusChain::previous() { return step(-1); }

std::optional<std::uint64_t> FocusChain::step(int direction) {
    const int n = static_cast<int>(places_.size());
    if (n == 0) return focused_;
    // With nothing focused, start just outside the list: forward from -1 lands on 0, backward from
    // n lands on n - 1.
    int start = direction > 0 ? -1 : n;
    if (focused_) {
        for (int i = 0; i < n; ++i)
            if (places_[static_cast<size_t>(i)].id == *focused_) start = i;
    }
    for (int k = 1; k <= n; ++k) {
        // Adding n after the remainder keeps the index from going negative: with n = 3, going back
        // from 0 gives -1, then 2.
        const auto i = static_cast<size_t>(((start + direction * k) % n + n) % n);
        if (places_[i].canFocus) {
            focused_ = places_[i].id;
            return focused_;
        }
    }
    return focused_;
}

} // namespace ui
