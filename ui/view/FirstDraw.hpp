#pragma once
// Entrances that start from what was on screen. onAppear runs before a new view is first drawn,
// so a flag it sets under an animation is already at its end in that first frame and nothing
// moves. `afterFirstDraw` runs its action once per view instance, as the view's first frame is
// drawn: state it sets under withAnimation animates, from the next update, away from what that
// frame showed.

#include "ui/view/View.hpp"

#include <functional>

namespace ui {

View afterFirstDraw(View content, std::function<void()> action);

} // namespace ui
