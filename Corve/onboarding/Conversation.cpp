/*
 * Lays out the current onboarding step: a column of typed lines with that step's controls beneath.
 * A line that finishes typing reports its id through `markTyped`; most controls take their
 * visibility from the model's `ready()`, which `rising` turns into a delayed fade and lift.
 * Answers are read from the model and written back to it, so the views keep state of their own
 * just for timed motion. The callbacks built here hold the model weakly and do nothing once it is
 * gone. Timed steps also check a liveness flag, cleared when their view disappears, before they
 * touch state.
 */
#include "Corve/onboarding/Conversation.hpp"

#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/PickerPanel.hpp"

#include "CorveDesign/CorveMotion.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "platform/RunLoop.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace corve {

namespace {

using namespace ConversationMetrics;
using Kind = OnboardingQuestion::Kind;

ui::Animation settle(bool reduceMotion) { return CorveMotion(CorveMotion::settle).animation(reduceMotion, false); }

// Empty text counts as blank, and so does text made up of ASCII whitespace alone; " a" does not.
bool blank(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\v\f");
    return first == std::string::npos;
}

void haptic(platform::Platform* platform, platform::HapticPattern pattern) {
    if (platform) platform->haptics.perform(pattern);
}

ui::View snowKey(std::string title, std::function<void()> action, double height, double padding, bool fullWidth) {
    return ui::Button(ui::Text(std::move(title)), std::move(action), SnowKeyStyle{height, padding, fullWidth});
}

// Two-way access to one text field of the answers, chosen by the member pointer. The binding does
// not keep the model alive: once it is gone, reads give an empty string and writes are dropped.
ui::Binding<std::string> answerText(const std::shared_ptr<OnboardingModel>& model,
                                    std::string OnboardingAnswers::*field) {
    std::weak_ptr<OnboardingModel> weak = model;
    return ui::Binding<std::string>(
        [weak, field] {
            const auto m = weak.lock();
            return m ? m->answers().*field : std::string();
        },
        [weak, field](std::string value) {
            if (const auto m = weak.lock()) {
                // The model takes the answers as a whole, so one field is changed in a copy and
                // the copy handed back; the other answers stay as they were.
                OnboardingAnswers a = m->answers();
                a.*field = std::move(value);
                m->setAnswers(std::move(a));
            }
        });
}

// Liveness of a view's own timed work: set while the view is on screen.
using Alive = std::shared_ptr<bool>;

// Keeps a `shown` state apart from the `visible` it is given, because coming in happens later than
// the request for it. Hidden content is still built, with opacity 0 and moved by `distance`, and
// rises to its place when `shown` turns true.
struct RisingView {
    ui::View content;
    bool visible = false;
    double delay = 0;
    double distance = 0;

    ui::View body(ui::Context& ctx) const {
        const bool reduceMotion = ctx.environment().reduceMotion;
        const auto shown = ctx.state<bool>(visible);
        // Each change of `visible` starts a new generation; a delayed rise of an older one does nothing.
        const auto generation = ctx.state<std::shared_ptr<std::uint64_t>>(std::make_shared<std::uint64_t>(0));
        const auto alive = ctx.state<Alive>(std::make_shared<bool>(true));
        platform::Platform* platform = ctx.env<ui::PlatformKey>();
        const ui::Animation motion = settle(reduceMotion);
        const std::shared_ptr<std::uint64_t> gen = *generation;
        const Alive live = *alive;
        const double wait = delay;
        // With reduced motion the lift is left out and the fade remains.
        return content.opacity(*shown ? 1 : 0)
            .offset(0, *shown || reduceMotion ? 0 : distance)
            .onChange<bool>(visible,
                            [shown, gen, live, platform, motion, wait](const bool&, const bool& now) {
                                // Counting up also cancels a waiting rise. If `visible` goes true
                                // (1) and back to false (2) before the delay is over, the waiting
                                // callback still holds 1, finds 2 and returns, so hidden content
                                // does not pop up late.
                                const std::uint64_t mine = ++*gen;
                                // Coming in always waits for the run loop, also without a delay: set
                                // here, while the view is evaluated, it would show at once.
                                if (!now || !platform) {
                                    // Hiding needs no delay, and without a platform there is no
                                    // run loop to wait on, so both cases take the new value right
                                    // here.
                                    ui::withAnimation(motion, [&] { shown.set(now); });
                                    return;
                                }
                                platform->runLoop.postAfter(wait, [shown, gen, live, motion, mine] {
                                    // The two checks cover different cases: the view has left the
                                    // screen, or `visible` has changed again since this rise was
                                    // posted.
                                    if (!*live || *gen != mine) return;
                                    ui::withAnimation(motion, [&] { shown.set(true); });
                                });
                            })
            .onAppear([live] { *live = true; })
            .onDisappear([live] { *live = false; });
    }
};

} // namespace

