// SoundscapePlayer: playing, stopping, the volume and the chime of the soundscapes.
#include "Corve/sound/output/SoundscapePlayer.hpp"

#include "Corve/sound/output/PortAudioBackend.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <utility>

namespace corve {

// Plays soundscapes by setting one target level per slot in the renderer's control words, while
// the output's stream is started on demand and stopped by a timer. play() and ringChime() start
// the stream before touching the controls, and give up if that fails. stop() and ringChime() both
// extend the shared deadline awakeUntil_, and when the timer fires awake_ keeps the stream if
// isPlaying_ is set.
SoundscapePlayer::SoundscapePlayer(Services services, std::unique_ptr<AudioBackend> backend, std::uint64_t seed)
    : services_(services),
      renderer_(std::make_unique<SoundscapeRenderer>(seed)),
      output_(std::make_unique<AudioOutput>(*renderer_, std::move(backend), services.runLoop, services.logger)),
      awake_(*output_, services.runLoop, [this] { return isPlaying_; }),
      awakeUntil_(services.clocks.uptime()) {
    if (const auto stored = services_.defaults.floatValue(kVolumeKey); stored && std::isfinite(*stored)) {
        // Converting a double beyond float's range is undefined, so a stored 1e300 is first cut to
        // FLT_MAX.
        volume_ = static_cast<float>(std::clamp(*stored, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    }
    applyVolume();
}

SoundscapePlayer::SoundscapePlayer(Services services, std::unique_ptr<AudioBackend> backend)
    : SoundscapePlayer(services, std::move(backend), randomSeed()) {}

SoundscapePlayer::~SoundscapePlayer() {
    awake_.cancel();
    // Stream closed first: the renderer and its control words must outlive every callback.
    output_.reset();
    renderer_.reset();
}

SoundscapePlayer& SoundscapePlayer::shared(const platform::Platform& platform) {
    static SoundscapePlayer player(Services{platform.runLoop, platform.clocks, platform.defaults, platform.logger},
                                   std::make_unique<PortAudioBackend>());
    return player;
}

std::uint64_t SoundscapePlayer::randomSeed() {
    std::random_device device;
    std::uniform_int_distribution<std::uint64_t> draw(1, UINT64_MAX);
    return draw(device);
}

void SoundscapePlayer::play(Soundscape soundscape) {
    // Only a stream that really runs makes a repeated request redundant: after a failed
    // restart the same request must start it again.
    if (isPlaying_ && current_ == soundscape && output_->engine().isRunning()) {
        return;
    }
    // Started before any state changes, so a failure leaves the current soundscape and a planned
    // stop as they were.
    if (!output_->start()) {
        return;
    }
    awake_.cancel();
    // Taken before the assignments below; restarting the same soundscape after a lost stream
    // notifies nobody.
    const bool differs = !isPlaying_ || current_ != soundscape;
    current_ = soundscape;
    isPlaying_ = true;
    for (Soundscape slot : allSoundscapes) {
        renderer_->controls().setTarget(slotIndex(slot), slot == soundscape ? 1.0f : 0.0f);
    }
    if (differs) {
        changed();
    }
}

void SoundscapePlayer::stop() {
    if (!isPlaying_) {
        return;
    }
    isPlaying_ = false;
    for (Soundscape slot : allSoundscapes) {
        renderer_->controls().setTarget(slotIndex(slot), 0.0f);
    }
    keepAwake(kFadeSeconds + kStopMargin);
    changed();
}

void SoundscapePlayer::ringChime() {
    if (!output_->start()) {
        return;
    }
    renderer_->controls().ringChime();
    // Also while a soundscape plays: a stop() in the same moment must not cut the chime short.
    keepAwake(kChimeSeconds);
}

void SoundscapePlayer::keepAwake(double seconds) {
    const double now = services_.clocks.uptime();
    // The deadline never moves back. A chime at 100 s sets 106.2; a stop() at 101 s asks for only
    // 102.4, so 106.2 stays and the timer is set to 5.2 s.
    awakeUntil_ = std::max(awakeUntil_, now + seconds);
    awake_.stopAfter(awakeUntil_ - now);
}

void SoundscapePlayer::setVolume(float volume) {
    // NaN is unequal to itself, so setting it again still counts as a change.
    const bool differs = !(volume == volume_);
    volume_ = volume;
    applyVolume();
    if (differs) {
        changed();
    }
}

void SoundscapePlayer::applyVolume() {
    const float v = clampedLevel(volume_);
    renderer_->controls().setVolume(v);
    services_.defaults.setFloat(kVolumeKey, v);
}

platform::Subscription SoundscapePlayer::observe(std::function<void()> onChange) {
    return observers_.add(std::move(onChange));
}

void SoundscapePlayer::changed() { observers_.notify(); }

} // namespace corve
