// A view that asks its window for frames of its own (a light drawn elsewhere): frames before the
// time it asked for repeat the last drawing, unless it says that what it shows has changed.
#include "ui/draw/Damage.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

struct Timed {
    std::shared_ptr<int> drawn;
    std::shared_ptr<std::function<void()>> changed;
    View body(Context&) const {
        return Canvas([drawn = drawn, changed = changed](CanvasContext& c) {
            ++*drawn;
            *changed = FrameRedraw::requester();
            FrameRedraw::after(0.1);
            c.list.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(1, 0, 0));
        });
    }
};

TEST(FrameRedraw, AFrameBeforeItsTimeRepeatsTheDrawingUnlessTheViewChanged) {
    auto drawn = std::make_shared<int>(0);
    auto changed = std::make_shared<std::function<void()>>();
    ViewWindowContent content(Timed{drawn, changed});
    int asked = 0;
    content.setNeedsDisplay = [&] { ++asked; };
    content.draw({50, 20}, 0);
    ASSERT_EQ(*drawn, 1);
    EXPECT_EQ(content.nextFrameTime(0), 0.1);

    content.draw({50, 20}, 0.04);
    EXPECT_EQ(*drawn, 1) << "not due yet: the last drawing stands";

    ASSERT_TRUE(*changed);
    const int before = asked;
    (*changed)();
    EXPECT_EQ(asked, before + 1);
    content.draw({50, 20}, 0.05);
    EXPECT_EQ(*drawn, 2) << "what it shows changed: drawn before its time";
    content.draw({50, 20}, 0.06);
    EXPECT_EQ(*drawn, 2) << "once";

    content.draw({50, 20}, 0.2);
    EXPECT_EQ(*drawn, 3) << "due";
}

// A view that steps on the frame clock without a drawing: its step shows something new only when
// it asks for a drawing (as a light's frame does when it arrives).
struct Stepping {
    std::shared_ptr<int> drawn;
    std::shared_ptr<std::vector<double>> steps;
    std::shared_ptr<bool> showsNew;
    View body(Context&) const {
        return Canvas([drawn = drawn, steps = steps, showsNew = showsNew](CanvasContext& c) {
            ++*drawn;
            FrameRedraw::tickAfter(0.1, [steps, showsNew, ask = FrameRedraw::requester()](double t) {
                steps->push_back(t);
                if (*showsNew) ask();
            });
            c.list.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(1, 0, 0));
        });
    }
};

TEST(FrameRedraw, ATickDueStepsTheViewWithoutDrawingUntilItAsks) {
    auto drawn = std::make_shared<int>(0);
    auto steps = std::make_shared<std::vector<double>>();
    auto showsNew = std::make_shared<bool>(false);
    ViewWindowContent content(Stepping{drawn, steps, showsNew});
    content.setNeedsDisplay = [] {};
    const DisplayList first = content.draw({50, 20}, 0);
    ASSERT_EQ(*drawn, 1);
    EXPECT_EQ(content.nextFrameTime(0), 0.1);

    content.draw({50, 20}, 0.05);
    EXPECT_TRUE(steps->empty()) << "not due yet";

    EXPECT_EQ(content.draw({50, 20}, 0.12), first) << "the last drawing stands";
    EXPECT_EQ(*drawn, 1);
    EXPECT_EQ(*steps, std::vector<double>{0.12}) << "stepped once, at the frame's time";
    EXPECT_FALSE(content.isAnimating(0.12)) << "nothing more is due until the view asks";

    // A step that shows something new asks for the drawing, which asks for the next step.
    content.draw({50, 20}, 0);
    ASSERT_EQ(*drawn, 2);
    *showsNew = true;
    content.draw({50, 20}, 0.11);
    EXPECT_EQ(*drawn, 3) << "drawn in the same frame as the step that asked";
    EXPECT_EQ(steps->size(), 2u);
    EXPECT_DOUBLE_EQ(content.nextFrameTime(0.11).value_or(0), 0.21);
}

// A canvas that asks for every frame until t = 1, drawing a square that moves with the frame's
// time (a countdown's rolling digits) and nothing at all for a moment, beside a canvas that asks
// for nothing.
struct Rolling {
    std::shared_ptr<int> still;
    std::function<View(View)> wrap;
    std::shared_ptr<std::function<void()>> hide = std::make_shared<std::function<void()>>();
    View body(Context& ctx) const {
        auto shown = ctx.state<bool>(true);
        *hide = [shown] { withAnimation(Animation::linear(1), [&] { shown.set(false); }); };
        View rolling = Canvas([](CanvasContext& c) {
            const double t = FrameRedraw::frameTime();
            if (t < 1) FrameRedraw::after(0);
            if (t >= 0.3 && t < 0.4) return;
            c.list.fill(Path::rect({0, 40 * std::min(t, 1.0), 10, 10}), Color::rgb(1, 0, 0));
        });
        View other = Canvas([still = still](CanvasContext& c) {
            ++*still;
            c.list.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(0, 0, 1));
        });
        return VStack({other.frame(50, 20), *shown ? wrap(rolling.frame(50, 60)) : View()});
    }
};

