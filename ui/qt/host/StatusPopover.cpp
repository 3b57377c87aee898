#include "ui/qt/host/StatusPopover.hpp"

#include "ui/qt/host/Desktop.hpp"

namespace ui::qt {

StatusPopover::StatusPopover(platform::RunLoop& loop, std::shared_ptr<WindowContent> content, double width,
                             double fallbackHeight)
    : content_(content),
      window_(std::make_unique<HostWindow>(loop, WindowOptions{WindowKind::popover, "", {}, 0}, std::move(content))),
      width_(width),
      fallbackHeight_(fallbackHeight) {
    item_.setOnActivate([this](const Rect& anchor) { toggle(anchor); });
}

void StatusPopover::toggle(const Rect& anchor) {
    if (isOpen()) {
        close();
        return;
    }
    const Size size{width_, content_->preferredSize(width_).value_or(Size{width_, fallbackHeight_}).height};
    // The usable area of the screen the item is on.
    Rect available = anchor;
    const auto all = screens();
    for (const auto& s : all)
        if (s.frame.contains(anchor.center())) available = s.available;
    if (available == anchor && !all.empty()) available = all.front().available;
    window_->setFrame(popoverFrame(anchor, size, available));
    window_->show();
    window_->makeKey();
}

void StatusPopover::close() { window_->hide(); }

} // namespace ui::qt