LineStyle conversationLineStyle(ConversationLine::Kind kind) {
    LineStyle style;
    style.size = 20;
    style.lineHeight = 26;
    style.color = kind == ConversationLine::Kind::echo ? OnboardingPalette::ember() : OnboardingPalette::nightText();
    style.center = false;
    style.tracking = 0;
    style.weight = CorveWeight::regular;
    return style;
}

// The typed check comes first: a line already typed stays done even while the model still names it
// as pending, so it is not typed a second time.
TypedLine::Phase linePhase(const OnboardingModel& model, const ConversationLine& line) {
    if (model.typed().contains(line.id)) return TypedLine::Phase::done;
    if (model.pendingLineID() == line.id) return TypedLine::Phase::typing;
    return TypedLine::Phase::waiting;
}

ui::View rising(ui::View content, bool visible, double delay, double distance) {
    return ui::View(RisingView{std::move(content), visible, delay, distance});
}

ui::View ConversationView::body(ui::Context& ctx) const {
    const bool reduceMotion = ctx.environment().reduceMotion;
    const OnboardingStep& step = model->currentStep();
    const bool picker = step.is(OnboardingStep::Case::picker);
    const double width = picker ? kPickerWidth : kWidth;
    std::weak_ptr<OnboardingModel> weak = model;

    std::vector<std::pair<ui::Identity, ui::View>> rows;
    for (const ConversationLine& line : model->lines(step)) {
        const TypedLine::Phase phase = linePhase(*model, line);
        const bool echo = line.kind == ConversationLine::Kind::echo;
        // Leaving lines fade as they slide up by 40. An echo enters from 12 below; other lines
        // just fade in.
        const ui::Transition leave = ui::Transition::offset(0, -40).combined(ui::Transition::opacity());
        const ui::Transition enter =
            echo ? ui::Transition::offset(0, 12).combined(ui::Transition::opacity()) : ui::Transition::opacity();
        const std::string id = line.id;
        // The line's id is the row's identity, so a line that stays across an update keeps its
        // view, while new and dropped ones run their transitions. During typing the row is fully
        // opaque; before and after, it takes the line's own `opacity`.
        rows.emplace_back(ui::Identity(line.id), ui::View(TypedLine{line.copy, conversationLineStyle(line.kind), phase,
                                                                    [weak, id] {
                                                                        if (const auto m = weak.lock())
                                                                            m->markTyped(id);
                                                                    }})
                                                     .opacity(phase == TypedLine::Phase::typing ? 1 : line.opacity)
                                                     .frame(width, std::nullopt, ui::Alignment::leading())
                                                     .transition(ui::Transition::asymmetric(enter, leave)));
    }

    std::vector<ui::View> column{ui::ForEachIdentified(std::move(rows))};
    const bool ready = model->ready();
    // The ids set the steps' controls apart. For a question the id contains the question's own, so
    // going from one question to the next builds new controls with fresh state instead of reusing
    // the old ones.
    switch (step.kind()) {
    case OnboardingStep::Case::ask:
        // An id with no matching question leaves the lines standing without controls.
        if (const OnboardingQuestion* question = OnboardingQuestion::find(step.questionID()))
            column.push_back(ui::View(QuestionControls{model, *question}).id("question." + question->id));
        break;
    case OnboardingStep::Case::name:
        column.push_back(rising(ui::View(NameControls{model}), ready, 0.2, 8).id("name"));
        break;
    case OnboardingStep::Case::picker:
        column.push_back(rising(ui::View(PickerPanel{model, appLibraryOf(ctx)}), ready, 0.2, 12).id("picker"));
        break;
    case OnboardingStep::Case::goal: column.push_back(ui::View(GoalControls{model}).id("goal")); break;
    case OnboardingStep::Case::reviewing: {
        // The bar may start before the step is ready: having no pending line left is enough.
        const bool running = ready || !model->pendingLineID();
        column.push_back(ui::View(ReviewingLine{running}).padding(ui::Edges(ui::Edge::top), 6).id("reviewing"));
        break;
    }
    case OnboardingStep::Case::summary: {
        platform::Platform* platform = ctx.env<ui::PlatformKey>();
        const ui::View key = snowKey(
            "Show me",
            [weak, platform] {
                haptic(platform, platform::HapticPattern::generic);
                if (const auto m = weak.lock()) m->advance();
            },
            48, 22, false);
        column.push_back(rising(key, ready, 0, 8).padding(ui::Edges(ui::Edge::top), kControlsInset).id("summary"));
        break;
    }
    default: break;
    }

    // The outermost frame stretches to the space on offer and holds the column at its bottom, so
    // added rows push earlier ones up. Keying the animation to `index` ties the settling motion to
    // a change of step.
    return ui::VStack(ui::HorizontalAlignment::leading, picker ? kPickerSpacing : kSpacing, std::move(column))
        .frame(width, std::nullopt, ui::Alignment::leading())
        .padding(ui::Edges(ui::Edge::top), picker ? kPickerTopInset : kTopInset)
        .padding(ui::Edges(ui::Edge::bottom), model->conversationBottomPadding())
        .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::bottom()})
        .animation(settle(reduceMotion), model->index());
}