// Where the rolling square is drawn (layers here only translate), or none.
std::optional<double> squareTop(const DisplayList& list, double dy = 0) {
    for (const auto& c : list.commands) {
        if (const auto* fill = std::get_if<FillPath>(&c.variant()); fill && fill->paint == Paint(Color::rgb(1, 0, 0)))
            return dy + fill->path.bounds().minY();
        if (const auto* layer = std::get_if<Layer>(&c.variant()))
            if (const auto top = squareTop(layer->content, dy + layer->transform.ty)) return top;
    }
    return std::nullopt;
}

TEST(FrameRedraw, AViewAskingForFramesFromItsCanvasIsDrawnAloneIntoTheLastDrawing) {
    struct Case {
        std::string name;
        std::function<View(View)> wrap;
        bool alone; // drawn alone while it rolls, else with the whole window
    };
    const std::vector<Case> cases{
        {"as it is", [](View v) { return v; }, true},
        {"clipped, faded, blurred by nothing",
         [](View v) { return v.clipShape(Shape::roundedRectangle(6)).opacity(0.5).blur(0).padding(4); }, true},
        {"shadow faded out", [](View v) { return v.shadow(Color::clear(), 4); }, true},
        // Its drawing is also kept to show as it leaves.
        {"with a transition", [](View v) { return v.transition(Transition::opacity()); }, true},
        // It is also the shadow's mask: drawn whole.
        {"shadowed", [](View v) { return v.shadow(Color::black(), 4); }, false},
    };
    const Size size{60, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto still = std::make_shared<int>(0);
        ViewWindowContent content(Rolling{still, c.wrap});
        content.setNeedsDisplay = [] {};
        content.draw(size, 0);
        ASSERT_EQ(*still, 1);
        struct Frame {
            double time;
            bool alone; // when the case draws alone
        };
        // Drawing nothing for a moment, it has no place in the drawing: that frame and the next
        // are whole, until one finds it again.
        for (const Frame& f : std::vector<Frame>{
                 {0.1, true}, {0.2, true}, {0.35, false}, {0.45, false}, {0.5, true}, {0.6, true}, {1.2, true}}) {
            const int before = *still;
            const DisplayList drawn = content.draw(size, f.time);
            EXPECT_EQ(*still == before, c.alone && f.alone) << f.time;
            auto fresh = std::make_shared<int>(0);
            ViewWindowContent whole(Rolling{fresh, c.wrap});
            EXPECT_EQ(drawn, whole.draw(size, f.time)) << f.time;
        }
        EXPECT_FALSE(content.isAnimating(1.2)) << "it settled";
    }

    // Leaving while it rolls, it fades out as it was last shown, not as it was last drawn whole.
    auto still = std::make_shared<int>(0);
    const Rolling rolling{still, [](View v) { return v.transition(Transition::opacity()); }};
    ViewWindowContent content(rolling);
    content.setNeedsDisplay = [] {};
    content.draw(size, 0);
    const auto shown = squareTop(content.draw(size, 0.2));
    ASSERT_EQ(*still, 1) << "drawn alone";
    (*rolling.hide)();
    const auto leaving = squareTop(content.draw(size, 0.25));
    ASSERT_TRUE(shown && leaving);
    EXPECT_GE(*leaving, *shown);
}

} // namespace

// A light drawn elsewhere: its frames replace the content of its moving layer in the last drawing,
// and its step asks for the next one itself.
struct Lit {
    std::shared_ptr<int> drawn;
    std::shared_ptr<FrameRedraw::LiveReplacer> replace;
    std::shared_ptr<std::vector<double>> steps;
    View body(Context&) const {
        struct Step {
            std::shared_ptr<std::vector<double>> steps;
            void operator()(double t) const {
                steps->push_back(t);
                FrameRedraw::tickAfter(0.1, *this);
            }
        };
        return Canvas([drawn = drawn, replace = replace, steps = steps](CanvasContext& c) {
            ++*drawn;
            *replace = FrameRedraw::liveReplacer();
            FrameRedraw::tickAfter(0.1, Step{steps});
            c.list.fill(Path::rect({0, 0, c.size.width, 4}), Color::rgb(0, 0, 1));
            Layer moving;
            moving.animates = true;
            moving.content.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(1, 0, 0));
            c.list.add(std::move(moving));
        });
    }
};

