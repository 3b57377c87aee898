// KeepAwake: keeps an AudioOutput's stream running a while after its owner went quiet, then stops
// it unless the owner needs it again by then.
//
//   KeepAwake awake(output, runLoop, isNeeded)
//   awake.stopAfter(seconds)   the stream stops `seconds` from now (any earlier planned stop is
//                              dropped), unless isNeeded() answers true at that moment
//   awake.cancel()             drops the planned stop (the owner is audible again)
//
// Main thread only. The output and isNeeded must outlive it; destroying it drops the planned stop.
#pragma once

#include "Corve/sound/output/AudioOutput.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/RunLoop.hpp"

#include <functional>

namespace corve {

class KeepAwake {
public:
    KeepAwake(AudioOutput& output, platform::RunLoop& runLoop, std::function<bool()> isNeeded);
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    void stopAfter(double seconds);
    void cancel();

private:
    AudioOutput& output_;
    platform::RunLoop& runLoop_;
    std::function<bool()> isNeeded_;
    platform::TimerHandle stopTask_;
    platform::Lifetime lifetime_;
};

} // namespace corve