ui::View NameControls::body(ui::Context&) const {
    std::weak_ptr<OnboardingModel> weak = model;
    auto submit = [weak] {
        if (const auto m = weak.lock()) m->submitName();
    };
    return ui::HStack(ui::VerticalAlignment::center, 10,
                      {ui::View(NightField{"Your first name", answerText(model, &OnboardingAnswers::name), submit}),
                       snowKey("Continue", submit, 48, 20, false).disabled(blank(model->answers().name))})
        .padding(ui::Edges(ui::Edge::top), kControlsInset);
}

int QuestionControls::columns(Kind kind) { return kind == Kind::range ? 3 : 2; }

ui::View QuestionControls::body(ui::Context&) const {
    const bool ready = model->ready();
    const bool several = question.takesSeveral();
    const OnboardingAnswers& answers = model->answers();
    // Answers are kept by question id in two maps: a list of options in `multi`, one option in
    // `single`. Either lookup may find nothing, which means not answered yet, so the iterators are
    // compared with `end()` before use.
    const auto multi = answers.multi.find(question.id);
    const auto single = answers.single.find(question.id);
    std::weak_ptr<OnboardingModel> weak = model;

    std::vector<ui::View> cells;
    for (std::size_t i = 0; i < question.options.size(); ++i) {
        const OnboardingOption& option = question.options[i];
        bool selected = false;
        if (several)
            selected = multi != answers.multi.end() &&
                       std::find(multi->second.begin(), multi->second.end(), option.id) != multi->second.end();
        else
            selected = single != answers.single.end() && single->second == option.id;
        // Dimming needs a given answer: before the first choice no tile is dimmed, afterwards
        // those not chosen are. Where several may be chosen, no tile dims.
        const bool dimmed = !several && single != answers.single.end() && !selected;
        const bool focused = model->focus() && *model->focus() == static_cast<std::int64_t>(i);
        // The tile's callback outlives this loop, so it takes its own copies of the question and
        // the option.
        const OnboardingQuestion q = question;
        AnswerTile tile{option, question.kind, selected, dimmed, focused, [weak, option, q] {
                            if (const auto m = weak.lock()) m->choose(option, q);
                        }};
        // The tiles rise one after another: with a stagger of 0.03 the first has a delay of 0 and
        // the third one of 0.06.
        cells.push_back(
            rising(ui::View(std::move(tile)), ready, static_cast<double>(i) * kTileStagger, 8).id(option.id));
    }
    if (several) {
        // No entry and an empty list both mean that nothing is chosen, and both disable Continue.
        const bool none = multi == answers.multi.end() || multi->second.empty();
        const OnboardingQuestion q = question;
        const ui::View key = snowKey(
                                 "Continue",
                                 [weak, q] {
                                     if (const auto m = weak.lock()) m->continueMulti(q);
                                 },
                                 question.kind == Kind::multiCompact ? 44 : 48, 20, true)
                                 .disabled(none)
                                 .frame(AnswerTile::width(question.kind), std::nullopt);
        // The key is one more cell of the grid. Its delay counts the options before it, so after
        // four tiles it rises at 0.12, last in line.
        cells.push_back(
            rising(key, ready, static_cast<double>(question.options.size()) * kTileStagger, 8).id("continue"));
    }
    const std::size_t perRow = static_cast<std::size_t>(columns(question.kind));
    std::vector<ui::View> rows;
    // Four options and the key in two columns give rows of 2, 2 and 1; the minimum stops the last
    // row at the end of the cells.
    for (std::size_t start = 0; start < cells.size(); start += perRow) {
        std::vector<ui::View> row(cells.begin() + static_cast<std::ptrdiff_t>(start),
                                  cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), start + perRow)));
        rows.push_back(ui::HStack(ui::VerticalAlignment::center, 10, std::move(row)));
    }
    std::vector<ui::View> parts{ui::VStack(ui::HorizontalAlignment::leading, 10, std::move(rows))};
    if (question.hint)
        parts.push_back(rising(corveText(ui::Text(*question.hint),
                                         CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
                                   .foregroundStyle(OnboardingPalette::nightTextMuted())
                                   .padding(ui::Edges(ui::Edge::top), 4),
                               ready, 0.2, 8)
                            .id("hint"));
    return ui::VStack(ui::HorizontalAlignment::leading, 14, std::move(parts))
        .padding(ui::Edges(ui::Edge::top), kControlsInset)
        .frame(kWidth, std::nullopt, ui::Alignment::leading());
}

