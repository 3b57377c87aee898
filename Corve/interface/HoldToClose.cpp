/*
 * Runs a press-and-hold control and draws its face. A drag or a held key calls press, which starts
 * the drawn animation and a chain of timed steps; the steps measure the elapsed time, report it
 * and call complete at the end, while release ends the hold early and drains the progress. The
 * `holding` binding, the progress and the current task are the shared state through which these
 * calls know of each other. Once the owner sets `closed`, press, release and complete do nothing,
 * and the change itself starts the flare.
 */
#include "Corve/interface/HoldToClose.hpp"

#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"

#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace corve {

namespace {

using namespace HoldToCloseMetrics;

ui::Color hex(std::uint32_t rgb, double opacity = 1) {
    return ui::Color::rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, opacity);
}

constexpr std::uint32_t kInk = 0x1E5B43;
constexpr double kRoundingSlack = 1e-9;

// The running progress task: one pending step of the chain, cancelled as a whole.
struct ProgressTask {
    // The flag stops a step that is already running, for example when its report cancels the task;
    // cancelling the timer stops the one still waiting. Both are needed.
    bool cancelled = false;
    platform::TimerHandle next;
    void cancel() {
        cancelled = true;
        next.cancel();
    }
};
using TaskRef = std::shared_ptr<ProgressTask>;

// The control's operations over its state, rebuilt with each evaluation so that the inputs
// are the current ones.
struct Operations {
    bool closed;
    bool reduceMotion;
    ui::Binding<bool> holding;
    std::function<void(double)> onProgress;
    std::function<void()> onEarlyRelease;
    std::function<void()> onComplete;
    ui::State<double> progress;
    ui::State<TaskRef> completion;
    platform::Platform* services;

    void complete() const {
        // A closed door cannot complete again, whichever way the call comes.
        if (closed) return;
        if (*completion) (*completion)->cancel();
        completion.set(nullptr);
        // Cleared before the callback, so the release that follows when the finger or key goes up
        // finds no hold and neither reports an early release nor drains the progress.
        holding.set(false);
        // Setting the end value without animation makes the face show the full state at once, also
        // when no hold came before, as with the accessibility action.
        ui::withoutAnimation([&] { progress.set(1); });
        if (onComplete) onComplete();
    }

    void press() const {
        // The drag calls press again with each movement, so a hold under way has to be left alone;
        // otherwise its clock would start over.
        if (closed || holding.get()) return;
        holding.set(true);
        // With reduced motion the press itself completes the control, with no timed hold and no
        // progress reports.
        if (reduceMotion) {
            complete();
            return;
        }
        // A hold that starts from partial progress needs only the rest of the time: from 0.25 it
        // takes 0.75 of `duration`. The animation only draws this; completion is decided by the
        // steps, which use the same start value.
        const double p0 = *progress;
        ui::withAnimation(ui::Animation::linear((1 - p0) * duration), [&] { progress.set(1); });
        if (!services) return; // no run loop to measure the hold on
        auto task = std::make_shared<ProgressTask>();
        // Stored before the first step, because that step reports at once and its callback may end
        // the hold; release and complete find the task to cancel here.
        completion.set(task);
        // Measured on the awake uptime: a wall-clock step neither stalls nor ends a hold.
        step(task, services->clocks.awakeUptime(), p0);
    }

    void step(const TaskRef& task, double start, double p0) const {
        // Either sign ends the chain: the task was cancelled, or the owner cleared `holding`
        // through its binding.
        if (task->cancelled || !holding.get()) return;
        // Elapsed share plus starting share, at most 1: half of `duration` after a start at 0.25
        // gives 0.75.
        double p = std::min(1.0, (services->clocks.awakeUptime() - start) / duration + p0);
        // Rounding of the elapsed time must not cost the hold another report interval.
        if (p > 1 - kRoundingSlack) p = 1;
        if (onProgress) onProgress(p);
        // The full value has been reported by now, so the owner receives progress 1 before
        // onComplete.
        if (p >= 1) {
            complete();
            return;
        }
        if (task->cancelled) return; // the report may have ended the hold
        // The timer's closure owns this copy, so the chain goes on after the body that made it has
        // returned. Its callbacks and `closed` stay those of the press, while `holding` is read
        // through the binding at each step.
        Operations self = *this;
        // Each step posts one successor and replaces the handle, so at most one timer is pending
        // and cancel can reach it.
        task->next =
            services->runLoop.postAfter(reportInterval, [self, task, start, p0] { self.step(task, start, p0); });
    }

