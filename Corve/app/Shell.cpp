#include "Corve/app/Shell.hpp"

#include "Corve/account/AccountSetup.hpp"
#include "Corve/blocks/QuitHostDesktop.hpp"
#include "Corve/enforcement/BlockHostWindow.hpp"
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/settings/Uninstaller.hpp"
#include "Corve/settings/UninstallerLinux.hpp"
#include "Corve/settings/UpdaterFeed.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/shell/AppRoot.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/MenuBar.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/shell/WindowObservation.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "kit/enforcement/RelaunchBackoff.hpp"
#include "platform/linux/CurlHttpClient.hpp"
#include "platform/linux/DisplayLoss.hpp"
#include "platform/linux/LinuxPlatform.hpp"
#include "platform/linux/LocalSocketInstance.hpp"
#include "platform/linux/SchemeHandler.hpp"
#include "platform/linux/SignalPipe.hpp"
#include "platform/linux/gnome/GnomeShellExtension.hpp"
#include "ui/qt/host/Appearance.hpp"
#include "ui/qt/host/Application.hpp"
#include "ui/qt/host/Desktop.hpp"
#include "ui/qt/host/HostWindow.hpp"
#include "ui/qt/host/StatusPopover.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corve {

namespace {

constexpr double kWindowWidth = 1280;
constexpr double kWindowHeight = 800;

void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::filesystem::path ownExecutable() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

// This program as the handler of corve: links, through our desktop entry.
bool installLinkHandler() {
    const auto failure = platform::linux_backend::SchemeHandler::forUser(
                             "corve", BundleInfo::main().identifier() + ".desktop", "Stillwend", ownExecutable())
                             .install();
    if (failure) printLine("Corve: link handler not registered: " + *failure);
    return !failure;
}

// A link among the arguments: anything with a scheme, as the desktop hands links over.
bool isLink(const std::string& argument) {
    if (argument.empty() || argument.front() == '-') return false;
    const auto colon = argument.find(':');
    return colon != std::string::npos && colon > 0;
}

} // namespace

struct Shell::Impl {
    explicit Impl(ui::qt::Application& app) : application(app) {}

    ui::qt::Application& application;
    // Our desktop entry is there before the backends start: under KWin it grants the keys they ask for.
    bool handlerInstalled = installLinkHandler();
    platform::linux_backend::LinuxPlatform backends;
    platform::Platform platform = backends.platform();
    std::filesystem::path folder = applicationStateFolder(platform.files);
    platform::linux_backend::LocalSocketInstance instance{folder};
    std::unique_ptr<platform::linux_backend::SignalPipe> signalPipe;
    // The block screen: before the delegate, whose model shows and dismisses it until the end.
    std::unique_ptr<BlockHostDesktop> blockDesktop;
    std::unique_ptr<BlockPanel> blockPanel;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QuitHostDesktop> quitDesktop;
    ui::qt::AppearanceMonitor appearance;
    MenuBarActions actions;
    std::shared_ptr<ui::ViewWindowContent> mainContent;
    std::unique_ptr<ui::qt::HostWindow> mainWindow;
    std::unique_ptr<WindowObservation> observation;
    std::shared_ptr<ui::ViewWindowContent> popoverContent;
    std::unique_ptr<ui::qt::StatusPopover> status;
    std::unique_ptr<MenuBarObservation> popoverObservation;
    std::unique_ptr<MenuBarLabelUpdater> label;
    std::vector<platform::Subscription> subscriptions;
    bool quitting = false;

    void requestQuit() {
        if (quitting || !delegate) return;
        if (delegate->shouldTerminate() != TerminateReply::now) return;
        quitting = true;
        // The socket goes first, so that a start from here on does not hand itself to this process.
        instance.release();
        // A staged update goes in now, and its new program starts once the name is free.
        delegate->updater().applicationWillTerminate();
        application.quit(0);
    }

    void openMain(std::optional<Screen> screen) {
        if (screen) Navigator::shared().setScreen(*screen);
        if (!mainWindow) return;
        mainWindow->show();
        mainWindow->makeKey();
    }

