/*
 * Builds the plan page of the onboarding conversation: a typed headline, three cards about the
 * plan, and the hold key that closes the door. Each body pass reads the plan afresh from the
 * model, and the static helpers turn it into the cards' texts. Control starts with the headline:
 * when its typing ends it sets `typed`, which lets the cards and the hold area rise and starts the
 * day count. A completed hold asks the model to close the door, and the label under the key
 * changes once the model's step is `closed`. The count and the hint run on timers that check a
 * shared flag, set on appear and cleared on disappear.
 */
#include "Corve/onboarding/PlanView.hpp"

#include "Corve/interface/HoldToClose.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/GoalPhrasing.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"
#include "Corve/onboarding/OnboardingIcons.hpp"
#include "Corve/onboarding/TypedLine.hpp"
#include "Corve/shell/ShellEnvironment.hpp"

#include "CorveDesign/CorveFigure.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "platform/RunLoop.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace corve {

namespace {

using namespace PlanMetrics;

// Set while the view that owns a timed step is on screen; the step does nothing once it is gone.
using Alive = std::shared_ptr<bool>;

// A string and not a char, because U+00A0 takes two bytes in UTF-8.
constexpr const char* kNoBreakSpace = "\u00A0";

// The size is passed as the line height too, since only the font is taken from the spec.
ui::Font sansFont(double size, CorveWeight weight) {
    return CorveTextSpec(CorveTypeface::sans, size, size, 0, weight).font();
}

ui::View sansText(std::string text, double size, double lineHeight, CorveWeight weight, const ui::Color& colour) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight))
        .foregroundStyle(colour);
}

// Keeps a short text on one line by taking away its break points. Going byte by byte is sound for
// UTF-8: the byte of a plain space never occurs inside a longer sequence, so signs such as "×"
// pass through whole.
std::string replacedSpaces(std::string text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ')
            out += kNoBreakSpace;
        else
            out += c;
    }
    return out;
}

// The counting task of one start.
struct Counter {
    // A handle to the view's state, so the copies of this struct that timers carry all write the
    // number on screen.
    ui::State<std::int64_t> value;
    Alive alive;
    std::int64_t target;
    bool reduceMotion;
    platform::Platform* services;

    void start() const {
        if (reduceMotion || !services) { // no run loop to count on: the number shows as it ends
            value.set(target);
            return;
        }
        // The start time is handed from step to step and never changes during a count.
        step(services->clocks.uptime());
    }

    void step(double started) const {
        // Ends the chain of timers: either the view has gone or the number has arrived. A target
        // of 0 stops here at once, as the value starts at 0.
        if (!*alive || *value == target) return;
        // Worked out from the clock and not by adding to the last value, so a late timer makes the
        // number jump further but does not lengthen the count.
        value.set(CountUp::valueAt(services->clocks.uptime() - started, target));
        // The timer needs its own copy: `this` may belong to a closure that no longer exists when
        // it fires.
        Counter self = *this;
        services->runLoop.postAfter(CountUp::kStep, [self, started] { self.step(started); });
    }
};

// The hint's reset: one pending timer, replaced by each early release.
struct Hint {
    ui::State<bool> shown;
    // Shared by the Hint values built on each body pass, so a new release cancels the timer an
    // earlier pass started.
    std::shared_ptr<platform::TimerHandle> reset;
    Alive alive;
    platform::RunLoop* loop;

    void show() const {
        shown.set(true);
        // Without this, the timer of an earlier release would take the hint down before the new
        // one has had its full time.
        reset->cancel();
        if (!loop) return;
        const ui::State<bool> flag = shown;
        const Alive live = alive;
        *reset = loop->postAfter(kHintSeconds, [flag, live] {
            // The flag is read when the timer fires, not when it is set, so a view that has left
            // is not written to.
            if (*live) flag.set(false);
        });
    }
};

