// Chime: the two strikes, the detuned partial pairs they ring and the tails of what they cut.
#include "Corve/sound/dsp/Chime.hpp"

#include "Corve/sound/dsp/Sine.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

namespace corve {
namespace {

bool sounding(const Chime::Partial& p) noexcept { return p.envelope.value >= 0.0001f; }

// The sines of a run of angles, side by side. Where the processor has them, two or four times as many
// at once in the wider registers: the same operations in the same order on each angle (no fused
// multiply-add is allowed), so the same bits.
// Not under ThreadSanitizer: the copy is chosen by a resolver that runs before the sanitizer's
// run time is up, and crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void sinesOf(const float* angles, float* sines, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
        sines[i] = sineOfAngle(angles[i]);
    }
}

// Hands a partial's ringing sound to its tail. A tail still ramping out (a strike less than
// 4 ms earlier) is merged with it: both ring at the same pitch, so their sum is one sine, and
// the merged tail starts a fresh ramp from exactly the level the two had together.
void release(Chime::Partial& p, Chime::Tail& tail) noexcept {
    const float level = p.attack * p.envelope.value;
    if (tail.release <= 0.0f) {
        tail.phase = p.phase;
        tail.increment = p.increment;
        tail.envelope.value = level;
        tail.envelope.coefficient = p.envelope.coefficient;
        tail.release = 1.0f;
        tail.pan = std::move(p.pan);
        return;
    }
    constexpr double kTurn = 2.0 * std::numbers::pi;
    const double a = static_cast<double>(tail.release) * static_cast<double>(tail.envelope.value);
    const double b = static_cast<double>(level);
    const double t = kTurn * static_cast<double>(tail.phase);
    const double u = kTurn * static_cast<double>(p.phase);
    const double x = a * std::cos(t) + b * std::cos(u);
    const double y = a * std::sin(t) + b * std::sin(u);
    double phase = std::atan2(y, x) / kTurn;
    if (phase < 0.0) {
        phase += 1.0;
    }
    tail.phase = std::min(static_cast<float>(phase), 0.99999994f);
    tail.envelope.value = static_cast<float>(std::hypot(x, y));
    tail.release = 1.0f;
}

} // namespace

void Chime::trigger() noexcept {
    // Restarting the age lifts the fade back to 1; whatever still rings keeps the level the fade
    // had brought it to instead of jumping up with it.
    if (isActive && age > kFadeStart) {
        const float g = fadeGain(age);
        const float g2 = g * g;
        for (Partial& p : partials) {
            p.envelope.value *= g2;
        }
        for (Tail& t : tails) {
            t.envelope.value *= g2;
        }
    }
    isActive = true;
    age = 0;
    strike(0, kFirstFrequency, kFirstLevel);
    secondStrike = kSecondStrikeDelay;
}

