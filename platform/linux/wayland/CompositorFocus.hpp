#pragma once

#include <optional>
#include <string>

#include "platform/linux/BrowserKeys.hpp"

namespace platform::linux_backend {

// The focused window as the compositor itself tells it, asked afresh on a connection of its own
// each time (any thread): the process comes from the compositor, which knows each client's socket
// peer. None when it does not answer or nothing has the focus.

// sway: GET_TREE on its IPC socket ($SWAYSOCK), the focused view.
std::optional<FocusedWindow> swayFocusedWindow(const std::string& socketPath);
// Hyprland: "j/activewindow" on .socket.sock in the instance's folder.
std::optional<FocusedWindow> hyprlandFocusedWindow(const std::string& socketFolder);
// The answer to "j/activewindow"; none for an empty object or anything else.
std::optional<FocusedWindow> parseHyprlandActiveWindow(const std::string& json);

} // namespace platform::linux_backend