    void placeMainWindow() {
        const auto screens = ui::qt::screens();
        ui::Rect available{0, 0, kWindowWidth, kWindowHeight};
        if (!screens.empty()) available = screens.front().available;
        const double width = std::min(kWindowWidth, available.width());
        const double height = std::min(kWindowHeight, available.height());
        mainWindow->setFrame({available.minX() + (available.width() - width) / 2,
                              available.minY() + (available.height() - height) / 2, width, height});
    }

    // Once a second with the model's clock: the tooltip's countdown, and the icon when its variant
    // changed.
    void updateStatusItem() {
        if (!label || !delegate) return;
        label->update(delegate->model(), MenuBarLabel::countdownSwitchedOn(platform), appearance.current().appearance);
    }

    ui::View withEnvironment(ui::View root) {
        platform::Platform* p = &platform;
        MacModel* model = &delegate->model();
        AppDelegate* d = delegate.get();
        Updater* updater = &delegate->updater();
        Navigator* nav = &Navigator::shared();
        const MenuBarActions* acts = &actions;
        const bool statusArea = ui::qt::StatusItem::isAvailable();
        return root.environment([p, model, d, updater, nav, acts, statusArea](ui::Environment& e) {
            e.set<ui::PlatformKey>(p);
            e.set<ModelKey>(model);
            e.set<DelegateKey>(d);
            e.set<UpdaterKey>(updater);
            e.set<NavigatorKey>(nav);
            e.set<MenuBarActionsKey>(acts);
            e.set<StatusAreaKey>(statusArea);
        });
    }

    // The item in the desktop's status area with its popover. Without a status area the main window
    // stays the way in.
    void buildStatusItem() {
        if (!ui::qt::StatusItem::isAvailable()) printLine("Corve: no status area on this desktop");
        popoverObservation = std::make_unique<MenuBarObservation>(delegate->model(), platform, [this] {
            if (popoverContent) popoverContent->host().invalidate();
        });
        std::shared_ptr<ClockReaders> readers = popoverObservation->clockReaders();
        popoverContent = std::make_shared<ui::ViewWindowContent>(
            withEnvironment(MenuBarPopover{}).environment([readers](ui::Environment& e) {
                e.set<ClockReadersKey>(readers);
            }));
        status = std::make_unique<ui::qt::StatusPopover>(platform.runLoop, popoverContent, MenuBarPopover::kWidth);
        PopoverWindow::configure(&status->popover());
        status->popover().setKeyMonitor([this](const ui::KeyEvent& k) {
            if (!MenuBarPopover::isQuitShortcut(k)) return false;
            actions.quit();
            return true;
        });
        // Chosen only while an updater can check; a copy the package manager updates has none.
        Updater& updater = delegate->updater();
        status->item().setMenu(
            {{"Check for Updates…", [&updater] { updater.checkForUpdates(); }, updater.canCheckForUpdates()}});
        subscriptions.push_back(
            updater.observe([this, &updater] { status->item().setMenuItemEnabled(0, updater.canCheckForUpdates()); }));
        ui::qt::StatusItem& item = status->item();
        label = std::make_unique<MenuBarLabelUpdater>(MenuBarLabelUpdater::Sink{
            [&item](const ui::Path& icon, ui::Appearance look) {
                item.setIcon(icon, MenuBarLabel::kIconBox, MenuBarLabel::kIconLineWidth, look);
            },
            // The countdown: beside the icon where the status area shows labels, and on hover.
            [&item](const std::string& countdown) {
                item.setToolTip(countdown);
                item.setLabel(countdown);
            }});
        updateStatusItem();
        item.show();
        // The label follows the clock; the popover rebuilds through its own observation.
        using P = MacModel::Property;
        for (auto property : {P::clock, P::state})
            subscriptions.push_back(delegate->model().observe(property, [this] { updateStatusItem(); }));
        subscriptions.push_back(platform.defaults.observe(MenuBarLabel::kCountdownKey, [this] { updateStatusItem(); }));
    }

