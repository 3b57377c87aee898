/*
 * Offers two controls for background sound: a grid that picks a soundscape and a pill that pauses,
 * resumes or changes the one a rule carries. An empty optional means silence in both. The grid
 * writes its selection binding and then drives the player itself. The pill's key drives the player
 * and records the pause in the model, while its menu only tells the model about the new choice.
 */
#include "Corve/dashboard/SoundControls.hpp"

#include "Corve/dashboard/VolumeControl.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/FrostGlass.hpp"
#include "kit/foundation/Text.hpp"
#include "platform/Platform.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

namespace corve {

// Keeps the first character and lowercases the rest. UTF-8 continuation bytes have the top bits
// 10, so a two-byte first letter such as C3 89 stays whole instead of being cut after one byte.
std::string soundTitle(std::optional<Soundscape> soundscape) {
    if (!soundscape) return "Silence";
    const std::string_view whole = title(*soundscape);
    // With an empty title, substr(1) below would throw.
    if (whole.empty()) return {};
    // The first character may take several bytes.
    std::size_t first = 1;
    while (first < whole.size() && (static_cast<unsigned char>(whole[first]) & 0xC0) == 0x80) ++first;
    return std::string(whole.substr(0, first)) + text::lowercased(whole.substr(first));
}

namespace {

ui::View sansText(std::string text, double size, double lineHeight, CorveWeight weight) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight));
}

// A plain button's label, dimmed while the button is disabled as the kit's styled keys are.
struct DimmedWhenDisabled {
    // This is a view of its own so that isEnabled is read inside the button, where the disabled
    // state set on the button from outside has arrived.
    ui::View content;
    ui::View body(ui::Context& ctx) const { return content.opacity(ctx.environment().isEnabled ? 1.0 : 0.4); }
};

} // namespace

// MARK: - Grid

const std::vector<std::optional<Soundscape>>& SoundGrid::options() {
    // Silence goes last. The grid reads twelve entries by index without a bounds check, so
    // allSoundscapes must hold at least eleven.
    static const std::vector<std::optional<Soundscape>> all = [] {
        std::vector<std::optional<Soundscape>> list(allSoundscapes.begin(), allSoundscapes.end());
        list.emplace_back(std::nullopt);
        return list;
    }();
    return all;
}

void SoundGrid::choose(std::optional<Soundscape> option, const ui::Binding<std::optional<Soundscape>>& selection,
                       SoundscapePlayer* player, platform::Platform* platform, bool reduceMotion) {
    if (platform) platform->haptics.perform(platform::HapticPattern::alignment);
    // The selection changes inside the animation so that the highlight slides to the new tile. It
    // is set even without a player, which only skips the sound.
    ui::withAnimation(CorveMotion(CorveMotion::quick).animation(reduceMotion, false), [&] { selection.set(option); });
    if (!player) return;
    if (option)
        player->play(*option);
    else
        player->stop();
}

ui::View SoundGrid::body(ui::Context& ctx) const {
    SoundscapePlayer* p = soundscapePlayer(ctx, player);
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const bool reduceMotion = ctx.environment().reduceMotion;
    // The view's own identity serves as the namespace of the moving highlight, which keeps two
    // grids on screen from sharing one.
    const std::uint64_t space = ctx.identity();
    const std::optional<Soundscape> chosen = selection.get();
    // The buttons' actions run after body has returned, so they hold copies of the binding and the
    // pointers; player and platform must outlive them.
    const auto binding = selection;

    std::vector<ui::View> rows;
    const auto& all = options();
    for (std::size_t row = 0; row < 2; ++row) {
        std::vector<ui::View> tiles;
        for (std::size_t column = 0; column < 6; ++column) {
            // Row 1, column 5 gives 11, the last tile.
            const std::size_t index = row * 6 + column;
            const std::optional<Soundscape> option = all[index];
            // Two empty optionals compare equal, so the silence tile is the selected one while
            // nothing is chosen.
            const bool isSelected = option == chosen;
            ui::View label =
                sansText(soundTitle(option), 15, 20, isSelected ? CorveWeight::bold : CorveWeight::regular)
                    .foregroundStyle((isSelected ? CorvePalette::text : CorvePalette::textMuted).color())
                    .lineLimit(1)
                    .minimumScaleFactor(0.8)
                    .frame(ui::FrameLimits{
                        {}, {}, ui::infinity, kTileHeight, kTileHeight, kTileHeight, ui::Alignment::center()});
            // Only the selected tile carries this background; the shared "sound" id ties the old
            // and the new one together as a single moving surface.
            if (isSelected)
                label = label.background(
                    ui::View(DepthSurfaceView{Lit::segment(), 7}).matchedGeometryEffect("sound", space));
            ui::AccessibilityInfo traits;
            if (isSelected) traits.addTraits = ui::AccessibilityTraits::selected;
            // Makes the whole tile respond to a click, not just the letters.
            label = label.contentShape(ui::Shape::rectangle()).accessibility(std::move(traits));
            tiles.push_back(ui::Button(label, [option, binding, p, platform, reduceMotion] {
                                choose(option, binding, p, platform, reduceMotion);
                            }).id(static_cast<std::int64_t>(index)));
        }
        rows.push_back(ui::HStack(ui::VerticalAlignment::center, kSpacing, std::move(tiles)));
    }
    return depth(ui::VStack(ui::HorizontalAlignment::center, kSpacing, std::move(rows)).padding(kInset), Lit::well(),
                 10);
}

