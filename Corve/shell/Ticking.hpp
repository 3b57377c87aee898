#pragma once
// Views that follow the seconds wrap themselves in `Ticking`: it hands its content the model's
// clock while the window is visible, else the model's `now`, so a hidden window is not rebuilt
// each second.

#include "kit/foundation/Date.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <memory>

namespace corve {

// How many `Ticking` views of one window read the clock (shown, in a visible window). The
// window's observation follows the clock only while this is above zero.
class ClockReaders {
public:
    void add();
    void remove();
    int count() const { return count_; }
    // Called with true when the first reader comes, with false when the last one goes.
    void setOnChange(std::function<void(bool)> onChange) { onChange_ = std::move(onChange); }

private:
    int count_ = 0;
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