    void buildWindows() {
        observation = std::make_unique<WindowObservation>(*delegate, Navigator::shared(), [this] {
            if (mainContent) mainContent->host().invalidate();
        });
        std::shared_ptr<ClockReaders> readers = observation->clockReaders();
        mainContent = std::make_shared<ui::ViewWindowContent>(
            withEnvironment(QuitConfirmationHost{AppRoot{}, &delegate->quitFlow()})
                .environment([this, readers](ui::Environment& e) {
                    e.set<ClockReadersKey>(readers);
                    // The onboarding holds the window at its size while it shows.
                    e.set<ui::HostingWindowKey>(mainWindow.get());
                }));
        ui::qt::WindowOptions options;
        options.kind = ui::qt::WindowKind::main;
        options.title = "Stillwend";
        options.minimumSize = {MainWindow::kMinimumWidth, MainWindow::kMinimumHeight};
        mainWindow = std::make_unique<ui::qt::HostWindow>(platform.runLoop, options, mainContent);
        // Ctrl+Q takes the quit path from the main window as from the popover.
        mainWindow->setKeyMonitor([this](const ui::KeyEvent& k) {
            if (!MenuBarPopover::isQuitShortcut(k)) return false;
            requestQuit();
            return true;
        });
        subscriptions.push_back(delegate->quitFlow().observe([this] { mainContent->host().invalidate(); }));
        placeMainWindow();

        buildStatusItem();

        const auto applyAppearance = [this](const ui::qt::DesktopAppearance& look) {
            mainWindow->setEnvironment(look.appearance, look.reduceMotion);
            status->popover().setEnvironment(look.appearance, look.reduceMotion);
            updateStatusItem();
        };
        applyAppearance(appearance.current());
        appearance.setOnChange(applyAppearance);

        // Behind a locked screen nothing of ours is seen: the windows stop their lights and clocks.
        subscriptions.push_back(platform.systemEvents.observe([this](platform::SystemEvent event) {
            if (event != platform::SystemEvent::screenLocked && event != platform::SystemEvent::screenUnlocked) return;
            const bool locked = event == platform::SystemEvent::screenLocked;
            mainWindow->setScreenLocked(locked);
            status->popover().setScreenLocked(locked);
        }));
    }
};

Shell::Shell(ui::qt::Application& application) : impl_(std::make_unique<Impl>(application)) {
    // A display connection ended by another client is a kill from outside, not a crash: the
    // watchdog brings the app back at once and counts it toward no give-up.
    platform::linux_backend::exitWithStatusOnDisplayLoss(displayLostStatus);
}

Shell::~Shell() {
    // The windows go before the delegate whose model their views read.
    if (impl_->delegate) impl_->delegate->quitFlow().setDesktop(nullptr);
    // The uninstaller's environment names the delegate's quit flow.
    CorveUninstaller::install(std::nullopt);
    impl_->subscriptions.clear();
    impl_->observation.reset();
    impl_->label.reset();
    impl_->popoverObservation.reset();
    impl_->status.reset();
    impl_->mainWindow.reset();
    impl_->popoverContent.reset();
    impl_->mainContent.reset();
}

bool Shell::claimInstance(const std::vector<std::string>& arguments) {
    using Claim = platform::SingleInstance::Claim;
    for (const auto& why : impl_->instance.refusals())
        impl_->platform.logger.log(platform::LogLevel::warning, "app", "Corve: single-instance folder refused: " + why);
    switch (impl_->instance.claim(arguments)) {
    case Claim::handedOver: return false;
    case Claim::first: return true;
    case Claim::failed: printLine("Corve: could not claim the single-instance socket; running without it"); return true;
    }
    return true;
}

