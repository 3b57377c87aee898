// OnboardingSoundtrack: the onboarding cues as words to the score.
#include "Corve/sound/output/OnboardingSoundtrack.hpp"

namespace corve {

// Translates each cue into the score's control words: a hold sets the amount, a mood is sent as a
// cue, and resolved sends its cue before dropping the hold to 0.
void ScoreSoundtrack::cue(SoundtrackCue cue) {
    ScoreControls& controls = score_.controls();
    switch (cue.kind) {
    case SoundtrackCue::Kind::hold: controls.setHoldAmount(cue.amount); break;
    case SoundtrackCue::Kind::hardNews: controls.sendCue(ScoreCue::hardNews); break;
    case SoundtrackCue::Kind::lifted: controls.sendCue(ScoreCue::lifted); break;
    case SoundtrackCue::Kind::resolved:
        controls.sendCue(ScoreCue::resolved);
        controls.setHoldAmount(0.0);
        break;
    }
}

} // namespace corve