ui::View GoalControls::body(ui::Context& ctx) const {
    const bool ready = model->ready();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    std::weak_ptr<OnboardingModel> weak = model;
    auto submit = [weak] {
        if (const auto m = weak.lock()) m->submitGoal();
    };
    // The field and the suggestion chips share this binding: a chip writes its text into the goal
    // without submitting it, so it can still be edited in the field.
    const ui::Binding<std::string> goal = answerText(model, &OnboardingAnswers::goal);
    const ui::View row =
        ui::HStack(ui::VerticalAlignment::center, 10,
                   {ui::View(NightField{"Write it the way you'd say it", goal, submit}),
                    snowKey("Continue", submit, 48, 20, false).disabled(blank(model->answers().goal))});
    std::vector<ui::View> chips;
    for (const char* title : kSuggestions)
        chips.push_back(ui::View(NightChip{title, [goal, platform, text = std::string(title)] {
                                               haptic(platform, platform::HapticPattern::alignment);
                                               ui::withAnimation(ui::Animation::spring(0.22, 1),
                                                                 [&] { goal.set(text); });
                                           }}));
    // The suggestions wait 0.08 longer than the field, so the row comes up first.
    return ui::VStack(ui::HorizontalAlignment::leading, 12,
                      {rising(row, ready, 0.2, 8),
                       rising(ui::CustomLayout(FlowLayout(8, 8), std::move(chips)), ready, 0.28, 8)})
        .padding(ui::Edges(ui::Edge::top), kControlsInset)
        .frame(kWidth, std::nullopt, ui::Alignment::leading());
}

ui::View ReviewingLine::body(ui::Context& ctx) const {
    const bool reduceMotion = ctx.environment().reduceMotion;
    const auto progress = ctx.state<double>(0);
    const auto alive = ctx.state<Alive>(std::make_shared<bool>(true));
    const auto started = ctx.state<std::shared_ptr<bool>>(std::make_shared<bool>(false));
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const Alive live = *alive;
    const std::shared_ptr<bool> filling = *started;
    const ui::Color text = OnboardingPalette::nightText();
    // Both capsules start at the leading edge: the faint one is the track, and the gradient one
    // grows over it. At a progress of 1/3 it is about 173 of the 520 wide.
    const ui::View bar =
        ui::ZStack(ui::Alignment::leading(),
                   {ui::Capsule().fill(text.withAlpha(0.12)).frame(kWidth, 2),
                    ui::Capsule()
                        .fill(ui::Style::linearGradient({{text.withAlpha(0.5), 0}, {text, 1}}, {0, 0.5}, {1, 0.5}))
                        .frame(*progress * kWidth, 2)})
            .frame(kWidth, 2, ui::Alignment::leading());
    // Fills in thirds, once per view, only from empty.
    const auto fill = [progress, live, filling, platform, reduceMotion](bool run) {
        // `filling` closes the gap that `progress` leaves: the first step is posted, so progress
        // is still 0 if `onAppear` and `onChange` both call this before it runs, and without the
        // flag two chains would start.
        if (!run || *progress != 0 || *filling || !platform) return;
        *filling = true;
        const ui::Animation curve =
            reduceMotion ? ui::Animation::easeInOut(0.15) : ui::Animation::timingCurve(0.45, 0, 0.2, 1, 0.8);
        // The function has to post itself, and a strong capture of its own pointer would be a
        // cycle that is never freed, so it holds a weak one. The posted callbacks hold a strong
        // one, which keeps it alive from step to step; after the last step nothing does.
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [progress, live, platform, curve, weakStep = std::weak_ptr<std::function<void(int)>>(step)](int i) {
            if (!*live) return;
            // Steps 1, 2 and 3 set 1/3, 2/3 and 1, with 0.833 between them. The divisor is a
            // double; in integer division the first two would be 0.
            ui::withAnimation(curve, [&] { progress.set(i / 3.0); });
            if (i >= 3) return;
            if (auto next = weakStep.lock()) platform->runLoop.postAfter(kReviewingStep, [next, i] { (*next)(i + 1); });
        };
        // The first third too on the next turn: set while the view is evaluated (as it appears or
        // as `running` changes), it would show filled at once.
        platform->runLoop.post([step] { (*step)(1); });
    };
    // `onAppear` covers a bar that is already running when it first shows, `onChange` one that
    // starts running later.
    return bar.opacity(running ? 1 : 0)
        .animation(ui::Animation::spring(0.42, 0.92), running)
        .onChange<bool>(running, [fill](const bool&, const bool& now) { fill(now); })
        .onAppear([fill, live, run = running] {
            *live = true;
            fill(run);
        })
        .onDisappear([live] { *live = false; });
}

} // namespace corve
