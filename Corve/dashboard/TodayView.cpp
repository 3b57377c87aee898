#include "Corve/dashboard/TodayView.hpp"

#include "Corve/shell/PlainScreen.hpp"

namespace corve {

ui::View TodayView::body(ui::Context&) const { return plainScreen("Today"); }

} // namespace corve
