#pragma once
// The dashboard's screens. Not built yet: each is a plain view named after itself; the two that
// take the whole window offer a way back so the window is never stuck on them.

#include "kit/engine/Usage.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

namespace corve {

struct CompletedSession;

struct TodayView {
    ui::View body(ui::Context& ctx) const;
};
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
struct InsightsView {
    ui::View body(ui::Context& ctx) const;
};
struct MilestonesView {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
