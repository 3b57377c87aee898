// Voices: pooled short sound events and the three voice kinds shared by several generators.
//
//   Voice            concept: default-constructible idle voice with a bool `isActive` and
//                    next(Random& rng) -> StereoSample (rng is the owner's generator, for voices
//                    that draw noise; others ignore it)
//   VoicePool<V> pool(count)
//                    `count` idle voices allocated when built; never resized
//     pool.startFirstIdle(start) calls start(voice) on the first idle voice in array order and
//                    returns true; with every voice busy it returns false without calling start,
//                    so put every random draw of the start inside `start`:
//                      drops.startFirstIdle([&](Resonance& v) { v.start(f(rng), ...); });
//     pool.render(rng) sum of next(rng) over the active voices, in array order (idle ones do
//                    not advance); the voices past the last active one are not looked at
//   Resonance        noise burst through a ringing band-pass (drops, crackles, gurgles):
//                    start(frequency, q, level, decaySeconds, pan)
//   Bubble           rising sine chirp (plinks, bubbles):
//                    start(frequency, glideRatio, durationSeconds, level, pan); the pitch rises by
//                    glideRatio over three durations, capped at 19.2 kHz
//   Clink            four-partial struck cup: start(rng, frequency, level, pan) draws one decay
//                    scale in 0.7..1.3 from rng
//
// Voices end by themselves; an ended voice keeps its last values until started again.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>

namespace corve {

template <typename V>
concept Voice = std::default_initializable<V> && requires(V v, Random& rng) {
    { v.isActive } -> std::convertible_to<bool>;
    { v.next(rng) } -> std::same_as<StereoSample>;
};

template <Voice V>
class VoicePool {
public:
    explicit VoicePool(std::size_t count) : voices_(std::make_unique<V[]>(count)), count_(count) {}
    CORVE_SOUND_MOVE_ONLY(VoicePool);

    template <typename Start>
    bool startFirstIdle(Start&& start) noexcept(noexcept(start(std::declval<V&>()))) {
        for (std::size_t i = 0; i < count_; ++i) {
            if (!voices_[i].isActive) {
                start(voices_[i]);
                end_ = std::max(end_, i + 1);
                return true;
            }
        }
        return false;
    }

    StereoSample render(Random& rng) noexcept {
        StereoSample sum;
        std::size_t end = 0;
        for (std::size_t i = 0; i < end_; ++i) {
            if (voices_[i].isActive) {
                const StereoSample s = voices_[i].next(rng);
                sum.left += s.left;
                sum.right += s.right;
                if (voices_[i].isActive) {
                    end = i + 1;
                }
            }
        }
        end_ = end;
        return sum;
    }

    bool hasIdleVoice() const noexcept {
        if (end_ < count_) {
            return true;
        }
        for (std::size_t i = 0; i < count_; ++i) {
            if (!voices_[i].isActive) {
                return true;
            }
        }
        return false;
    }

    // Whoever holds the voices may start any of them: the next render looks at them all again.
    std::span<V> voices() noexcept {
        end_ = count_;
        return {voices_.get(), count_};
    }
    std::span<const V> voices() const noexcept { return {voices_.get(), count_}; }
    std::size_t size() const noexcept { return count_; }

private:
    std::unique_ptr<V[]> voices_;
    std::size_t count_;
    // Past the last voice that may be active: a frame with a few short events in a large pool
    // looks at the few voices they took, not at the whole pool.
    std::size_t end_ = 0;
};

struct Resonance {
    bool isActive = false;
    SVF filter;
    Decay envelope;
    Pan pan;

    Resonance() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(Resonance);

    void start(float frequency, float q, float level, float decaySeconds, float panPosition) noexcept;

    StereoSample next(Random& rng) noexcept {
        const float u = rng.uniform();
        const float e = envelope.next();
        const float y = filter.bandpass((2.0f * u - 1.0f) * e);
        if (e < 0.0001f && std::fabs(y) < 0.0001f) {
            isActive = false;
            filter.reset();
        }
        return {y * pan.left, y * pan.right};
    }
};

struct Bubble {
    bool isActive = false;
    float phase = 0.0f;
    float increment = 0.0f;
    float glide = 1.0f;
    Decay envelope;
    float attack = 0.0f;
    Pan pan;

    Bubble() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(Bubble);

    void start(float frequency, float glideRatio, float durationSeconds, float level, float panPosition) noexcept;

    StereoSample next(Random&) noexcept {
        attack = std::min(1.0f, attack + 0.02f);
        phase += increment;
        wrapPhase(phase);
        increment = std::min(0.4f, increment * glide);
        const float s = parabolicSine(phase);
        const float e = envelope.next();
        const float out = s * attack * e;
        if (e < 0.0001f) {
            isActive = false;
        }
        return {out * pan.left, out * pan.right};
    }
};

struct Clink {
    struct Partial {
        float phase = 0.0f;
        float increment = 0.0f;
        Decay envelope;

        // One step: advances the phase and the envelope, returns envelope * sine.
        float next() noexcept {
            phase += increment;
            wrapPhase(phase);
            envelope.next();
            return envelope.value * parabolicSine(phase);
        }
    };

    bool isActive = false;
    Partial a;
    Partial b;
    Partial c;
    Partial d;
    Pan pan;

    Clink() noexcept = default;
    CORVE_SOUND_MOVE_ONLY(Clink);

    void start(Random& rng, float frequency, float level, float panPosition) noexcept;

    StereoSample next(Random&) noexcept {
        const float pa = a.next();
        const float pb = b.next();
        const float pc = c.next();
        const float pd = d.next();
        const float out = pa + pb + pc + pd;
        if (a.envelope.value < 0.0001f) {
            isActive = false;
        }
        return {out * pan.left, out * pan.right};
    }
};

static_assert(Voice<Resonance> && Voice<Bubble> && Voice<Clink>);

} // namespace corve
