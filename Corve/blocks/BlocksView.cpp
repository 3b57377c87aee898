/*
 * Draws the list of blocks and the chosen block's detail from the model in the environment. Each
 * evaluation filters the model's rules, resolves the stored selection against that result, then
 * builds the sections and the detail from the same copies. The only state held here is the
 * selected id: a row's press writes it through a binding, and the next evaluation reads it back.
 * New blocks go to the navigator as drafts, so nothing here changes the model's rules.
 */
#include "Corve/blocks/BlocksView.hpp"

#include "Corve/blocks/BlockDetail.hpp"
#include "Corve/blocks/RuleStatusPill.hpp"
#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ScrollIndicators.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

constexpr double kRowHeight = 58;
constexpr double kPillColumn = 132;

CorveTextSpec sans(double size, double lineHeight, CorveWeight weight, double tracking = 0) {
    return CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight);
}

} // namespace

// Returns copies in stored order. That order matters beyond display, since selectedRule falls back
// to the front element.
std::vector<Rule> BlocksView::listedRules(const AppState& state) {
    std::vector<Rule> listed;
    for (const Rule& rule : state.rules)
        if (!rule.endsAt) listed.push_back(rule);
    return listed;
}

// An id that matches no listed rule, such as one whose rule was removed or given an end, falls
// through to the first rule just as no id does. The result is empty only when the list is.
std::optional<Rule> BlocksView::selectedRule(const std::vector<Rule>& listed, const std::optional<UUID>& selection) {
    if (selection)
        for (const Rule& rule : listed)
            if (rule.id == *selection) return rule;
    if (listed.empty()) return std::nullopt;
    return listed.front();
}

// Each call draws a fresh random id, so two drafts never stand for the same rule. Days count from
// Sunday as 1, which makes 2 to 6 Monday to Friday. The name starts empty.
Rule BlocksView::defaultBlock() {
    Schedule schedule;
    schedule.days = {2, 3, 4, 5, 6};
    schedule.start = TimeOfDay{9, 0};
    schedule.end = TimeOfDay{12, 0};
    return Rule::make(UUID::random(), "", RuleKind::session, Difficulty::harder, true, BlockTargets{}, false, false,
                      schedule, std::nullopt, 30, 3, 5, std::nullopt, std::nullopt);
}

void BlocksView::newBlock(Navigator& nav) { nav.setEditing(defaultBlock()); }

// The titles also serve as the view ids of the sections, so they must stay distinct.
std::string_view BlocksView::sectionTitle(RuleKind kind) {
    switch (kind) {
    case RuleKind::session: return "Sessions";
    case RuleKind::timeLimit: return "Time Limits";
    case RuleKind::openLimit: return "Open Limits";
    }
    return "";
}

ui::View BlockRow::body(ui::Context&) const {
    const CorveColors colors;
    ui::View text = ui::VStack(
        ui::HorizontalAlignment::leading, 2.0,
        {corveText(ui::Text(rule.name), sans(15, 20, CorveWeight::bold)).foregroundStyle(colors.text()).lineLimit(1),
         corveText(ui::View(RuleWhen{rule}), sans(13, 18, CorveWeight::regular))
             .foregroundStyle(colors.textMuted())
             .lineLimit(1)});
    // The text takes all spare width, which pushes the fixed pill column to the trailing edge and
    // lines the pills up across rows. The rectangular content shape lets the gaps between them
    // take clicks too.
    ui::View content =
        ui::HStack(ui::VerticalAlignment::center, 12.0,
                   {text.frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
                    ui::View(RuleStatusPill{rule})
                        .frame(ui::FrameLimits{kPillColumn, {}, kPillColumn, {}, {}, {}, ui::Alignment::trailing()})})
            .padding(ui::Edges::horizontal(), 10)
            .frame(std::nullopt, kRowHeight)
            .contentShape(ui::Shape::rectangle());
    if (selected) content = content.background(ui::View(DepthSurfaceView{Lit::selectedRow(), 10}));
    // The closure gets its own copy of the action, so it doesn't depend on this row value still
    // existing when the press comes.
    auto run = action;
    ui::AccessibilityInfo info;
    if (selected) info.addTraits = ui::AccessibilityTraits::selected;
    info.children = ui::AccessibilityChildren::combine;
    return ui::Button(content,
                      [run] {
                          // Calling an empty std::function would throw, so a row without an action
                          // ignores the press.
                          if (run) run();
                      })
        .accessibility(info);
}

