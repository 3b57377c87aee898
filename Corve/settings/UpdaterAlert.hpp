#pragma once

#include "ui/view/View.hpp"

namespace corve {

class Updater;

// The update framework's small alert after a check the user started, over `base`: an update to
// install ("Install and Relaunch" / "Later"), "You're up to date.", or why the update failed.
ui::View updatePromptAlert(ui::View base, Updater& updater);

} // namespace corve
