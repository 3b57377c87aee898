// Score: moods, chords, bells and fades of the onboarding music, frame by frame.
#include "Corve/sound/score/Score.hpp"

#include "Corve/sound/dsp/DenormalFlush.hpp"

#include <algorithm>
#include <cmath>

namespace corve {
namespace {

// Plays the music as a state machine of moods over a per-sample synth. render takes the fade word
// once per call; on each control tick, tick picks up cues and progress, advances the mood, then
// updates level targets, chords, bells and filters, while next mixes one frame and sends part of
// it through the hall. Levels glide because next moves smoothers towards the targets; only a fresh
// journey sets them at once. Chords, bells and tines share one generator, so the order of draws
// shapes the piece for a given seed.
constexpr std::int64_t kJourneyChordDelay = 768000; // 16 s
constexpr std::int64_t kJourneyBellDelay = 432000;  // 9 s
constexpr std::int64_t kChordRecheck = 192000;      // 4 s
constexpr std::int64_t kBellRecheck = 48000;        // 1 s
constexpr float kBellLevel = 0.6f;
constexpr std::int64_t kLiftSwell = 192000; // the lift's pads stand out for 4 s

} // namespace

Score::Score(std::uint64_t seed)
    : rng(seed),
      drone(rng, kDroneRoot),
      tines(kTineCount),
      hall(0.86f, 0.45f),
      padLow(240.0f, 0.54f),
      padHigh(240.0f, 0.54f),
      brightness(0.08f, 1.2f),
      padLevel(0.5f, 1.2f),
      droneLevel(1.0f, 1.2f),
      fifthLevel(0.3f, 1.2f),
      wetLevel(0.6f, 1.2f),
      targets{0.08f, 0.5f, 1.0f, 0.3f, 0.6f},
      limiter(Limiter::forMix()) {
    // Needs the pads, generator and smoothers already built. It replaces the starting levels
    // above: the pad level, for example, becomes 0.65 at zero hold instead of 0.5.
    startJourney();
}

void Score::render(float* left, float* right, std::size_t frames, const ScoreControls& controls) noexcept {
    DenormalFlush flush;
    applyFadeWord(controls.fadeWord.load());
    for (std::size_t n = 0; n < frames; ++n) {
        // Control runs before the frame is made, so a cue or new chord is heard from this very
        // frame.
        if (control.tick()) {
            tick(controls);
        }
        const StereoSample s = next();
        // Smoothstep from start to target: a quarter of the way through, x * x * (3 - 2x) gives
        // 0.156. Once the position reaches 1, the other branch pins the value to the exact target.
        if (fade.position < 1.0f) {
            fade.position = std::min(1.0f, fade.position + fade.step);
            const float x = fade.position;
            fade.value = fade.start + (fade.target - fade.start) * (x * x * (3.0f - 2.0f * x));
        } else {
            fade.value = fade.target;
        }
        const float g = fade.value * kTrim;
        const StereoSample out = limiter.process(s.left * g, s.right * g);
        left[n] = out.left;
        right[n] = out.right;
    }
}

// A request with the current target is ignored even if its duration differs, so rereading the same
// word in each call doesn't restart the fade.
void Score::applyFadeWord(std::uint64_t word) noexcept {
    const FadeRequest request = FadeRequest::unpack(word);
    // A NaN on either side counts as a change.
    if (request.target == fade.target) {
        return;
    }
    // Starting from the present value lets a new request interrupt a running fade without a jump.
    fade.start = fade.value;
    fade.target = request.target;
    fade.position = 0.0f;
    // Two seconds take 96000 frames; zero seconds are raised to one frame, which also avoids
    // dividing by zero.
    fade.step = 1.0f / std::max(1.0f, request.seconds * kSampleRateF);
}

void Score::tick(const ScoreControls& controls) noexcept {
    const std::uint32_t cue = controls.cueWord.load();
    // The whole word is compared but only its low four bits name the cue, so the same cue can be
    // sent again by changing the higher bits. If the word changes several times between ticks,
    // only the last value is seen.
    if (cue != cueSeen) {
        cueSeen = cue;
        switch (cue & 15u) {
        case static_cast<std::uint32_t>(ScoreCue::journey): startJourney(); break;
        case static_cast<std::uint32_t>(ScoreCue::hardNews): enterMood(Mood::hardNews); break;
        case static_cast<std::uint32_t>(ScoreCue::lifted): enterMood(Mood::lifted); break;
        case static_cast<std::uint32_t>(ScoreCue::resolved): enterMood(Mood::resolved); break;
        default: break;
        }
    }
    // Read after the cue is handled, so enterMood still sees the previous tick's progress, and the
    // zero set by startJourney gives way to the live value here.
    progress = controls.words[ScoreControls::kProgressWord].load();
    holdAmount = mood == Mood::hardNews ? 0.0f : controls.words[ScoreControls::kHoldWord].load();
    moodAge += kControlPeriod;
    switch (mood) {
    case Mood::journey: break;
    case Mood::hardNews:
        // Hard news ends by itself once progress has risen more than 0.15 since it began: entered
        // at 0.4, it lasts until progress passes 0.55.
        if (progress > hardNewsProgress + 0.15f) {
            returnToJourney();
        }
        break;
    case Mood::lifted:
    case Mood::resolved: runScript(); break;
    }
    // Must follow the mood step above, which may just have returned to the journey; the targets
    // then belong to the new mood in the same tick.
    updateTargets();
    chordCountdown -= kControlPeriod;
    if (chordCountdown <= 0) {
        changeChord();
    }
    bellCountdown -= kControlPeriod;
    if (bellCountdown <= 0) {
        ringBell();
    }
    sweep();
}

StereoSample Score::next() noexcept {
    StereoSample padSum;
    for (PadVoice& pad : pads) {
        if (pad.isSounding()) {
            const StereoSample s = pad.next();
            padSum.left += s.left;
            padSum.right += s.right;
        }
    }
    const float b = brightness.next(targets.brightness);
    // Pads get quieter as their filter opens: the factor falls from 1.35 at brightness 0 to 0.7 at
    // 1.
    const float padGain = padLevel.next(targets.pad) * (1.35f - 0.65f * b);
    const StereoSample filtered = padHigh.lowpass(padLow.lowpass(padSum));
    const StereoSample p{filtered.left * padGain, filtered.right * padGain};

    const float fifth = fifthLevel.next(targets.fifth);
    const StereoSample droneSample = drone.next(fifth);
    const float droneGain = 0.16f * droneLevel.next(targets.drone);
    const StereoSample d{droneSample.left * droneGain, droneSample.right * droneGain};

    const StereoSample t = tines.render(rng);
    const StereoSample holdSample = hold.next(holdAmount);
    const StereoSample h{holdSample.left * 0.7f, holdSample.right * 0.7f};
    const float w = wetLevel.next(targets.wet);

    const float sendLeft = 0.5f * p.left + 1.3f * t.left + 0.6f * h.left + 0.1f * d.left;
    const float sendRight = 0.5f * p.right + 1.3f * t.right + 0.6f * h.right + 0.1f * d.right;
    // The hall takes a mono sum, so panning survives only in the dry part. Bells enter it at 1.3
    // but stay at 0.55 in the dry mix, which places them further back than the pads.
    const StereoSample wet = hall.process(0.5f * (sendLeft + sendRight));

    const float dry = 1.0f - 0.35f * w;
    const float wetGain = 2.2f * w;
    return {(p.left + 0.55f * t.left + h.left + d.left) * dry + wet.left * wetGain,
            (p.right + 0.55f * t.right + h.right + d.right) * dry + wet.right * wetGain};
}

void Score::strike(float note, float level) noexcept {
    // The draws happen only once a tine is free: a dropped bell leaves the generator untouched.
    tines.startFirstIdle([&](Tine& tine) {
        // Named locals fix the order of the two draws; as call arguments their order would be
        // unspecified.
        const float variant = rng.uniform();
        const float panDraw = rng.uniform();
        tine.start(note, level, variant, panDraw);
    });
}

void Score::startJourney() noexcept {
    mood = Mood::journey;
    moodAge = 0;
    for (PadVoice& pad : pads) {
        pad.release(0.3f);
    }
    chord = 1;
    voiceChord(1, 2, 1.4f, 0.3f);
    chordCountdown = kJourneyChordDelay;
    bellCountdown = kJourneyBellDelay;
    progress = 0.0f;
    updateTargets();
    const float rate = smoothingRate(1.2f);
    Smoother* smoothers[] = {&brightness, &padLevel, &droneLevel, &fifthLevel, &wetLevel};
    const float values[] = {targets.brightness, targets.pad, targets.drone, targets.fifth, targets.wet};
    for (std::size_t i = 0; i < 5; ++i) {
        // Setting the value as well as the rate makes a restarted journey begin at its own levels
        // instead of gliding from the last mood.
        smoothers[i]->value = values[i];
        smoothers[i]->coefficient = rate;
    }
}

void Score::enterMood(Mood newMood) noexcept {
    if (newMood == Mood::resolved) {
        hold.resolve();
    }
    mood = newMood;
    moodAge = 0;
    scriptStep = 0;
    switch (newMood) {
    case Mood::hardNews:
        // Remembered as the base for the rise that ends this mood in tick. Lifted and resolved
        // start no chord here, because their scripts do it.
        hardNewsProgress = progress;
        setSmootherTime(0.45f);
        voiceChord(kHardNewsRow, 2, 0.5f, 0.45f);
        break;
    case Mood::lifted: setSmootherTime(0.9f); break;
    case Mood::resolved:
    case Mood::journey: setSmootherTime(1.2f); break;
    }
}

// Unlike startJourney, this keeps the pads, progress and both countdowns, so the music carries on
// and levels glide back over the slower smoothing time.
void Score::returnToJourney() noexcept {
    mood = Mood::journey;
    moodAge = 0;
    scriptStep = 0;
    setSmootherTime(1.2f);
}

void Score::setSmootherTime(float seconds) noexcept {
    const float rate = smoothingRate(seconds);
    brightness.coefficient = rate;
    padLevel.coefficient = rate;
    droneLevel.coefficient = rate;
    fifthLevel.coefficient = rate;
    wetLevel.coefficient = rate;
}

void Score::updateTargets() noexcept {
    const float p = progress;
    const float h = holdAmount;
    switch (mood) {
    case Mood::journey:
        targets = {0.08f + 0.72f * p + 0.18f * h, 0.65f + 0.35f * p + 0.1f * h, 1.0f - 0.3f * p, 0.3f + 0.2f * p,
                   0.6f - 0.2f * p};
        break;
    case Mood::hardNews: targets = {0.03f, 0.15f, 1.1f, 0.0f, 0.65f}; break;
    case Mood::lifted:
        // Brightness follows progress from 0.32 up to the 0.78 cap, reached at about 0.61.
        targets = {std::min(0.78f, 0.75f * p + 0.2f + 0.12f), moodAge < kLiftSwell ? 0.75f : 0.7f, 0.85f, 0.5f, 0.45f};
        break;
    case Mood::resolved: targets = {0.8f, 0.95f, 0.85f, 0.5f, 0.45f}; break;
    }
}

void Score::runScript() noexcept {
    const Step* steps = mood == Mood::lifted ? kLiftScript.data() : kCommitScript.data();
    const std::size_t count = mood == Mood::lifted ? kLiftScript.size() : kCommitScript.size();
    // Runs every step that is due, so steps with equal times fire in one tick. The scripts must be
    // sorted by time, since a step not yet due holds back those after it.
    while (scriptStep < count &&
           static_cast<double>(moodAge) >= static_cast<double>(steps[scriptStep].seconds * kSampleRateF)) {
        const Step& step = steps[scriptStep];
        scriptStep += 1;
        switch (step.action) {
        case Action::bell: strike(step.note, kBellLevel); break;
        case Action::tonic:
            chord = 0;
            voiceChord(0, 5, 1.0f, 2.5f);
            break;
        case Action::subdominant:
            chord = 2;
            voiceChord(2, 4, 0.8f, 2.0f);
            break;
        case Action::finish:
            // The script is over: its steps must not run again from the journey.
            returnToJourney();
            return;
        }
    }
}

// Voices up to four notes of a chord row, skipping zero entries; a count of 5 adds the second note
// twelve semitones up at half level. The voicing array therefore needs room for five. Notes shared
// with the previous chord aren't released.
void Score::voiceChord(int row, int count, float attack, float release) noexcept {
    const auto& notes = kChords[static_cast<std::size_t>(row)];
    voicingCount = 0;
    const int taken = std::min(count, 4);
    for (int k = 0; k < taken; ++k) {
        if (notes[static_cast<std::size_t>(k)] > 0.0f) {
            voicing[voicingCount++] = notes[static_cast<std::size_t>(k)];
        }
    }
    std::size_t doubled = voicing.size(); // none
    if (count >= 5) {
        doubled = voicingCount;
        voicing[voicingCount++] = notes[1] + 12.0f;
    }
    const auto inVoicing = [&](float note) {
        for (std::size_t i = 0; i < voicingCount; ++i) {
            if (voicing[i] == note) {
                return true;
            }
        }
        return false;
    };
    for (PadVoice& pad : pads) {
        if (pad.isSounding() && !pad.isReleasing && !inVoicing(pad.note)) {
            pad.release(release);
        }
    }
    if (voicingCount == 0) {
        return;
    }
    // Dividing by the root of the note count keeps loudness roughly even: four notes get 0.45
    // each, five get 0.40 and the doubled one 0.20.
    const float gain = 0.9f / std::sqrt(static_cast<float>(voicingCount));
    for (std::size_t i = 0; i < voicingCount; ++i) {
        const float note = voicing[i];
        const float level = i == doubled ? gain * 0.5f : gain;
        PadVoice* chosen = nullptr;
        // Pads are chosen in order: one already sounding this note, even if releasing, then an
        // idle one, then a releasing one. A held pad is never taken for another note; if none
        // qualifies, the note is dropped.
        for (PadVoice& pad : pads) {
            if (pad.isSounding() && pad.note == note) {
                chosen = &pad;
                break;
            }
        }
        if (chosen == nullptr) {
            for (PadVoice& pad : pads) {
                if (!pad.isSounding()) {
                    chosen = &pad;
                    break;
                }
            }
        }
        if (chosen == nullptr) {
            for (PadVoice& pad : pads) {
                if (pad.isReleasing) {
                    chosen = &pad;
                    break;
                }
            }
        }
        if (chosen != nullptr) {
            chosen->start(note, level, attack, rng);
        }
    }
}

void Score::changeChord() noexcept {
    if (mood != Mood::journey) {
        // Other moods choose their own chords, so the countdown is only rearmed to look again.
        chordCountdown = kChordRecheck;
        return;
    }
    const float p = progress;
    chord = nextChord();
    // Gives two notes at progress 0, four at 0.5 and five at 1.
    const int count = std::min(static_cast<int>(3.0f * p + 0.5f) + 2, 5);
    voiceChord(chord, count, 1.5f - 0.5f * p, 2.0f);
    // The mean gap shrinks from 20 s to 12 s with progress, varied by 15 percent either way.
    chordCountdown = intervalSamples(rng.uniform(0.85f, 1.15f) * (20.0f - 8.0f * p));
}

// Weighted draw over the rows other than the current one. At progress 0 from chord 1 the weights
// sum to 3.8; a draw of 0.5 gives 1.9, which falls to 1.6, 0.6 and then -0.6, picking row 3.
int Score::nextChord() noexcept {
    const float p = progress;
    const std::array<float, 6> weights{0.3f + 2.5f * p, 2.0f - 1.2f * p, 1.0f + p,
                                       1.2f - 0.8f * p, 0.3f + p,        1.0f - 0.8f * p};
    float sum = 0.0f;
    for (int row = 0; row < 6; ++row) {
        if (row != chord) {
            sum += weights[static_cast<std::size_t>(row)];
        }
    }
    float o = rng.uniform() * sum;
    for (int row = 0; row < 6; ++row) {
        if (row == chord) {
            continue;
        }
        o -= weights[static_cast<std::size_t>(row)];
        if (o <= 0.0f) {
            return row;
        }
    }
    return 0; // single-precision rounding left a sliver
}

void Score::ringBell() noexcept {
    if (mood == Mood::hardNews) {
        bellCountdown = kBellRecheck;
        return;
    }
    const float p = progress;
    // Bells per second: in the journey one per 34 s at progress 0 up to one per 7 s at 1,
    // otherwise one per 9 s.
    const float rate = mood == Mood::journey ? 0.0294117648f + 0.113445386f * p : 0.111111112f;
    bellCountdown = intervalSamples(rng.uniform(0.6f, 1.4f) / rate);
    // 4.99 rather than 5 keeps the top index at 7 when progress is exactly 1.
    const int highest = mood == Mood::journey ? 3 + static_cast<int>(4.99f * p) : 6;
    const int size = rng.uniform() < 0.6f ? 1 : 2;
    const int direction = rng.uniform() < 0.5f ? 1 : -1;
    // A random walk along the scale; at either end the clamp can repeat the same note.
    scaleIndex = std::clamp(scaleIndex + size * direction, 0, highest);
    const float g = 0.55f + 0.45f * p;
    strike(kScale[static_cast<std::size_t>(scaleIndex)], rng.uniform(0.35f, 0.7f) * g);
    if (p > 0.5f) {
        // The draw comes before the index test, so it is used up even at the bottom of the scale.
        if (rng.uniform() < 0.25f && scaleIndex >= 1) {
            scaleIndex -= 1;
            strike(kScale[static_cast<std::size_t>(scaleIndex)], g * rng.uniform(0.25f, 0.45f));
        }
    }
}

void Score::sweep() noexcept {
    swirl += 3.3333334e-5f;
    wrapPhase(swirl);
    const float b = brightness.value;
    // Brightness spans four octaves, 180 to 2880 Hz, with a slow sway of about 6 percent. It reads
    // the smoothed value, so the cutoff doesn't jump with the target.
    const float cutoff = 180.0f * fexp2(4.0f * b) * (1.0f + 0.06f * parabolicSine(swirl));
    padLow.set(cutoff, 0.54f);
    padHigh.set(cutoff, 0.54f);
    drone.filter.set(90.0f + 260.0f * b, 0.6f);
}

} // namespace corve
