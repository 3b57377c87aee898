/*
 * Turns a restored or stored account profile into a greeting, a card of up to three rows and a
 * button that applies the saved plan. `body` picks the profile once, gets the name and the rows
 * through the static helpers, and builds the header, card and button around them. The blocks start
 * hidden behind a state flag that is set after the first draw, then come in by their delays. The
 * button and the default action share one closure, so both take the same path into the model.
 */
#include "Corve/account/WelcomeBack.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingFigures.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/FirstDraw.hpp"
#include "ui/view/Views.hpp"

namespace corve {

namespace {

constexpr double kRowHeight = 52;

// An absent key and a value of another kind both give null. The pointer refers into `object`, so
// it holds only while that map lives and the entry stays in it.
const JSONValue* member(const std::map<std::string, JSONValue>& object, const char* key, JSONValue::Kind kind) {
    const auto found = object.find(key);
    return found != object.end() && found->second.kind() == kind ? &found->second : nullptr;
}

ui::View rowValue(const WelcomeBackView::Row& row) {
    using Kind = WelcomeBackView::Row::Kind;
    switch (row.kind) {
    case Kind::goal:
        return sansText(ui::Text(row.value), 15, 22, 0, CorveWeight::bold).foregroundStyle(account::ink()).lineLimit(1);
    case Kind::firstSession:
        return corveText(ui::Text(row.value),
                         CorveTextSpec(CorveTypeface::mono, 15, 22,
                                       CorveTextSpec::mono(15, CorveWeight::medium).tracking, CorveWeight::medium))
            .monospacedDigit()
            .foregroundStyle(account::ink());
    case Kind::target: {
        const ui::Font number = CorveTextSpec(CorveTypeface::sans, 15, 22, 0, CorveWeight::bold).font();
        const ui::Font unit = CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular).font();
        std::vector<ui::Span> spans;
        for (const auto& [value, name] : row.parts) {
            spans.push_back(ui::Span::verbatim(value).withFont(number).withColor(account::ink()));
            // The no-break space keeps a number on the same line as its unit, while the plain
            // space after the unit allows a break. Parts ("1", "h") and ("30", "min") read "1 h 30
            // min back a day".
            spans.push_back(ui::Span::verbatim("\u00A0" + name + " ").withFont(unit).withColor(account::inkMuted()));
        }
        spans.push_back(ui::Span::verbatim("back a day").withFont(unit).withColor(account::inkMuted()));
        return ui::Text(std::move(spans));
    }
    }
    return ui::EmptyView();
}

ui::View card(const std::vector<WelcomeBackView::Row>& rows) {
    std::vector<ui::View> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ui::View line = ui::HStack(ui::VerticalAlignment::center, 0,
                                   {sansText(ui::Text(rows[i].label), 15, 22, 0, CorveWeight::regular)
                                        .foregroundStyle(account::inkMuted()),
                                    ui::Spacer(16), rowValue(rows[i])})
                            .padding(ui::Edges::horizontal(), 18)
                            .frame(std::nullopt, kRowHeight);
        // The divider is an overlay on the top edge of each row but the first, so it adds no
        // height: three rows stay 3 x 52 = 156 high.
        if (i > 0)
            line = line.overlay(ui::Rectangle().fill(ui::Color::hex(account::kLine)).frame(std::nullopt, 1),
                                ui::Alignment::top());
        // `rows` gives each kind at most once, so the kind is a unique id, and a row keeps it when
        // a row above it is missing.
        lines.push_back(line.id(static_cast<std::int64_t>(rows[i].kind)));
    }
    const bool empty = rows.empty();
    // With no rows the card is drawn fully transparent but keeps its place.
    return DepthModifier{Lit::card(), 16}
        .apply(ui::VStack(ui::HorizontalAlignment::center, 0, std::move(lines)))
        .opacity(empty ? 0 : 1);
}

} // namespace

