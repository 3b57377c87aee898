#include "Corve/settings/SettingsView.hpp"

#include "Corve/account/AccountSettingsSection.hpp"
#include "Corve/account/AccountStore.hpp"
#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/interface/Lights.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/settings/BlockScreenLine.hpp"
#include "Corve/settings/SettingsAlwaysAllowed.hpp"
#include "Corve/settings/SettingsCards.hpp"
#include "Corve/settings/SettingsSections.hpp"
#include "Corve/settings/Uninstaller.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/ScrollIndicators.hpp"
#include "ui/view/Sheets.hpp"

#include <memory>
#include <tuple>

namespace corve {

using settings::sans;

namespace {

ui::FrameLimits fillWidth(ui::Alignment alignment = ui::Alignment::leading()) {
    return ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, alignment};
}

// Keeps the subscriptions to the two stored defaults while the pane is on screen: a change made
// elsewhere bumps a counter of the pane's state, which redraws it.
struct DefaultsWatch {
    std::vector<platform::Subscription> subscriptions;
};

} // namespace

ui::View SettingsView::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    if (!model || !platform) return ui::EmptyView();
    Updater* updater = ctx.env<UpdaterKey>();

    // Read once when the settings screen is entered; the state below keeps them while it stays.
    const auto entering = ctx.state(std::make_shared<bool>(true));
    const bool first = **entering;
    **entering = false;
    const auto openAtLogin = ctx.state<bool>(first && isOpenAtLogin(*platform));
    const auto pagesReadable = ctx.state<bool>(first && platform->accessibility.isTrusted(false));
    const auto goal = ctx.state<std::string>(std::string());
    const auto confirmPass = ctx.state<bool>(false);
    const auto confirmUninstall = ctx.state<bool>(false);
    const auto uninstallError = ctx.state<std::optional<std::string>>(std::nullopt);
    const auto notifications =
        ctx.state<platform::NotificationAuthorization>(platform::NotificationAuthorization::notDetermined);
    const auto defaultsChanges = ctx.state<int>(0);
    const auto watch = ctx.state(std::make_shared<DefaultsWatch>());
    if (first) {
        auto bump = [changes = defaultsChanges] { changes.set(changes.get() + 1); };
        (*watch)->subscriptions.push_back(platform->defaults.observe(kMenuBarCountdownKey, bump));
        (*watch)->subscriptions.push_back(platform->defaults.observe(BlockScreenLineInfo::kDefaultsKey, bump));
    }

    SettingsSections sections;
    sections.model = model;
    sections.platform = platform;
    sections.updater = updater;
    sections.player = player;
    sections.openAtLogin = openAtLogin.get();
    sections.setOpenAtLogin = [platform, openAtLogin](bool on) {
        openAtLogin.set(setOpenAtLogin(*platform, on, [openAtLogin](bool enabled) { openAtLogin.set(enabled); }));
    };
    sections.notifications = notifications.get();
    sections.requestNotifications = [platform, model, notifications] {
        requestNotifications(
            *platform, model->notifier().center(),
            [notifications](platform::NotificationAuthorization status) { notifications.set(status); });
    };
    sections.pagesReadable = pagesReadable.get();
    sections.waitsForNewLogin = platform->workspace.pendingSetup() == platform::WorkspaceSetup::newLogin;
    sections.goal = goal.binding();
    sections.confirmPass = confirmPass.binding();
    sections.confirmUninstall = confirmUninstall.binding();
    sections.uninstallError = uninstallError.get();
    sections.blockedReason = blockedReason ? blockedReason() : AccountStore::shared().signOutBlockedReason();

    ui::View title = corveText(ui::Text("Settings"), sans(28, 32, CorveWeight::bold, -0.01))
                         .foregroundStyle(CorveColors().text())
                         .frame(std::nullopt, 36);

    // The sections built from what they show: one whose inputs are the same as at the last drawing is
    // kept as it was, not built again (the pane runs on every change of the model).
    const SettingsSections& s = sections;
    const auto kept = [&s]<class T>(T inputs, ui::View (SettingsSections::*make)() const) {
        return ui::View(ui::Memo<T>{std::move(inputs), [s, make](const T&) { return (s.*make)(); }});
    };
    const bool countdownOn = platform->defaults.boolValue(kMenuBarCountdownKey).value_or(true);
    // Protection follows the clock only through the pass's return, which moves when the week is over:
    // the day it shows is its input (a change of time zone shows too). Its always-allowed row reads
    // the model itself.
    const std::optional<Date> passBack = passReturn(model->state(), model->now());
    const std::optional<std::string> passBackText =
        passBack ? std::optional<std::string>(passDateText(*passBack, Calendar::current())) : std::nullopt;
    std::vector<ui::View> left{
        kept(std::tuple(s.openAtLogin, countdownOn, s.notifications, platform->notifications.hasSystemSettings()),
             &SettingsSections::general),
        kept(std::tuple(BlockScreenLineInfo::stored(platform->defaults), model->goal()),
             &SettingsSections::blockScreen),
        kept(std::tuple(passBackText, model->runningRules().empty()), &SettingsSections::protection)};
    if (updater)
        left.push_back(kept(std::tuple(updater->automaticallyUpdates(), updater->canCheckForUpdates(),
                                       updater->version(), updater->build()),
                            &SettingsSections::updates));
    // The account card and the volume slider follow their store and player themselves, also while
    // their section is kept; the store and the player they are given are inputs all the same.
    std::vector<ui::View> right{
        kept(std::tuple(s.blockedReason, &AccountStore::shared()), &SettingsSections::account),
        kept(std::tuple(s.goal.get(), weeklyFocusHours(model->state().settings)), &SettingsSections::goalSection),
        kept(std::tuple(defaultSoundLabel(model->state().settings), s.player), &SettingsSections::soundscapes),
        kept(std::tuple(s.pagesReadable, s.waitsForNewLogin), &SettingsSections::blocking),
        kept(std::tuple(model->isHardcoreRunning(), s.uninstallError), &SettingsSections::uninstall)};
    ui::View columns =
        ui::HStack(ui::VerticalAlignment::top, 24.0,
                   {ui::VStack(ui::HorizontalAlignment::leading, 20.0, std::move(left)).frame(fillWidth()),
                    ui::VStack(ui::HorizontalAlignment::leading, 20.0, std::move(right)).frame(fillWidth())})
            .padding(ui::Edges(ui::Edge::bottom), 8);
    std::vector<ui::View> scrolled;
    if (model->safeMode()) scrolled.push_back(sections.crashNotice().id("crashNotice"));
    scrolled.push_back(columns.id("columns"));
    ui::View scroll =
        ui::ScrollView(ui::VStack(ui::HorizontalAlignment::leading, 0.0, std::move(scrolled)).frame(fillWidth()),
                       ui::Axis::vertical, ui::ScrollIndicators::hidden);

    ui::View pane =
        ui::VStack(ui::HorizontalAlignment::leading, 20.0, {title, scroll})
            .padding(ui::EdgeInsets{14, 48, 32, 48})
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, ui::infinity, ui::Alignment::topLeading()});
    pane = ui::popupMenuLayer(pane);

    // Whenever the application becomes active: Accessibility only.
    pane = pane.onChange(
        ctx.environment().isActive,
        std::function<void(const bool&, const bool&)>([platform, pagesReadable](const bool&, const bool& active) {
            if (active) pagesReadable.set(platform->accessibility.isTrusted(false));
        }));
    // Each time the pane comes on screen: Accessibility, the goal field, the notification status.
    pane = pane.onAppear([platform, model, pagesReadable, goal, notifications] {
        pagesReadable.set(platform->accessibility.isTrusted(false));
        goal.set(loadedGoal(*model));
        platform->notifications.authorizationStatus(
            [notifications](platform::NotificationAuthorization status) { notifications.set(status); });
    });

    pane = ui::alert(pane, confirmPass.binding(), "Use your emergency pass?",
                     "Every running block ends, Hardcore included. The pass comes back in 7 days.",
                     {ui::AlertButton{"End every block now", ui::AlertButton::Role::destructive,
                                      [model] { model->useEmergencyPass(); }},
                      ui::AlertButton{"Cancel", ui::AlertButton::Role::cancel, {}}});
    auto run = uninstall;
    pane =
        ui::alert(pane, confirmUninstall.binding(), "Uninstall Stillwend?", std::string(words::kDeleteHistoryWarning),
                  {ui::AlertButton{"Uninstall and quit", ui::AlertButton::Role::destructive,
                                   [model, run, uninstallError] {
                                       auto failed = [uninstallError](std::optional<std::string> failure) {
                                           // A later attempt that fails replaces the text; one that goes on
                                           // leaves it.
                                           if (failure) uninstallError.set(std::move(failure));
                                       };
                                       if (run)
                                           run(*model, failed);
                                       else
                                           CorveUninstaller::uninstall(
                                               *model, [failed](std::optional<CorveUninstaller::Failure> f) {
                                                   if (f) failed(CorveUninstaller::description(*f));
                                               });
                                   }},
                   ui::AlertButton{"Cancel", ui::AlertButton::Role::cancel, {}}});
    // The account's delete sheet covers the whole pane, as the confirmations above do.
    return accountSheetLayer(std::move(pane));
}

} // namespace corve