void Chime::strike(std::size_t base, float frequency, float level) noexcept {
    assert(base == 0 || base == 8);
    for (std::size_t i = base; i < base + 8; ++i) {
        if (sounding(partials[i])) {
            release(partials[i], tails[i]);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const float f = kRatios[k] * frequency;
        Partial& lower = partials[base + 2 * k];
        lower.phase = 0.0f;
        lower.increment = (f - kDetune) / kSampleRateF;
        lower.envelope = Decay(kLevels[k] * level, kTimes[k]);
        lower.attack = 0.0f;
        lower.pan = Pan(-kSpread);

        Partial& upper = partials[base + 2 * k + 1];
        upper.phase = 0.0f;
        upper.increment = (f + kDetune) / kSampleRateF;
        upper.envelope = Decay(kLevels[k] * level, kTimes[k]);
        upper.attack = 0.0f;
        upper.pan = Pan(kSpread);
    }
}

StereoSample Chime::next() noexcept {
    if (secondStrike > 0) {
        secondStrike -= 1;
        if (secondStrike == 0) {
            strike(8, kSecondFrequency, kSecondLevel);
        }
    }
    age += 1;
    const float g = fadeGain(age);
    if (g <= 0.0f) {
        for (Partial& p : partials) {
            p = Partial{};
        }
        for (Tail& t : tails) {
            t = Tail{};
        }
        isActive = false;
        return {};
    }

    // The state moves first and the sines of every sounding partial and tail are then taken in
    // one run without branches (the compiler computes them side by side), then summed in the
    // order they always were: the same bits as one partial at a time, at a fraction of the cost.
    std::array<float, 32> angles;
    std::array<float, 32> weights;
    std::array<const Pan*, 32> pans;
    std::size_t n = 0;
    for (Partial& p : partials) {
        if (p.envelope.value < 0.0001f) {
            continue;
        }
        p.attack = std::min(1.0f, p.attack + kAttackStep);
        p.phase += p.increment;
        wrapPhase(p.phase);
        angles[n] = p.phase * kTwoPi;
        const float e = p.envelope.next();
        weights[n] = p.attack * e;
        pans[n] = &p.pan;
        ++n;
    }
    for (Tail& t : tails) {
        if (t.release <= 0.0f) {
            continue;
        }
        t.release = std::max(0.0f, t.release - kAttackStep);
        t.phase += t.increment;
        wrapPhase(t.phase);
        angles[n] = t.phase * kTwoPi;
        const float e = t.envelope.next();
        weights[n] = t.release * e;
        pans[n] = &t.pan;
        ++n;
    }
    std::array<float, 32> sines;
    sinesOf(angles.data(), sines.data(), n);
    StereoSample sum;
    for (std::size_t i = 0; i < n; ++i) {
        const float amplitude = weights[i] * sines[i];
        sum.left += amplitude * pans[i]->left;
        sum.right += amplitude * pans[i]->right;
    }
    const bool active = secondStrike > 0 || n > 0;
    isActive = active;
    const float g2 = g * g;
    return {sum.left * g2, sum.right * g2};
}

std::size_t Chime::render(float* left, float* right, std::size_t count) noexcept {
    // Frames go in blocks in which no strike falls after the first frame: each partial then runs
    // alone across the block and the sum of a frame is taken across frames side by side, in the
    // same partial order as next() takes it. Summing one frame at a time was a chain of up to 32
    // dependent additions per channel and frame.
    constexpr std::size_t kBlock = 32;
    constexpr std::size_t kSources = 32;
    std::size_t done = 0;
    while (done < count && isActive) {
        // The first frame's countdown, strike and age, as next() takes them.
        if (secondStrike > 0) {
            secondStrike -= 1;
            if (secondStrike == 0) {
                strike(8, kSecondFrequency, kSecondLevel);
            }
        }
        age += 1;
        if (fadeGain(age) <= 0.0f) {
            for (Partial& p : partials) {
                p = Partial{};
            }
            for (Tail& t : tails) {
                t = Tail{};
            }
            isActive = false;
            left[done] = 0.0f;
            right[done] = 0.0f;
            return done + 1;
        }

        // Later frames in the block must not reach the second strike nor the end of the fade.
        std::size_t frames = std::min(kBlock, count - done);
        if (secondStrike > 0) {
            frames = std::min(frames, static_cast<std::size_t>(secondStrike));
        }
        std::array<float, kBlock> gains;
        for (std::size_t j = 0; j < frames; ++j) {
            const float g = fadeGain(age + static_cast<std::int64_t>(j));
            if (g <= 0.0f) {
                frames = j;
                break;
            }
            gains[j] = g * g;
        }

        // Each sounding partial, then each tail, across the block: a source that falls silent
        // stays silent, so its frames are a run from the block's start.
        std::array<float, kSources * kBlock> angles;
        std::array<float, kSources * kBlock> weights;
        std::array<const Pan*, kSources> pans;
        std::array<std::size_t, kSources> runs;
        std::size_t sources = 0;
        std::size_t total = 0;
        std::size_t longest = 0;
        // The state runs in locals: kept in the source, each frame waited on its own store. `level`
        // steps a source's loudness, ending its run when it answers false.
        auto runSource = [&](auto& source, float& levelOf, auto level) {
            std::size_t j = 0;
            float amount = levelOf;
            float phase = source.phase;
            const float increment = source.increment;
            Decay envelope = std::move(source.envelope);
            for (; j < frames && level(amount, envelope); ++j) {
                phase += increment;
                wrapPhase(phase);
                angles[total + j] = phase * kTwoPi;
                const float e = envelope.next();
                weights[total + j] = amount * e;
            }
            levelOf = amount;
            source.phase = phase;
            source.envelope = std::move(envelope);
            if (j > 0) {
                pans[sources] = &source.pan;
                runs[sources] = j;
                ++sources;
                total += j;
                longest = std::max(longest, j);
            }
        };
        for (Partial& p : partials)
            runSource(p, p.attack, [](float& attack, const Decay& envelope) {
                if (envelope.value < 0.0001f) return false;
                attack = std::min(1.0f, attack + kAttackStep);
                return true;
            });
        for (Tail& t : tails)
            runSource(t, t.release, [](float& release, const Decay&) {
                if (release <= 0.0f) return false;
                release = std::max(0.0f, release - kAttackStep);
                return true;
            });
        std::array<float, kSources * kBlock> sines;
        sinesOf(angles.data(), sines.data(), total);

        std::array<float, kBlock> sumLeft{};
        std::array<float, kBlock> sumRight{};
        std::size_t at = 0;
        for (std::size_t i = 0; i < sources; ++i) {
            const float panLeft = pans[i]->left;
            const float panRight = pans[i]->right;
            for (std::size_t j = 0; j < runs[i]; ++j) {
                const float amplitude = weights[at + j] * sines[at + j];
                sumLeft[j] += amplitude * panLeft;
                sumRight[j] += amplitude * panRight;
            }
            at += runs[i];
        }

        // With no strike to come, the first frame on which nothing sounds is the last one.
        std::size_t written = frames;
        if (secondStrike == 0 && longest < frames) {
            written = longest + 1;
            isActive = false;
        }
        for (std::size_t j = 0; j < written; ++j) {
            left[done + j] = sumLeft[j] * gains[j];
            right[done + j] = sumRight[j] * gains[j];
        }
        age += static_cast<std::int64_t>(written) - 1;
        if (secondStrike > 0) {
            secondStrike -= static_cast<std::int64_t>(written) - 1;
        }
        done += written;
    }
    return done;
}

} // namespace corve
