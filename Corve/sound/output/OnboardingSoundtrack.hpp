// OnboardingSoundtrack: how the onboarding conversation drives its music without knowing how it
// is made.
//
//   SoundtrackCue::hardNews(), lifted(), resolved()   the moods of the conversation's key moments
//   SoundtrackCue::hold(x)                            the press-and-hold progress, 0..1
//
//   soundtrack.isMuted() / setMuted(m)    the user's music switch
//   soundtrack.start()                    starts the music; harmless while it plays
//   soundtrack.setProgress(x)             the conversation's progress, 0..1
//   soundtrack.cue(c)                     a mood, or the hold amount
//   soundtrack.stop()                     ends the music when the conversation is over
//
// ScoreSoundtrack plays the onboarding score: progress and hold amounts are stored clamped to
// 0..1, and a value that is not a number (or infinite) as 0; each mood cue is a new cue word,
// and resolved also lets go of the hold. None of the calls block, fail or report anything.
// Main thread only.
#pragma once

#include "Corve/sound/output/OnboardingScore.hpp"

namespace corve {

struct SoundtrackCue {
    enum class Kind { hardNews, lifted, resolved, hold };

    Kind kind;
    double amount = 0.0; // hold only

    static SoundtrackCue hardNews() noexcept { return {Kind::hardNews}; }
    static SoundtrackCue lifted() noexcept { return {Kind::lifted}; }
    static SoundtrackCue resolved() noexcept { return {Kind::resolved}; }
    static SoundtrackCue hold(double amount) noexcept { return {Kind::hold, amount}; }

    friend bool operator==(const SoundtrackCue&, const SoundtrackCue&) = default;
};

class OnboardingSoundtrack {
public:
    virtual ~OnboardingSoundtrack() = default;

    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void start() = 0;
    virtual void setProgress(double progress) = 0;
    virtual void cue(SoundtrackCue cue) = 0;
    virtual void stop() = 0;
};

class ScoreSoundtrack final : public OnboardingSoundtrack {
public:
    explicit ScoreSoundtrack(OnboardingScore& score) noexcept : score_(score) {}

    bool isMuted() const override { return score_.isMuted(); }
    void setMuted(bool muted) override { score_.setMuted(muted); }
    void start() override { score_.start(); }
    void setProgress(double progress) override { score_.controls().setProgress(progress); }
    void cue(SoundtrackCue cue) override;
    void stop() override { score_.stop(); }

    OnboardingScore& score() noexcept { return score_; }

private:
    OnboardingScore& score_;
};

} // namespace corve
