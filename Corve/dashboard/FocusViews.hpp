#pragma once
// The focus session screens. Not built yet: plain views; the running session and the completed
// one offer a way back so the window is never stuck on them.

#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

namespace corve {

struct FocusStartView {
    ui::View body(ui::Context& ctx) const;
};
// The running focus session; "Back" leaves it for the today screen.
struct FocusRunningView {
    Rule rule;
    ui::View body(ui::Context& ctx) const;
};
// A session that ran to its end; "Done" clears it.
struct SessionCompleteView {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