    void release() const {
        // Without a hold nothing is reported, which covers a release after completion and one
        // whose press was refused.
        if (!holding.get() || closed) return;
        // The hold is ended and the task cancelled before the callbacks run, so no later step can
        // report progress after the 0 sent here. The drain is started last.
        holding.set(false);
        if (*completion) (*completion)->cancel();
        completion.set(nullptr);
        if (onProgress) onProgress(0);
        if (onEarlyRelease) onEarlyRelease();
        ui::withAnimation(ui::Animation::easeOut(drainDuration), [&] { progress.set(0); });
    }
};

// Built on the first call and then kept, so the shadow list is parsed once. Both looks are the
// same, which gives the key one appearance in either colour scheme.
const Lit& keyAtRest() {
    static const Lit l = [] {
        Look look;
        look.fill = {hex(0xFFFFFF), hex(0xF5F7F4)};
        look.rim = hex(0xD8DFD7);
        look.rimWidth = 1;
        look.shadows = CSSShadow::list("#FFFFFF 0px 1px 0px inset, #10201A14 0px 1px 2px, #10201A2E 0px 8px 20px -6px");
        return Lit{look, look};
    }();
    return l;
}

const Lit& keyPressed() {
    static const Lit l = [] {
        Look look;
        look.fill = {hex(0xEDF1EC)};
        look.rim = hex(0xD8DFD7);
        look.rimWidth = 1;
        look.shadows = CSSShadow::list("#10201A1F 0px 1px 2px inset");
        return Lit{look, look};
    }();
    return l;
}

ui::View flareView(bool flare) {
    ui::RadialGradient g;
    g.center = {0.5, 0.5};
    g.startRadius = 0;
    g.endRadius = 212;
    g.stops = {
        {hex(0xFFE7D3, 0.9), 0}, {hex(0xEE7B44, 0.55), 0.26}, {hex(0xF5A87F, 0.25), 0.42}, {hex(0xFBDCCB, 0), 0.64}};
    ui::Style style{ui::Paint(g)};
    style.unitSpace = true;
    // The light is always in the layers and only its scale and opacity follow the flag, so
    // flipping it inside an animation makes it grow from 0.3 of its size.
    return ui::Circle()
        .fill(style)
        .frame(flareSide, flareSide)
        .scaleEffect(flare ? 1 : 0.3)
        .opacity(flare ? 1 : 0)
        .drawingGroup()    // kept between the reports of a hold
        .frame(side, side) // overflows the control's square
        .allowsHitTesting(false);
}

ui::View ringView(bool holding, bool closed, double progress) {
    ui::StrokeStyle track;
    track.width = 3;
    track.cap = ui::LineCap::butt;
    ui::StrokeStyle arc;
    arc.width = 3;
    arc.cap = ui::LineCap::round;
    return ui::ZStack({
                          ui::Circle().stroke(hex(kInk, holding ? 0.18 : 0.10), track).opacity(closed ? 0 : 1),
                          ui::PathShape({progress},
                                        [](const ui::Rect& r, const std::vector<double>& d) {
                                            return ui::Path::ellipse(r).trimmed(0, d[0]);
                                        })
                              .stroke(hex(kInk), arc)
                              .rotationEffect(ui::Angle::degrees(-90)),
                      })
        .frame(ringSide, ringSide);
}

ui::View archHint(double opacity) {
    // Drawn in the path's own 34-unit box, then scaled into its 60-point frame, so the line
    // width and dashes are in the path's units.
    constexpr double box = 34;
    ui::StrokeStyle dashed;
    // The scale of 60 / 34 makes this line about 9.2 points wide. Round caps add 2.6 units to both
    // ends of a dash, so the 2.2-unit dashes appear 7.4 long and the 9-unit gaps shrink to 3.8.
    dashed.width = 5.2;
    dashed.cap = ui::LineCap::round;
    dashed.join = ui::LineJoin::miter;
    dashed.miterLimit = 10;
    dashed.dash = {2.2, 9};
    return ui::View(SVGShape{"M8 15a9 9 0 0 1 18 0", box})
        .stroke(hex(kInk), dashed)
        .frame(box, box)
        .scaleEffect(60 / box)
        .frame(60, 60)
        .opacity(opacity);
}

} // namespace

