// Entrances of the onboarding's views start from the frame drawn before them: a line typed under
// reduce motion fades in, the reviewing line fills its first third, the reduced roll fades its
// figure in and a block rising without delay fades and lifts, where each used to show its end at
// once (set on appearing, or while the view was evaluated after a change).
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/NumberRoll.hpp"
#include "Corve/onboarding/TypedLine.hpp"

#include "platform/sim/SimWorld.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace corve;

namespace {

// What a frame shows of the view under test, as one number from its start (0) to its end.
using Reading = std::function<double(const ui::DisplayList&)>;

// The opacity of the most opaque text run, through the layers around it (its own colour aside).
double textOpacityIn(const ui::DisplayList& list, double around) {
    double most = 0;
    for (const auto& c : list.commands) {
        if (std::holds_alternative<ui::TextRun>(c.variant())) most = std::max(most, around);
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            most = std::max(most, textOpacityIn(layer->content, around * layer->opacity));
    }
    return most;
}
double textOpacity(const ui::DisplayList& list) { return textOpacityIn(list, 1); }

// Widths of the 2-point-high fills, in drawing order: the reviewing line's track, then its fill.
void thinFills(const ui::DisplayList& list, std::vector<double>& out) {
    for (const auto& c : list.commands) {
        if (const auto* fill = std::get_if<ui::FillPath>(&c.variant());
            fill && std::abs(fill->path.bounds().height() - 2) < 0.01)
            out.push_back(fill->path.bounds().width());
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) thinFills(layer->content, out);
    }
}
double reviewingFill(const ui::DisplayList& list) {
    std::vector<double> widths;
    thinFills(list, widths);
    return widths.size() > 1 ? widths[1] / ConversationMetrics::kWidth : 0;
}

// The view in a window on the simulation; `shows` flips the flag a view can be built from.
struct Window {
    platform::sim::SimWorld world;
    platform::Platform services = world.platform();
    std::shared_ptr<bool> shows = std::make_shared<bool>(false);
    std::unique_ptr<ui::ViewWindowContent> content;
    ui::DisplayList list;
    double t = 0;

    struct Holder {
        std::function<ui::View(bool)> make;
        std::shared_ptr<bool> shows;
        ui::View body(ui::Context&) const { return make(*shows); }
    };
    Window(std::function<ui::View(bool)> make, bool reduceMotion) {
        ui::Environment env;
        env.reduceMotion = reduceMotion;
        content = std::make_unique<ui::ViewWindowContent>(
            ui::View(Holder{std::move(make), shows}).environment<ui::PlatformKey>(&services), env);
        draw();
    }
    void draw() { list = content->draw({800, 400}, t); }
    // Time passes for the run loop and the frame clock alike, a frame at a time.
    void run(double seconds) {
        for (double done = 0; done < seconds - 1e-9; done += 0.005) {
            world.advance(0.005);
            t += 0.005;
            draw();
        }
    }
    void flip() {
        *shows = true;
        content->host().invalidate();
        draw();
    }
};

struct Case {
    const char* name;
    bool reduceMotion;
    bool byChange; // started by a later change rather than by appearing
    double midway; // seconds after the start at which it is on its way
    double done;   // seconds by which it has arrived
    double end;    // the reading at the end
    std::function<ui::View(bool)> make;
    Reading read;
};

ui::View typing(bool typing) {
    LineStyle style;
    style.color = ui::Color::white();
    return ui::View(
        TypedLine{"Three small words", style, typing ? TypedLine::Phase::typing : TypedLine::Phase::waiting, nullptr});
}

TEST(OnboardingEntrances, MoveFromTheFrameBefore) {
    const auto roll = [](bool running) { return ui::View(NumberRoll{12, "years", ui::Color::white(), running, {}}); };
    const auto reviewing = [](bool running) { return ui::View(ReviewingLine{running}); };
    const auto risingKey = [](bool visible) { return rising(ui::Text("Show me"), visible, 0, 8); };
    const Case cases[] = {
        {"typed line, reduce motion", true, false, 0.07, 0.3, 1, [](bool) { return typing(true); }, textOpacity},
        {"typed line by change, reduce motion", true, true, 0.07, 0.3, 1, typing, textOpacity},
        {"typed line", false, false, 0.08, 1.5, 1, [](bool) { return typing(true); }, textOpacity},
        {"reviewing line", false, false, 0.4, 0.82, 1.0 / 3, [reviewing](bool) { return reviewing(true); },
         reviewingFill},
        {"reviewing line by change", false, true, 0.4, 0.82, 1.0 / 3, reviewing, reviewingFill},
        {"reviewing line, reduce motion", true, false, 0.07, 0.3, 1.0 / 3,
         [reviewing](bool) { return reviewing(true); }, reviewingFill},
        {"reduced roll", true, false, 0.07, 0.3, 1, [roll](bool) { return roll(true); }, textOpacity},
        {"reduced roll by change", true, true, 0.07, 0.3, 1, roll, textOpacity},
        {"rising without delay", false, true, 0.1, 1.5, 1, risingKey, textOpacity},
        {"rising without delay, reduce motion", true, true, 0.07, 1, 1, risingKey, textOpacity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.make, c.reduceMotion);
        if (c.byChange) w.flip();
        EXPECT_NEAR(c.read(w.list), 0, 1e-9) << "the first frame shows the start";
        w.run(c.midway);
        const double midway = c.read(w.list);
        EXPECT_GT(midway, 0.02 * c.end) << "on its way";
        EXPECT_LT(midway, 0.98 * c.end);
        w.run(c.done - c.midway);
        EXPECT_NEAR(c.read(w.list), c.end, 1e-6) << "arrived";
    }
}

// The roll that lands under reduce motion taps and reports once, as the full roll does.
TEST(OnboardingEntrances, TheReducedRollLandsOnce) {
    int landed = 0;
    Window w(
        [&landed](bool) {
            return ui::View(NumberRoll{12, "years", ui::Color::white(), true, [&landed] { ++landed; }});
        },
        true);
    w.run(1);
    w.content->host().invalidate();
    w.run(0.5);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(w.world.haptics.performed.size(), 1u);
}

} // namespace
