#pragma once

#include <optional>
#include <string>

#include "platform/linux/CompositorDesktop.hpp"

namespace platform::linux_backend {

// sway through its i3-compatible IPC at $SWAYSOCK: the window tree (GET_TREE), window, workspace
// and output events (SUBSCRIBE) and commands on a container id. Hiding moves windows to the
// scratchpad (sway has no minimized state). sway sends no output events: output changes are read
// with the next window or workspace event.
DesktopOpening openSwayDesktop(const DesktopContext& context);

// The windows and outputs of a GET_TREE answer; none when it is not a tree.
std::optional<CompositorState> parseSwayTree(const std::string& json);

} // namespace platform::linux_backend
