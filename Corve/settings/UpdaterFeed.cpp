/*
 * Fetches a signed feed, downloads and stages a newer version, and swaps it in as the application
 * ends. Slow work runs on queue_ with copies of the setup and token, and its outcome is posted to
 * the run loop, where the members are used. busy_ keeps checks and downloads from overlapping, and
 * staged_ holds the verified update between download and swap. The usual path is check, stage,
 * then applicationWillTerminate; a user's install also passes through installAndRelaunch to ask
 * for the quit.
 */
#include "Corve/settings/UpdaterFeed.hpp"

#include "Corve/shell/BundleInfo.hpp"
#include "platform/Platform.hpp"

namespace corve {

namespace {

constexpr std::string_view kLogCategory = "updates";

} // namespace

FeedUpdater::FeedUpdater(Services services, UpdaterSetup setup)
    : services_(std::move(services)), setup_(std::move(setup)), queue_(services_.queues.makeQueue("corve.updates")) {
    // makeUpdateFramework leaves relaunch empty and so gets this default; applicationWillTerminate
    // calls relaunch without testing it.
    if (!services_.relaunch) services_.relaunch = relaunchUpdatedApp;
}

FeedUpdater::~FeedUpdater() {
    // Posted callbacks find alive_ expired and return without touching this object; the token is
    // for a job that may still be downloading.
    token_.cancel();
    firstCheck_.cancel();
    dailyCheck_.cancel();
}

void FeedUpdater::start(Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
    started_ = true;
    // What an earlier run left beside the application: the old folder after an update (this is
    // the new one running), or a staged one a crash kept from going in.
    auto appFolder = setup_.appFolder;
    // The queue is serial and this job goes first, so the clean-up is over before stage() can make
    // a folder with the same name prefix.
    queue_->async([appFolder] { removeUpdateLeftovers(appFolder); });
    std::weak_ptr<bool> alive = alive_;
    firstCheck_ = services_.runLoop.postAfter(kFirstCheckDelay, [this, alive] {
        if (alive.expired()) return;
        runAutomaticCheck();
        // The daily timer begins inside the first check, so automatic checks fall 60 s after start
        // and then every 86400 s from there, the second at about 86460 s. Both timers run even
        // with the setting off, because runAutomaticCheck reads it each time.
        dailyCheck_ = services_.runLoop.repeating(kCheckInterval, 60, [this, alive] {
            if (!alive.expired()) runAutomaticCheck();
        });
    });
    std::weak_ptr<bool> report = alive_;
    // Posted, not called, because Updater subscribes only after start() has returned.
    services_.runLoop.post([this, report] {
        if (!report.expired()) canCheckObservers_.notify();
    });
}

bool FeedUpdater::automaticallyChecksForUpdates() const {
    // An unset key counts as on, so a first run checks automatically.
    return services_.defaults.boolValue(kAutomaticChecksKey).value_or(true);
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on) { services_.defaults.setBool(kAutomaticChecksKey, on); }

bool FeedUpdater::automaticallyDownloadsUpdates() const {
    return services_.defaults.boolValue(kAutomaticDownloadsKey).value_or(true);
}

void FeedUpdater::setAutomaticallyDownloadsUpdates(bool on) { services_.defaults.setBool(kAutomaticDownloadsKey, on); }

bool FeedUpdater::canCheckForUpdates() const { return started_ && !busy_; }

platform::Subscription FeedUpdater::observeCanCheck(std::function<void()> observer) {
    return canCheckObservers_.add(std::move(observer));
}

platform::Subscription FeedUpdater::observePrompt(std::function<void()> observer) {
    return promptObservers_.add(std::move(observer));
}

void FeedUpdater::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    std::weak_ptr<bool> alive = alive_;
    // When check() ends and goes straight into stage(), two notices are posted, but both find
    // busy_ true again and Updater drops them as no change.
    services_.runLoop.post([this, alive] {
        if (!alive.expired()) canCheckObservers_.notify();
    });
}

void FeedUpdater::setPrompt(std::optional<UpdatePrompt> prompt) {
    prompt_ = std::move(prompt);
    promptObservers_.notify();
}

void FeedUpdater::checkForUpdates() {
    if (!canCheckForUpdates()) return;
    check(Intent::user);
}

