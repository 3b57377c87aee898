// OnboardingScore: starting, fading, muting and stopping the onboarding music.
#include "Corve/sound/output/OnboardingScore.hpp"

#include "Corve/sound/output/PortAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"

#include <utility>

namespace corve {

// Reduces three conditions, started, muted and covered by the overlay, to one question,
// isAudible(), and moves the music towards the answer. start(), stop(), setMuted() and the
// repeating watch update their flag first and then call fade(), which picks the direction itself,
// so their order matters. A fade-in needs a running output, while a fade-out leaves awake_ to stop
// it later. Observers are notified last, when flags and fade agree.
OnboardingScore::OnboardingScore(Services services, std::unique_ptr<AudioBackend> backend, std::uint64_t seed)
    : services_(services),
      isMuted_(services.defaults.boolValue(kMutedKey).value_or(false)),
      renderer_(std::make_unique<ScoreRenderer>(seed)),
      output_(std::make_unique<AudioOutput>(*renderer_, std::move(backend), services.runLoop, services.logger)),
      awake_(*output_, services.runLoop, [this] { return isAudible(); }) {}

OnboardingScore::OnboardingScore(Services services, std::unique_ptr<AudioBackend> backend)
    : OnboardingScore(services, std::move(backend), SoundscapePlayer::randomSeed()) {}

OnboardingScore::~OnboardingScore() {
    awake_.cancel();
    watchTask_.cancel();
    // Stream closed first: the renderer and its control words must outlive every callback.
    output_.reset();
    renderer_.reset();
}

namespace {
std::function<bool()>& sharedHook() {
    // Built on first use, so the hook can be set before any score exists.
    static std::function<bool()> hook;
    return hook;
}
} // namespace

void OnboardingScore::setSharedHardcoreOverlayHook(std::function<bool()> hook) { sharedHook() = std::move(hook); }

// The first test matters because calling an empty std::function throws.
bool OnboardingScore::sharedHardcoreOverlayShowing() { return sharedHook() && sharedHook()(); }

OnboardingScore& OnboardingScore::shared(const platform::Platform& platform) {
    static OnboardingScore score(Services{platform.runLoop, platform.defaults, platform.logger},
                                 std::make_unique<PortAudioBackend>());
    // The application's question, asked each time, so that it may be set before or after this.
    static const bool asks = (score.setHardcoreOverlayHook([] { return sharedHardcoreOverlayShowing(); }), true);
    (void)asks;
    return score;
}

void OnboardingScore::start() {
    if (isStarted_) {
        return;
    }
    isStarted_ = true;
    ScoreControls& words = controls();
    words.setProgress(0.0);
    words.setHoldAmount(0.0);
    words.sendCue(ScoreCue::journey);
    // Asked before the fade because the flag may be stale: nothing watches the overlay while the
    // score is stopped. Otherwise music started under a block screen would sound until the first
    // tick.
    const bool overlay = askHook();
    if (overlay != isBlockOverlayVisible_) {
        isBlockOverlayVisible_ = overlay;
    }
    fade(kStartFade);
    watch();
    changed();
}

void OnboardingScore::stop() {
    if (!isStarted_) {
        return;
    }
    isStarted_ = false;
    watchTask_.cancel();
    fade(kStopFade);
    changed();
}

void OnboardingScore::setMuted(bool muted) {
    const bool differs = muted != isMuted_;
    isMuted_ = muted;
    services_.defaults.setBool(kMutedKey, muted);
    // Unmuting passes the fade-in time, but fade() still goes to 0 if the score is not started or
    // the overlay shows.
    fade(muted ? kMuteFade : kUnmuteFade);
    if (differs) {
        changed();
    }
}

void OnboardingScore::setHardcoreOverlayHook(std::function<bool()> hook) {
    isHardcoreOverlayShowing_ = std::move(hook);
}

bool OnboardingScore::askHook() const { return isHardcoreOverlayShowing_ ? isHardcoreOverlayShowing_() : false; }

void OnboardingScore::fade(double seconds) {
    if (isAudible()) {
        awake_.cancel();
        if (output_->start()) {
            controls().requestFade(1.0f, static_cast<float>(seconds));
        }
        return;
    }
    controls().requestFade(0.0f, static_cast<float>(seconds));
    // The margin lets the fade finish first: muting stops the stream after 0.8 + 0.2 = 1.0 s.
    awake_.stopAfter(seconds + kStopMargin);
}

void OnboardingScore::watch() {
    watchTask_.cancel();
    watchTask_ = services_.runLoop.repeating(kWatchPeriod, 0.0, lifetime_.guard([this] {
        if (!isStarted_) {
            watchTask_.cancel();
            return;
        }
        const bool overlay = askHook();
        // Only a changed answer goes on, so a steady overlay does not request a new fade every
        // second.
        if (overlay == isBlockOverlayVisible_) {
            return;
        }
        isBlockOverlayVisible_ = overlay;
        fade(overlay ? kOverlayShownFade : kOverlayGoneFade);
        changed();
    }));
}

platform::Subscription OnboardingScore::observe(std::function<void()> onChange) {
    return observers_.add(std::move(onChange));
}

void OnboardingScore::changed() { observers_.notify(); }

} // namespace corve
