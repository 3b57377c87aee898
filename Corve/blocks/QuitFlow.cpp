#include "Corve/blocks/QuitFlow.hpp"

#include "Corve/settings/Updater.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/enforcement/QuitPolicy.hpp"

#include <cmath>
#include <cstdint>

namespace corve {

std::string quitRefusedIdentifier(double secondsSince1970) {
    const double minutes = std::floor(secondsSince1970 / 60);
    const auto whole = std::isfinite(minutes) ? static_cast<std::int64_t>(minutes) : std::int64_t{0};
    return "quit.refused." + std::to_string(whole);
}

TerminateReply shouldTerminate(MacModel& model, Updater& updater, bool isSystemQuit) {
    if (updater.quitGate().isInstallingUpdate(model.now())) {
        model.prepareToQuit(true);
        return TerminateReply::now;
    }
    if (isSystemQuit) {
        model.prepareToQuit(false);
        return TerminateReply::now;
    }
    const auto decision = QuitPolicy::decide(model.liveState(), model.engine(), model.now(), false);
    switch (decision.kind) {
    case QuitDecision::Kind::quit: model.prepareToQuit(false); return TerminateReply::now;
    case QuitDecision::Kind::refuse:
        model.notifier().post(quitRefusedIdentifier(model.now().unixTime()), kQuitRefusedTitle, kQuitRefusedBody);
        return TerminateReply::cancel;
    case QuitDecision::Kind::confirm:
    case QuitDecision::Kind::waitingRoom: return TerminateReply::cancel;
    }
    return TerminateReply::cancel;
}

} // namespace corve
