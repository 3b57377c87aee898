#include "ui/view/ViewWindowContent.hpp"

#include "ui/input/KeyMonitors.hpp"

#include "ui/draw/SurfaceRepaint.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewInternals.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace ui {

ViewWindowContent::ViewWindowContent(View root, Environment environment)
    : host_(std::move(root), environment),
      environment_(std::move(environment)),
      self_(std::make_shared<ViewWindowContent*>(this)) {
    requestFrame_ = [weak = std::weak_ptr<ViewWindowContent*>(self_)] {
        if (auto self = weak.lock()) {
            // What the view will draw has changed: the next frame draws it, due or not. Asked by a
            // view stepping on this frame, this frame draws it.
            (*self)->redrawAsked_ = true;
            if (!(*self)->stepping_) (*self)->setNeedsDisplay();
        }
    };
    replaceLive_ = [weak = std::weak_ptr<ViewWindowContent*>(self_)](DisplayList before, DisplayList after) {
        auto self = weak.lock();
        if (!self) return;
        ViewWindowContent& content = **self;
        // Frames that come before the window draws go in one step, from what it shows.
        if (!content.livePending_)
            content.livePending_.emplace(std::move(before), std::move(after));
        else if (content.livePending_->second == before)
            content.livePending_->second = std::move(after);
        else
            content.redrawAsked_ = true; // two lights: drawn in full
        // A light that stepped on this frame and drew at once is shown by this frame.
        if (!content.stepping_) content.setNeedsDisplay();
    };
    host_.setOnInvalidate([this] {
        // A change made inside withAnimation carries that transaction to the next update.
        const Transaction& now = currentTransaction();
        // An action run by the update in progress animates its change otherwise than that update
        // does: the change waits for the next frame, so that it moves from what this one shows.
        if (updatingUnder_ && now.animation && !now.disablesAnimations && !(now == *updatingUnder_))
            host_.holdRemainingRounds();
        if (!hasPending_ || now.animation || now.disablesAnimations) pending_ = now;
        hasPending_ = true;
        setNeedsDisplay();
    });
}

ViewWindowContent::~ViewWindowContent() { self_.reset(); }

