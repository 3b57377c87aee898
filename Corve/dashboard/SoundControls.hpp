#pragma once
// The soundscape chooser of the focus form (choosing a tile previews it) and the sound control of a
// running session: play and pause, the session's soundscape with its "Change sound" menu, and the
// volume. Both talk to the one shared player; the pill's menu changes the session through the model.

#include "Corve/sound/scapes/Soundscape.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/View.hpp"

#include <optional>
#include <string>
#include <vector>

namespace platform {
struct Platform;
}

namespace corve {

class MacModel;
class SoundscapePlayer;

// The name shown for a soundscape: its title with every character after the first lower-cased
// ("Brown noise", "Café"); "Silence" for none.
std::string soundTitle(std::optional<Soundscape> soundscape);

struct SoundGrid {
    ui::Binding<std::optional<Soundscape>> selection;
    // None: the environment's player, else the model's.
    SoundscapePlayer* player = nullptr;

    static constexpr double kTileHeight = 38;
    static constexpr double kSpacing = 2;
    static constexpr double kInset = 4;

    // The eleven soundscapes in their order, then Silence (none).
    static const std::vector<std::optional<Soundscape>>& options();
    // A tap: the alignment haptic, the selection set with the quick motion, then the option played
    // (or the sound stopped for Silence) on the player.
    static void choose(std::optional<Soundscape> option, const ui::Binding<std::optional<Soundscape>>& selection,
                       SoundscapePlayer* player, platform::Platform* platform, bool reduceMotion);

    ui::View body(ui::Context& ctx) const;
};

struct SoundPill {
    Rule rule;
    // None: the environment's player, else the model's.
    SoundscapePlayer* player = nullptr;

    // The rule's soundscape; none without one or for a text that names none.
    static std::optional<Soundscape> soundscapeOf(const Rule& rule);
    // The key: nothing without a soundscape; else a pause while anything plays (held by the model
    // until the session's sound is played again), else the session's soundscape played.
    static void toggle(const Rule& rule, SoundscapePlayer* player, MacModel* model);
    // The eleven titles, a divider, "Silence": each hands its choice to the model for the rule.
    static std::vector<ui::MenuItem> menuItems(const Rule& rule, MacModel* model);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
