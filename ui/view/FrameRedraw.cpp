/*
 * Collects, while a window's content is being drawn, what its views ask of later frames. A Scope
 * on the stack becomes the thread's current one, and the static calls made from inside the drawing
 * write to it or read from it; without one they do nothing or return an empty value. Alone and
 * Copied objects mark stretches of that drawing and so decide whether a request can be met by
 * drawing a single layer.
 */
#include "ui/view/FrameRedraw.hpp"

#include <algorithm>

namespace ui {

namespace {
thread_local FrameRedraw::Scope* current = nullptr;
thread_local FrameRedraw::Alone* currentAlone = nullptr;
thread_local int copying = 0; // drawings copied for each frame
thread_local int keeping = 0; // and kept until the views change
} // namespace

FrameRedraw::Scope::Scope(double time, const std::function<void()>& request, const LiveReplacer* replace)
    : outer_(current), time_(time), request_(&request), replace_(replace) {
    current = this;
}

FrameRedraw::Scope::~Scope() { current = outer_; }

bool FrameRedraw::isDrawing() { return current != nullptr; }
double FrameRedraw::frameTime() { return current ? current->time_ : 0; }

void FrameRedraw::after(double minimumInterval) {
    if (!current) return;
    const double due = current->time_ + std::max(0.0, minimumInterval);
    // The earliest request wins: after(0.5) and then after(0.1) at time 10 leave due at 10.1. The
    // first is taken as it is, because the initial due of 0 is no request.
    current->due = current->wanted ? std::min(current->due, due) : due;
    current->wanted = true;
    if (currentAlone)
        currentAlone->asked_ = true;
    else
        current->onlyAlone = false;
}

FrameRedraw::Copied::Copied(Until until) : until_(until) { ++(until_ == Until::drawn ? copying : keeping); }

FrameRedraw::Copied::~Copied() { --(until_ == Until::drawn ? copying : keeping); }

FrameRedraw::Alone::Alone(const Element& element) : element_(&element), outer_(currentAlone) { currentAlone = this; }

FrameRedraw::Alone::~Alone() {
    currentAlone = outer_;
    // It asked but drew() was never called, so no layer is known for it and the request counts for
    // the whole window.
    if (asked_ && !told_ && current) current->onlyAlone = false;
}

void FrameRedraw::Alone::drew(const Layer* layer) {
    told_ = true;
    if (!asked_ || !current) return;
    // A view that asked and drew nothing has no place in the drawing to be drawn into again.
    if (layer && !layer->content.empty() && copying == 0) {
        current->alone.push_back({element_, layer->content.commands.data(), layer->content.size()});
        if (keeping > 0) current->keptElsewhere = true;
    } else
        current->onlyAlone = false;
}

void FrameRedraw::tickAfter(double minimumInterval, std::function<void(double)> tick) {
    if (!current || !tick) return;
    current->ticks.emplace_back(current->time_ + std::max(0.0, minimumInterval), std::move(tick));
}

std::function<void()> FrameRedraw::requester() {
    if (!current) return {};
    return *current->request_;
}

FrameRedraw::LiveReplacer FrameRedraw::liveReplacer() {
    if (!current || !current->replace_) return {};
    return *current->replace_;
}

} // namespace ui