namespace {

std::uint64_t spread(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

std::uint64_t ViewWindowContent::occurrence(std::uint64_t identity) {
    // Open addressing over a table kept from frame to frame, at most half full; a count of 0
    // marks a free slot.
    if (2 * (countsUsed_ + 1) > counts_.size()) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> old(std::max<std::size_t>(64, 2 * counts_.size()));
        old.swap(counts_);
        const std::size_t mask = counts_.size() - 1;
        for (const auto& slot : old) {
            if (slot.second == 0) continue;
            std::size_t i = spread(slot.first) & mask;
            while (counts_[i].second != 0) i = (i + 1) & mask;
            counts_[i] = slot;
        }
    }
    const std::size_t mask = counts_.size() - 1;
    for (std::size_t i = spread(identity) & mask;; i = (i + 1) & mask) {
        auto& slot = counts_[i];
        if (slot.second == 0) {
            slot = {identity, 1};
            ++countsUsed_;
            return 0;
        }
        if (slot.first == identity) return slot.second++;
    }
}

void ViewWindowContent::collectShown(Element& e) {
    // Identities are meant to be unique; should two meet, their order tells them apart.
    const std::uint64_t key = detail::mixIdentity(e.identity, occurrence(e.identity));
    shown_.push_back({&e, dynamic_cast<const detail::ImplicitAnimationNode*>(e.node), key, e.frame, true});
    for (auto& c : e.children) collectShown(*c);
}

bool ViewWindowContent::sameShown(const Element& e, std::size_t& next) const {
    if (next >= shown_.size() || shown_[next].element != &e) return false;
    ++next;
    for (const auto& c : e.children)
        if (!sameShown(*c, next)) return false;
    return true;
}

void ViewWindowContent::showFrames(Element& e, std::size_t& next) {
    const Shown& s = shown_[next++];
    if (s.hasTarget) e.frame = presentation_.present(s.key, Presentation::frame, s.target);
    // A view's own animation (`.animation(curve, value)`) moves the frames inside it too.
    const bool changed = s.own && detail::ImplicitAnimationNode::changedIn(e);
    if (changed) presentation_.pushImplicitAnimation(s.own->animation());
    for (auto& c : e.children) showFrames(*c, next);
    if (changed) presentation_.popImplicitAnimation();
}

// Every view's frame goes through the presentation, so that views move and resize by identity
// between the old tree and the new one.
void ViewWindowContent::presentFrames(bool rebuilt) {
    // The host owns the tree; its frames are rewritten here, between layout and drawing.
    Element* root = host_.root();
    if (!root) {
        shown_.clear();
        return;
    }
    // Only an update changes the tree: between updates the views met in the last one are met
    // again in the same order, and their keys and laid-out frames stand.
    std::size_t next = 0;
    if (rebuilt || !sameShown(*root, next) || next != shown_.size()) {
        std::unordered_map<std::uint64_t, Rect> kept; // the laid-out frames, when the tree changed unseen
        if (!rebuilt)
            for (const auto& s : shown_)
                if (s.hasTarget) kept.emplace(s.key, s.target);
        shown_.clear();
        std::fill(counts_.begin(), counts_.end(), std::pair<std::uint64_t, std::uint32_t>{});
        countsUsed_ = 0;
        collectShown(*root);
        if (!rebuilt) {
            for (auto& s : shown_) {
                auto it = kept.find(s.key);
                s.hasTarget = it != kept.end();
                if (s.hasTarget) s.target = it->second;
            }
        }
    }
    next = 0;
    showFrames(*root, next);
}

// A transaction carries the changes made under it to the update that shows them; once the tree is
// up to date it has nothing left to carry, and must not colour a later, unrelated change.
void ViewWindowContent::forgetSpentTransaction() {
    if (host_.needsUpdate()) return;
    pending_ = {};
    hasPending_ = false;
}

bool ViewWindowContent::applyLive() {
    if (!livePending_) return true;
    auto [before, after] = std::move(*livePending_);
    livePending_.reset();
    DisplayList* content = lastKept_ ? liveContent(last_) : nullptr;
    if (!content || *content != before) {
        redrawAsked_ = true;
        return false;
    }
    *content = std::move(after);
    if (changedSince_) changedSince_->push_back(liveLayerPath(last_));
    return true;
}

std::optional<WindowContent::LiveUpdate> ViewWindowContent::liveUpdate(Size size, double time) {
    if (!lastKept_ || redrawAsked_ || lastMoved_ || size != lastSize_ || host_.needsUpdate()) return std::nullopt;
    // A view asked to be drawn by now.
    if (drawWanted_ && time >= drawDue_) return std::nullopt;
    if (redrawWanted_ && time >= redrawDue_) {
        runTicks(time);
        if (redrawAsked_ || host_.needsUpdate()) return std::nullopt;
    }
    LiveUpdate update;
    if (livePending_) {
        if (!applyLive()) return std::nullopt;
        update.content = *liveContent(last_);
    }
    return update;
}

DisplayList ViewWindowContent::draw(Size size, double time) {
    DisplayList fresh;
    const DisplayList& drawn = drawing(size, time, fresh);
    // A copy handed elsewhere: the next drawing() tells nothing of what changed.
    changedSince_.reset();
    keptChanges_.reset();
    if (&drawn == &fresh) return fresh;
    return drawn;
}

const DisplayList& ViewWindowContent::drawing(Size size, double time, DisplayList& fresh) {
    const DisplayList& out = keptDrawing(size, time, fresh);
    if (&out == &last_) {
        keptChanges_ = std::exchange(changedSince_, std::vector<LayerPath>{});
    } else {
        keptChanges_.reset();
        changedSince_.reset();
    }
    return out;
}

const DisplayList& ViewWindowContent::keptDrawing(Size size, double time, DisplayList& fresh) {
    applyLive();
    // Only a timed view wants this frame and its time has not come: nothing else can differ.
    if (redrawWanted_ && !lastMoved_ && !redrawAsked_ && size == lastSize_ && !host_.needsUpdate()) {
        if (time < redrawDue_) return last_;
        // Only views that step without a drawing are due: they step, and the drawing stands
        // unless one of them asks for it.
        if (!drawWanted_ || time < drawDue_) {
            runTicks(time);
            if (!redrawAsked_ && !host_.needsUpdate() && applyLive()) return last_;
        } else if (redrawAlone(time)) {
            // Only views that draw alone asked for it (a countdown rolling its digits).
            return last_;
        }
    }
    redrawAsked_ = false;
    host_.setSize(size);
    presentation_.setBounds({0, 0, size.width, size.height});
    const bool rebuild = host_.needsUpdate();
    if (rebuild && std::exchange(keptStale_, false)) {
        // What views drawn alone showed is also kept to show as they leave: the views are drawn
        // once more as they are before they change, bringing that up to date.
        FrameRedraw::Scope again(time, requestFrame_, &replaceLive_);
        PresentationScope scope(&presentation_);
        presentation_.setFrameTime(time);
        host_.displayList();
    }
    livePending_.reset(); // the drawing shows the lights' latest frames
    FrameRedraw::Scope redraw(time, requestFrame_, &replaceLive_);
    if (rebuild) {
        const Transaction transaction = hasPending_ ? pending_ : Transaction{};
        presentation_.beginUpdate(time, transaction, environment_.reduceMotion);
        pending_ = {};
        hasPending_ = false;
        detail::FocusedScope focus(router_.focused());
        updatingUnder_ = transaction;
        host_.update();
        updatingUnder_.reset();
        forgetSpentTransaction();
    } else {
        presentation_.setFrameTime(time);
    }
    presentFrames(rebuild);
    DisplayList list;
    {
        PresentationScope scope(&presentation_);
        list = host_.displayList();
    }
    alone_.clear();
    keptStale_ = false;
    aloneKept_ = redraw.keptElsewhere;
    if (redraw.wanted && redraw.onlyAlone && !redraw.alone.empty()) locateAlone(list, redraw.alone);
    if (rebuild) presentation_.endUpdate();
    for (const auto& ghost : presentation_.ghosts())
        list.append(applyTransitionEffect(ghost.drawing, ghost.frame, ghost.effect));
    if (const Element* root = host_.root()) {
        auto regions = interactionRegions(*root);
        for (auto& r : regions) {
            // A focus change redraws the tree: views inside read isFocused.
            r.onFocusChange = [this, inner = std::move(r.onFocusChange)](bool f) {
                if (inner) inner(f);
                host_.invalidate();
            };
        }
        // The topmost sheet or alert holds the input.
        std::optional<std::uint64_t> modal;
        for (const auto& r : regions)
            if (r.isModal) modal = r.identity;
        router_.setRegions(regions, modal);
        modal_ = modal;
        // Focus bound to flags: follow what the owners ask for.
        const auto focused = router_.focused();
        for (const auto& r : regions) {
            if (!r.focusRequested) continue;
            const bool wanted = r.focusRequested();
            if (wanted && focused != r.identity) router_.focus(r.identity);
            if (!wanted && focused == r.identity) router_.clearFocus();
        }
    }
    drawWanted_ = redraw.wanted;
    drawDue_ = redraw.due;
    ticks_ = std::move(redraw.ticks);
    scheduleRedraw();
    lastMoved_ = presentation_.isAnimating(time) || !presentation_.ghosts().empty();
    lastSize_ = size;
    lastKept_ = redrawWanted_;
    changedSince_.reset(); // drawn anew
    if (lastKept_) {
        // Moved, not copied: what its commands hold stays where it is, and alone_ finds it by index.
        last_ = std::move(list);
        return last_;
    }
    last_ = DisplayList{};
    fresh = std::move(list);
    return fresh;
}

namespace {

// The layer at `path` in `list`, if there is one.
Layer* layerAt(DisplayList& list, const std::vector<std::size_t>& path) {
    DisplayList* level = &list;
    Layer* layer = nullptr;
    for (std::size_t i : path) {
        if (i >= level->commands.size()) return nullptr;
        layer = std::get_if<Layer>(&static_cast<CommandVariant&>(level->commands[i]));
        if (!layer) return nullptr;
        level = &layer->content;
    }
    return layer;
}

// Whether two layers differ in nothing but their content.
bool sameShell(const Layer& a, const Layer& b) {
    return a.transform == b.transform && a.opacity == b.opacity && a.blendMode == b.blendMode &&
           a.blurRadius == b.blurRadius && a.backdropBlurRadius == b.backdropBlurRadius && a.clip == b.clip &&
           a.mask == b.mask && a.compositingGroup == b.compositingGroup && a.cachesContent == b.cachesContent &&
           a.animates == b.animates;
}

} // namespace

void ViewWindowContent::locateAlone(const DisplayList& list, const std::vector<FrameRedraw::Scope::Drawn>& drawn) {
    // A layer's content keeps its commands where they were drawn as the layer moves into the
    // window's drawing, so the first of them tells which layer holds a view's drawing.
    std::vector<std::size_t> path;
    std::size_t found = 0;
    const auto walk = [&](const auto& self, const DisplayList& level) -> void {
        for (std::size_t i = 0; i < level.commands.size() && found < drawn.size(); ++i) {
            const auto* layer = std::get_if<Layer>(&level.commands[i].variant());
            if (!layer || layer->content.empty()) continue;
            path.push_back(i);
            const Command* first = layer->content.commands.data();
            const std::size_t count = layer->content.size();
            const auto match = std::find_if(drawn.begin(), drawn.end(), [&](const FrameRedraw::Scope::Drawn& d) {
                return d.first == first && d.count == count;
            });
            if (match != drawn.end()) {
                alone_.push_back({match->element, path});
                ++found;
            } else {
                self(self, layer->content);
            }
            path.pop_back();
        }
    };
    walk(walk, list);
    if (found != drawn.size()) alone_.clear();
}

bool ViewWindowContent::redrawAlone(double time) {
    if (alone_.empty()) return false;
    // Views that step without a drawing step on this frame as on any other.
    runTicks(time);
    if (redrawAsked_ || host_.needsUpdate() || !applyLive()) return false;
    presentation_.setFrameTime(time);
    FrameRedraw::Scope redraw(time, requestFrame_, &replaceLive_);
    {
        PresentationScope scope(&presentation_);
        for (const AloneView& view : alone_) {
            Layer* shown = layerAt(last_, view.path);
            DisplayList drawing;
            view.element->draw(drawing);
            const Layer* drawn =
                drawing.commands.size() == 1 ? std::get_if<Layer>(&drawing.commands.front().variant()) : nullptr;
            // Drawn otherwise than into one layer like the last (nothing, or moved): drawn whole.
            if (!shown || !drawn || !sameShell(*shown, *drawn)) {
                alone_.clear();
                return false;
            }
            shown->content = std::move(std::get<Layer>(static_cast<CommandVariant&>(drawing.commands.front())).content);
            if (changedSince_) changedSince_->push_back(view.path);
        }
    }
    if (!redraw.onlyAlone) {
        alone_.clear();
        return false;
    }
    drawWanted_ = redraw.wanted;
    drawDue_ = redraw.due;
    for (auto& tick : redraw.ticks) ticks_.push_back(std::move(tick));
    scheduleRedraw();
    keptStale_ = keptStale_ || aloneKept_;
    return true;
}

void ViewWindowContent::runTicks(double time) {
    std::vector<std::pair<double, std::function<void(double)>>> due;
    for (auto it = ticks_.begin(); it != ticks_.end();) {
        if (it->first <= time) {
            due.push_back(std::move(*it));
            it = ticks_.erase(it);
        } else {
            ++it;
        }
    }
    // What the ticks ask for joins what the last drawing asked for.
    FrameRedraw::Scope scope(time, requestFrame_, &replaceLive_);
    stepping_ = true;
    for (auto& [at, tick] : due) tick(time);
    stepping_ = false;
    for (auto& tick : scope.ticks) ticks_.push_back(std::move(tick));
    if (scope.wanted) {
        drawDue_ = drawWanted_ ? std::min(drawDue_, scope.due) : scope.due;
        drawWanted_ = true;
    }
    scheduleRedraw();
}

void ViewWindowContent::scheduleRedraw() {
    std::optional<double> due;
    if (drawWanted_) due = drawDue_;
    for (const auto& tick : ticks_) due = due ? std::min(*due, tick.first) : tick.first;
    redrawWanted_ = due.has_value();
    redrawDue_ = due.value_or(0);
}

std::optional<Size> ViewWindowContent::preferredSize(double width) {
    if (!host_.root() || host_.needsUpdate()) {
        if (host_.size().width != width) host_.setSize({width, host_.size().height > 0 ? host_.size().height : 1});
        detail::FocusedScope focus(router_.focused());
        host_.update();
        forgetSpentTransaction();
    }
    Element* root = host_.root();
    if (!root) return std::nullopt;
    return root->measure(ProposedSize{width, std::nullopt});
}

bool ViewWindowContent::pointer(const PointerEvent& event) { return router_.pointer(event); }
bool ViewWindowContent::scroll(const ScrollEvent& event) {
    if (!host_.scroll(event.location, event.delta, modal_)) return false;
    setNeedsDisplay();
    return true;
}
KeyResult ViewWindowContent::key(const KeyEvent& event) {
    // The application's monitors see the key first.
    if (KeyMonitors::shared().dispatch(event, KeyContext{router_.focusedTakesText()})) return KeyResult::handled;
    return router_.key(event);
}

void ViewWindowContent::environmentChanged(const WindowEnvironment& w) {
    environment_.colorScheme = w.appearance == Appearance::dark ? ColorScheme::dark : ColorScheme::light;
    environment_.reduceMotion = w.reduceMotion;
    environment_.isActive = w.isActive;
    environment_.isVisible = w.isVisible;
    if (w.displayScale > 0) environment_.displayScale = w.displayScale;
    environment_.textScale = w.textScale > 0 ? w.textScale : 1;
    host_.setEnvironment(environment_);
}

AccessibilityElement ViewWindowContent::accessibility() const {
    if (const Element* root = host_.root()) return buildAccessibilityTree(accessibilityNodes(*root, router_.focused()));
    return {};
}

} // namespace ui
