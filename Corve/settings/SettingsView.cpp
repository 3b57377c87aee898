#include "Corve/settings/SettingsView.hpp"

#include "Corve/shell/PlainScreen.hpp"

namespace corve {

ui::View SettingsView::body(ui::Context&) const { return plainScreen("Settings"); }

} // namespace corve
