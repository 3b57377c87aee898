#include "Corve/blocks/QuitFlow.hpp"

#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/interface/Dialogs.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/MacModel.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "kit/enforcement/QuitPolicy.hpp"
#include "kit/model/DayKey.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace corve {

std::string quitRefusedIdentifier(double secondsSince1970) {
    const double minutes = std::floor(secondsSince1970 / 60);
    // Saturates: a wall clock beyond the integer's range is not worth a crash.
    constexpr double kLimit = 9.2e18;
    std::int64_t whole = 0;
    if (std::isfinite(minutes))
        whole = minutes >= kLimit    ? std::numeric_limits<std::int64_t>::max()
                : minutes <= -kLimit ? std::numeric_limits<std::int64_t>::min()
                                     : static_cast<std::int64_t>(minutes);
    return "quit.refused." + std::to_string(whole);
}

QuitFlow::QuitFlow(const platform::Platform& platform, MacModel& model, Updater& updater)
    : platform_(platform), model_(model), updater_(updater) {}

QuitFlow::~QuitFlow() = default;

TerminateReply QuitFlow::shouldTerminate(bool isSystemQuit) {
    // An update's install window is read on the wall clock, where the updater records it.
    const bool updating = updater_.quitGate().isInstallingUpdate(platform_.clocks.now());
    if (blocksEndedForQuit_ || isSystemQuit || updating || isUninstalling_) {
        model_.prepareToQuit(updating, isSystemQuit && !blocksEndedForQuit_ && !isUninstalling_);
        return TerminateReply::now;
    }
    // The user is already deciding: this request leaves that as it is.
    if (confirming_) return TerminateReply::cancel;
    const auto decision = QuitPolicy::decide(model_.liveState(), model_.engine(), model_.now(), false);
    switch (decision.kind) {
    case QuitDecision::Kind::quit: model_.prepareToQuit(false); return TerminateReply::now;
    case QuitDecision::Kind::refuse: postRefusal(); return TerminateReply::cancel;
    case QuitDecision::Kind::confirm:
        // Answered now; the user's "Quit and end blocks" later makes a new request that passes.
        if (desktop_) desktop_->activateMainWindow();
        setConfirming(true);
        return TerminateReply::cancel;
    case QuitDecision::Kind::waitingRoom:
        openQuitWaitingRoom(decision.ruleIds, decision.seconds, WaitingRoomCard::Purpose::endSession,
                            [this] { decideAgain(false); });
        return TerminateReply::cancel;
    }
    return TerminateReply::cancel;
}

void QuitFlow::postRefusal() {
    model_.notifier().post(quitRefusedIdentifier(platform_.clocks.now().unixTime()), kQuitRefusedTitle,
                           kQuitRefusedBody);
}

void QuitFlow::setConfirming(bool confirming) {
    if (confirming_ == confirming) return;
    confirming_ = confirming;
    observers_.notify();
}

void QuitFlow::answerConfirmation(bool quit) {
    setConfirming(false);
    if (quit) decideAgain(true);
}

void QuitFlow::decideAgain(bool fromConfirmation) {
    // The alert or the waiting room may have been up for minutes: what they were opened for may
    // no longer be what holds. A hardcore session that started meanwhile still refuses, a harder
    // one behind a confirmation still has its wait, and every session holding now ends.
    const auto decision = QuitPolicy::decide(model_.liveState(), model_.engine(), model_.now(), false);
    switch (decision.kind) {
    case QuitDecision::Kind::refuse: postRefusal(); return;
    case QuitDecision::Kind::waitingRoom:
        if (fromConfirmation) {
            openQuitWaitingRoom(decision.ruleIds, decision.seconds, WaitingRoomCard::Purpose::endSession,
                                [this] { decideAgain(false); });
            return;
        }
        endBlocksAndTerminate(decision.ruleIds);
        return;
    case QuitDecision::Kind::confirm: endBlocksAndTerminate(decision.ruleIds); return;
    case QuitDecision::Kind::quit: endBlocksAndTerminate({}); return;
    }
}

void QuitFlow::endBlocksAndQuit(const std::vector<UUID>& ruleIds) {
    AppState copy = model_.state();
    const Date now = model_.now();
    for (const auto& id : ruleIds) {
        const auto rule = copy.rule(id);
        if (!rule || rule->kind != RuleKind::session) continue;
        try {
            model_.engine().stop(id, copy, now);
        } catch (const CorveError&) {
            // Not running or hardcore: the others still end.
        }
    }
    model_.commit(std::move(copy));
    model_.refresh();
    model_.notifier().reschedule(model_.state(), model_.engine(), model_.now());
    blocksEndedForQuit_ = true;
    model_.prepareToQuit(false);
}

