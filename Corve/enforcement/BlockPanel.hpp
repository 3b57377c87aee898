#pragma once

#include "Corve/shell/BlockNotice.hpp"

#include <optional>

namespace corve {

// The block screen's controller: the notice it shows, if any. The window itself is not made yet;
// the model only needs to know what is shown and to close it.
class BlockPanel {
public:
    const std::optional<BlockNotice>& notice() const { return notice_; }
    void show(BlockNotice notice) { notice_ = std::move(notice); }
    void dismiss() { notice_.reset(); }

private:
    std::optional<BlockNotice> notice_;
};

} // namespace corve
