/*
 * Builds the today screen from the model and the navigator in the environment. The screen asks the
 * model for the current session once, and that answer picks the header's trailing item, the block
 * below it, whether the quick start appears and how long the most used list is, so the parts of
 * one evaluation agree. The greeting and the now-line are worked out by static functions that take
 * the model and read its now, not the system clock.
 */
#include "Corve/dashboard/TodayView.hpp"

#include "Corve/dashboard/TodayCards.hpp"
#include "Corve/dashboard/TodayLists.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/StatusTexts.hpp"
#include "kit/foundation/Calendar.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/Layout.hpp"
#include "ui/view/ScrollIndicators.hpp"

#include <utility>

namespace corve {

namespace {

// A rule's next window is looked for this far ahead, and named only when it starts today.
constexpr double kNowLineHorizon = 86400;

// Takes the tracking last so that it can be left out; CorveTextSpec wants it before the weight.
CorveTextSpec sans(double size, double lineHeight, CorveWeight weight, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

// The infinite width limit makes the view take the width it is offered, and the leading alignment
// keeps narrower content at the start edge instead of the middle.
ui::View fillingWidth(ui::View view) {
    return view.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()});
}

// A long name stays on one line: the text may shrink to 0.7 of its size, from 40 down to 28
// points.
ui::View greetingText(const std::string& greeting) {
    return fillingWidth(corveText(ui::Text(greeting), sans(40, 42, CorveWeight::bold, -0.02))
                            .foregroundStyle(CorveColors{}.text())
                            .lineLimit(1)
                            .minimumScaleFactor(0.7));
}

} // namespace

// The hours after midnight count as morning, since the first test has no lower bound. Hour 17 with
// the name "Ada" gives "Good afternoon, Ada."; hour 18 without a name gives "Good evening."
std::string TodayView::greeting(int hour, const std::optional<std::string>& firstName) {
    const char* salutation = hour <= 11 ? "Good morning" : hour <= 17 ? "Good afternoon" : "Good evening";
    std::string text = salutation;
    if (firstName) text += ", " + *firstName;
    return text + ".";
}

// If the calendar yields no components the hour falls back to 0, which reads "Good morning".
std::string TodayView::greeting(const MacModel& model) {
    const auto parts = Calendar::current().components(model.now());
    return greeting(parts ? static_cast<int>(parts->hour) : 0, model.firstName());
}

// Doesn't check whether something is blocked now; the first sentence holds because the screen
// shows this line when there is no current session.
std::vector<ui::Span> TodayView::nowLineRuns(const MacModel& model) {
    const Date now = model.now();
    const Calendar calendar = Calendar::current();
    // The start has a meaning once a rule is named, so the comparison in the loop tests the
    // pointer first.
    const Rule* named = nullptr;
    Date start;
    for (const Rule& rule : model.state().rules) {
        const auto window = model.engine().nextStart(rule, now, kNowLineHorizon);
        // The horizon alone reaches into tomorrow: at 22:00 it still covers a window at 09:00 the
        // next morning, which the same-day test drops.
        if (!window || !calendar.isSameDay(window->start, now)) continue;
        // Strictly earlier: on equal starts the rule stored first stays.
        if (!named || window->start < start) {
            named = &rule;
            start = window->start;
        }
    }
    // This sentence ends without a space, the one below with one because more text follows, so
    // they are two separate localized strings.
    if (!named) return {ui::Span::localized(ui::LocalizedString{"Nothing is blocked right now.", {}})};
    const CorveColors colors;
    return {ui::Span::localized(ui::LocalizedString{"Nothing is blocked right now. ", {}}),
            ui::Span::verbatim(named->name + " starts at "),
            ui::Span::verbatim(hhmm(start)).withFont(corveMonoFont(17, CorveWeight::medium)).withColor(colors.text()),
            ui::Span::verbatim(".")};
}

// The muted style covers the whole line, while the start time carries its own colour and font and
// stands out from it.
ui::View TodayView::nowLine(const MacModel& model) {
    return corveText(ui::Text(nowLineRuns(model)), sans(17, 26, CorveWeight::regular))
        .foregroundStyle(CorveColors{}.textMuted());
}

