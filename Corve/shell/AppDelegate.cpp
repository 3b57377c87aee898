/*
 * Brings the application up in a fixed order and then passes its events on. The constructor
 * prepares what the windows depend on; didFinishLaunching does the remaining jobs and posts to the
 * run loop those that must wait for open windows. Afterwards quit requests go to the quit flow,
 * links to the model and then the account store, and the crash-pause answers to the model or the
 * quit flow. Free functions classify links and pick the windows to close.
 */
#include "Corve/shell/AppDelegate.hpp"
#include "Corve/settings/SettingsView.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/sound/output/OnboardingScore.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace corve {

namespace {

// Works byte by byte, which is enough for comparing with ASCII words. The cast matters because
// std::tolower is undefined for negative char values.
std::string lowercased(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::optional<DeepLinkKind> deepLinkKind(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (lowercased(url.substr(0, colon)) != "corve") return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return DeepLinkKind::other;
    rest.remove_prefix(2);
    // When none of these characters follows, end is npos and the whole rest is the authority.
    const auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // User information goes before the port because it may hold a colon itself: cutting "a:b@open"
    // at its first colon would leave "a".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (const auto port = authority.find(':'); port != std::string_view::npos) authority = authority.substr(0, port);
    if (authority.empty()) return DeepLinkKind::other;
    return lowercased(authority) == "open" ? DeepLinkKind::open : DeepLinkKind::other;
}

int closeMainWindows(const std::vector<AppWindowRecord>& windows) {
    // These point into the caller's list, which must stay unchanged while the windows close.
    std::vector<const AppWindowRecord*> chosen;
    for (const auto& window : windows) {
        if (window.identifier.find("main") != std::string::npos || window.title == "Stillwend")
            chosen.push_back(&window);
    }
    for (const auto* window : chosen)
        if (window->close) window->close();
    return static_cast<int>(chosen.size());
}

std::filesystem::path applicationStateFolder(const platform::Files& files) {
    return files.applicationSupportFolder() / "Corve";
}

AppDelegate::AppDelegate(const platform::Platform& platform, Services services)
    : platform_(platform), services_(std::move(services)) {
    if (!services_.print)
        services_.print = [](const std::string& line) {
            // Flushed after each line so that it appears at once even when standard output is a
            // pipe or a file.
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        };
    // 1. The state folder.
    stateFolder_ = services_.model.stateFolder ? *services_.model.stateFolder : applicationStateFolder(platform.files);
    // Written back so that the model, built from the same services below, uses the folder the
    // crash recorder was given.
    services_.model.stateFolder = stateFolder_;
    // 2. The crash recorder, before the model exists, so its start sees a crash loop.
    if (services_.model.installCrashRecorder)
        services_.model.installCrashRecorder(stateFolder_);
    else {
        // An injected recorder gets only the path; on this branch the delegate creates the folder
        // itself, before installing the recorder.
        platform_.files.createDirectories(stateFolder_);
        (void)installCrashRecorder(platform_.files, stateFolder_, platform_.logger);
    }
    // 3. The model, which loads the state and starts nothing.
    model_ = std::make_unique<MacModel>(platform_, services_.model);
    // 4. The update controller, before any window.
    updater_ = std::make_unique<Updater>(platform_.clocks, BundleInfo::main(),
                                         services_.makeUpdateFramework ? services_.makeUpdateFramework() : nullptr);
    // Comes last because it is given both the model and the updater. It is also declared after
    // them, so it is destroyed first.
    quitFlow_ = std::make_unique<QuitFlow>(platform_, *model_, *updater_);
}

// The hook captures this delegate but is stored outside it, so it must be cleared before the
// delegate goes.
AppDelegate::~AppDelegate() { OnboardingScore::setSharedHardcoreOverlayHook(nullptr); }

void AppDelegate::didFinishLaunching(const std::vector<std::string>& arguments) {
    // 5. The typefaces.
    if (services_.registerFonts)
        services_.registerFonts();
    else
        CorveFonts::registerFonts();
    // 6. The onboarding music falls silent under a Hardcore block screen.
    OnboardingScore::setSharedHardcoreOverlayHook([this] {
        const auto& notice = model_->blockPanel().notice();
        return notice && notice->hardcore;
    });
    // 7. Start the model, once.
    if (!model_->isStarted()) {
        // Marked before the first evaluation, so code reached from there already finds the model
        // started.
        model_->markStarted();
        model_->evaluate();
    }
    // 8.
    registerLoginItemAtLaunch();
    // 9.
    if (services_.loadAppLibrary)
        services_.loadAppLibrary();
    else
        AppLibrary::shared(platform_).load();
    // 10. After the windows have opened.
    auto alive = lifetime_.watch();
    if (std::find(arguments.begin(), arguments.end(), kRelaunchedByGuard) != arguments.end())
        platform_.runLoop.post([this, alive] {
            // The loop may reach this task after the delegate is destroyed, so the watch is asked
            // before any member is touched.
            if (!alive.alive()) return;
            if (services_.windows) closeMainWindows(services_.windows());
        });
    // 11.
    if (model_->safeMode())
        platform_.runLoop.post([this, alive] {
            if (alive.alive()) showCrashPauseAlert();
        });
}

TerminateReply AppDelegate::shouldTerminate() { return quitFlow_->shouldTerminate(isSystemQuit()); }

bool AppDelegate::isSystemQuit() const { return platform_.systemEvents.isSessionEnding(); }

void AppDelegate::registerLoginItemAtLaunch() {
    // Only a stored true keeps the login item off; a missing key counts as false, so a first
    // launch registers it.
    if (platform_.defaults.boolValue(kLoginItemOffKey).value_or(false)) return;
    if (platform_.loginItem.status() != platform::ServiceStatus::enabled) (void)platform_.loginItem.registerService();
}

// The qualification is needed: inside the class the plain name would find this member and not the
// free function.
void AppDelegate::setLoginItem(bool enabled) { corve::setLoginItem(platform_, enabled, services_.print); }

void AppDelegate::open(const std::string& url) {
    // A link the model accepts never reaches the account store.
    if (model_->handle(url)) return;
    AccountStore::shared().handleDeepLink(url);
}

void AppDelegate::setCrashPauseShown(bool shown) {
    // Setting the same state again notifies nobody. On a change the flag is stored first, so
    // observers that read it see the new value.
    if (crashPauseShown_ == shown) return;
    crashPauseShown_ = shown;
    crashPauseObservers_.notify();
}

void AppDelegate::showCrashPauseAlert() { setCrashPauseShown(true); }

void AppDelegate::resumeAfterCrashPause() {
    // The alert goes first, so its observers are told before the model leaves safe mode.
    setCrashPauseShown(false);
    model_->leaveSafeMode();
}

// Hides the alert only; the model is not told to leave safe mode.
void AppDelegate::keepPaused() { setCrashPauseShown(false); }

void AppDelegate::showCrashReport() {
    setCrashPauseShown(false);
    quitFlow_->showCrashReports();
}

} // namespace corve
