#include "ui/qt/host/StatusPopover.hpp"

#include "ui/qt/host/Desktop.hpp"

#include <chrono>

namespace ui::qt {

namespace {

// Longer than a click on the item takes to reach it after the press that closed the popover.
constexpr double kReopenGuardSeconds = 0.3;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

StatusPopover::StatusPopover(platform::RunLoop& loop, std::shared_ptr<WindowContent> content, double width,
                             double fallbackHeight, const std::string& busAddress)
    : item_(busAddress),
      content_(content),
      window_(std::make_unique<HostWindow>(loop, WindowOptions{WindowKind::popover, "", {}, 0}, std::move(content))),
      width_(width),
      fallbackHeight_(fallbackHeight) {
    item_.setOnActivate([this](const Rect& anchor) { toggle(anchor); });
    window_->setOnHide([this] { closedAt_ = steadySeconds(); });
}

void StatusPopover::toggle(const Rect& anchor) {
    if (isOpen()) {
        close();
        return;
    }
    if (closedAt_ >= 0 && steadySeconds() - closedAt_ < kReopenGuardSeconds) return;
    const Size size{width_, content_->preferredSize(width_).value_or(Size{width_, fallbackHeight_}).height};
    // The usable area of the screen the item is on.
    Rect available = anchor;
    const auto all = screens();
    for (const auto& s : all)
        if (s.frame.contains(anchor.center())) available = s.available;
    if (available == anchor && !all.empty()) available = all.front().available;
    if (windowsPlaceThemselves()) {
        window_->setFrame(popoverFrame(anchor, size, available));
    } else {
        // The compositor places it; a window of one fixed size floats on tiling compositors too.
        window_->setResizable(true);
        window_->setFrame(popoverFrame(anchor, size, available));
        window_->setResizable(false);
    }
    window_->show();
    window_->makeKey();
}

void StatusPopover::close() { window_->hide(); }

} // namespace ui::qt
