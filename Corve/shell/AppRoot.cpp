#include "Corve/shell/AppRoot.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/interface/Dialogs.hpp"
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/settings/UpdaterAlert.hpp"
#include "Corve/settings/WhatsNew.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMotion.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Sheets.hpp"
#include "ui/view/Views.hpp"

namespace corve {

AppRoot::Route AppRoot::route(bool onboarded, bool afterSignOut) {
    return onboarded && !afterSignOut ? Route::app : Route::onboarding;
}

ui::View AppRoot::body(ui::Context& ctx) const {
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    MacModel* model = ctx.env<ModelKey>();
    AppDelegate* delegate = ctx.env<DelegateKey>();
    const bool onboarded = platform && platform->defaults.boolValue(MacModel::kOnboardedKey).value_or(false);
    const bool afterSignOut =
        platform && platform->defaults.boolValue(MacModel::kOnboardingAfterSignOutKey).value_or(false);
    const bool signedOut = AccountStore::shared().phase() == AccountPhase::signedOut;
    const Route routed = route(onboarded, afterSignOut);
    const bool reduceMotion = ctx.environment().reduceMotion;

    // After an update, its highlights once, when the main window comes on screen.
    auto whatsNew = ctx.state<std::shared_ptr<const WhatsNewItem>>(nullptr);
    auto showPending = [whatsNew, platform] {
        if (!platform) return;
        if (auto item = WhatsNewItem::pending(platform->defaults))
            whatsNew.set(std::make_shared<const WhatsNewItem>(std::move(*item)));
    };
    ui::View content = routed == Route::app ? ui::View(MainWindow{}).id("app").onAppear(showPending)
                                            : ui::View(OnboardingFlow{}).id("onboarding");
    content = corveTransition(content.background(CorveColors{}.bg()), ui::Transition::opacity())
                  .animation(CorveMotion(CorveMotion::settle).animation(reduceMotion, false), routed);
    // Signing out sends the user back to the onboarding. Only the move from signed in to signed out
    // does: the onboarding never asks a new user to sign in, so routing every signed-out user there
    // would bring someone who just finished it straight back to its start. "corve.onboarded" stays:
    // the blocks and their enforcement go on whatever the account does.
    content = content.onChange<bool>(signedOut, [platform](const bool& was, const bool& now) {
        if (!was && now && platform) platform->defaults.setBool(MacModel::kOnboardingAfterSignOutKey, true);
    });
    // Finishing the onboarding rereads what it saved and starts enforcement.
    content = content.onChange<bool>(routed == Route::app, [model](const bool&, const bool& now) {
        if (now && model) model->reload();
    });

    if (delegate) {
        content = ui::alert(
            content,
            ui::Binding<bool>([delegate] { return delegate->isCrashPauseAlertShown(); },
                              [delegate](bool shown) {
                                  if (!shown && delegate->isCrashPauseAlertShown()) delegate->keepPaused();
                              }),
            kCrashPauseTitle, kCrashPauseMessage,
            {ui::AlertButton{"Show report", ui::AlertButton::Role::normal, [delegate] { delegate->showCrashReport(); }},
             ui::AlertButton{"Keep paused", ui::AlertButton::Role::cancel, [delegate] { delegate->keepPaused(); }},
             ui::AlertButton{"Resume", ui::AlertButton::Role::normal,
                             [delegate] { delegate->resumeAfterCrashPause(); }}});
    }
    // Both always wrap the content, shown or not, so that nothing inside changes its place.
    content = whatsNewSheet(content, whatsNew.binding());
    if (Updater* updater = ctx.env<UpdaterKey>()) content = updatePromptAlert(content, *updater);
    return withKitDialogs(content);
}

} // namespace corve
