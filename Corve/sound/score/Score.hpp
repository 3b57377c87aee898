// Score: the generative music of the onboarding, rendered on the audio thread.
//
//   Score score(seed)                  builds everything from one 64-bit seed (main thread) and
//                                      sets up the opening journey, silent until a fade word
//   score.render(left, right, n, c)    n frames into two channel buffers, steered by the
//                                      ScoreControls c; render thread
//
// Slow pad chords that change at random (chances shifting with the onboarding's progress), a
// low drone, scattered bells walking a scale, a voice that swells with the press-and-hold
// amount, all through a large hall. Four moods colour it: the journey, the hard news (dark, no
// bells, no hold voice, until progress moves on by 0.15), the lift of the good news and the
// resolution when the user commits (each of the last two plays a short script, then the journey
// resumes). Cue, progress and hold words are read every 32 samples, the fade word once per
// buffer; the output is faded with a smoothstep, trimmed and limited.
//
// Per buffer: fade word; per frame: the 32-sample control tick, one sample of every voice, fade,
// trim, limiter. Everything is allocated when the score is built; rendering never allocates.
#pragma once

#include "Corve/sound/dsp/Filters.hpp"
#include "Corve/sound/dsp/Limiter.hpp"
#include "Corve/sound/dsp/Modulators.hpp"
#include "Corve/sound/dsp/Random.hpp"
#include "Corve/sound/dsp/SoundMath.hpp"
#include "Corve/sound/dsp/Voices.hpp"
#include "Corve/sound/score/Hall.hpp"
#include "Corve/sound/score/ScoreControls.hpp"
#include "Corve/sound/score/ScoreVoices.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corve {

static_assert(Voice<Tine>);

class Score {
public:
    enum class Mood { journey, hardNews, lifted, resolved };
    enum class Action { bell, tonic, subdominant, finish };

    struct Step {
        float seconds; // since the mood began
        Action action;
        float note; // MIDI note of a bell; 0 for the other actions
    };

    // Output gain ramp: smoothstep from `start` to `target` as `position` goes 0..1.
    struct Fade {
        float value = 0.0f;
        float start = 0.0f;
        float target = 0.0f;
        float position = 1.0f;
        float step = 1.0f;
    };

    struct Targets {
        float brightness = 0.0f;
        float pad = 0.0f;
        float drone = 0.0f;
        float fifth = 0.0f;
        float wet = 0.0f;
    };

    static constexpr int kControlPeriod = 32;
    static constexpr std::size_t kPadCount = 10;
    static constexpr std::size_t kTineCount = 6;
    static constexpr float kDroneRoot = 38.0f;
    static constexpr float kTrim = 0.21f;
    // MIDI notes; 0 marks an empty entry.
    static constexpr std::array<std::array<float, 4>, 7> kChords{{{57.0f, 62.0f, 66.0f, 64.0f},
                                                                  {54.0f, 59.0f, 62.0f, 61.0f},
                                                                  {55.0f, 62.0f, 59.0f, 69.0f},
                                                                  {52.0f, 59.0f, 55.0f, 66.0f},
                                                                  {57.0f, 64.0f, 62.0f, 69.0f},
                                                                  {54.0f, 61.0f, 57.0f, 64.0f},
                                                                  {50.0f, 57.0f, 0.0f, 0.0f}}};
    static constexpr int kHardNewsRow = 6;
    static constexpr std::array<float, 8> kScale{69.0f, 71.0f, 74.0f, 76.0f, 78.0f, 81.0f, 83.0f, 86.0f};
    static constexpr std::array<Step, 7> kLiftScript{{{0.0f, Action::subdominant, 0.0f},
                                                      {1.0f, Action::bell, 71.0f},
                                                      {1.7f, Action::bell, 74.0f},
                                                      {2.5f, Action::bell, 78.0f},
                                                      {6.0f, Action::tonic, 0.0f},
                                                      {6.5f, Action::bell, 81.0f},
                                                      {16.0f, Action::finish, 0.0f}}};
    static constexpr std::array<Step, 4> kCommitScript{{{0.0f, Action::tonic, 0.0f},
                                                        {0.25f, Action::bell, 86.0f},
                                                        {0.9f, Action::bell, 81.0f},
                                                        {10.0f, Action::finish, 0.0f}}};

    explicit Score(std::uint64_t seed);
    Score(const Score&) = delete;
    Score& operator=(const Score&) = delete;

    void render(float* left, float* right, std::size_t frames, const ScoreControls& controls) noexcept;

    // The pieces of a render cycle, public for tests that drive the score step by step.
    void applyFadeWord(std::uint64_t word) noexcept;
    void tick(const ScoreControls& controls) noexcept; // every 32nd sample
    StereoSample next() noexcept;                      // one sample before fade, trim and limiter
    void strike(float note, float level) noexcept;     // a bell on the first idle tine, if any

    Random rng;
    std::array<PadVoice, kPadCount> pads{};
    std::array<float, 5> voicing{};
    std::size_t voicingCount = 0;
    Drone drone;
    VoicePool<Tine> tines;
    HoldVoice hold;
    Hall hall;
    StereoSVF padLow;
    StereoSVF padHigh;
    ControlTick control;
    float swirl = 0.0f;
    Mood mood = Mood::journey;
    std::int64_t moodAge = 0;
    std::size_t scriptStep = 0;
    float hardNewsProgress = 0.0f;
    int chord = 1;
    std::int64_t chordCountdown = 0;
    std::int64_t bellCountdown = 0;
    int scaleIndex = 2;
    std::uint32_t cueSeen = 0;
    float progress = 0.0f;
    float holdAmount = 0.0f;
    Smoother brightness;
    Smoother padLevel;
    Smoother droneLevel;
    Smoother fifthLevel;
    Smoother wetLevel;
    Targets targets;
    Fade fade;
    Limiter limiter;

private:
    void startJourney() noexcept;
    void enterMood(Mood newMood) noexcept;
    void returnToJourney() noexcept;
    void setSmootherTime(float seconds) noexcept;
    void updateTargets() noexcept;
    void runScript() noexcept;
    void voiceChord(int row, int count, float attack, float release) noexcept;
    void changeChord() noexcept;
    int nextChord() noexcept;
    void ringBell() noexcept;
    void sweep() noexcept;
};

} // namespace corve
