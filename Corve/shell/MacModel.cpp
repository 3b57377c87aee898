#include "Corve/shell/MacModel.hpp"

#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "kit/enforcement/GuardWindow.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Text.hpp"
#include "kit/foundation/Url.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace corve {

namespace {

template <class T>
std::optional<T> readRecord(const platform::Files& files, const std::filesystem::path& file) {
    const auto bytes = files.read(file);
    if (!bytes) return std::nullopt;
    try {
        return json::decodeText<T>(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <class T>
void writeRecord(platform::Files& files, const std::filesystem::path& file, const T& value) {
    std::string bytes;
    try {
        bytes = json::encodeText(value);
    } catch (const std::exception&) {
        return;
    }
    files.writeAtomically(file, bytes);
}

std::filesystem::path defaultStateFolder(const platform::Files& files) {
    return files.applicationSupportFolder() / "Corve";
}

// Whole hours since 1970, for notices shown at most once per clock hour.
std::int64_t unixHour(Date date) {
    const double hours = std::floor(date.unixTime() / 3600);
    if (!(hours == hours)) return 0;
    return static_cast<std::int64_t>(std::clamp(hours, -9.2e18, 9.2e18));
}

} // namespace

MacModel::MacModel(const platform::Platform& platform) : MacModel(platform, Services{}) {}

MacModel::MacModel(const platform::Platform& platform, Services services)
    : platform_(platform),
      services_(std::move(services)),
      folder_(services_.stateFolder ? *services_.stateFolder : defaultStateFolder(platform.files)),
      store_(folder_ / "state.json"),
      usageURL_(folder_ / "usage.json"),
      historyURL_(folder_ / "history.json"),
      limitAlertsURL_(folder_ / "limit-alerts.json"),
      engine_(Calendar::current()),
      notifier_(platform.notifications, platform.defaults),
      vault_(platform.files, platform.keychain, folder_),
      panel_(services_.blockPanel ? *services_.blockPanel : ownPanel_) {
    const Date wall = platform_.clocks.now();
    clock_ = wall;
    nowStorage_ = wall;
    lastTick_ = monotonicNow();
    lastSave_ = lastTick_;
    platform_.files.createDirectories(folder_);

    auto loaded = store_.loadChecked();
    storeHealth_ = loaded.health;
    // No trusted time exists yet: the commitments are judged by the wall clock.
    auto restored = vault_.ledger.restore(loaded.state, wall, readClock());
    if (restored.repaired) {
        store_.save(restored.state);
        state_ = std::move(restored.state);
    } else {
        state_ = std::move(loaded.state);
    }

    // The day files: defaults for whatever is missing or damaged; a stored day that is not today
    // goes into the history (written by the next save).
    limitAlerts_ = readRecord<LimitAlertLedger>(platform_.files, limitAlertsURL_).value_or(LimitAlertLedger{});
    history_ = readRecord<History>(platform_.files, historyURL_).value_or(History{});
    const Calendar calendar = Calendar::current();
    const DayKey today(wall, calendar);
    auto stored = readRecord<Usage>(platform_.files, usageURL_);
    if (stored && stored->day == today) {
        usageStorage_ = std::move(*stored);
    } else {
        if (stored) history_.record(*stored, calendar);
        usageStorage_ = Usage(today);
    }

    for (std::size_t i = 0; i < state_.rules.size(); ++i)
        lastStatus_.insert_or_assign(state_.rules[i].id, statuses()[i]);
}

MacModel::~MacModel() {
    timer_.cancel();
    storeReload_.cancel();
}

ClockReading MacModel::readClock() const {
    return ClockReading(platform_.clocks.now(), platform_.clocks.uptime(), platform_.clocks.bootSession());
}

double MacModel::monotonicNow() const { return platform_.clocks.uptime(); }

std::int64_t MacModel::minuteNumber(Date date) {
    const double minutes = std::floor(date.secondsSinceReferenceDate / 60);
    if (!(minutes == minutes)) return 0;
    return static_cast<std::int64_t>(std::clamp(minutes, -9.2e18, 9.2e18));
}

platform::Subscription MacModel::observe(Property property, std::function<void()> onChange) {
    return observers_[static_cast<std::size_t>(property)].add(std::move(onChange));
}

void MacModel::notify(Property property) { observers_[static_cast<std::size_t>(property)].notify(); }

std::optional<std::string> MacModel::goal() const {
    if (!state_.settings.goal) return std::nullopt;
    std::string trimmed = text::trimmed(*state_.settings.goal);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// MARK: - Statuses

const std::vector<RuleStatus>& MacModel::statuses() const {
    if (!statusesAt_ || *statusesAt_ != nowStorage_) recomputeStatuses(nowStorage_);
    return statuses_;
}

void MacModel::recomputeStatuses(Date at) const {
    statuses_.clear();
    statuses_.reserve(state_.rules.size());
    for (const Rule& rule : state_.rules) {
        const auto found = state_.states.find(rule.id);
        statuses_.push_back(engine_.status(rule, found != state_.states.end() ? found->second : RuleState{}, at));
    }
    statusesAt_ = at;
}

void MacModel::addMissingStatuses() {
    const auto& current = statuses();
    for (std::size_t i = 0; i < state_.rules.size(); ++i) lastStatus_.try_emplace(state_.rules[i].id, current[i]);
}

bool MacModel::isHardcoreRunning() const {
    const auto& current = statuses();
    for (std::size_t i = 0; i < state_.rules.size(); ++i) {
        const Rule& rule = state_.rules[i];
        if (rule.kind == RuleKind::session && rule.difficulty == Difficulty::hardcore && current[i].isEngaged())
            return true;
    }
    return false;
}

std::vector<Rule> MacModel::runningRules() const {
    std::vector<Rule> running;
    const auto& current = statuses();
    for (std::size_t i = 0; i < state_.rules.size(); ++i) {
        if (current[i].isEngaged()) running.push_back(state_.rules[i]);
    }
    return running;
}

// MARK: - Observed setters

void MacModel::setState(AppState state) {
    if (state == state_) return;
    state_ = std::move(state);
    statusesAt_.reset();
    notify(Property::state);
}

void MacModel::setNow(Date date) {
    nowStorage_ = date;
    if (clock_ != date) {
        clock_ = date;
        notify(Property::clock);
    }
    recomputeStatuses(date);
    const std::int64_t minute = minuteNumber(date);
    if (minute == shownMinute_ && statuses_ == shownStatuses_) return;
    shownMinute_ = minute;
    shownStatuses_ = statuses_;
    notify(Property::now);
}

void MacModel::setUsage(Usage usage) {
    usageStorage_ = std::move(usage);
    auto snapshot = UsageShown::of(usageStorage_, shownMinute_);
    if (shownUsage_ && *shownUsage_ == snapshot) return;
    shownUsage_ = std::move(snapshot);
    notify(Property::usage);
}

void MacModel::setRunning(bool running) {
    if (isRunning_ == running) return;
    isRunning_ = running;
    notify(Property::isRunning);
}

void MacModel::setSafeMode(bool safeMode) {
    if (safeMode_ == safeMode) return;
    safeMode_ = safeMode;
    notify(Property::safeMode);
}

// MARK: - Lifecycle

void MacModel::evaluate() {
    if (!started_) return;
    if (platform_.defaults.boolValue(kOnboardedKey).value_or(false))
        start();
    else
        stop();
}

void MacModel::start() {
    if (isRunning_) return;
    setRunning(true);

    if (firstStartDone_) {
        if (enforcer_) {
            enforcer_->setPaused(safeMode_);
            enforcer_->reinstallGuardAgent();
        }
    } else {
        firstStartDone_ = true;
        bool crashed = false;
        if (services_.installCrashRecorder) {
            crashed = services_.installCrashRecorder(folder_);
        } else {
            installCrashRecorder(platform_.files, folder_, platform_.clocks.now());
            crashed = crashedRecently();
        }
        setSafeMode(SafeModePolicy::shouldPause(crashed, isHardcoreRunning()));
        if (services_.makeEnforcer) {
            enforcer_ = services_.makeEnforcer(*this, folder_);
            if (enforcer_) enforcer_->start(safeMode_);
        }
        postStoreHealth();
    }

    setNow(enforcer_ ? enforcer_->tick() : platform_.clocks.now());
    if (!folderWatch_) watchStoreFolder();
    lastTick_ = monotonicNow();
    lastStatus_.clear();
    const auto& current = statuses();
    for (std::size_t i = 0; i < state_.rules.size(); ++i) lastStatus_.insert_or_assign(state_.rules[i].id, current[i]);

    timer_ = platform_.runLoop.repeating(kTickInterval, kTickTolerance, lifetime_.guard([this] { tick(); }));
    tick();
    reschedule();
}

void MacModel::stop() {
    const bool wasRunning = isRunning_;
    setRunning(false);
    timer_.cancel();
    timer_ = {};
    if (enforcer_) enforcer_->stop();
    panel_.dismiss();
    if (playingFor_) {
        if (services_.player) services_.player->stop();
        playingFor_.reset();
    }
    reschedule();
    if (wasRunning) save();
}

void MacModel::tick() {
    if (!isRunning_) return;
    const double reading = monotonicNow();
    const double elapsed = reading - lastTick_;
    lastTick_ = reading;
    lastElapsed_ = elapsed;

    setNow(enforcer_ ? enforcer_->tick() : platform_.clocks.now());
    sampleUsage(elapsed);
    restoreCommitments();
    updateVault();
    rollDay();
    // Not a number, negative (the clock started over) or a long gap (sleep) credit at most 5 s.
    accumulateFocus(elapsed > 0 ? std::min(elapsed, kMaxFocusStep) : 0.0);
    updateVacation();
    trackTransitions();
    enforceTimeLimits();
    sendLimitAlerts();
    dismissStaleNotice();
    syncSoundscape();
    if (lastSave_ > reading || reading - lastSave_ >= kSaveInterval) save();
    rescheduleEachMinute();
}

void MacModel::commit(AppState state) {
    ++localWrites_;
    store_.save(state);
    setState(std::move(state));
    updateVault();
}

void MacModel::refresh() {
    if (!isRunning_) return;
    setNow(enforcer_ ? enforcer_->tick() : nowStorage_);
}

void MacModel::reload() {
    auto loaded = store_.loadChecked();
    // A load that found nothing readable would put an empty state in place of good rules, and the
    // next commit would write it over both copies: keep what is in memory instead.
    if (loaded.health == Store::Health::ok || loaded.health == Store::Health::restoredFromBackup) {
        auto restored = vault_.ledger.restore(loaded.state, nowStorage_, readClock());
        setState(std::move(restored.state));
        addMissingStatuses();
    }
    evaluate();
    refresh();
    reschedule();
}

void MacModel::save() {
    // Before writing, so that a failing write is not retried before the next interval.
    lastSave_ = monotonicNow();
    writeRecord(platform_.files, usageURL_, usageStorage_);
    writeRecord(platform_.files, historyURL_, history_);
}

void MacModel::prepareToQuit(bool forUpdate) {
    save();
    panel_.dismiss();
    if (!enforcer_) return;
    const std::optional<Date> nextStart = forUpdate ? std::optional<Date>(platform_.clocks.now().adding(60))
                                                    : guardWindow(engine_, state_, nowStorage_).nextStart;
    enforcer_->releaseForQuit(nextStart);
}

void MacModel::leaveSafeMode() {
    setSafeMode(false);
    if (enforcer_) {
        enforcer_->setPaused(false);
        CrashLedger ledger = readCrashLedger(platform_.files, enforcer_->folder());
        ledger.reset();
        writeCrashLedger(platform_.files, ledger, enforcer_->folder());
    }
    tick();
}

void MacModel::reschedule() { notifier_.reschedule(state_, engine_, nowStorage_); }

// MARK: - Steps

void MacModel::sampleUsage(double) {}

void MacModel::restoreCommitments() {
    const HoldLedger& ledger = vault_.ledger;
    const ClockReading reading = readClock();
    // Without a running hold or a later pass the restore would change nothing: skip its copy.
    const bool anyRunning = std::any_of(ledger.holds.begin(), ledger.holds.end(), [&](const HoldLedger::Hold& hold) {
        return HoldVault::isActive(hold, nowStorage_, reading);
    });
    const bool laterPass = ledger.emergencyPassUsedAt &&
                           (!state_.emergencyPassUsedAt || *ledger.emergencyPassUsedAt > *state_.emergencyPassUsedAt);
    if (!anyRunning && !laterPass) return;
    auto restored = ledger.restore(state_, nowStorage_, reading);
    if (restored.repaired) commit(std::move(restored.state));
}

void MacModel::updateVault() {
    const ClockReading reading = readClock();
    HoldLedger captured = HoldLedger::capture(state_, engine_, nowStorage_, reading);
    if (captured.holdsKey() == vault_.ledger.holdsKey()) return;

    // A commitment that still runs by the vault's own clock stays, even when the state lost it.
    std::vector<HoldLedger::Hold> active;
    for (const auto& hold : vault_.ledger.holds) {
        if (HoldVault::isActive(hold, nowStorage_, reading)) active.push_back(hold);
    }
    if (active.empty()) {
        vault_.ledger = std::move(captured);
    } else {
        HoldLedger kept = vault_.ledger;
        kept.keepOnly(std::move(active));
        vault_.ledger = HoldLedger::merged({captured, kept});
    }
    vault_.save();
}

void MacModel::rollDay() {}
void MacModel::accumulateFocus(double) {}
void MacModel::updateVacation() {}
void MacModel::trackTransitions() {}
void MacModel::enforceTimeLimits() {}
void MacModel::sendLimitAlerts() {}
void MacModel::syncSoundscape() {}

void MacModel::dismissStaleNotice() {
    const auto& notice = panel_.notice();
    if (!notice || !enforcer_) return;
    if (const auto* site = notice->thing.asSite()) {
        if (URLComponents::parse(site->url) && enforcer_->isBlockedURL(site->url)) return;
    } else if (const auto* app = notice->thing.asApp()) {
        if (enforcer_->isBlocked(app->bundleID)) return;
    }
    // A screen that leads to the waiting room stays until the user acts.
    if (!notice->opensWaitingRoom) panel_.dismiss();
}

void MacModel::rescheduleEachMinute() {
    const std::int64_t minute = minuteNumber(nowStorage_);
    if (rescheduledMinute_ == minute) return;
    rescheduledMinute_ = minute;
    reschedule();
}

void MacModel::postStoreHealth() {
    const std::string hour = std::to_string(unixHour(platform_.clocks.now()));
    switch (storeHealth_) {
    case Store::Health::ok:
    case Store::Health::empty: return;
    case Store::Health::restoredFromBackup:
        notifier_.post("store.restored." + hour, "Stillwend restored your blocks",
                       "Its settings file was damaged, so Stillwend used the last good copy.");
        return;
    case Store::Health::failedOpen:
        notifier_.post("store.failed." + hour, "Stillwend couldn't read your blocks",
                       "Its settings file was damaged, so nothing is blocked right now. The damaged file is kept "
                       "for diagnosis.");
        return;
    }
}

// MARK: - Reload after outside changes

void MacModel::watchStoreFolder() {
    folderWatch_ = platform_.files.watch(folder_, lifetime_.guard([this] { scheduleReload(); }));
}

void MacModel::scheduleReload() {
    storeReload_.cancel();
    storeReload_ = platform_.runLoop.postAfter(kReloadDebounce, lifetime_.guard([this] { beginReload(); }));
}

void MacModel::beginReload() {
    if (!reloadQueue_) reloadQueue_ = platform_.queues.makeQueue("corve.store.reload");
    const std::int64_t noted = localWrites_;
    reloadQueue_->async([store = store_, runLoop = &platform_.runLoop, watch = lifetime_.watch(), this, noted] {
        auto loaded = store.loadChecked();
        if (loaded.health != Store::Health::ok) return;
        runLoop->post([watch, this, state = std::move(loaded.state), noted]() mutable {
            if (watch.alive()) applyReload(std::move(state), noted);
        });
    });
}

void MacModel::applyReload(AppState loaded, std::int64_t notedWrites) {
    // A read that began before a local write could undo it.
    if (localWrites_ != notedWrites) return;
    // The usual outcome: the process's own writes fire the watch as well.
    if (loaded == state_) return;
    auto restored = vault_.ledger.restore(loaded, nowStorage_, readClock());
    if (restored.repaired)
        commit(std::move(restored.state));
    else
        setState(std::move(loaded));
    addMissingStatuses();
    refresh();
    reschedule();
}

} // namespace corve