ui::View BlocksView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    Navigator* nav = ctx.env<NavigatorKey>();
    if (!model) return ui::EmptyView();
    auto selection = ctx.state<std::optional<UUID>>(std::nullopt);
    const CorveColors colors;
    auto create = [nav] {
        if (nav) newBlock(*nav);
    };

    const std::vector<Rule> listed = listedRules(model->state());
    if (listed.empty()) {
        return ui::View(EmptyBlocks{create})
            .padding(48)
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()});
    }
    // The fallback is not written back to the state: until a row is pressed, the selection follows
    // whichever rule is first.
    const std::optional<Rule> selected = selectedRule(listed, *selection);
    auto select = selection.binding();

    ui::View plus = ui::View(
        Glyph{{GlyphLayer{"M6 1.5v9M1.5 6h9", GlyphLayer::Style::stroke(1.6)}}, 12, 12, ui::Style(ui::Color::clear())});
    ui::View newButton = ui::Button(ui::HStack(ui::VerticalAlignment::center, 6.0, {plus, ui::Text("New block")}),
                                    create, KeyButtonStyle{KeyButtonStyle::Kind::secondary, 32, 12, 13});
    ui::View header =
        ui::HStack(
            ui::VerticalAlignment::center, 0.0,
            {corveText(ui::Text("Blocks"), sans(28, 32, CorveWeight::bold, -0.01)).foregroundStyle(colors.text()),
             ui::Spacer(), newButton})
            .padding(ui::Edges::horizontal(), 8)
            .frame(std::nullopt, 36);

    std::vector<ui::View> sections;
    // Sections follow this fixed order of kinds, while the fallback follows stored order. With a
    // time limit stored before a session and nothing selected, the session is drawn on top but the
    // time limit is highlighted.
    for (const RuleKind kind : {RuleKind::session, RuleKind::timeLimit, RuleKind::openLimit}) {
        std::vector<ui::View> items{
            corveText(ui::Text(std::string(sectionTitle(kind))), sans(13, 18, CorveWeight::medium))
                .foregroundStyle(colors.textMuted())
                .padding(ui::EdgeInsets{0, 10, 6, 10})};
        for (const Rule& rule : listed) {
            if (rule.kind != kind) continue;
            const UUID id = rule.id;
            items.push_back(ui::View(BlockRow{rule, selected && selected->id == id, [select, id] { select.set(id); }})
                                .id(id.uuidString()));
        }
        // A size of 1 means only the heading was added, so a kind without rules shows no section.
        if (items.size() == 1) continue;
        sections.push_back(
            ui::VStack(ui::HorizontalAlignment::leading, 2.0, std::move(items)).id(std::string(sectionTitle(kind))));
    }
    ui::View list =
        ui::ScrollView(ui::VStack(ui::HorizontalAlignment::leading, 20.0, std::move(sections))
                           .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
                       ui::Axis::vertical, ui::ScrollIndicators::hidden);
    ui::View column =
        ui::VStack(ui::HorizontalAlignment::leading, 16.0, {header, list})
            .padding(ui::EdgeInsets{14, 16, 24, 16})
            .frame(ui::FrameLimits{kListWidth, kListWidth, kListWidth, {}, {}, ui::infinity, ui::Alignment::top()})
            .overlay(ui::Rectangle().fill(colors.line()).frame(1, std::nullopt), ui::Alignment::trailing());

    ui::View detail = ui::EmptyView();
    // The rule's id in the view id gives each block's detail its own identity; the prefix keeps it
    // apart from the row, which uses the bare id.
    if (selected) detail = ui::View(BlockDetail{*selected}).id("detail:" + selected->id.uuidString());
    return ui::HStack(ui::VerticalAlignment::top, 0.0, {column, detail})
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()});
}

} // namespace corve
