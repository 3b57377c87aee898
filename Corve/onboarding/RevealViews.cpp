/*
 * Builds the hard news line and the two reveals, in which one stage number decides what types,
 * rolls or shows. The reveal's body reads that stage and derives each typed line's phase from it;
 * when a line has typed or the figure reports, its callback raises the stage, and the next
 * evaluation draws the result. The hard reveal goes through all five stages, while the good one
 * has no second line and skips that stage. Copy and figures come from static functions of the plan
 * and the answers. Delayed steps share one flag, which is cleared when the view disappears.
 */
#include "Corve/onboarding/RevealViews.hpp"

#include "Corve/interface/Controls.hpp"

#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/GoalPhrasing.hpp"
#include "Corve/onboarding/NightControls.hpp"
#include "Corve/onboarding/NightLooks.hpp"
#include "Corve/onboarding/NumberRoll.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"

#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Json.hpp"
#include "platform/Platform.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <functional>
#include <utility>

namespace corve {

namespace {

using namespace RevealMetrics;
using Kind = RevealView::Kind;
using Phase = TypedLine::Phase;

constexpr double kDefaultHours = 4;
constexpr double kDefaultAge = 34;
constexpr const char* kSecondLine = "That puts you on track for";
constexpr const char* kHardClosing = "of your waking life, before you turn 80. Yes, really.";
constexpr const char* kGoodOpening = "The good news: Stillwend can help you take back";
constexpr const char* kGoodClosingTail = ", and whatever comes after it.";
constexpr const char* kGoodFootnoteTail = "A target we set together, not a promise.";

ui::Animation dimMotion() { return ui::Animation::spring(0.42, 0.92); }

// Text that is nothing but white space becomes empty. Past that check a last non-space character
// must exist, so the length can't underflow: " read " has its first at 1 and its last at 4, which
// gives 4 - 1 + 1 = 4 characters.
std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The chosen option of a single-answer question, or null.
const OnboardingOption* chosen(const OnboardingAnswers& answers, const char* questionID) {
    const OnboardingQuestion* question = OnboardingQuestion::find(questionID);
    const auto it = answers.single.find(questionID);
    // An unknown question and a missing answer look the same to the caller, which then falls back
    // to its default.
    if (!question || it == answers.single.end()) return nullptr;
    return question->option(it->second);
}

// Set while the reveal is on screen: its timers never touch a removed view.
using Alive = std::shared_ptr<bool>;

// The stage moves. Each takes the stage to at least its value, so a late or repeated report never
// takes the reveal back.
struct Stages {
    // The states are handles, so a copy of this struct taken into a timer still reads and sets the
    // view's current values.
    ui::State<int> stage;
    ui::State<bool> showFootnote;
    ui::State<bool> showButton;
    Alive alive;
    platform::Platform* platform;

    void raise(int to) const {
        // The stage is read when the call is made, not when the callback was built: a timer that
        // asks for 2 while the stage is already 3 changes nothing.
        if (to > *stage) stage.set(to);
    }
    void after(double seconds, std::function<void()> change) const {
        if (!platform) { // no run loop to wait on: at once
            change();
            return;
        }
        // The callback holds the flag and not the view, so it can still test it once the view is
        // gone. The timer itself isn't cancelled; its change is just dropped.
        platform->runLoop.postAfter(seconds, [live = alive, change = std::move(change)] {
            if (*live) change();
        });
    }
    void openingTyped(Kind kind, bool reduceMotion) const {
        const Stages self = *this;
        // The hard reveal pauses 0.4 s before its second line, also under reduce motion. The good
        // one goes from stage 0 straight to 2, after 0.3 s or at once under reduce motion.
        if (kind == Kind::hard) {
            after(kHardPause, [self] { self.raise(RevealView::secondOpening); });
        } else if (reduceMotion) {
            raise(RevealView::rolling);
        } else {
            after(kGoodPause, [self] { self.raise(RevealView::rolling); });
        }
    }
    void closingTyped() const {
        // Raising the stage first puts the closing line in its done phase. Both delays count from
        // this moment, so the button follows the footnote by 0.6 - 0.3 = 0.3 s.
        raise(RevealView::finished);
        const Stages self = *this;
        after(kFootnoteDelay, [self] { self.showFootnote.set(true); });
        after(kButtonDelay, [self] { self.showButton.set(true); });
    }
};

ui::View revealLine(std::string copy, LineStyle style, Phase phase, std::function<void()> onTyped) {
    return ui::View(TypedLine{std::move(copy), std::move(style), phase, std::move(onTyped)})
        .frame(kLineWidth, std::nullopt);
}

} // namespace

LineStyle revealLineStyle() {
    LineStyle style;
    style.size = 20;
    style.lineHeight = 26;
    style.color = OnboardingPalette::nightText();
    style.boldColor = std::nullopt;
    style.center = true;
    style.tracking = 0;
    style.weight = CorveWeight::regular;
    return style;
}

ui::View HardNewsView::body(ui::Context&) const {
    // The callback holds the model weakly, so a line still waiting to report doesn't keep it
    // alive; if the model is gone, the report is dropped.
    std::weak_ptr<OnboardingModel> weak = model;
    return ui::View(TypedLine{kCopy, revealLineStyle(), Phase::typing,
                              [weak] {
                                  if (const auto m = weak.lock()) m->markTyped(kLineID);
                              }})
        .frame(kHardNewsWidth, std::nullopt)
        .padding(ui::Edges(ui::Edge::bottom), kHardNewsLift)
        .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::center()});
}

