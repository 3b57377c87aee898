#pragma once
// The status item with its popover: a click on the item opens the popover under it (or
// closes it when it is open); a click elsewhere and Escape close it. The popover stays wholly
// on the usable area of the screen that holds the item. Under Wayland, where no window places
// itself, the compositor places the popover, and it closes when it loses the focus.

#include "ui/qt/host/HostWindow.hpp"
#include "ui/qt/host/StatusItem.hpp"

#include <memory>
#include <string>

namespace ui::qt {

class StatusPopover {
public:
    // `width` is the popover's fixed width; its height comes from the content's preferred size
    // at that width (or `fallbackHeight`). The item goes to the status area on the session bus at
    // `busAddress`, or on the session's own bus.
    StatusPopover(platform::RunLoop& loop, std::shared_ptr<WindowContent> content, double width,
                  double fallbackHeight = 300, const std::string& busAddress = {});

    StatusItem& item() { return item_; }
    HostWindow& popover() { return *window_; }

    // Opens the popover under `anchor` (screen points), or closes it when it is open.
    void toggle(const Rect& anchor);
    void close();
    bool isOpen() const { return window_->isShown(); }

private:
    StatusItem item_;
    std::shared_ptr<WindowContent> content_;
    std::unique_ptr<HostWindow> window_;
    double width_;
    double fallbackHeight_;
    // When the popover last closed: the click on the item that closed it (it arrives at the
    // popover first, as a click outside) must not open it again.
    double closedAt_ = -1;
};

} // namespace ui::qt