TEST(FrameRedraw, ALightsFramesAreLaidIntoTheLastDrawingWithoutDrawingTheViews) {
    auto drawn = std::make_shared<int>(0);
    auto replace = std::make_shared<FrameRedraw::LiveReplacer>();
    auto steps = std::make_shared<std::vector<double>>();
    ViewWindowContent content(Lit{drawn, replace, steps});
    int asked = 0;
    content.setNeedsDisplay = [&] { ++asked; };
    auto light = [](Color color) {
        DisplayList l;
        l.fill(Path::rect({0, 0, 50, 20}), color);
        return l;
    };
    const Size size{50, 20};
    EXPECT_FALSE(content.liveUpdate(size, 0)) << "nothing drawn yet";
    content.draw(size, 0);
    ASSERT_EQ(*drawn, 1);
    ASSERT_TRUE(*replace);
    auto update = content.liveUpdate(size, 0.01);
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->content) << "nothing changed";

    const int before = asked;
    (*replace)(light(Color::rgb(1, 0, 0)), light(Color::rgb(0, 1, 0)));
    EXPECT_EQ(asked, before + 1);
    update = content.liveUpdate(size, 0.02);
    ASSERT_TRUE(update && update->content);
    EXPECT_EQ(*update->content, light(Color::rgb(0, 1, 0)));
    DisplayList shown = content.draw(size, 0.03);
    EXPECT_EQ(*drawn, 1);
    ASSERT_TRUE(liveContent(shown));
    EXPECT_EQ(*liveContent(shown), light(Color::rgb(0, 1, 0))) << "the last drawing holds the new frame";

    // The steps go on from one to the next without a drawing.
    for (double t : {0.1, 0.2, 0.35}) ASSERT_TRUE(content.liveUpdate(size, t)) << t;
    EXPECT_EQ(*steps, (std::vector<double>{0.1, 0.2, 0.35}));
    EXPECT_EQ(*drawn, 1);

    // A frame from what the drawing no longer shows, or another size: drawn in full.
    (*replace)(light(Color::rgb(1, 0, 0)), light(Color::rgb(0, 0, 1)));
    EXPECT_FALSE(content.liveUpdate(size, 0.36));
    content.draw(size, 0.36);
    EXPECT_EQ(*drawn, 2);
    EXPECT_FALSE(content.liveUpdate({60, 20}, 0.37));
}

// A light whose step draws its frame at once and lays it in from within the step (as the canopy's
// does where it renders on the calling thread).
struct LitAtOnce {
    std::shared_ptr<FrameRedraw::LiveReplacer> replace;
    std::shared_ptr<int> frames;
    static DisplayList light(int frame) {
        DisplayList l;
        l.fill(Path::rect({0, 0, 50, 20}), Color::rgb(0, frame / 10.0, 0));
        return l;
    }
    View body(Context&) const {
        struct Step {
            std::shared_ptr<FrameRedraw::LiveReplacer> replace;
            std::shared_ptr<int> frames;
            void operator()(double) const {
                const int before = (*frames)++;
                (*replace)(light(before), light(*frames));
                FrameRedraw::tickAfter(0.1, *this);
            }
        };
        return Canvas([replace = replace, frames = frames](CanvasContext& c) {
            *replace = FrameRedraw::liveReplacer();
            FrameRedraw::tickAfter(0.1, Step{replace, frames});
            Layer moving;
            moving.animates = true;
            moving.content = light(*frames);
            c.list.add(std::move(moving));
        });
    }
};

// The frame a light steps on shows what the step drew: no second frame is asked for to show it,
// and the next is due at the next step. Whether the window asks for a light's frame alone or for
// its whole drawing.
TEST(FrameRedraw, ALightFrameDrawnWithinItsStepIsShownByThatFrame) {
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "light's frame alone" : "whole drawing");
        auto replace = std::make_shared<FrameRedraw::LiveReplacer>();
        auto frames = std::make_shared<int>(0);
        ViewWindowContent content(LitAtOnce{replace, frames});
        int asked = 0;
        content.setNeedsDisplay = [&] { ++asked; };
        const Size size{50, 20};
        content.draw(size, 0);
        asked = 0;
        for (int step = 1; step <= 3; ++step) {
            const double t = 0.1 * step + 0.001;
            std::optional<DisplayList> shown;
            if (live) {
                const auto update = content.liveUpdate(size, t);
                ASSERT_TRUE(update && update->content);
                shown = *update->content;
            } else {
                DisplayList drawn = content.draw(size, t);
                ASSERT_TRUE(liveContent(drawn));
                shown = *liveContent(drawn);
            }
            EXPECT_EQ(*shown, LitAtOnce::light(step)) << "step " << step;
            EXPECT_EQ(asked, 0) << "no frame asked for after it";
            EXPECT_NEAR(content.nextFrameTime(t).value_or(0), t + 0.1, 1e-9);
        }
    }
}

