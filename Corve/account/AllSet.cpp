/*
 * Draws the closing onboarding step and carries out its two buttons. The body builds the greeting,
 * the optional first-session line and the keys from the onboarding model, while the application
 * model, the haptics and the status-area flag come from the view environment. Starting a session
 * writes a rule and the remembered focus settings into the application state, then takes the same
 * way out as opening the app. A state flag, false for the first frame and true after it, drives
 * the entrance of the mark, texts and keys.
 */
#include "Corve/account/AllSet.hpp"

#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/account/SunriseMark.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/onboarding/Conversation.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/FirstDraw.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <cstdio>

namespace corve {

namespace {

// Used both for the session's length and for the remembered focus length, so the two stay equal.
constexpr std::int64_t kSessionMinutes = 50;

ui::View key(std::string title, KeyButtonStyle::Kind kind, std::function<void()> action) {
    return ui::Button(ui::Text(std::move(title)), std::move(action), KeyButtonStyle{kind, 44, 22, 15});
}

// The phrase carries no trailing space; firstSessionLine adds it before the time.
std::string kindPhrase(PlanSession::Kind kind) {
    switch (kind) {
    case PlanSession::Kind::evening: return "Your first evening starts at";
    case PlanSession::Kind::morning: return "Your first morning starts at";
    case PlanSession::Kind::work: return "Your first deep work starts at";
    }
    // Reached only by a value outside the three kinds, as each case returns; the lead is then a
    // lone space.
    return {};
}

// Every full stop followed by a space becomes a full stop followed by a line break.
std::string breakAfterSentences(std::string text) {
    // Replacing the space keeps the length, so the search can go on two characters further. "A. B.
    // C" matches at 1 and 4, and the characters at 2 and 5 become line breaks. A full stop that
    // ends the text has no space after it and stays as it is.
    for (std::size_t at = text.find(". "); at != std::string::npos; at = text.find(". ", at + 2)) text[at + 1] = '\n';
    return text;
}

} // namespace

std::string AllSetView::title(const std::string& displayName) {
    return displayName.empty() ? "You're all set." : "You're all set, " + displayName + ".";
}

std::optional<AllSetView::FirstSessionLine> AllSetView::firstSessionLine(const OnboardingPlan& plan,
                                                                         bool hasStatusArea) {
    // front() on an empty list is undefined, so this test must come first.
    if (plan.sessions.empty()) return std::nullopt;
    const PlanSession& first = plan.sessions.front();
    char time[16];
    // Both numbers are padded to two digits, so 7 and 5 give "07:05"; snprintf cuts off what would
    // overrun the buffer.
    std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(first.start.hour),
                  static_cast<int>(first.start.minute));
    return FirstSessionLine{
        kindPhrase(first.kind) + " ", time,
        breakAfterSentences(std::string(hasStatusArea ? words::kAllSetWaitsInTray : words::kAllSetKeepsRunning))};
}

void AllSetView::openApp(OnboardingModel& model) {
    // The all-set step is the last of every path: moving past it cancels the pending move, stops
    // the music and runs the finish callback.
    model.advance();
}

void AllSetView::startSessionNow(OnboardingModel& model, MacModel* app, platform::Haptics* haptics) {
    // The rules are held in a local because `first` below refers into them until the session is
    // committed.
    const std::vector<Rule> rules = model.plan().rules();
    if (!rules.empty() && app) {
        const Rule& first = rules.front();
        Rule session =
            Rule::blockNow("Focus", kSessionMinutes, first.difficulty, first.targets, std::nullopt, app->now());
        // blockNow is not given these two values, so they are set on the finished rule: allowOnly
        // follows the plan, while adult blocking is off whatever the plan says.
        session.allowOnly = first.allowOnly;
        session.blockAdult = false;
        // A copy is edited and handed back in one commit, so the remembered settings and the new
        // session arrive together.
        AppState state = app->state();
        state.settings.lastTargets = first.targets;
        state.settings.lastSoundscape = std::nullopt;
        state.settings.lastBlockAdult = false;
        state.settings.lastFocusMinutes = kSessionMinutes;
        state.settings.lastFocusDifficulty = first.difficulty;
        state.upsert(session);
        // The commit comes before the refresh and the rescheduling, because the notifier is given
        // the state read back from the application and must find the new session there.
        app->commit(std::move(state));
        app->refresh();
        app->notifier().reschedule(app->state(), app->engine(), app->now());
        // The next step must see no transition for the session just started.
        app->recordStatus(session);
        if (haptics) haptics->perform(platform::HapticPattern::levelChange);
        app->syncSoundscape();
    }
    // Without a rule or an application model the steps above are skipped, but the onboarding still
    // ends here.
    if (haptics) haptics->perform(platform::HapticPattern::levelChange);
    openApp(model);
}