void Shell::launch(const std::vector<std::string>& arguments) {
    Impl& s = *impl_;
    // SIGTERM and SIGINT take the quit path: saved, or refused while a Hardcore block holds.
    s.signalPipe = std::make_unique<platform::linux_backend::SignalPipe>(std::initializer_list<int>{SIGTERM, SIGINT},
                                                                         [&s](int) { s.requestQuit(); });

    const BundleInfo& info = BundleInfo::main();

    AppDelegate::Services services;
    Enforcer::Links links;
    links.serverBase = info.apiBaseURL();
    services.model.makeEnforcer = Enforcer::factory(s.platform, links);
    s.blockDesktop = std::make_unique<BlockHostDesktop>(s.platform.runLoop, s.backends.panelHost());
    s.blockPanel = std::make_unique<BlockPanel>(s.platform, *s.blockDesktop);
    services.model.blockPanel = s.blockPanel.get();
    services.model.stateFolder = s.folder;
    // The focus sessions' soundscapes and the session chime.
    services.model.player = &SoundscapePlayer::shared(s.platform);
    services.windows = [&s] {
        return std::vector<AppWindowRecord>{AppWindowRecord{"main", "Stillwend", [&s] {
                                                                if (s.mainWindow) s.mainWindow->hide();
                                                            }}};
    };
    // Updates from the signed feed for a copy in the user's own folder; none otherwise. An install
    // asks to quit on a later turn, through the quit gate it has just opened.
    services.makeUpdateFramework = [&s, &info] {
        return makeUpdateFramework(s.platform, info, platform::linux_backend::CurlHttpClient::perform,
                                   [&s] { s.platform.runLoop.post([&s] { s.requestQuit(); }); });
    };
    // The account, cached in account.json and signed in through the configured service: installed
    // before the delegate, whose model and windows read the shared store.
    AccountStore::installShared(makeApplicationAccountStore(
        s.platform, info, s.folder, [&s] { s.openMain(std::nullopt); },
        [](std::function<void()> callback) { return ui::qt::onApplicationActivated(std::move(callback)); }));
    s.delegate = std::make_unique<AppDelegate>(s.platform, std::move(services));
    // The update alert shows in the main window: bring it forward when one comes.
    s.subscriptions.push_back(s.delegate->updater().observe([&s] {
        if (s.delegate->updater().prompt()) s.openMain(std::nullopt);
    }));
    s.actions.openMain = [&s] {
        if (s.status) s.status->close();
        s.openMain(std::nullopt);
    };
    s.actions.quit = [&s] {
        if (s.status) s.status->close();
        s.requestQuit();
    };
    // The quit flow's confirmation raises the main window; its later "quit" asks again.
    s.quitDesktop = std::make_unique<QuitHostDesktop>(
        s.platform.runLoop,
        [&s] {
            if (s.status) s.status->close();
            s.openMain(std::nullopt);
        },
        [&s] { s.requestQuit(); });
    s.delegate->quitFlow().setDesktop(s.quitDesktop.get());
    // Uninstalling removes this user's traces and then quits through the same path.
    std::optional<std::filesystem::path> appFolder;
    if (!info.bundlePath().empty()) appFolder = info.bundlePath();
    CorveUninstaller::install(CorveUninstaller::Environment{
        s.platform,
        &s.delegate->quitFlow(),
        std::make_shared<LinuxUninstallTraces>(LinuxUninstallTraces::forUser(appFolder), s.platform.logger,
                                               std::function<void(std::string_view)>{},
                                               [] { platform::linux_backend::GnomeShellExtension::forget(); }),
        {},
        [&s] { s.requestQuit(); }});

    s.buildWindows();
    // Started again by the watchdog, the app comes back in the background: a window shown even for a
    // moment would take the focus from the app the user has in front.
    const bool relaunched =
        std::find(arguments.begin(), arguments.end(), AppDelegate::kRelaunchedByGuard) != arguments.end();
    if (!relaunched) s.mainWindow->show();
    s.delegate->didFinishLaunching(arguments);

    for (const auto& argument : arguments)
        if (isLink(argument)) s.delegate->open(argument);

    s.instance.setOnHandOver([&s](std::vector<std::string> handed) {
        const bool byGuard = std::find(handed.begin(), handed.end(), AppDelegate::kRelaunchedByGuard) != handed.end();
        if (!byGuard) s.openMain(std::nullopt);
        for (const auto& argument : handed)
            if (isLink(argument)) s.delegate->open(argument);
    });
}

} // namespace corve