void QuitFlow::endBlocksAndTerminate(const std::vector<UUID>& ruleIds) {
    endBlocksAndQuit(ruleIds);
    if (desktop_) desktop_->terminate();
}

ui::View QuitFlow::waitingRoomContent(const WaitingRoomCard& card) const {
    platform::Platform* platform = const_cast<platform::Platform*>(&platform_);
    // On the window's own ground: the panel is an opaque window, and what the card leaves clear
    // around it would show black.
    return ui::View(card)
        .padding(kPanelInset)
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::center()})
        .background(ui::Rectangle().fill(CorvePalette::bg.color()))
        .colorScheme(ui::ColorScheme::light)
        .environment([platform](ui::Environment& e) { e.set<ui::PlatformKey>(platform); });
}

void QuitFlow::openQuitWaitingRoom(const std::vector<UUID>& ruleIds, std::int64_t seconds,
                                   WaitingRoomCard::Purpose purpose, std::function<void()> onProceed) {
    if (panel_ || !desktop_) return;
    const AppState& state = model_.state();
    std::optional<Rule> harder;
    for (const auto& id : ruleIds) {
        const auto rule = state.rule(id);
        if (rule && rule->difficulty == Difficulty::harder) {
            harder = rule;
            break;
        }
    }
    if (!harder) return;

    const RuleState ruleState = state.state(harder->id);
    const DayKey today = model_.engine().today(model_.now());
    WaitingRoomCard card;
    card.rule = *harder;
    card.wait = seconds;
    card.breaksTaken = ruleState.breaksDay && *ruleState.breaksDay == today ? ruleState.breaksTaken : 0;
    card.breakMinutes = state.settings.breakMinutes;
    card.goal = model_.goal();
    card.purpose = purpose;
    auto alive = lifetime_.watch();
    card.onBack = [this, alive] {
        if (alive.alive()) dismissQuitWaitingRoom();
    };
    card.onProceed = [this, alive, proceed = std::move(onProceed)] {
        if (alive.alive()) proceedFromQuitWaitingRoom(proceed);
    };

    panel_ = desktop_->makePanel({kPanelWidth, kPanelHeight}, waitingRoomContent(card), [this, alive] {
        if (alive.alive()) dismissQuitWaitingRoom();
    });
    if (!panel_) return;
    card_ = std::move(card);
    panel_->center();
    panel_->makeKeyAndOrderFront();
    observers_.notify();
}

void QuitFlow::retirePanel() {
    if (!panel_) return;
    panel_->orderOut();
    retired_.push_back(std::move(panel_));
    // Back and proceed run inside the panel's input handling and the card's own actions: the
    // window and the card (which holds those actions) go on a later turn.
    if (card_) retiredCards_.push_back(std::move(*card_));
    card_.reset();
    platform_.runLoop.post(lifetime_.guard([this] {
        retired_.clear();
        retiredCards_.clear();
    }));
    observers_.notify();
}

void QuitFlow::dismissQuitWaitingRoom() { retirePanel(); }

void QuitFlow::proceedFromQuitWaitingRoom(std::function<void()> onProceed) {
    if (!panel_) return;
    retirePanel();
    if (onProceed) onProceed();
}

void QuitFlow::showCrashReports() {
    platform_.fileManager.showItems({model_.stateFolder() / std::string(kCrashLedgerName)});
}

ui::View QuitConfirmationHost::body(ui::Context&) const {
    if (!flow) return content;
    QuitFlow* f = flow;
    // Listed left to right: the last is the default (Return), the cancel one answers Escape.
    return withKitDialogs(ui::alert(
        content,
        ui::Binding<bool>([f] { return f->isConfirming(); },
                          [f](bool shown) {
                              if (!shown) f->hideConfirmation();
                          }),
        kQuitConfirmTitle, kQuitConfirmMessage,
        {ui::AlertButton{kQuitEndButton, ui::AlertButton::Role::normal, [f] { f->answerConfirmation(true); }},
         ui::AlertButton{kQuitKeepButton, ui::AlertButton::Role::cancel, [f] { f->answerConfirmation(false); }}}));
}

} // namespace corve
