// SoundscapePlayer: plays one soundscape at a time, sets the listening volume and rings the
// session chime, keeping the audio stream running only while something is audible.
//
//   SoundscapePlayer::shared(platform)   the application's one player (PortAudio output),
//                                        made by the first call; later calls return it
//   player.play(s)                       starts the stream and fades s in (the one sounding
//                                        before fades out over the same 1.2 s); nothing when s
//                                        already plays on a running stream; nothing at all
//                                        when the stream cannot start (logged by the output)
//   player.stop()                        fades everything out; the stream stops 1.4 s later
//                                        unless something plays again; current() stays
//   player.setVolume(v)                  stores v as given; the mix and the user default
//                                        "corve.soundscape.volume" get it clamped to 0..1
//                                        (a non-finite value as 0); 0.7 when never set
//   player.ringChime()                   starts the stream and rings the chime; the stream
//                                        stays up at least the chime's 6.2 s, even when the
//                                        soundscape is stopped in the same moment
//   player.keepAwake(seconds)            the stream runs at least that long from now
//   player.observe(fn)                   fn after current(), isPlaying() or volume() changed
//
// Main thread only. The player owns its renderer (the mix and its control words) and its
// AudioOutput; destroying it closes the stream before the renderer goes. Seconds are measured
// on the clock that counts sleep; the delayed stop is a main-loop timer.
#pragma once

#include "Corve/sound/output/AudioBackend.hpp"
#include "Corve/sound/output/AudioOutput.hpp"
#include "Corve/sound/output/KeepAwake.hpp"
#include "Corve/sound/scapes/Soundscape.hpp"
#include "Corve/sound/scapes/SoundscapeRenderer.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Clocks.hpp"
#include "platform/Logger.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"
#include "platform/RunLoop.hpp"
#include "platform/UserDefaults.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace corve {

class SoundscapePlayer {
public:
    static constexpr std::string_view kVolumeKey = "corve.soundscape.volume";
    static constexpr float kDefaultVolume = 0.7f;
    static constexpr double kFadeSeconds = 1.2;
    static constexpr double kStopMargin = 0.2;
    static constexpr double kChimeSeconds = 6.2;

    struct Services {
        platform::RunLoop& runLoop;
        platform::Clocks& clocks;
        platform::UserDefaults& defaults;
        platform::Logger& logger;
    };

    SoundscapePlayer(Services services, std::unique_ptr<AudioBackend> backend, std::uint64_t seed);
    // Seeded from the system's random source (a different sound at every launch).
    SoundscapePlayer(Services services, std::unique_ptr<AudioBackend> backend);
    ~SoundscapePlayer();
    SoundscapePlayer(const SoundscapePlayer&) = delete;
    SoundscapePlayer& operator=(const SoundscapePlayer&) = delete;

    // The process's one player. Its services must outlive every use of it; at exit it closes
    // its stream without touching them.
    static SoundscapePlayer& shared(const platform::Platform& platform);

    void play(Soundscape soundscape);
    void stop();
    void ringChime();
    void keepAwake(double seconds);

    std::optional<Soundscape> current() const noexcept { return current_; }
    bool isPlaying() const noexcept { return isPlaying_; }
    float volume() const noexcept { return volume_; }
    void setVolume(float volume);

    platform::Subscription observe(std::function<void()> onChange);

    SoundscapeRenderer& renderer() noexcept { return *renderer_; }
    AudioOutput& output() noexcept { return *output_; }

    // A seed in 1...2^64 - 1 from the system's random source.
    static std::uint64_t randomSeed();

private:
    void applyVolume();
    void changed();

    Services services_;
    std::optional<Soundscape> current_;
    bool isPlaying_ = false;
    float volume_ = kDefaultVolume;
    // The renderer is declared before the output so that it outlives the output's stream.
    std::unique_ptr<SoundscapeRenderer> renderer_;
    std::unique_ptr<AudioOutput> output_;
    KeepAwake awake_;
    double awakeUntil_;
    platform::ObserverList<> observers_;
};

} // namespace corve