void FeedUpdater::runAutomaticCheck() {
    if (!automaticallyChecksForUpdates() || busy_) return;
    check(Intent::automatic);
}

void FeedUpdater::check(Intent intent) {
    setBusy(true);
    std::weak_ptr<bool> alive = alive_;
    auto setup = setup_;
    auto fetch = services_.fetch;
    auto token = token_;
    auto& runLoop = services_.runLoop;
    // The job works on the copies and only passes this on to the posted closure, so it doesn't
    // depend on the object still being there.
    queue_->async([this, alive, setup, fetch, token, &runLoop, intent] {
        auto outcome = checkUpdateFeed(setup, fetch, token);
        runLoop.post([this, alive, outcome = std::move(outcome), intent] {
            if (alive.expired()) return;
            setBusy(false);
            if (const auto* failure = std::get_if<UpdateFailure>(&outcome)) {
                abort("update check failed", failure->reason, intent == Intent::user);
                return;
            }
            if (std::holds_alternative<UpdateUpToDate>(outcome)) {
                if (intent == Intent::user) setPrompt(UpdatePrompt{UpdatePrompt::Kind::upToDate, {}, {}, {}});
                return;
            }
            const auto& entry = std::get<UpdateFeedEntry>(outcome);
            offered_ = entry;
            // The whole entry is compared: with 1.3 staged, the same 1.3 entry is left alone,
            // while a feed now offering 1.4 is downloaded and replaces it.
            const bool alreadyStaged = staged_ && staged_->entry == entry;
            if (intent == Intent::automatic && automaticallyDownloadsUpdates()) {
                if (!alreadyStaged) stage(entry, Intent::automatic);
                return;
            }
            setPrompt(UpdatePrompt{UpdatePrompt::Kind::available, entry.version, entry.build, {}});
        });
    });
}

void FeedUpdater::answerPrompt(UpdateChoice choice) {
    // Copied first, as setPrompt clears prompt_ and tells its observers before the answer is acted
    // on.
    const auto shown = prompt_;
    setPrompt(std::nullopt);
    if (!shown || shown->kind != UpdatePrompt::Kind::available || !offered_) return;
    // Only an update already staged counts as installing; otherwise Updater leaves its gate shut
    // until the download is done.
    const bool ready = staged_ && staged_->entry == *offered_;
    if (callbacks_.userMadeChoice)
        callbacks_.userMadeChoice(choice, ready ? UpdateStage::installing : UpdateStage::notDownloaded);
    if (choice != UpdateChoice::install) return;
    if (ready)
        installAndRelaunch();
    else if (!busy_)
        stage(*offered_, Intent::install);
}

void FeedUpdater::stage(const UpdateFeedEntry& entry, Intent intent) {
    setBusy(true);
    std::weak_ptr<bool> alive = alive_;
    auto setup = setup_;
    auto fetch = services_.fetch;
    auto token = token_;
    auto& runLoop = services_.runLoop;
    queue_->async([this, alive, setup, entry, fetch, token, &runLoop, intent] {
        auto outcome = stageUpdate(setup, entry, fetch, token);
        runLoop.post([this, alive, outcome = std::move(outcome), intent]() mutable {
            if (alive.expired()) {
                // Nobody will swap it in: leave nothing behind.
                if (auto* staged = std::get_if<StagedUpdate>(&outcome)) discardStagedUpdate(*staged);
                return;
            }
            setBusy(false);
            if (auto* failure = std::get_if<UpdateFailure>(&outcome)) {
                abort(intent == Intent::install ? "update install failed" : "update download failed", failure->reason,
                      intent == Intent::install);
                return;
            }
            // A new update takes the place of the staged one, whose work folder must go before its
            // path is overwritten.
            if (staged_) discardStagedUpdate(*staged_);
            staged_ = std::move(std::get<StagedUpdate>(outcome));
            services_.logger.log(platform::LogLevel::info, kLogCategory,
                                 "update " + staged_->entry.version + " verified and staged");
            if (intent == Intent::install) installAndRelaunch();
        });
    });
}

