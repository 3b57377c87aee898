#pragma once

#include <string>

namespace corve {

class MacModel;
class Updater;

enum class TerminateReply { now, cancel };

// The application's answer to a quit request; never "later". Quits at once, after preparing the
// model, during an update's install window, for a quit of the system's, or when no block holds.
// While a Hardcore block holds it posts the refusal notice. Quitting that ends blocks (a
// confirmation or a waiting room) is not built yet: those requests are cancelled.
TerminateReply shouldTerminate(MacModel& model, Updater& updater, bool isSystemQuit);

// The refusal notice's identifier at a wall time (seconds since 1970).
std::string quitRefusedIdentifier(double secondsSince1970);
inline constexpr const char* kQuitRefusedTitle = "Stillwend stays on during Hardcore";
inline constexpr const char* kQuitRefusedBody = "This block ends on its own, or with your emergency pass.";

// The crash-pause alert's texts.
inline constexpr const char* kCrashPauseTitle = "Stillwend hit a problem and paused your blocks";

} // namespace corve
