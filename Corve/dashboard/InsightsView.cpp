#include "Corve/dashboard/InsightsView.hpp"

#include "Corve/shell/PlainScreen.hpp"

namespace corve {

ui::View InsightsView::body(ui::Context&) const { return plainScreen("Insights"); }

} // namespace corve