// A null `icon` draws the CorveMark in the same 20-point slot. The height is fixed and the content
// sits at the top left, so the three cards line up whatever the length of their captions.
ui::View card(std::size_t index, const std::vector<GlyphLayer>* icon, ui::View value, const std::string& label,
              bool visible) {
    const ui::View mark = icon ? ui::View(Glyph{*icon, kOnboardingIconViewBox, 20, ui::Color::clear()})
                                     .foregroundStyle(OnboardingPalette::ink())
                               : ui::View(CorveMark{1, 1}).frame(20, 20);
    const ui::View caption = sansText(label, 13, 18, CorveWeight::regular, OnboardingPalette::inkMuted())
                                 .lineLimit(2)
                                 .fixedSize(false, true);
    const ui::View content = ui::VStack(ui::HorizontalAlignment::leading, 4,
                                        {mark.padding(ui::Edges(ui::Edge::bottom), 4), std::move(value), caption})
                                 .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity,
                                                        ui::Alignment::topLeading()})
                                 .padding(ui::EdgeInsets{18, 20, 18, 20})
                                 .frame(std::nullopt, kCardHeight);
    // The index sets the delay: card 0 rises at once, card 1 after one kCardStagger, card 2 after
    // two.
    return rising(depth(content, Lit::card(), kCardRadius), visible, static_cast<double>(index) * kCardStagger, kRise)
        .id("plan.card." + std::to_string(index));
}

// One text of many spans, so large numbers and small units wrap together as a sentence. The
// no-break space ties each number to its unit, while the plain space after the unit is where a
// line may break.
ui::View cutValue(const OnboardingPlan& plan) {
    const ui::Font large = sansFont(28, CorveWeight::bold);
    const ui::Font small = sansFont(15, CorveWeight::regular);
    std::vector<ui::Span> spans;
    for (const auto& [number, unit] : PlanView::cutParts(plan)) {
        spans.push_back(
            ui::Span::verbatim(number).withFont(large).withTracking(-0.56).withColor(OnboardingPalette::ink()));
        spans.push_back(
            ui::Span::verbatim("\u00A0" + unit + " ").withFont(small).withColor(OnboardingPalette::inkMuted()));
    }
    spans.push_back(
        ui::Span::verbatim("less on screens a day").withFont(small).withColor(OnboardingPalette::inkMuted()));
    return ui::Text(std::move(spans)).fixedSize(false, true);
}

ui::View windowValue(const PlanSession& session) {
    return ui::VStack(
        ui::HorizontalAlignment::leading, 4,
        {corveText(ui::Text(PlanView::startTime(session)),
                   CorveTextSpec(CorveTypeface::mono, 28, 32, -0.02, CorveWeight::medium))
             .monospacedDigit()
             .foregroundStyle(OnboardingPalette::ink()),
         sansText(PlanView::windowLine(session.kind), 15, 22, CorveWeight::regular, OnboardingPalette::inkMuted())});
}

ui::View daysValue(std::int64_t days, bool running) {
    // Counted from the final number and not the running one: for 76 the figure is told 2 digits
    // even while it shows 7.
    const int digits = static_cast<int>(std::to_string(days).size());
    return ui::View(CountUp(days, running, [digits](std::int64_t n) {
        return ui::HStack(
            ui::VerticalAlignment::firstTextBaseline, 6,
            {ui::View(CorveFigure(std::to_string(n), std::nullopt, 28, ui::Style(OnboardingPalette::ember()), true,
                                  digits, ui::HorizontalAlignment::leading)),
             sansText("days back a year", 15, 22, CorveWeight::regular, OnboardingPalette::inkMuted())});
    }));
}

ui::View closedSentence(const PlanSession& session) {
    const ui::Font bold = sansFont(15, CorveWeight::bold);
    return ui::Text({ui::Span::verbatim(PlanView::closedLead(session.kind) + " ").withFont(bold),
                     ui::Span::verbatim(PlanView::startTime(session)).withFont(corveMonoFont(15, CorveWeight::medium)),
                     ui::Span::verbatim(".").withFont(bold)})
        .foregroundStyle(OnboardingPalette::ink());
}

} // namespace