// Without a model there is nothing to draw, so the view is empty; without a navigator in the
// environment the shared one is used.
ui::View TodayView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    if (!model) return ui::EmptyView();
    Navigator* nav = ctx.env<NavigatorKey>();
    if (!nav) nav = &Navigator::shared();
    const std::optional<Rule> session = model->currentSession();

    // 1. The date, and the pill while a session runs (with a change time), else the start button.
    std::optional<Date> until;
    if (session) until = model->status(*session).changesAt();
    ui::View trailing;
    if (until) {
        trailing = StillwendPill{*until};
    } else {
        ui::View label = ui::HStack(ui::VerticalAlignment::center, 8.0,
                                    {ui::View(ArchIcon{14, 2}).frame(14, 14), ui::Text("Start a session")});
        // The button switches to the focus screen and starts no session itself. It captures the
        // navigator as a plain pointer, which must outlive the button.
        trailing = ui::Button(
            label, [nav] { nav->setScreen(Screen::focus); }, KeyButtonStyle{KeyButtonStyle::Kind::primary, 36, 16, 15});
    }
    // The fixed height keeps the content below in place when the pill and the button trade places.
    ui::View header = ui::HStack(ui::VerticalAlignment::center, std::nullopt,
                                 {ui::View(DateLine{model->now()}), ui::Spacer(), trailing})
                          .frame(std::nullopt, 36);

    // 2. The session with the compact goal, or the greeting, the now-line and the goal card.
    const std::string hello = greeting(*model);
    ui::View second;
    if (session) {
        second = ui::VStack(ui::HorizontalAlignment::leading, 20.0,
                            {ui::HStack(ui::VerticalAlignment::bottom, 24.0, {greetingText(hello), CompactGoal{}}),
                             SessionCard{*session}});
    } else {
        // The greeting column takes the width left over, which pushes the 360-point goal card to
        // the trailing edge.
        second = ui::HStack(
            ui::VerticalAlignment::bottom, 32.0,
            {fillingWidth(ui::VStack(ui::HorizontalAlignment::leading, 8.0, {greetingText(hello), nowLine(*model)})),
             ui::View(GoalCard{}).frame(360, std::nullopt)});
    }

    // 4. The lists: coming up (and the quick start while nothing runs) beside the most used.
    std::vector<ui::View> left{ComingUp{4}};
    // While a session runs, the quick start goes and the most used list drops from 6 entries to 4,
    // so both columns get shorter on the same condition.
    if (!session) left.push_back(QuickStart{});
    ui::View lists = ui::CustomLayout(FlexRow({1.55, 1.0}, 48, ui::VerticalAlignment::top),
                                      {ui::VStack(ui::HorizontalAlignment::leading, 28.0, std::move(left)),
                                       MostUsed{session ? 4 : 6}})
                         .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::top()});

    // Taller than a small window: the whole page scrolls, laid out at the window's width.
    ui::View page = ui::VStack(ui::HorizontalAlignment::leading, 24.0, {header, second, StatsRow{}, lists})
                        .padding(ui::EdgeInsets{14, 48, 40, 48});
    // The outer frame takes the space offered and aligns to the top, so a page shorter than the
    // window doesn't sit in its middle.
    return ui::ScrollView(fillingWidth(page), ui::Axis::vertical, ui::ScrollIndicators::hidden)
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::top()});
}

ui::View StillwendPill::body(ui::Context&) const {
    const CorveColors colors;
    std::vector<ui::Span> runs{
        ui::Span::localized(ui::LocalizedString{"Stillwend until ", {}}),
        ui::Span::verbatim(hhmm(until)).withFont(corveMonoFont(13, CorveWeight::medium)),
    };
    // The first colour is opaque, the second has an alpha of 0.14 and lets the page behind show
    // through.
    const ui::Style tint = CorveColorPair{CorveRGBA(227 / 255.0, 239 / 255.0, 232 / 255.0, 1.0),
                                          CorveRGBA(127 / 255.0, 200 / 255.0, 162 / 255.0, 0.14)}
                               .color();
    // The capsule is applied after the padding and so encloses it: a 16-point text line with 6
    // above and below gives a pill 28 points high.
    return ui::HStack(ui::VerticalAlignment::center, 8.0,
                      {ui::Circle().fill(colors.primary()).frame(8, 8),
                       corveText(ui::Text(std::move(runs)), sans(13, 16, CorveWeight::bold))
                           .foregroundStyle(colors.primary())})
        .padding(ui::EdgeInsets{6, 12, 6, 12})
        .background(ui::Capsule().fill(tint));
}

} // namespace corve
