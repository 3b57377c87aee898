#pragma once
// Alerts drawn in the app's own look: the sheet surface, the title and message in the body
// faces, the default button as a key and the others as ghost buttons, all on one line each.
// `withKitDialogs` sets this look for every alert in a subtree (the window's root sets it).

#include "ui/view/Sheets.hpp"
#include "ui/view/View.hpp"

namespace corve {

ui::View kitAlertCard(const ui::AlertContent& content);
ui::View withKitDialogs(ui::View content);

} // namespace corve
