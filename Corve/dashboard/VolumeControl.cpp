/*
 * Draws a volume slider and carries drags and accessibility steps to a sound player. Each
 * evaluation finds the player, makes sure its changes are observed, then draws from the drag's own
 * volume while one is under way and from the player's volume otherwise. During a drag the renderer
 * hears every move, while the player's own volume is set at intervals and once more at the end.
 * Two state counters exist to cause redraws: one for changes the player reports, one for moves of
 * the drag.
 */
#include "Corve/dashboard/VolumeControl.hpp"

#include "Corve/interface/CSSShadow.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "platform/Platform.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corve {

// The first hit wins: the player passed in, then the environment's, then the model's. The result
// may be null, and callers have to cope with that.
SoundscapePlayer* soundscapePlayer(const ui::Context& ctx, SoundscapePlayer* given) {
    if (given) return given;
    if (SoundscapePlayer* fromEnvironment = ctx.env<SoundscapePlayerKey>()) return fromEnvironment;
    const MacModel* model = ctx.env<ModelKey>();
    return model ? model->player() : nullptr;
}

// Meant to be called on every evaluation; it subscribes again when the player differs from the one
// watched last.
void watchPlayer(ui::Context& ctx, SoundscapePlayer* player) {
    struct Watch {
        SoundscapePlayer* player = nullptr;
        platform::Subscription subscription;
    };
    const auto generation = ctx.state<int>(0);
    // The watch sits behind a shared pointer, so it can be updated in place during an evaluation
    // without setting state, which would ask for another one.
    const auto watch = ctx.state<std::shared_ptr<Watch>>(std::make_shared<Watch>());
    Watch& w = **watch;
    // With no player before and none now there is nothing to do; the same player with an empty
    // subscription gets another try.
    if (w.player == player && (w.subscription || !player)) return;
    w.player = player;
    // The callback captures the state handle by value and not the context, which is a reference
    // from this evaluation. The counter's value carries no meaning, just the fact that it changed.
    w.subscription =
        player ? player->observe([generation] { generation.set(generation.get() + 1); }) : platform::Subscription();
}

// MARK: - Drag

void VolumeDrag::change(SoundscapePlayer& player, double volume, double now) {
    // Set before the interval test, so the knob follows the pointer even on moves that aren't
    // stored.
    shown_ = volume;
    // Stores on a drag's first change, once the interval has passed, and when the clock has gone
    // backwards; without that last case, storing would pause until the clock caught up with the
    // old time.
    if (!lastStore_ || now - *lastStore_ >= kStoreInterval || now < *lastStore_) {
        lastStore_ = now;
        player.setVolume(static_cast<float>(volume));
        return;
    }
    // Between stores the sound still follows the pointer, but the player's own volume lags behind.
    player.renderer().controls().setVolume(static_cast<float>(volume));
}

// The last value is stored whatever the interval says. Clearing both fields makes the view read
// the player again and lets the next drag store its first change at once.
void VolumeDrag::end(SoundscapePlayer& player, double volume) {
    shown_.reset();
    lastStore_.reset();
    player.setVolume(static_cast<float>(volume));
}

// MARK: - Values

double VolumeControl::volumeAt(double x, double width) {
    // Written as a negated comparison so that a NaN width also gives 0. With a width of 150, x =
    // 75 gives 0.5, and x = -10 is clamped to 0.
    if (!(width > 0) || std::isnan(x)) return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

std::string VolumeControl::percentText(double volume) {
    // A volume that isn't finite reads as 0%. The clamp keeps the text at four characters or
    // fewer, well inside the buffer; 0.456 gives "46%".
    const double percent = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) * 100 : 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%lld%%", static_cast<long long>(std::llround(percent)));
    return buffer;
}

std::string VolumeControl::accessibilityValue(double volume) {
    const double percent = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) * 100 : 0;
    // The volume is stored as a float: 0.9 reads back as 0.89999998, which must still say 90.
    const auto whole = static_cast<long long>(std::floor(percent + 1e-4));
    return std::to_string(whole) + " percent";
}

// Steps stop at the ends: up from 1 stays 1. A volume that isn't finite counts as 0 before the
// step.
double VolumeControl::adjusted(double volume, bool up) {
    const double from = std::isfinite(volume) ? volume : 0;
    return std::clamp(from + (up ? kStep : -kStep), 0.0, 1.0);
}

// MARK: - View

