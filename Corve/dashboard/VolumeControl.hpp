#pragma once
// The slider of the shared soundscape player's volume (focus form, sound pill, settings pane), with
// an optional speaker icon and percentage. A drag hands every value to the mix at once but writes
// the stored volume at most four times a second and once more when the drag ends, so a drag does
// not rewrite the defaults file on every pointer event.

#include "ui/view/View.hpp"

#include <memory>
#include <optional>
#include <string>

namespace corve {

class SoundscapePlayer;

// The player the sound views talk to, for windows that have one.
struct SoundscapePlayerKey {
    using Value = SoundscapePlayer*;
    static Value defaultValue() { return nullptr; }
};

// The player of a view: `given`, else the environment's, else the model's; none without any.
SoundscapePlayer* soundscapePlayer(const ui::Context& ctx, SoundscapePlayer* given = nullptr);
// Rebuilds the calling component whenever the player's current soundscape, playing flag or volume
// changes. Call it unconditionally in the body (it takes two state slots).
void watchPlayer(ui::Context& ctx, SoundscapePlayer* player);

// A drag on the slider as it reaches the player.
class VolumeDrag {
public:
    static constexpr double kStoreInterval = 0.25;

    // `now`: seconds on a monotonic clock.
    void change(SoundscapePlayer& player, double volume, double now);
    void end(SoundscapePlayer& player, double volume);
    // The volume the slider shows while the drag runs (the player's own lags behind between stores).
    const std::optional<double>& shown() const { return shown_; }

private:
    std::optional<double> shown_;
    std::optional<double> lastStore_;
};

struct VolumeControl {
    double width = 140;
    bool showsPercent = false;
    // None: the environment's player, else the model's.
    SoundscapePlayer* player = nullptr;

    static constexpr double kHeight = 18;
    static constexpr double kTrackHeight = 6;
    static constexpr double kKnobSide = 18;
    static constexpr double kStep = 0.1;

    // The volume at a horizontal position in the slider: x ÷ width held in 0…1 (0 for no width or
    // a position that is not a number).
    static double volumeAt(double x, double width);
    // "46%": the volume × 100 to the nearest whole number, halves away from zero.
    static std::string percentText(double volume);
    // "45 percent": the volume × 100 cut down to a whole number.
    static std::string accessibilityValue(double volume);
    // One accessibility step up or down, held in 0…1.
    static double adjusted(double volume, bool up);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
