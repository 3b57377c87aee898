// KeepAwake: the planned stop of an output's stream after its owner went quiet.
#include "Corve/sound/output/KeepAwake.hpp"

#include <utility>

namespace corve {

KeepAwake::KeepAwake(AudioOutput& output, platform::RunLoop& runLoop, std::function<bool()> isNeeded)
    : output_(output), runLoop_(runLoop), isNeeded_(std::move(isNeeded)) {}

KeepAwake::~KeepAwake() { stopTask_.cancel(); }

void KeepAwake::stopAfter(double seconds) {
    stopTask_.cancel();
    stopTask_ = runLoop_.postAfter(seconds, lifetime_.guard([this] {
        if (isNeeded_()) {
            return;
        }
        output_.setWantsRunning(false);
        output_.engine().stop();
    }));
}

void KeepAwake::cancel() {
    stopTask_.cancel();
    stopTask_ = {};
}

} // namespace corve