namespace {

// Built on the first call and kept, so the shadow list isn't parsed again on each redraw.
const Look& knobLook() {
    static const Look look{
        {ui::Color::white()},
        std::nullopt,
        1,
        CSSShadow::list("#10201A1F 0px 0px 0px 0.5px, #10201A2E 0px 1px 2px, #10201A1A 0px 2px 6px")};
    return look;
}

ui::View speaker() {
    return ui::View(
               Glyph{{GlyphLayer{"M2.5 6h2.2L8 3.2v9.6L4.7 10H2.5z", GlyphLayer::Style::stroke(1.4)},
                      GlyphLayer{"M10.5 5.8a3 3 0 0 1 0 4.4M12.3 4a5.6 5.6 0 0 1 0 8", GlyphLayer::Style::stroke(1.4)}},
                     16,
                     16,
                     ui::Color::clear()})
        .foregroundStyle(CorvePalette::textMuted.color());
}

} // namespace

ui::View VolumeControl::body(ui::Context& ctx) const {
    SoundscapePlayer* p = soundscapePlayer(ctx, player);
    watchPlayer(ctx, p);
    const auto drag = ctx.state<std::shared_ptr<VolumeDrag>>(std::make_shared<VolumeDrag>());
    // Handlers made by different evaluations share this one drag, so it survives the redraws it
    // causes.
    const std::shared_ptr<VolumeDrag> dragging = *drag;
    const auto redraw = ctx.state<int>(0);
    platform::Platform* platform = ctx.env<ui::PlatformKey>();

    const double stored = p ? static_cast<double>(p->volume()) : static_cast<double>(SoundscapePlayer::kDefaultVolume);
    // The drag's value goes first because the stored one may lag behind it.
    const double volume = std::clamp(dragging->shown().value_or(std::isfinite(stored) ? stored : 0.0), 0.0, 1.0);
    const double w = width;

    ui::View track = ui::Capsule()
                         .fill(CorvePalette::surface.color())
                         .overlay(ui::Capsule().strokeBorder(lightDarkColor(0xD8DFD7, 0x25322C), ui::StrokeStyle{}))
                         .frame(w, kTrackHeight);
    // At least as wide as the track is high, so at volume 0 the level is still a round dot.
    ui::View level =
        ui::Capsule().fill(CorvePalette::textMuted.color()).frame(std::max(w * volume, kTrackHeight), kTrackHeight);
    // The knob travels the width less its own side, so it touches the left edge at 0 and the right
    // edge at 1 without leaving the slider.
    ui::View knob = ui::View(DepthSurface{knobLook(), kKnobSide / 2})
                        .frame(kKnobSide, kKnobSide)
                        .offset((w - kKnobSide) * volume, 0);
    ui::View slider =
        ui::ZStack(ui::Alignment::leading(), {track, level, knob}).frame(w, kHeight, ui::Alignment::leading());

    // The reader supplies the slider's left edge, which is subtracted from the pointer's position
    // before it becomes a volume.
    ui::View gesture = ui::GeometryReader([slider, p, dragging, redraw, platform, w](const ui::GeometryProxy& proxy) {
        const double left = proxy.frame.origin.x;
        auto changed = [p, dragging, redraw, platform, w, left](const ui::DragValue& value) {
            if (!p) return;
            const double now = platform ? platform->clocks.uptime() : value.time;
            dragging->change(*p, volumeAt(value.location.x - left, w), now);
            // The drag object changes behind a pointer, so the counter has to be set to get the
            // new position drawn.
            redraw.set(redraw.get() + 1);
        };
        auto ended = [p, dragging, redraw, w, left](const ui::DragValue& value) {
            if (!p) return;
            dragging->end(*p, volumeAt(value.location.x - left, w));
            redraw.set(redraw.get() + 1);
        };
        // The rectangle makes the full height of the control respond, not just the thin track.
        return slider.contentShape(ui::Shape::rectangle()).onDrag(0, changed, ended);
    });

    ui::AccessibilityInfo info;
    info.label = "Volume";
    info.value = accessibilityValue(volume);
    info.children = ui::AccessibilityChildren::ignore;
    // Reads the player's volume when the action runs, not the one drawn. The redraw comes through
    // the player's observer, as no drag is involved.
    info.actions.push_back(ui::AccessibilityAction{"increment", [p] {
                                                       if (p)
                                                           p->setVolume(
                                                               static_cast<float>(adjusted(p->volume(), true)));
                                                   }});
    info.actions.push_back(ui::AccessibilityAction{"decrement", [p] {
                                                       if (p)
                                                           p->setVolume(
                                                               static_cast<float>(adjusted(p->volume(), false)));
                                                   }});
    ui::View control = gesture.frame(w, kHeight).accessibility(std::move(info)).id("volume");

    if (!showsPercent) return control;
    // The fixed width and equally wide digits keep the slider still as the text goes from "9%" to
    // "100%".
    return ui::HStack(
        ui::VerticalAlignment::center, 10,
        {speaker(), control,
         corveText(ui::Text(percentText(volume)), CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::medium))
             .foregroundStyle(CorvePalette::text.color())
             .monospacedDigit()
             .frame(36, std::nullopt, ui::Alignment::trailing())});
}

} // namespace corve
