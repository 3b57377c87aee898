/*
 * Ranks the span's apps and sites by time and draws them as a card, and draws the placeholder for
 * a span without recorded days. The ranking, the first-week comparison and the site test all read
 * the same InsightsData. The model adds only the rules behind the notes, and the app library only
 * display names, so the rows are still drawn when either is absent.
 */
#include "Corve/dashboard/InsightsMostUsed.hpp"

#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/dashboard/InsightsStyle.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/foundation/WebAddress.hpp"
#include "kit/model/RuleMatching.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

constexpr std::size_t kFirstWeekDays = 7;
constexpr double kMinuteMargin = 60;

} // namespace

std::unordered_set<std::string> browserIDs(const std::vector<Usage>& days) {
    std::unordered_set<std::string> browsers;
    for (const Usage& day : days)
        for (const auto& [app, seconds] : day.apps)
            if (BrowserCatalog::isKnownBrowser(app)) browsers.insert(app);
    return browsers;
}

std::vector<Usage::Entry> MostUsedWeek::list(const InsightsData& data) {
    // The browsers come from the same days that are totalled, so a browser used on just one of
    // them is still recognised.
    return Usage::mostUsed(Usage::totals(data.days, browserIDs(data.days)), kLimit);
}

std::optional<std::string> MostUsedWeek::rowNote(const std::string& name, double seconds, const InsightsData& data,
                                                 const AppState& state) {
    // Enabled or not: the allowance is the rule's, whether it runs today or not.
    for (const Rule& rule : state.rules)
        if (rule.kind == RuleKind::openLimit && targetsApp(rule, name, name))
            return std::to_string(rule.opensPerDay) + " opens a day";
    // With fewer than seven recorded days there is no full first week to compare with.
    if (data.first.size() >= kFirstWeekDays) {
        const auto firstWeek = Usage::totals(data.first, browserIDs(data.first));
        // The margin is strict: 7200 s then and 7140 s now gives no note, while 7200 s then and
        // 7100 s now does. A name that was not used in the first week gives none either.
        if (const auto it = firstWeek.find(name); it != firstWeek.end() && it->second > seconds + kMinuteMargin)
            return "Down from " + durationText(it->second);
    }
    return std::nullopt;
}

bool MostUsedWeek::isSite(const std::string& name, const InsightsData& data) {
    // An entry does not say whether it is an app or a site, so the days' domain records decide;
    // one day with the name is enough.
    for (const Usage& day : data.days)
        if (day.domains.count(name)) return true;
    return false;
}

ui::View MostUsedWeek::body(ui::Context& ctx) const {
    const CorveColors colors;
    MacModel* model = ctx.env<ModelKey>();
    AppLibrary* library = appLibraryOf(ctx);
    const std::vector<Usage::Entry> entries = list(data);

    std::vector<ui::View> items{
        insightsText(ui::Text(std::string("Most used this ") + (data.days.size() < 8 ? "week" : "month")), 15, 20,
                     CorveWeight::bold)
            .foregroundStyle(colors.text())
            .padding(ui::Edges(ui::Edge::bottom), 8)};
    std::vector<std::pair<ui::Identity, ui::View>> rows;
    for (std::size_t p = 0; p < entries.size(); ++p) {
        const Usage::Entry& entry = entries[p];
        // Sites are tested first, so a host is not looked up as an app. Without a library the
        // recorded name is shown as it is.
        const std::string shown = isSite(entry.name, data) ? WebAddress::hostForDisplay(entry.name)
                                  : !library               ? entry.name
                                                           : library->displayName(entry.name);
        std::vector<ui::View> names{insightsText(ui::Text(shown), 15, 18, CorveWeight::regular)
                                        .foregroundStyle(colors.text())
                                        .lineLimit(1)
                                        .truncationMode(ui::TruncationMode::middle)};
        if (model)
            if (auto note = rowNote(entry.name, entry.seconds, data, model->state()))
                names.push_back(insightsText(ui::Text(*note), 13, 16, CorveWeight::regular)
                                    .foregroundStyle(colors.textMuted())
                                    .lineLimit(1)
                                    .fixedSize());
        // The figure keeps its full width and the name gives way, cut in the middle. A name line
        // of 18 pt and a note of 16 pt take 34 of the 40 pt, so rows are equally high with or
        // without a note.
        ui::View row =
            ui::HStack(
                ui::VerticalAlignment::center, 10.0,
                {ui::VStack(ui::HorizontalAlignment::leading, 0.0, std::move(names))
                     .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
                 ui::View(FigureText{figureParts(durationParts(entry.seconds)), 15, 15, colors.text(), "", false})
                     .fixedSize()
                     .layoutPriority(1)})
                .frame(std::nullopt, kRowHeight);
        // The line separates two rows, so the last one goes without.
        if (p + 1 < entries.size())
            row = row.overlay(ui::Rectangle().fill(colors.line()).frame(std::nullopt, 1), ui::Alignment::bottom());
        rows.emplace_back(ui::Identity(entry.name), row);
    }
    items.push_back(ui::ForEachIdentified(std::move(rows)));
    // Takes up the spare height, so the footnote stays at the bottom of the card under a short
    // list.
    items.push_back(ui::Spacer(0));
    items.push_back(insightsText(ui::Text("\"Down from\" is your first week."), 13, 18, CorveWeight::regular)
                        .foregroundStyle(colors.textMuted())
                        .lineLimit(1));
    ui::View card =
        ui::VStack(ui::HorizontalAlignment::leading, 4.0, std::move(items))
            .padding(ui::EdgeInsets{20, 22, 16, 22})
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()});
    return depth(card, Lit::card(), 16);
}

ui::View InsightsEmpty::body(ui::Context&) const {
    const CorveColors colors;
    ui::StrokeStyle bars;
    bars.width = 4;
    bars.cap = ui::LineCap::round;
    ui::StrokeStyle border;
    border.width = 1;
    border.dash = {4, 4};
    // Four upright strokes standing on one baseline in a 48 by 48 box, 10, 18, 14 and 24 units
    // high: a small bar chart.
    ui::View drawing =
        ui::View(SVGShape{"M10 38V28M20 38V20M30 38V24M40 38V14", 48}).stroke(colors.line(), bars).frame(48, 48);
    ui::View words = ui::VStack(
        ui::HorizontalAlignment::center, 6.0,
        {insightsText(ui::Text("Your first week starts today"), 20, 26, CorveWeight::bold)
             .foregroundStyle(colors.text()),
         insightsText(ui::Text("Insights fill in as Stillwend learns your days. Come back tomorrow evening."), 15, 22,
                      CorveWeight::regular)
             .foregroundStyle(colors.textMuted())
             .multilineTextAlignment(ui::TextAlignment::center)
             .frame(340, std::nullopt)});
    return ui::VStack(ui::HorizontalAlignment::center, 20.0, {drawing, words})
        .padding(ui::EdgeInsets{56, 32, 56, 32})
        .frame(ui::FrameLimits{{}, {}, 560, {}, {}, {}})
        .overlay(ui::RoundedRectangle(16).strokeBorder(lightDarkColor(0xC9D2C8, 0x25322C), border));
}

} // namespace corve