// Built once and returned by reference. The static lifetime matters, because the card takes the
// address of what windowIcon returns.
const std::vector<GlyphLayer>& planMoonLayers() {
    static const std::vector<GlyphLayer> layers{
        {"M14.5 11.2A6 6 0 0 1 6.8 3.5a6 6 0 1 0 7.7 7.7z", GlyphLayer::Style::stroke(1.5)}};
    return layers;
}

CountUp::CountUp(std::int64_t target_, bool running_, std::function<ui::View(std::int64_t)> content_)
    : target(target_), running(running_), content(std::move(content_)) {}

// Fast at first, then slowing: halfway through kDuration the share is 1 - 0.5³ = 0.875, so a
// target of 80 already shows 70. The clamp gives 0 for a negative time and exactly the target from
// kDuration on, which is what lets Counter::step stop.
std::int64_t CountUp::valueAt(double elapsed, std::int64_t target) {
    const double t = std::clamp(elapsed / kDuration, 0.0, 1.0);
    return static_cast<std::int64_t>(std::llround((1 - std::pow(1 - t, 3)) * static_cast<double>(target)));
}

ui::View CountUp::body(ui::Context& ctx) const {
    const ui::State<std::int64_t> value = ctx.state<std::int64_t>(0);
    const ui::State<Alive> alive = ctx.state<Alive>(std::make_shared<bool>(false));
    const Counter counter{value, *alive, target, ctx.environment().reduceMotion, ctx.env<ui::PlatformKey>()};
    const Alive live = *alive;
    const bool runsNow = running;
    ui::View shown = content ? content(*value) : ui::EmptyView();
    return shown
        .onChange<bool>(running,
                        [counter](const bool&, const bool& now) {
                            // Covers `running` turning true while the view is already up. Turning
                            // false does not stop a count under way, since step() looks only at
                            // the flag and the target.
                            if (now) counter.start();
                        })
        .onAppear([counter, live, runsNow] {
            *live = true;
            // Must come after the flag is set, because step() returns at once while it is false.
            // This covers a view that appears with `running` already true.
            if (runsNow) counter.start();
        })
        .onDisappear([live] { *live = false; });
}

PlanView::PlanView(std::shared_ptr<OnboardingModel> model_) : model(std::move(model_)) {}

// Holding wins over the hint, so pressing again while the hint is up shows the holding line
// straight away.
std::string PlanView::holdLabel(bool holding, bool hint) {
    if (holding) return "Keep holding\u2026";
    if (hint) return "Keep pressing until the ring closes.";
    return "Press and hold to close the door";
}

// Never fails on a plan without sessions: it falls back to an evening with the times 21:00 and
// 7:00. The result is a copy, as the fallback is a temporary.
PlanSession PlanView::firstSession(const OnboardingPlan& plan) {
    if (!plan.sessions.empty()) return plan.sessions.front();
    return PlanSession{PlanSession::Kind::evening, {21, 0}, {7, 0}, {}};
}

std::string PlanView::startTime(const PlanSession& session) {
    char text[32];
    // Pads both parts to two digits, so 7 and 5 give "07:05". The casts match %lld whatever type
    // the fields have.
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(session.start.hour),
                  static_cast<long long>(session.start.minute));
    return text;
}

std::vector<std::pair<std::string, std::string>> PlanView::cutParts(const OnboardingPlan& plan) {
    return hoursParts(hoursBackPerDay(plan.hoursPerDay));
}

std::string PlanView::cutLabel(const OnboardingPlan& plan) {
    // Passes the hours before and after the cut: with 6 hours a day and 2 won back, 6 and 4.
    return startWindowPhrase(firstSession(plan).kind, plan.hoursPerDay,
                             plan.hoursPerDay - hoursBackPerDay(plan.hoursPerDay));
}

