#pragma once
// Whether this process is removing the system: set once when the uninstaller's removal begins and
// never cleared in the application. From then on nothing writes the state folder, and every quit
// request passes at once.

namespace corve {

bool isUninstalling();

} // namespace corve