ui::View AllSetView::body(ui::Context& ctx) const {
    const auto shown = ctx.state<bool>(false);
    if (!model) return ui::EmptyView();
    MacModel* app = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    platform::Haptics* haptics = platform ? &platform->haptics : nullptr;
    const bool visible = *shown;
    // The button actions hold the model weakly, so the view tree does not keep it alive; a press
    // after it is gone does nothing.
    std::weak_ptr<OnboardingModel> weak = model;

    std::vector<ui::View> texts{rising(sansText(ui::Text(title(model->displayName())), 40, 42, -0.02, CorveWeight::bold)
                                           .foregroundStyle(account::ink()),
                                       visible, 0.9, 8)
                                    .id("allset.title")};
    // A plan without sessions leaves the title alone in the column.
    if (const auto line = firstSessionLine(model->plan(), ctx.env<StatusAreaKey>())) {
        const ui::Font sans = CorveTextSpec(CorveTypeface::sans, 17, 22, 0, CorveWeight::regular).font();
        const ui::Font mono = corveMonoFont(17, CorveWeight::medium);
        // Three spans in one text let the time take the monospaced font while the sentence still
        // wraps and centres as a whole within 460.
        texts.push_back(rising(ui::Text({ui::Span::verbatim(line->lead).withFont(sans),
                                         ui::Span::verbatim(line->time).withFont(mono),
                                         ui::Span::verbatim(line->rest).withFont(sans)})
                                   .foregroundStyle(account::inkMuted())
                                   .lineSpacing(5)
                                   .multilineTextAlignment(ui::TextAlignment::center)
                                   .frame(460, std::nullopt),
                               visible, 1.02, 8)
                            .id("allset.line"));
    }

    auto open = [weak] {
        if (const auto m = weak.lock()) openApp(*m);
    };
    auto start = [weak, app, haptics] {
        if (const auto m = weak.lock()) startSessionNow(*m, app, haptics);
    };
    // The application and haptics pointers may be null here; startSessionNow checks both.
    const ui::View keys =
        rising(ui::HStack(ui::VerticalAlignment::center, 12,
                          {key("Open Stillwend", KeyButtonStyle::Kind::ink, open).id("allset.open"),
                           key("Start a session now", KeyButtonStyle::Kind::primary, start).id("allset.start")}),
               visible, 1.3, 8);

    // The open-ended maximum width and height centre the column in whatever space is given. The
    // light scheme is fixed because the ink colours are constants that do not follow a dark
    // appearance.
    const ui::View content = ui::VStack(ui::HorizontalAlignment::center, 28,
                                        {ui::View(SunriseMark{visible}).frame(220, 150),
                                         ui::VStack(ui::HorizontalAlignment::center, 12, std::move(texts)), keys})
                                 .frame(ui::FrameLimits{0, std::nullopt, ui::infinity, 0, std::nullopt, ui::infinity,
                                                        ui::Alignment::center()})
                                 .colorScheme(ui::ColorScheme::light);
    // Shown as the first frame is drawn, so that the sun rises and the blocks come in from that
    // frame: set on appearing, they would already be at their ends in it.
    // "Open Stillwend" is the default action.
    return ui::afterFirstDraw(defaultAction(content, open), [shown] { shown.set(true); });
}

} // namespace corve