namespace {

// A countdown's digit rolling (drawn alone on each frame until t = 1) beside a light laid in from
// elsewhere, and a mark that a state of the view's own changes.
struct RollingByALight {
    std::shared_ptr<FrameRedraw::LiveReplacer> replace;
    std::shared_ptr<int> lightFrame = std::make_shared<int>(0); // the light's latest frame
    std::shared_ptr<std::function<void()>> toggle = std::make_shared<std::function<void()>>();
    static DisplayList light(int frame) {
        DisplayList l;
        l.fill(Path::rect({0, 0, 50, 40}), Color::rgb(0, frame / 20.0, 0.5));
        return l;
    }
    View body(Context& ctx) const {
        auto marked = ctx.state<bool>(false);
        *toggle = [marked] { marked.set(!*marked); };
        View lit = Canvas([replace = replace, frame = *lightFrame](CanvasContext& c) {
            *replace = FrameRedraw::liveReplacer();
            Layer moving;
            moving.animates = true;
            moving.content = light(frame);
            c.list.add(std::move(moving));
        });
        View digit = Canvas([](CanvasContext& c) {
            const double t = FrameRedraw::frameTime();
            if (t < 1) FrameRedraw::after(0);
            c.list.fill(Path::rect({10, 30 * std::min(t, 1.0), 10, 10}), Color::rgb(1, 1, 1));
        });
        View mark = Canvas([on = *marked](CanvasContext& c) {
            c.list.fill(Path::rect({0, 0, on ? 20.0 : 10.0, 4}), Color::rgb(1, 0, 0));
        });
        return VStack({lit.frame(50, 40), digit.frame(50, 40), mark.frame(50, 4)});
    }
};

} // namespace

// A window that keeps its copy of the drawing is told, frame after frame, where the kept drawing
// changed since it was handed over: the layers a view was drawn into again alone, the light's layer
// where a frame of it was laid in (also within the drawing itself). Bringing its copy up to date
// there alone gives the drawing, as comparing everywhere does; after a drawing made anew, or a copy
// handed elsewhere, it is told nothing.
TEST(FrameRedraw, WhatTheKeptDrawingIsSaidToChangeInIsAllThatChanged) {
    auto replace = std::make_shared<FrameRedraw::LiveReplacer>();
    const RollingByALight view{replace};
    ViewWindowContent content(view);
    content.setNeedsDisplay = [] {};
    const Size size{50, 84};
    DisplayList painted;
    bool paintedKept = false;
    int told = 0, toldOfTheLight = 0;
    for (int frame = 0; frame <= 75; ++frame) {
        const double t = frame / 60.0;
        SCOPED_TRACE(frame);
        if (frame > 0 && frame % 3 == 0 && *replace) {
            int& shown = *view.lightFrame;
            (*replace)(RollingByALight::light(shown), RollingByALight::light(shown + 1));
            ++shown;
        }
        if (frame == 30) (*view.toggle)();
        if (frame == 45) content.draw(size, t - 1.0 / 120); // a copy for elsewhere
        // As the window does: the light's frame alone when nothing else is due.
        if (frame > 0) {
            if (const auto live = content.liveUpdate(size, t)) {
                DisplayList* shown = liveContent(painted);
                if (live->content && shown) *shown = *live->content;
                continue;
            }
        }
        DisplayList fresh;
        const DisplayList& list = content.drawing(size, t, fresh);
        if (&list == &fresh) {
            painted = fresh;
            paintedKept = false;
            EXPECT_FALSE(content.keptChanges());
            continue;
        }
        const auto sites = content.keptChanges();
        if (frame == 30 || frame == 45) {
            EXPECT_FALSE(sites) << "drawn anew, or handed elsewhere since";
        }
        if (paintedKept && sites) {
            ++told;
            const LayerPath light = liveLayerPath(list);
            if (std::find(sites->begin(), sites->end(), light) != sites->end()) ++toldOfTheLight;
            DisplayList everywhere = painted;
            const auto expected = takeChanges(everywhere, list);
            EXPECT_EQ(takeChanges(painted, list, *sites), expected);
            EXPECT_EQ(painted, list);
        } else {
            takeChanges(painted, list);
        }
        paintedKept = true;
    }
    EXPECT_GT(told, 40) << "told on most frames of the roll";
    EXPECT_GT(toldOfTheLight, 5) << "light frames laid in within the drawing";
}