void FeedUpdater::installAndRelaunch() {
    if (!staged_) return;
    // The swap waits for applicationWillTerminate, and this flag tells it that a relaunch is
    // wanted. The gate has to open before requestQuit, or a holding block could refuse the quit.
    relaunchAfterInstall_ = true;
    // Only a verified, staged update opens the quit gate.
    if (callbacks_.willInstallUpdate) callbacks_.willInstallUpdate();
    if (services_.requestQuit) services_.requestQuit();
}

void FeedUpdater::applicationWillTerminate() {
    if (!staged_) return;
    // Taken out of staged_ at once, so a second call finds nothing to swap.
    const StagedUpdate staged = *staged_;
    staged_.reset();
    // An update going in at an ordinary quit has not been announced yet; for the other case
    // installAndRelaunch already did so.
    if (!relaunchAfterInstall_ && callbacks_.willInstallUpdate) callbacks_.willInstallUpdate();
    // Recognised now, while its program is still the file beside ours: after the swap it is not.
    const platform::ServiceProcess guard =
        services_.watchdog ? services_.watchdog->process() : platform::ServiceProcess{};
    if (auto failure = swapInStagedUpdate(setup_, staged)) {
        discardStagedUpdate(staged);
        abort("update install failed", *failure, false);
        // The user asked for the application back: the old one is still in place.
        if (relaunchAfterInstall_) (void)services_.relaunch(setup_.appFolder);
        return;
    }
    services_.logger.log(platform::LogLevel::info, kLogCategory, "update " + staged.entry.version + " swapped in");
    // The watchdog keeps the old program open to reopen the application from; it opens the new one.
    using State = platform::ServiceProcess::State;
    if ((guard.state == State::running || guard.state == State::stopped) &&
        !services_.watchdog->tellProgramReplaced(guard.pid))
        services_.logger.log(platform::LogLevel::error, kLogCategory, "could not tell the watchdog of the update");
    if (!relaunchAfterInstall_) {
        // The swap was an exchange, so the work folder now holds the old application; with no
        // relaunch it can go at once.
        discardStagedUpdate(staged);
        return;
    }
    if (callbacks_.willRelaunch) callbacks_.willRelaunch();
    // The old folder is removed by the new program once it runs.
    if (auto failure = services_.relaunch(setup_.appFolder))
        services_.logger.log(platform::LogLevel::error, kLogCategory, *failure);
}

void FeedUpdater::abort(std::string_view what, const std::string& reason, bool tellUser) {
    // One line: an archive's entry names or a server's words may hold line breaks.
    std::string line = std::string(what) + ": " + reason;
    // Bytes 0x00 to 0x1f and 0x7f become spaces. The unsigned cast keeps bytes from 0x80 up, and
    // so UTF-8 text, as they are. The prompt gets the reason unchanged.
    for (auto& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    services_.logger.log(platform::LogLevel::error, kLogCategory, line);
    relaunchAfterInstall_ = false;
    if (callbacks_.didAbort) callbacks_.didAbort(line);
    if (tellUser) setPrompt(UpdatePrompt{UpdatePrompt::Kind::failed, {}, {}, reason});
}

std::unique_ptr<UpdateFramework> makeUpdateFramework(const platform::Platform& platform, const BundleInfo& bundle,
                                                     UpdateFetch fetch, std::function<void()> requestQuit) {
    const auto feed = bundle.string("CorveUpdateFeedURL");
    const auto key = parseUpdateKey(bundle.string("CorveUpdatePublicKey").value_or(""));
    const auto version = bundle.string(BundleInfo::kShortVersionKey);
    // If one of these is missing there are no checks at all. The version is needed because feeds
    // are compared with it, and the folder test leaves a package manager's copy alone.
    if (!feed || !platform::isAllowedURL(*feed) || !key || !version || !fetch ||
        !isUserReplaceableAppFolder(bundle.bundlePath()))
        return std::make_unique<NullUpdateFramework>();
    return std::make_unique<FeedUpdater>(FeedUpdater::Services{platform.runLoop,
                                                               platform.queues,
                                                               platform.defaults,
                                                               platform.logger,
                                                               std::move(fetch),
                                                               std::move(requestQuit),
                                                               {},
                                                               &platform.launchAgent},
                                         UpdaterSetup{bundle.bundlePath(), *feed, *key, *version, {}});
}

} // namespace corve
