/*
 * Rolls a number to its target like a counter reel, then settles on it and reports the landing.
 * body() keeps the start time, the current time and the landed flag in view state and hands them
 * to a Roll, whose start() sets off a chain of frame timers and one landing timer. Each rebuild
 * turns the time into a fraction of kDuration, and reel() turns that into the few rows to draw.
 * With reduced motion or no platform the reel is left out.
 */
#include "Corve/onboarding/NumberRoll.hpp"

#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"

#include "CorveDesign/CorveFigure.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "platform/Platform.hpp"
#include "ui/motion/Transaction.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace corve {

namespace {

using namespace NumberRollMetrics;

// Set while the roll is on screen: its timers never touch a removed view.
using Alive = std::shared_ptr<bool>;

// The roll's view state and what starting it needs; copied into its timers.
struct Roll {
    // Empty until the roll starts; together with landed it keeps a second start() from running the
    // roll again.
    ui::State<std::optional<double>> startedAt;
    ui::State<bool> landed;
    ui::State<double> now;
    Alive alive;
    platform::Platform* platform;
    bool reduceMotion;
    std::function<void()> onLanded;

    void start(bool running) const {
        if (!running || startedAt->has_value() || *landed) return;
        if (!platform) { // no run loop to wait on: the figure fades in and lands at once
            ui::withAnimation(ui::Animation::easeInOut(kReducedFade), [&] { landed.set(true); });
            land();
            return;
        }
        const double at = platform->clocks.uptime();
        // Both times come from one reading, so the reel begins at t = 0.
        ui::withoutAnimation([&] {
            now.set(at);
            startedAt.set(at);
        });
        if (reduceMotion) {
            // No reel: the figure fades in, and the landing follows at once. On the next turn: set
            // while the view is evaluated (as it appears or as `running` changes), the figure would
            // show without fading.
            Roll self = *this;
            platform->runLoop.post([self] {
                if (!*self.alive || *self.landed) return;
                ui::withAnimation(ui::Animation::easeInOut(kReducedFade), [&] { self.landed.set(true); });
                self.land();
            });
            return;
        }
        tick();
        Roll self = *this;
        // The landing has its own timer and does not wait for a given frame. It is set without
        // animation, as the reel has by then slowed to a stop on the target.
        platform->runLoop.postAfter(kDuration, [self] {
            if (!*self.alive || *self.landed) return;
            ui::withoutAnimation([&] { self.landed.set(true); });
            self.land();
        });
    }

    // The haptic and the report, once per roll: only the one landing gets here.
    void land() const {
        if (platform) platform->haptics.perform(platform::HapticPattern::levelChange);
        if (onLanded) onLanded();
    }

    // One display frame of the reel: the time moves, the view rebuilds.
    void tick() const {
        Roll self = *this;
        // Each frame queues the next; the chain ends at the first one that finds the roll landed
        // or the view gone.
        platform->runLoop.postAfter(kFrameInterval, [self] {
            if (!*self.alive || *self.landed) return;
            const double at = self.platform->clocks.uptime();
            ui::withoutAnimation([&] { self.now.set(at); });
            self.tick();
        });
    }
};

std::string digits(std::int64_t value) { return std::to_string(value); }

} // namespace

// Gives the rows around the reel's position at fraction t of the roll. With t = 0.5 and n = 20,
// left is 0.5, position is 20 * (1 - 0.125) = 17.5 and speed is 0.75; base is 17, so rows 16 to 19
// are built, at -1.5, -0.5, 0.5 and 1.5 steps from the centre.
std::vector<ReelRow> NumberRoll::reel(std::int64_t target, double t) {
    if (!(t > 0)) t = 0; // not a number too
    t = std::min(t, 1.0);
    const std::vector<std::int64_t> values = rollValues(target, kSteps);
    // Index of the last value. The list must not be empty, or this unsigned subtraction wraps
    // round.
    const std::size_t n = values.size() - 1;
    const double left = 1 - t;
    const double position = static_cast<double>(n) * (1 - left * left * left);
    // The slope of the cubic above, capped at 1: it stays at 1 until t is about 0.42, then falls
    // to 0 at the end.
    const double speed = std::min(1.0, 3 * left * left);
    const auto base = static_cast<std::size_t>(std::floor(position));
    // The index is unsigned, so base 0 must not be reduced.
    const std::size_t first = base > 0 ? base - 1 : 0;
    const std::size_t last = std::min(base + 2, n);
    std::vector<ReelRow> rows;
    rows.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const double dist = static_cast<double>(i) - position;
        const double a = std::min(1.0, std::fabs(dist));
        ReelRow row;
        row.index = i;
        row.value = values[i];
        // While the reel moves, rows fade and blur with distance: half a step away at t = 0.5
        // gives opacity 0.535 and blur 1.69. From about t = 0.94 they keep the opacity and blur
        // that ReelRow starts with.
        if (speed > 0.01) {
            row.opacity = 0.85 - 0.63 * a;
            row.blur = (1.5 + 1.5 * a) * std::max(0.35, speed);
        }
        // Rows join and leave the window up to two steps away, so hiding them beyond 1.4 keeps
        // that unseen. In the example above, 16 and 19 are hidden.
        if (std::fabs(dist) > 1.4) row.opacity = 0;
        row.scale = 1 - 0.55 * a;
        row.offset = dist * kRowStep;
        rows.push_back(row);
    }
    return rows;
}