std::int64_t RevealView::daysOnScreens(double hoursPerDay) {
    // Only whole days count: 4 hours give 4 × 365 / 24 = 60.83, so 60 days.
    return json::saturatingCast<std::int64_t>(std::floor(hoursPerDay * 365 / 24));
}

std::int64_t RevealView::hardYears(double hoursPerDay, double age) {
    // 0.0625 is 1/16, and an age past 80 counts as zero years left. For 4 hours at 34 this is 4 ×
    // 0.0625 × 46 = 11.5, which rounds to 12.
    return json::saturatingCast<std::int64_t>(std::round(hoursPerDay * 0.0625 * std::max(0.0, 80 - age)));
}

std::int64_t RevealView::years(Kind kind, const OnboardingPlan& plan) {
    return kind == Kind::hard ? hardYears(plan.hoursPerDay, plan.age) : yearsBack(plan.hoursPerDay, plan.age);
}

std::string RevealView::openingLine(Kind kind, const OnboardingPlan& plan) {
    if (kind == Kind::good) return kGoodOpening;
    // The bold markers span two words, and the typed line carries the tone from one to the next:
    // 60 days arrives as "**60" and "days**", both bold.
    return "At your pace, you'll spend **" + std::to_string(daysOnScreens(plan.hoursPerDay)) +
           " days** on screens a year.";
}

std::string RevealView::closingLine(Kind kind, const OnboardingAnswers& answers) {
    if (kind == Kind::hard) return kHardClosing;
    // The tail brings its own comma, so the goal is trimmed first; a space typed after it could
    // otherwise end up before the comma.
    return goalForPhrase(trimmed(answers.goal)) + kGoodClosingTail;
}

std::string RevealView::footnote(Kind kind, const OnboardingAnswers& answers) {
    const OnboardingOption* hours = chosen(answers, "hours");
    const OnboardingOption* age = chosen(answers, "age");
    // The figure comes from the model's plan and this text from the answers, so the two agree only
    // as long as both arrive at the same hours and age. In the hard line a missing answer also
    // leaves its label empty.
    const double h = hours ? hours->value : kDefaultHours;
    const double a = age ? age->value : kDefaultAge;
    if (kind == Kind::hard) return planMathLine(hours ? hours->label : "", age ? age->label : "", h, a);
    return yearsBackExplanation(h, a) + "\n" + kGoodFootnoteTail;
}

std::string RevealView::buttonTitle(Kind kind) { return kind == Kind::hard ? "Fix this" : "Get my years back"; }

// The opening line has no waiting phase, as it types from stage 0 on.
TypedLine::Phase RevealView::openingPhase(int stage) { return stage < secondOpening ? Phase::typing : Phase::done; }

TypedLine::Phase RevealView::secondPhase(int stage) {
    // Stage 1 types the line and a later one shows it whole. Should the stage move on while words
    // are still to come, the done phase completes the line at once.
    if (stage < secondOpening) return Phase::waiting;
    return stage == secondOpening ? Phase::typing : Phase::done;
}

TypedLine::Phase RevealView::closingPhase(int stage) {
    if (stage < closing) return Phase::waiting;
    return stage == closing ? Phase::typing : Phase::done;
}

