#include "Corve/dashboard/MilestonesView.hpp"

#include "Corve/shell/PlainScreen.hpp"

namespace corve {

ui::View MilestonesView::body(ui::Context&) const { return plainScreen("Milestones"); }

} // namespace corve