std::string PlanView::windowLine(PlanSession::Kind kind) {
    switch (kind) {
    case PlanSession::Kind::evening: return "the door closes every evening";
    case PlanSession::Kind::morning: return "the door stays shut each morning";
    case PlanSession::Kind::work: return "the door closes for deep work";
    }
    // Reached only by a value outside the enum. With no default case above, compilers can warn
    // when a new kind is left out.
    return {};
}

const std::vector<GlyphLayer>& PlanView::windowIcon(PlanSession::Kind kind) {
    switch (kind) {
    case PlanSession::Kind::morning: return OnboardingIconSets::sunLayers();
    case PlanSession::Kind::work: return OnboardingIconSets::briefcaseLayers();
    // Leaves the switch so that evening and any unknown value share the moon.
    case PlanSession::Kind::evening: break;
    }
    return planMoonLayers();
}

std::string PlanView::daysLabel(const OnboardingPlan& plan) {
    std::string phrase = goalForPhrase(plan.goal);
    // Raises only a plain ASCII letter; an empty phrase, a digit or an accented first letter stays
    // as it is.
    if (!phrase.empty() && phrase[0] >= 'a' && phrase[0] <= 'z') phrase[0] = static_cast<char>(phrase[0] - 'a' + 'A');
    // The sum is kept unbroken, so the line can wrap before it but not inside it. For 2 hours it
    // stands for 730 ÷ 24, about 30 days.
    return phrase + ". " + replacedSpaces(numberText(hoursBackPerDay(plan.hoursPerDay)) + " hr \u00D7 365 \u00F7 24.");
}

// Ends without a stop, because closedSentence adds a space, the start time and the full stop.
std::string PlanView::closedLead(PlanSession::Kind kind) {
    switch (kind) {
    case PlanSession::Kind::evening: return "Door closed. Your first evening starts at";
    case PlanSession::Kind::morning: return "Door closed. Your first morning starts at";
    case PlanSession::Kind::work: return "Door closed. Your first deep work starts at";
    }
    return {};
}