ui::View RevealView::body(ui::Context& ctx) const {
    const bool reduceMotion = ctx.environment().reduceMotion;
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    const auto stage = ctx.state<int>(opening);
    const auto showFootnote = ctx.state<bool>(false);
    const auto showButton = ctx.state<bool>(false);
    // The flag is kept in view state so that timers started in one evaluation and the appear and
    // disappear handlers of another work on the same one.
    const auto alive = ctx.state<Alive>(std::make_shared<bool>(true));
    const Stages moves{stage, showFootnote, showButton, *alive, platform};
    const int now = *stage;
    const Kind k = kind;
    const bool hard = kind == Kind::hard;
    const OnboardingPlan plan = model->plan();
    const OnboardingAnswers& answers = model->answers();
    const LineStyle style = revealLineStyle();

    std::vector<ui::View> rows;
    // Only the hard reveal dims its opening line, to 0.4 from the closing stage on; the good one
    // keeps it at full strength.
    rows.push_back(revealLine(openingLine(kind, plan), style, openingPhase(now),
                              [moves, k, reduceMotion] { moves.openingTyped(k, reduceMotion); })
                       .opacity(hard && now >= closing ? kDimmed : 1)
                       .animation(dimMotion(), now)
                       .id("reveal.opening"));
    if (hard) {
        LineStyle muted = style;
        muted.color = OnboardingPalette::nightTextMuted();
        // The roll follows this line without a pause, unlike the steps out of the opening line.
        rows.push_back(revealLine(kSecondLine, muted, secondPhase(now), [moves] { moves.raise(rolling); })
                           .padding(ui::Edges(ui::Edge::top), 20)
                           .id("reveal.second"));
    }
    // The figure is in the column from the start at zero opacity, so the rows below don't move
    // when it appears. Its report is what lets the closing line begin to type.
    rows.push_back(ui::View(NumberRoll{years(kind, plan), "years",
                                       hard ? OnboardingPalette::nightText() : OnboardingPalette::ember(),
                                       now >= rolling, [moves] { moves.raise(closing); }})
                       .padding(ui::Edges(ui::Edge::top), 20)
                       .opacity(now >= rolling ? 1 : 0)
                       .id("reveal.figure"));
    rows.push_back(revealLine(closingLine(kind, answers), style, closingPhase(now), [moves] { moves.closingTyped(); })
                       .padding(ui::Edges(ui::Edge::top), 12)
                       .id("reveal.closing"));
    // The footnote has a flag of its own, because it appears 0.3 s after the last stage is reached
    // and the stage alone can't tell the two moments apart.
    rows.push_back(corveText(ui::Text(footnote(kind, answers)),
                             CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
                       .multilineTextAlignment(ui::TextAlignment::center)
                       .foregroundStyle(OnboardingPalette::nightTextMuted())
                       .fixedSize(false, true)
                       .frame(kLineWidth, std::nullopt)
                       .padding(ui::Edges(ui::Edge::top), 28)
                       .opacity(*showFootnote ? 1 : 0)
                       .animation(dimMotion(), *showFootnote)
                       .id("reveal.footnote"));

    // The button advances once, from the step this reveal was made for.
    std::weak_ptr<OnboardingModel> weak = model;
    const std::size_t step = model->index();
    const auto press = [weak, platform, step] {
        // The step is compared before the haptic, so a press that is refused gives no feedback
        // either.
        const auto m = weak.lock();
        if (!m || m->index() != step) return;
        if (platform) platform->haptics.perform(platform::HapticPattern::generic);
        m->advance();
    };
    const bool shown = *showButton;
    // Until it has risen the button takes no input (clicks, Tab and Space) and a reader skips it.
    ui::AccessibilityInfo buttonAccess;
    buttonAccess.hidden = !shown;
    rows.push_back(rising(ui::Button(ui::Text(buttonTitle(kind)), press, SnowKeyStyle{48, 26, false})
                              .disabled(!shown)
                              .accessibility(buttonAccess)
                              .padding(ui::Edges(ui::Edge::top), 24),
                          shown, 0, 8)
                       .id("reveal.button"));

    const ui::View scene =
        ui::VStack(ui::HorizontalAlignment::center, kRowSpacing, std::move(rows))
            .padding(ui::Edges(ui::Edge::top), hard ? kHardTop : kGoodTop)
            .padding(ui::Edges::horizontal(), kSide)
            .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity, ui::Alignment::top()});
    // Return is the button's default action, taken once the button has risen.
    return defaultAction(scene, press, [showButton] { return *showButton; })
        .onAppear([live = *alive] { *live = true; })
        .onDisappear([live = *alive] { *live = false; });
}

} // namespace corve
