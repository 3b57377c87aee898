#pragma once
// Views that follow the seconds wrap themselves in `Ticking`: it hands its content the model's
// clock while the window is visible, else the model's `now`, so a hidden window is not rebuilt
// each second. A second that passes evaluates only the `Ticking` views again, not the window.

#include "kit/foundation/Date.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace corve {

// The `Ticking` views of one window that read the clock (shown, in a visible window). The
// window's observation follows the clock only while there is one, and passes each new second
// on to them through tick().
class ClockReaders {
public:
    // A reader, told of each tick by `onTick`; the key is for remove().
    std::uint64_t add(std::function<void()> onTick = {});
    void remove(std::uint64_t key);
    int count() const { return static_cast<int>(readers_.size()); }
    // The clock moved: every reader hears it.
    void tick();
    // Called with true when the first reader comes, with false when the last one goes.
    void setOnChange(std::function<void(bool)> onChange) { onChange_ = std::move(onChange); }

private:
    std::map<std::uint64_t, std::function<void()>> readers_;
    std::uint64_t next_ = 0;
    std::function<void(bool)> onChange_;
};

// The window's clock readers, set by whoever hosts the window.
struct ClockReadersKey {
    using Value = std::shared_ptr<ClockReaders>;
    static Value defaultValue() { return nullptr; }
};

struct Ticking {
    std::function<ui::View(Date)> content;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