ui::View HoldToCloseFace::body(ui::Context&) const {
    // The sunken key needs a hold on an open door; if `holding` is still set when the door closes,
    // the key comes up all the same.
    const bool pressed = holding && !closed;
    const double p = progress;
    ui::View key =
        ui::ZStack({
                       ui::View(DepthSurface{(pressed ? keyPressed() : keyAtRest()).light, keySide / 2}).drawingGroup(),
                       archHint(p == 0 && !closed ? 0.25 : 0),
                       ui::View(CorveMark{markRest + markSpan * p, 1}).frame(60, 60),
                   })
            .frame(keySide, keySide)
            .scaleEffect(pressed && !reduceMotion ? CorveDepthMotion::minScale : 1)
            .animation(pressed ? CorveDepthMotion::press() : CorveDepthMotion::release(), pressed);

    // The order is the depth: the flare lies behind, the ring over it and the key on top. With
    // reduced motion the ring is left out, as no timed hold fills it.
    std::vector<ui::View> layers{flareView(flare)};
    if (!reduceMotion) layers.push_back(ringView(holding, closed, p));
    layers.push_back(std::move(key));
    return ui::ZStack(std::move(layers)).frame(side, side);
}

ui::View HoldToClose::body(ui::Context& ctx) const {
    const bool reduceMotion = ctx.environment().reduceMotion;
    ui::State<double> progress = ctx.state<double>(0);
    ui::State<TaskRef> completion = ctx.state<TaskRef>(nullptr);
    ui::State<bool> flare = ctx.state<bool>(false);
    const Operations ops{closed,     reduceMotion,   holding,
                         onProgress, onEarlyRelease, onComplete,
                         progress,   completion,     ctx.env<ui::PlatformKey>()};

    // Also sets the progress, because the owner may close the door without a hold; the mark then
    // stands at its end position before the flare grows.
    auto shut = [flare, progress, reduceMotion] {
        ui::withoutAnimation([&] { progress.set(1); });
        ui::withAnimation(reduceMotion ? CorveMotion::reduced() : CorveMotion(CorveMotion::sunrise).animation(),
                          [&] { flare.set(true); });
    };

    ui::AccessibilityInfo access;
    access.label = closed ? "Door closed" : "Press and hold to close the door";
    access.addTraits = ui::AccessibilityTraits::button;
    access.children = ui::AccessibilityChildren::ignore;
    // A screen reader's activation is a single act with no hold, so it goes straight to complete.
    access.actions.push_back({std::string(ui::AccessibilityAction::defaultName), [ops] { ops.complete(); }});

    // A drag distance of 0 makes the touch itself count as the press, and the elliptical content
    // shape keeps the corners of the square from starting one.
    return ui::View(HoldToCloseFace{*progress, holding.get(), closed, *flare, reduceMotion})
        .contentShape(ui::Shape::ellipse())
        .onDrag(
            0, [ops](const ui::DragValue&) { ops.press(); }, [ops](const ui::DragValue&) { ops.release(); })
        .accessibility(std::move(access))
        .onChange<bool>(keyHeld,
                        [ops](const bool&, const bool& now) {
                            // The key shares press and release with the pointer: going down during
                            // a pointer hold changes nothing, and going up ends whichever hold is
                            // running.
                            if (now)
                                ops.press();
                            else
                                ops.release();
                        })
        .onChange<bool>(closed,
                        [shut](const bool&, const bool& now) {
                            if (now) shut();
                        })
        .onAppear([shut, isClosed = closed, services = ops.services] {
            // A door that is closed from the start brings no change of `closed` for the handler
            // above, so the closed state is set up here.
            if (!isClosed) return;
            // A change made while the first frame is built shows at once; on the next turn the
            // flare grows in from the frame drawn without it.
            if (services)
                services->runLoop.post(shut);
            else
                shut();
        });
}

} // namespace corve
