#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.hpp"

// The D-Bus backends' commands of platform-probe:
//
//   notify TITLE BODY                          {"accepted", "micros"}: from the request to the server's answer
//   events SECONDS                             {"listening": true}, then one line per event: {"event"}
//   power PID                                  {"available", "keepsDisplayAwake"}
//   agent status|register|unregister --guard PATH
//                                              {"status", "manager": "systemd"|"autostart", "failure"?}
//   keychain read|add|update|remove SERVICE    {"status", "bytes"}: add and update take the data on
//                                              standard input; the data itself is never printed
//
// The exit status when the command is one of these (2 for a malformed one), else none.
std::optional<int> runDBusCommand(const std::vector<std::string>& args, platform::Platform& services);
