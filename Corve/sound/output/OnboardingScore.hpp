// OnboardingScore: the main-thread half of the onboarding music: it owns the score's renderer
// and its own AudioOutput, starts, stops and fades the music, remembers the user's mute choice
// and silences the music while the block screen shows a hardcore block.
//
//   OnboardingScore::shared(platform)   the process's one score (PortAudio output), made by the
//                                       first call; later calls return it
//   score.start()          journey cue (progress and hold reset to 0), then a 3 s fade-in when
//                          audible, and the once-a-second watch of the overlay hook; nothing
//                          when already started
//   score.stop()           fades out over 2.5 s; the stream stops 0.2 s after the fade unless
//                          the music became audible again; nothing when not started
//   score.setMuted(m)      stores m under "corve.onboarding.music.muted" (also when unchanged)
//                          and fades out in 0.8 s or back in over 2 s, as far as the other
//                          conditions allow
//   score.setHardcoreOverlayHook(fn)   fn() answers whether the block screen shows a hardcore
//                          block; set once at launch. Without one the answer is false.
//   score.observe(fn)      fn after isStarted(), isMuted() or isBlockOverlayVisible() changed
//
// The music is audible while started, not muted and not under a hardcore block screen. Every
// fade writes one fade word; a fade-in first (re)starts the stream and writes nothing when that
// fails (the output has logged it), so the next fade-in tries again. A fade-out schedules the
// stream's stop, which any fade-in before it cancels.
//
// Main thread only. The render thread sees only the renderer's control words.
#pragma once

#include "Corve/sound/output/AudioBackend.hpp"
#include "Corve/sound/output/AudioOutput.hpp"
#include "Corve/sound/output/KeepAwake.hpp"
#include "Corve/sound/score/ScoreRenderer.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/Logger.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"
#include "platform/RunLoop.hpp"
#include "platform/UserDefaults.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace corve {

class OnboardingScore {
public:
    static constexpr std::string_view kMutedKey = "corve.onboarding.music.muted";
    static constexpr double kStartFade = 3.0;
    static constexpr double kStopFade = 2.5;
    static constexpr double kMuteFade = 0.8;
    static constexpr double kUnmuteFade = 2.0;
    static constexpr double kOverlayShownFade = 0.5;
    static constexpr double kOverlayGoneFade = 2.0;
    static constexpr double kStopMargin = 0.2;
    static constexpr double kWatchPeriod = 1.0;

    struct Services {
        platform::RunLoop& runLoop;
        platform::UserDefaults& defaults;
        platform::Logger& logger;
    };

    OnboardingScore(Services services, std::unique_ptr<AudioBackend> backend, std::uint64_t seed);
    // Seeded from the system's random source (different music at every launch).
    OnboardingScore(Services services, std::unique_ptr<AudioBackend> backend);
    ~OnboardingScore();
    OnboardingScore(const OnboardingScore&) = delete;
    OnboardingScore& operator=(const OnboardingScore&) = delete;

    // The process's one score. Its services must outlive every use of it.
    static OnboardingScore& shared(const platform::Platform& platform);

    void start();
    void stop();

    bool isStarted() const noexcept { return isStarted_; }
    bool isMuted() const noexcept { return isMuted_; }
    void setMuted(bool muted);
    bool isBlockOverlayVisible() const noexcept { return isBlockOverlayVisible_; }
    void setHardcoreOverlayHook(std::function<bool()> hook);
    // The question the shared score asks, set by the application at launch without making the
    // score (none: false); the application clears it when it goes.
    static void setSharedHardcoreOverlayHook(std::function<bool()> hook);
    static bool sharedHardcoreOverlayShowing();

    platform::Subscription observe(std::function<void()> onChange);

    ScoreRenderer& renderer() noexcept { return *renderer_; }
    ScoreControls& controls() noexcept { return renderer_->controls(); }
    AudioOutput& output() noexcept { return *output_; }

private:
    bool isAudible() const noexcept { return isStarted_ && !isMuted_ && !isBlockOverlayVisible_; }
    bool askHook() const;
    void fade(double seconds);
    void watch();
    void changed();

    Services services_;
    bool isStarted_ = false;
    bool isMuted_ = false;
    std::function<bool()> isHardcoreOverlayShowing_;
    bool isBlockOverlayVisible_ = false;
    // The renderer is declared before the output so that it outlives the output's stream.
    std::unique_ptr<ScoreRenderer> renderer_;
    std::unique_ptr<AudioOutput> output_;
    KeepAwake awake_;
    platform::TimerHandle watchTask_;
    platform::ObserverList<> observers_;
    platform::Lifetime lifetime_;
};

} // namespace corve