// MARK: - Pill

std::optional<Soundscape> SoundPill::soundscapeOf(const Rule& rule) {
    // A rule without a sound gives the same empty result that stands for silence elsewhere.
    if (!rule.soundscape) return std::nullopt;
    return fromRawValue(*rule.soundscape, std::type_identity<Soundscape>{});
}

void SoundPill::toggle(const Rule& rule, SoundscapePlayer* player, MacModel* model) {
    const auto soundscape = soundscapeOf(rule);
    // Leaves before touching the model, so the paused flag does not change when there is nothing
    // to play or no player.
    if (!soundscape || !player) return;
    // The player's state decides the direction, not the flag in the model. The flag is then
    // written on both paths to keep it in step with the player.
    if (player->isPlaying()) {
        player->stop();
        if (model) model->setSoundPaused(rule, true);
        return;
    }
    if (model) model->setSoundPaused(rule, false);
    player->play(*soundscape);
}

std::vector<ui::MenuItem> SoundPill::menuItems(const Rule& rule, MacModel* model) {
    std::vector<ui::MenuItem> items;
    const auto current = soundscapeOf(rule);
    auto item = [&](std::optional<Soundscape> choice) {
        ui::MenuItem entry;
        entry.title = soundTitle(choice);
        entry.checked = choice == current;
        // Captures copies because the action runs when the user picks the entry, long after this
        // function's locals are gone.
        entry.action = [rule, model, choice] {
            if (model) model->setSoundscape(choice, rule);
        };
        return entry;
    };
    for (const Soundscape s : allSoundscapes) items.push_back(item(s));
    items.push_back(ui::MenuItem::divider());
    items.push_back(item(std::nullopt));
    return items;
}

ui::View SoundPill::body(ui::Context& ctx) const {
    SoundscapePlayer* p = soundscapePlayer(ctx, player);
    watchPlayer(ctx, p);
    MacModel* model = ctx.env<ModelKey>();
    const auto soundscape = soundscapeOf(rule);
    // No player counts as not playing, so the key shows the play glyph.
    const bool playing = p && p->isPlaying();
    const ui::Style ink = ui::Color::hex(0x10201A);

    ui::View glyph =
        ui::View(Glyph{{GlyphLayer{playing ? "M3.5 2v8M8.5 2v8" : "M3.5 2l6 4-6 4z", GlyphLayer::Style::stroke(1.8)}},
                       12,
                       12,
                       ui::Color::clear()})
            .foregroundStyle(ink);
    ui::AccessibilityInfo keyInfo;
    keyInfo.label = playing ? "Pause sound" : "Play sound";
    // A local copy lets the action own its rule instead of pointing back into this view.
    const Rule r = rule;
    // Disabled under the same condition that makes toggle return early for lack of a sound, so the
    // key does not look usable when it would do nothing.
    ui::View key = ui::Button(ui::View(DimmedWhenDisabled{depth(glyph.frame(32, 32), Lit::key(), 10)})
                                  .contentShape(ui::Shape::rectangle()),
                              [r, p, model] { toggle(r, p, model); })
                       .disabled(!soundscape)
                       .accessibility(std::move(keyInfo))
                       .id("soundKey");

    ui::View name = sansText(soundTitle(soundscape), 15, 20, CorveWeight::bold).foregroundStyle(ink).lineLimit(1);
    ui::View change = ui::PopupMenuButton(sansText("Change sound", 13, 18, CorveWeight::regular)
                                              .foregroundStyle(ui::Color::hex(0x5C6D63))
                                              .fixedSize(),
                                          menuItems(rule, model), "Change sound")
                          .fixedSize()
                          .id("changeSound");
    // The fixed width keeps the volume control in place whatever the length of the sound's name.
    ui::View column = ui::VStack(ui::HorizontalAlignment::leading, 0, {name, change})
                          .frame(92, std::nullopt, ui::Alignment::leading());

    ui::View row = ui::HStack(ui::VerticalAlignment::center, 14, {key, column, ui::View(VolumeControl{120, false, p})})
                       .padding(ui::EdgeInsets{12, 14, 12, 16});
    // The pill stays light in dark mode too, which is why its ink can be fixed dark colours.
    return frostGlass(row, 16).colorScheme(ui::ColorScheme::light);
}

} // namespace corve
