#pragma once

namespace platform::linux_backend {

// Any client of the X server may end another's connection (XKillClient, as xkill does on a window
// of ours); Qt then ends the process with status 1, as it would for a failure of its own. From this
// call on, an exit while Qt's display connection is broken ends the process with `status` instead,
// so that whoever watches the process can tell the one from the other. Other platforms: nothing.
void exitWithStatusOnDisplayLoss(int status);

} // namespace platform::linux_backend
