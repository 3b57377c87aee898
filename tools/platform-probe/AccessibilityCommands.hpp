#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.hpp"

// The accessibility backend's commands of platform-probe:
//
//   trusted [--prompt]               {"trusted"}
//   tab-url PID [--repeat N]         {"read": "url"|"empty"|"unreadable", "url", "firstMillis", "medianMillis"}
//   navigate PID EXPECTED NEW        {"result"}
//
// tab-url reads as the application's browser reader does (the focused window's web area, else
// its address field); navigate types NEW into the address field and presses Return when the tab
// still shows EXPECTED (closing the tab when the field takes no text), and answers true only once
// the window shows something else within 3 s; a tab that showed something else is left alone and
// answers false.
//
// The exit status when the command is one of these (2 for a malformed one), else none.
std::optional<int> runAccessibilityCommand(const std::vector<std::string>& args, long repeat,
                                           platform::Platform& services);
