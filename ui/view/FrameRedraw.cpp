#include "ui/view/FrameRedraw.hpp"

#include <algorithm>

namespace ui {

namespace {
thread_local FrameRedraw::Scope* current = nullptr;
}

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
    current->due = current->wanted ? std::min(current->due, due) : due;
    current->wanted = true;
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