ui::View PlanView::body(ui::Context& ctx) const {
    const ui::State<bool> typed = ctx.state<bool>(false);
    const ui::State<bool> holding = ctx.state<bool>(false);
    const ui::State<bool> hint = ctx.state<bool>(false);
    const auto hintReset = ctx.state<std::shared_ptr<platform::TimerHandle>>(std::make_shared<platform::TimerHandle>());
    const ui::State<Alive> alive = ctx.state<Alive>(std::make_shared<bool>(false));
    // Comes after the state calls, so every pass asks for the same states in the same order, with
    // or without a model.
    if (!model) return ui::EmptyView();
    MacModel* app = ctx.env<ModelKey>();
    platform::Platform* services = ctx.env<ui::PlatformKey>();
    const bool reduceMotion = ctx.environment().reduceMotion;
    // The key's callbacks hold the model weakly, so a closure that outlives the page does not keep
    // it alive and does nothing once it is gone.
    const std::weak_ptr<OnboardingModel> weak = model;

    const OnboardingPlan plan = model->plan();
    const PlanSession session = firstSession(plan);
    const bool closed = model->currentStep().is(OnboardingStep::Case::closed);
    const bool visible = *typed;

    LineStyle headlineStyle;
    headlineStyle.size = 28;
    headlineStyle.lineHeight = 32;
    headlineStyle.color = OnboardingPalette::ink();
    headlineStyle.center = true;
    headlineStyle.tracking = -0.01;
    headlineStyle.weight = CorveWeight::bold;
    const ui::View headline =
        ui::View(TypedLine{yearsBackLine(model->displayName(), yearsBack(plan.hoursPerDay, plan.age)), headlineStyle,
                           TypedLine::Phase::typing, [typed] { typed.set(true); }})
            .frame(kWidth, std::nullopt)
            .id("plan.headline");

    const ui::View cards =
        ui::HStack(ui::VerticalAlignment::center, kCardSpacing,
                   {card(0, &OnboardingIconSets::clockLayers(), cutValue(plan), cutLabel(plan), visible),
                    card(1, &windowIcon(session.kind), windowValue(session),
                         keepOutSummary(plan.targets, plan.blockAdult), visible),
                    card(2, nullptr, daysValue(daysBackPerYear(plan.hoursPerDay), visible), daysLabel(plan), visible)})
            .frame(kWidth, std::nullopt);

    const Hint showHint{hint, *hintReset, *alive, services ? &services->runLoop : nullptr};
    HoldToClose key;
    key.closed = closed;
    key.keyHeld = model->spaceHeld();
    // A binding, so the key writes its pressed state back here and the label below can follow it.
    key.holding = holding.binding();
    key.onProgress = [weak](double amount) {
        if (const auto m = weak.lock()) m->soundtrack().cue(SoundtrackCue::hold(amount));
    };
    key.onEarlyRelease = [showHint] { showHint.show(); };
    key.onComplete = [weak, app] {
        if (const auto m = weak.lock()) m->closeDoor(app);
    };

    ui::View label;
    if (closed) {
        label = closedSentence(session).transition(ui::Transition::opacity()).id("plan.closed");
    } else {
        const std::string line = holdLabel(*holding, *hint);
        // At rest the key reads this line as its own label already: it is not read twice.
        ui::View lineText = sansText(line, 15, 22, CorveWeight::bold, OnboardingPalette::ink());
        if (!*holding && !*hint) {
            ui::AccessibilityInfo unread;
            unread.hidden = true;
            lineText = lineText.accessibility(unread);
        }
        // The Space line is faded out and not removed, so it keeps its room and the line above
        // does not move.
        const bool quiet = *holding || *hint;
        const ui::Animation fade = ui::Animation::easeOut(kLabelFade);
        // The text is its own id, so a new line counts as a new view and cross-fades with the old
        // one; the ZStack lets the two overlap meanwhile.
        label = ui::VStack(ui::HorizontalAlignment::center, 2,
                           {ui::ZStack({lineText.transition(ui::Transition::opacity()).id(line)}),
                            sansText("Or hold Space", 13, 18, CorveWeight::regular, OnboardingPalette::inkMuted())
                                .opacity(quiet ? 0 : 1)})
                    .animation(fade, *holding)
                    .animation(fade, *hint)
                    .transition(ui::Transition::opacity())
                    .id("plan.open");
    }
    // The fixed height keeps the key in place when the two open lines give way to the closed
    // sentence.
    const ui::View labelArea = ui::ZStack(ui::Alignment::top(), {label})
                                   .frame(std::nullopt, kLabelHeight, ui::Alignment::top())
                                   .animation(CorveMotion(CorveMotion::settle).animation(reduceMotion, false), closed);
    const ui::View holdArea =
        rising(ui::VStack(ui::HorizontalAlignment::center, kHoldSpacing, {ui::View(key), labelArea}), visible,
               kHoldDelay, kRise)
            .id("plan.hold");

    const Alive live = *alive;
    const std::shared_ptr<platform::TimerHandle> pending = *hintReset;
    return ui::VStack(ui::HorizontalAlignment::center, kSpacing, {headline, cards, holdArea})
        .padding(ui::Edges::horizontal(), kSidePadding)
        .padding(ui::Edges(ui::Edge::bottom), kBottomPadding)
        .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::center()})
        .colorScheme(ui::ColorScheme::light)
        .onAppear([live] { *live = true; })
        .onDisappear([live, pending] {
            *live = false;
            // Drops a hint reset still waiting; the cleared flag covers the callback as well.
            pending->cancel();
        });
}

} // namespace corve
