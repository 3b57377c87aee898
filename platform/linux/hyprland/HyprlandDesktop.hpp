#pragma once

#include <optional>
#include <string>

#include "platform/linux/CompositorDesktop.hpp"

namespace platform::linux_backend {

// Hyprland through its sockets under $XDG_RUNTIME_DIR/hypr/<instance>/ (older releases: /tmp/hypr/):
// requests on .socket.sock (one connection each: "j/clients", "j/monitors", "dispatch …"), events as
// lines on .socket2.sock. Hiding moves windows to the special workspace "stillwend".
DesktopOpening openHyprlandDesktop(const DesktopContext& context);

// The folder of an instance's sockets; none when the signature could name another path.
std::optional<std::string> hyprlandSocketFolder(const SessionEnvironment& environment);

// The windows and outputs of the answers to "j/clients" and "j/monitors"; none when they are not.
std::optional<CompositorState> parseHyprlandState(const std::string& clients, const std::string& monitors);

} // namespace platform::linux_backend