std::vector<WelcomeBackView::Row> WelcomeBackView::rows(const std::optional<AccountProfile>& profile) {
    std::vector<Row> out;
    if (!profile) return out;
    // An unset goal and an empty one both give no row.
    if (profile->goal && !profile->goal->empty()) out.push_back({Row::Kind::goal, "Your goal", *profile->goal, {}});
    if (const JSONValue* start = member(profile->plan, "firstSessionStart", JSONValue::Kind::string)) {
        // The start alone decides whether the row exists: a name without a start is dropped, a
        // start without a name is labelled with "Sessions".
        const JSONValue* name = member(profile->plan, "firstSessionName", JSONValue::Kind::string);
        out.push_back({Row::Kind::firstSession,
                       (name ? name->stringValue() : std::string("Sessions")) + " stillwend from",
                       start->stringValue(),
                       {}});
    }
    // Only a number above zero makes a target row, so `hoursParts` is called with positive hours
    // only.
    if (const JSONValue* hours = member(profile->plan, "hoursBackPerDay", JSONValue::Kind::number);
        hours && hours->numberValue() > 0)
        out.push_back({Row::Kind::target, "Your target", {}, hoursParts(hours->numberValue())});
    return out;
}

std::optional<AccountProfile> WelcomeBackView::profile(const OnboardingModel& model, const AccountStore& store) {
    if (model.restored()) return model.restored();
    return store.profile();
}

std::optional<std::string> WelcomeBackView::name(const AccountStore& store,
                                                 const std::optional<AccountProfile>& profile) {
    if (const auto& user = store.user(); user && user->name) return user->name;
    return profile ? profile->name : std::nullopt;
}

ui::View WelcomeBackView::body(ui::Context& ctx) const {
    // False until the first frame has been drawn; setting it is what brings the blocks in.
    const auto shown = ctx.state<bool>(false);
    if (!model) return ui::EmptyView();
    AccountStore* account = store ? store : &AccountStore::shared();
    MacModel* app = ctx.env<ModelKey>();
    const bool visible = *shown;
    // Resolved once per pass, so the fallback name in the greeting and the rows in the card come
    // from the same profile.
    const std::optional<AccountProfile> stepProfile = profile(*model, *account);
    // The closure outlives this call, so it holds the model weakly: it does not keep the model
    // alive, and a press after the model is gone does nothing.
    std::weak_ptr<OnboardingModel> weak = model;
    auto setUp = [weak, app] {
        if (const auto m = weak.lock()) m->applySavedPlan(app);
    };

    const ui::View header = rising(
        ui::VStack(ui::HorizontalAlignment::center, 14,
                   {ui::View(CorveMark{1, 1}).frame(44, 44),
                    sansText(ui::Text(welcomeBackLine(name(*account, stepProfile))), 40, 42, -0.02, CorveWeight::bold)
                        .foregroundStyle(account::ink())
                        .padding(ui::Edges(ui::Edge::top), 10),
                    sansText(ui::Text("Everything came with you."), 17, 26, 0, CorveWeight::regular)
                        .foregroundStyle(account::inkMuted())}),
        visible, 0, 8);
    // Delays run from 0 for the header over 0.12 for the card to 0.2 for the button and the line
    // under it, so the last two come in together.
    const ui::View details =
        ui::VStack(ui::HorizontalAlignment::center, 20,
                   {rising(card(rows(stepProfile)), visible, 0.12, 8).id("welcome.card"),
                    rising(ui::Button(ui::Text(std::string(words::kSetUpThisComputer)), setUp,
                                      KeyButtonStyle{KeyButtonStyle::Kind::ink, 44, 22, 15}),
                           visible, 0.2, 8)
                        .id("welcome.setUp"),
                    rising(sansText(ui::Text(std::string(words::kEachComputerAsks)), 13, 18, 0, CorveWeight::regular)
                               .foregroundStyle(account::inkMuted()),
                           visible, 0.2, 8)});

    const ui::View content = ui::VStack(ui::HorizontalAlignment::center, 36, {header, details.frame(420, std::nullopt)})
                                 .padding(ui::Edges(ui::Edge::bottom), 40)
                                 .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity,
                                                        ui::Alignment::center()})
                                 .colorScheme(ui::ColorScheme::light);
    // Shown as the first frame is drawn, so that the blocks come in from that frame: set on
    // appearing, the header (which has no delay) would already be in place in it.
    // "Set up this computer" is the default action.
    return ui::afterFirstDraw(defaultAction(content, setUp), [shown] { shown.set(true); });
}

} // namespace corve
