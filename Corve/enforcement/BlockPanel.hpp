#pragma once

#include "Corve/shell/BlockNotice.hpp"
#include "platform/WindowServer.hpp"

#include <optional>
#include <utility>

namespace corve {

// The block screen's controller: the notice it shows, if any, where and whether it took the
// keyboard. The window itself is not made yet; the model and the enforcer only need to know what
// is shown and to close it.
class BlockPanel {
public:
    const std::optional<BlockNotice>& notice() const { return notice_; }
    // The rectangle asked for (global display coordinates); none lets the panel choose.
    const std::optional<platform::Rect>& frame() const { return frame_; }
    bool madeKey() const { return madeKey_; }
    int shows() const { return shows_; }

    void show(BlockNotice notice, std::optional<platform::Rect> frame = std::nullopt, bool makeKey = true) {
        notice_ = std::move(notice);
        frame_ = frame;
        madeKey_ = makeKey;
        ++shows_;
    }
    void dismiss() {
        notice_.reset();
        frame_.reset();
    }

private:
    std::optional<BlockNotice> notice_;
    std::optional<platform::Rect> frame_;
    bool madeKey_ = false;
    int shows_ = 0;
};

} // namespace corve