// The figure is given the digit count of the target, not of the value: on the way to 120, a 7 is
// passed 3 as well.
ui::View NumberRoll::figureRow(std::int64_t value, std::int64_t target, const std::string& unit,
                               const ui::Color& tint) {
    CorveFonts::registerFonts();
    const ui::View number(CorveFigure(digits(value), std::nullopt, kFigureSize, ui::Style(tint), true,
                                      static_cast<int>(digits(target).size()), ui::HorizontalAlignment::trailing));
    const ui::View unitText =
        ui::Text(unit)
            .font(ui::Font::custom(postScriptName(CorveTypeface::sans, CorveWeight::regular), kUnitSize))
            .foregroundStyle(OnboardingPalette::nightTextMuted());
    return ui::HStack(ui::VerticalAlignment::firstTextBaseline, kUnitGap, {number, unitText}).fixedSize();
}

// Empty until the landing, so the passing values are not read out.
std::string NumberRoll::accessibilityLabel(std::int64_t target, const std::string& unit, bool landed) {
    return landed ? digits(target) + " " + unit : std::string();
}

ui::View NumberRoll::body(ui::Context& ctx) const {
    const bool reduceMotion = ctx.environment().reduceMotion;
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const auto startedAt = ctx.state<std::optional<double>>(std::nullopt);
    const auto landed = ctx.state<bool>(false);
    const auto now = ctx.state<double>(0);
    const auto alive = ctx.state<Alive>(std::make_shared<bool>(true));
    const Roll roll{startedAt, landed, now, *alive, platform, reduceMotion, onLanded};

    // Stays empty before the start and, under reduced motion, until the landing; the fixed height
    // below holds the space.
    ui::View content = ui::EmptyView();
    if (*landed) {
        content = figureRow(target, target, unit, tint).transition(ui::Transition::opacity()).id("landed");
    } else if (startedAt->has_value() && !reduceMotion) {
        std::vector<std::pair<ui::Identity, ui::View>> rows;
        // The index in the value list is the identity, so a row keeps its view from frame to frame
        // as the window slides.
        for (const ReelRow& row : reel(target, (*now - **startedAt) / kDuration))
            rows.emplace_back(ui::Identity(row.index), figureRow(row.value, target, unit, tint)
                                                           .scaleEffect(row.scale)
                                                           .blur(row.blur)
                                                           .opacity(row.opacity)
                                                           .offset(0, row.offset));
        content = ui::ZStack(ui::Alignment::center(), {ui::ForEachIdentified(std::move(rows))})
                      .frame(ui::FrameLimits{std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, ui::infinity,
                                             ui::Alignment::center()})
                      .id("reel");
    }

    ui::AccessibilityInfo info;
    info.label = accessibilityLabel(target, unit, *landed);
    info.children = ui::AccessibilityChildren::ignore;
    return ui::ZStack(ui::Alignment::center(), {content})
        .frame(std::nullopt, kHeight)
        .accessibility(info)
        .onChange<bool>(running, [roll](const bool&, const bool& run) { roll.start(run); })
        .onAppear([roll, run = running] {
            *roll.alive = true;
            // Covers a view that appears with running already true, where onChange covers a later
            // change. The alive flag is raised first because the timers test it.
            roll.start(run);
        })
        .onDisappear([live = *alive] { *live = false; });
}

} // namespace corve
