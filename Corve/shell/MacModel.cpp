#include "Corve/shell/MacModel.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/enforcement/CrashRecorder.hpp"
#include "Corve/settings/UninstallerFlag.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "kit/enforcement/GuardWindow.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/engine/EngineRefusal.hpp"
#include "kit/engine/UsageLedger.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Text.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/DomainInput.hpp"
#include "platform/RecordFile.hpp"
#include "platform/SetAside.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace corve {

namespace {

// A Hardcore block holds by the state at the trusted time, or a commitment of the ledger still runs
// by this boot's uptime, which no clock setting moves: the crash pause never opens then.
bool hardcoreHeld(bool runningInState, const HoldLedger& ledger, Date now, const ClockReading& reading) {
    if (runningInState) return true;
    return std::any_of(ledger.holds.begin(), ledger.holds.end(),
                       [&](const HoldLedger::Hold& hold) { return HoldLedger::isRunning(hold, now, reading); });
}

} // namespace

namespace {

// A record that could not be written stays in memory and goes out with the next save; the log says
// so. False when it was not written (with its last good copy).
template <class T>
bool writeRecord(const platform::Platform& platform, const std::filesystem::path& file, const T& value) {
    // The state folder is on its way out: nothing is written back into it.
    if (isUninstalling()) return true;
    std::string bytes;
    try {
        bytes = json::encodeText(value);
    } catch (const std::exception&) {
        platform.logger.log(platform::LogLevel::error, "model",
                            "Corve: could not write " + file.filename().string() + ": no JSON form");
        return true; // nothing that more room would fix
    }
    if (platform::writeRecordWithCopy(platform.files, file, bytes)) return true;
    platform.logger.log(platform::LogLevel::error, "model", "Corve: could not write " + file.filename().string());
    return false;
}

std::filesystem::path defaultStateFolder(const platform::Files& files) {
    return files.applicationSupportFolder() / "Corve";
}

// One notice for the files set aside as damaged since the last, naming what each is kept as, and a
// log line for each. Each kept name is new (it carries the time it was set aside): told once.
void tellSetAside(const platform::Platform& platform, Notifier& notifier) {
    const auto setAside = platform::takeSetAside(platform.files);
    if (setAside.empty()) return;
    std::string kept;
    for (const auto& file : setAside) {
        platform.logger.log(platform::LogLevel::error, "files",
                            "Corve: told the user that " + file.file.string() + " was damaged and is kept as " +
                                file.keptAs.filename().string());
        if (!kept.empty()) kept += ", ";
        kept += file.keptAs.filename().string();
    }
    const std::string id = "damaged." + setAside.front().keptAs.filename().string();
    if (setAside.size() == 1) {
        notifier.post(id, "Stillwend set a damaged file aside",
                      setAside.front().file.filename().string() +
                          " was damaged, so Stillwend set it aside. It is kept in the same folder as " + kept + ".");
    } else {
        notifier.post(id, "Stillwend set damaged files aside",
                      "Some of Stillwend's files were damaged, so it set them aside. They are kept in the same "
                      "folder as " +
                          kept + ".");
    }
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
      vault_(platform.files, platform.keychain, platform.logger, folder_),
      panel_(services_.blockPanel ? *services_.blockPanel : ownPanel_) {
    const Date wall = platform_.clocks.now();
    clock_ = wall;
    nowStorage_ = wall;
    lastTick_ = monotonicNow();
    lastSave_ = lastTick_;
    platform_.files.createPrivateFolder(folder_);
    // One copy of the program runs per state folder and it is starting: a temporary file there is
    // what a killed write left behind.
    platform_.files.removeStaleTemporaries(folder_);

    auto loaded = store_.loadChecked();
    storeHealth_ = loaded.health;
    // No trusted time exists yet: the commitments are judged by the wall clock.
    auto restored = vault_.ledger.restore(loaded.state, wall, readClock());
    if (restored.repaired) {
        saveState(restored.state);
        state_ = std::move(restored.state);
    } else {
        state_ = std::move(loaded.state);
    }

    // The day files, each else its last good copy, else the default; a damaged file is moved aside
    // before anything is written in its place. A stored day that is not today goes into the history
    // (written by the next save).
    limitAlerts_ = platform::readRecordWithCopy<LimitAlertLedger>(platform_.files, platform_.logger, limitAlertsURL_)
                       .value_or(LimitAlertLedger{});
    history_ = platform::readRecordWithCopy<History>(platform_.files, platform_.logger, historyURL_, kDayFileLimit)
                   .value_or(History{});
    const Calendar calendar = Calendar::current();
    const DayKey today(wall, calendar);
    auto stored = platform::readRecordWithCopy<Usage>(platform_.files, platform_.logger, usageURL_, kDayFileLimit);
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
    if (state_.settings.goal) {
        std::string trimmed = text::trimmed(*state_.settings.goal);
        if (!trimmed.empty()) return trimmed;
    }
    if (services_.profileGoal) return services_.profileGoal();
    return AccountStore::shared().profileGoal();
}

std::optional<std::string> MacModel::firstName() const {
    if (services_.firstName) return services_.firstName();
    return AccountStore::shared().firstName();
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
    ++stateGeneration_;
    statusesAt_.reset();
    distraction_.valid = false;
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
    // A block that holds is enforced whatever the settings file says: clearing the flag is no way out.
    if (platform_.defaults.boolValue(kOnboardedKey).value_or(false) || holdsAnyBlock())
        start();
    else
        stop();
}

bool MacModel::holdsAnyBlock() const {
    const ClockReading reading = readClock();
    for (const auto& hold : vault_.ledger.holds)
        if (HoldLedger::isRunning(hold, nowStorage_, reading)) return true;
    for (const Rule& rule : state_.rules)
        if (engine_.isHolding(rule, state_.state(rule.id), nowStorage_)) return true;
    return false;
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
        const CrashLedger crashes = services_.installCrashRecorder
                                        ? services_.installCrashRecorder(folder_)
                                        : installCrashRecorder(platform_.files, folder_, platform_.logger);
        if (services_.makeEnforcer) enforcer_ = services_.makeEnforcer(*this, folder_);
        // The pause is decided on the trusted clock: with the wall clock set ahead, crash records
        // stamped ahead and a block that seemed over would otherwise switch enforcement off.
        const Date trusted = enforcer_ ? enforcer_->trustedNow() : platform_.clocks.now();
        setNow(trusted);
        const Date bootStart = trusted.adding(-platform_.clocks.uptime());
        const bool hardcore = hardcoreHeld(isHardcoreRunning(), vault_.ledger, nowStorage_, readClock());
        setSafeMode(SafeModePolicy::shouldPause(crashes.isCrashLoop(trusted, bootStart), hardcore));
        // The running commitments are on disk before the watchdog starts and the first record says
        // "hold": a watchdog that has not read that record yet still finds them, whatever happens
        // to the record and to this process meanwhile.
        updateVault();
        if (enforcer_) enforcer_->start(safeMode_);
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
    // A pause that a Hardcore hold finds open (the hold restored from the ledger after the start's
    // decision) ends at once: Hardcore never pauses.
    if (safeMode_ && hardcoreHeld(isHardcoreRunning(), vault_.ledger, nowStorage_, readClock())) {
        setSafeMode(false);
        if (enforcer_) enforcer_->setPaused(false);
    }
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
    tellSetAside(platform_, notifier_);
    if (lastSave_ > reading || reading - lastSave_ >= kSaveInterval) save();
    rescheduleEachMinute();
}

void MacModel::saveState(const AppState& state) {
    if (isUninstalling()) return;
    const Store::SaveResult saved = store_.save(state);
    if (saved) {
        saveFailure_.reset();
        noteWrite(kStateWrite, true);
        return;
    }
    // The state stays in memory and the next commit or save() writes it whole again.
    platform_.logger.log(platform::LogLevel::error, "model", "Corve: could not save the state: " + saved.reason);
    saveFailure_ = saved.reason;
    noteWrite(kStateWrite, false);
}

void MacModel::noteWrite(std::string_view file, bool written) {
    const bool wasFailing = !failingWrites_.empty();
    if (written)
        failingWrites_.erase(std::string(file));
    else
        failingWrites_.insert(std::string(file));
    // Once per spell of failures: a later failure after everything was written again tells anew.
    if (wasFailing || failingWrites_.empty()) return;
    const auto seconds = static_cast<std::int64_t>(std::floor(platform_.clocks.now().unixTime()));
    notifier_.post(std::string(kUnsavedNoticePrefix) + std::to_string(seconds), std::string(kUnsavedTitle),
                   std::string(kUnsavedBody));
}

void MacModel::commit(AppState state) {
    ++localWrites_;
    saveState(state);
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
    // A state that could not be written is not left until the next change: it goes out once there
    // is room again, at the latest when the program quits.
    if (saveFailure_) saveState(state_);
    noteWrite(usageURL_.filename().string(), writeRecord(platform_, usageURL_, usageStorage_));
    noteWrite(historyURL_.filename().string(), writeRecord(platform_, historyURL_, history_));
}

void MacModel::prepareToQuit(bool forUpdate, bool sessionEnding) {
    save();
    panel_.dismiss();
    // The uninstaller has stopped enforcement and the watchdog already; no idle state is written.
    if (!enforcer_ || isUninstalling()) return;
    const std::optional<Date> nextStart = forUpdate ? std::optional<Date>(platform_.clocks.now().adding(60))
                                                    : guardWindow(engine_, state_, nowStorage_).nextStart;
    // Only a real logout ends the watchdog too; a session that goes on gets the application back.
    enforcer_->releaseForQuit(nextStart, sessionEnding && !forUpdate);
}

void MacModel::leaveSafeMode() {
    setSafeMode(false);
    if (enforcer_) {
        enforcer_->setPaused(false);
        CrashLedger ledger = readCrashLedger(platform_.files, enforcer_->folder());
        ledger.reset();
        writeCrashLedger(platform_.files, ledger, enforcer_->folder(), platform_.logger);
    }
    tick();
}

void MacModel::reschedule() { notifier_.reschedule(state_, engine_, nowStorage_); }

// MARK: - Queries

RuleStatus MacModel::status(const Rule& rule) const { return engine_.status(rule, state_.state(rule.id), nowStorage_); }

std::optional<std::int64_t> MacModel::waitSeconds(const Rule& rule) const {
    return engine_.waitSeconds(rule, state_.state(rule.id), nowStorage_);
}

std::optional<Rule> MacModel::currentSession() const {
    std::optional<Rule> best;
    for (Rule& rule : runningRules()) {
        if (rule.kind != RuleKind::session) continue;
        if (!best || best->endsAt.value_or(Date::distantPast()) < rule.endsAt.value_or(Date::distantPast()))
            best = std::move(rule);
    }
    return best;
}

std::optional<Rule> MacModel::currentFocusSession() const {
    for (Rule& rule : runningRules())
        if (rule.kind == RuleKind::session && rule.endsAt) return std::move(rule);
    return std::nullopt;
}

double MacModel::focusThisWeek() const { return history_.focus(nowStorage_, usageStorage_, Calendar::current()); }

std::optional<std::int64_t> MacModel::yesterdayScore() const {
    const Calendar calendar = Calendar::current();
    const Usage* day = history_.day(usageStorage_.day.adding(-1, calendar));
    if (!day) return std::nullopt;
    return CorveScore::score(*day);
}

std::optional<double> MacModel::givenBackToday() const {
    const Calendar calendar = Calendar::current();
    const auto usual = history_.usualScreenTime(nowStorage_, calendar);
    if (!usual) return std::nullopt;
    return *usual - usageStorage_.screenTime(nowStorage_, calendar);
}

// MARK: - Block notice and the break link

bool MacModel::noticeEndsLater(const Rule& a, const Rule& b) const {
    return status(a).changesAt().value_or(Date::distantPast()) < status(b).changesAt().value_or(Date::distantPast());
}

bool MacModel::endsAtMidnight(Date date) const {
    const Calendar& calendar = engine_.calendar;
    Date midnight = nowStorage_;
    if (const auto start = calendar.startOfDay(nowStorage_)) {
        if (const auto next = calendar.addingDays(1, *start)) midnight = *next;
    }
    const auto a = calendar.components(date);
    const auto b = calendar.components(midnight);
    return a && b && a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
           a->minute == b->minute;
}

BlockNotice MacModel::blockNotice(const BlockedThing& thing, const std::vector<Rule>& rules) const {
    BlockNotice notice;
    notice.thing = thing;
    const bool allOpenLimits = !rules.empty() && std::all_of(rules.begin(), rules.end(), [](const Rule& rule) {
        return rule.kind == RuleKind::openLimit;
    });
    if (allOpenLimits) {
        BlockNotice::OpenLimit limit;
        limit.minutes = rules.front().minutesPerOpen;
        limit.opensLeft = std::numeric_limits<std::int64_t>::max();
        for (const Rule& rule : rules) {
            limit.ids.push_back(rule.id);
            limit.opensLeft = std::min(limit.opensLeft, engine_.opensLeft(rule, state_.state(rule.id), nowStorage_));
        }
        notice.openLimit = std::move(limit);
    }
    const Rule* pick = rules.empty() ? nullptr : &rules.front();
    for (std::size_t i = 1; i < rules.size(); ++i) {
        if (noticeEndsLater(*pick, rules[i])) pick = &rules[i];
    }
    if (pick) {
        notice.endsAt = status(*pick).changesAt();
        notice.ruleName = pick->name;
        notice.ruleID = pick->id;
    }
    notice.goal = goal();
    notice.endsAtMidnight = notice.endsAt && endsAtMidnight(*notice.endsAt);
    notice.hardcore = std::any_of(rules.begin(), rules.end(),
                                  [](const Rule& rule) { return rule.difficulty == Difficulty::hardcore; });
    if (state_.emergencyPassUsedAt) {
        const Date back = state_.emergencyPassUsedAt->adding(kPassWeek);
        if (back > nowStorage_) notice.passBackAt = back;
    }
    if (const EnforcerQueries* queries = enforcerQueries()) {
        if (const auto previous = queries->previousApp())
            notice.backTo = !previous->name.empty() ? previous->name : previous->bundleID.value_or("");
    }
    return notice;
}

bool MacModel::handle(const std::string& url) {
    const auto components = URLComponents::parse(url);
    if (!components) return false;
    const bool isBreakHost = components->percentEncodedHost() == std::optional<std::string>("break");
    if (components->scheme() != std::optional<std::string>("corve") || !isBreakHost) return isBreakHost;

    const auto items = components->queryItems();
    if (!items) return true;
    const auto first = [&](std::string_view name) -> const URLQueryItem* {
        for (const auto& item : *items)
            if (item.name == name) return &item;
        return nullptr;
    };
    // Any program can open this link: a refusal shows nothing and says why in the log only.
    const auto refuse = [this](const std::string& why) {
        platform_.logger.log(platform::LogLevel::info, "model", "Corve: break link refused: " + why);
        return true;
    };
    const URLQueryItem* ruleItem = first("rule");
    if (!ruleItem || !ruleItem->value) return refuse("it names no block");
    const auto id = UUID::fromString(*ruleItem->value);
    if (!id) return refuse("it names no block");
    const auto rule = state_.rule(*id);
    if (!rule) return refuse("no such block");
    if (rule->difficulty == Difficulty::hardcore) return refuse("the block is Hardcore");
    if (status(*rule).kind != RuleStatus::Kind::blocking) return refuse("the block is not blocking now");

    // Any program can open this link: only a web page is taken, so that reopen() never loads
    // another kind of address.
    std::string page;
    if (const URLQueryItem* pageItem = first("url"); pageItem && pageItem->value) {
        const auto parsed = URLComponents::parse(*pageItem->value);
        const auto scheme = parsed && parsed->scheme() ? text::lowercased(*parsed->scheme()) : std::string();
        if (scheme == "http" || scheme == "https") page = *pageItem->value;
    }
    const auto front = platform_.workspace.frontmostApplication();
    const std::string browser = front && front->bundleID ? *front->bundleID : std::string();
    std::string host = page;
    if (const auto parsed = URLComponents::parse(page); parsed && parsed->percentEncodedHost())
        host = *parsed->percentEncodedHost();

    BlockNotice notice = blockNotice(BlockedThing::site(host, page, browser), {*rule});
    notice.opensWaitingRoom = true;
    const EnforcerQueries* queries = enforcerQueries();
    panel_.show(std::move(notice), this, queries ? queries->turnedAwayFrame() : std::nullopt, true);
    return true;
}

void MacModel::reopen(const BlockedThing& thing) {
    refresh();
    EnforcerQueries* queries = enforcerQueries();
    if (const auto* app = thing.asApp()) {
        if (queries) queries->reveal(app->bundleID);
        return;
    }
    const auto* site = thing.asSite();
    if (!site) return;
    // A page goes back only into a browser: the link that led here may have named any app.
    if (!BrowserCatalog::isKnownBrowser(site->browser)) return;
    if (queries) {
        for (const auto& running : platform_.workspace.runningApplications()) {
            if (running.bundleID == site->browser) {
                queries->activate(running.pid, false);
                break;
            }
        }
        queries->openInFrontTab(site->url, site->browser);
    }
}

// MARK: - Operations

void MacModel::setErrorMessage(std::optional<std::string> message) {
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    notify(Property::errorMessage);
}

void MacModel::setCompleted(std::optional<CompletedSession> completed) {
    if (completed_ == completed) return;
    completed_ = std::move(completed);
    notify(Property::completed);
}

bool MacModel::commitChange(const std::function<void(AppState&)>& change) {
    AppState copy = state_;
    try {
        change(copy);
    } catch (const CorveError& error) {
        setErrorMessage(std::string(error.what()));
        return false;
    }
    commit(std::move(copy));
    refresh();
    reschedule();
    return true;
}

bool MacModel::refusedByLock(const Rule& rule) {
    if (!engine_.isLocked(rule, state_, nowStorage_)) return false;
    setErrorMessage(std::string(EngineRefusal::hardcore().what()));
    return true;
}

void MacModel::takeBreak(const Rule& rule) {
    commitChange([&](AppState& copy) { engine_.takeBreak(rule.id, copy, nowStorage_); });
    syncSoundscape();
}

void MacModel::endSession(const Rule& rule) {
    commitChange([&](AppState& copy) { engine_.stop(rule.id, copy, nowStorage_); });
    // Also after a refusal: the user asked to start counting the limit afresh.
    if (rule.kind == RuleKind::timeLimit) {
        Usage updated = usageStorage_;
        updated.resetBaseline(rule);
        setUsage(std::move(updated));
    }
    tick();
}

void MacModel::useEmergencyPass() {
    commitChange([&](AppState& copy) { engine_.useEmergencyPass(copy, nowStorage_); });
    // Rewritten from the state as it now is, whether or not the pass was granted.
    vault_.ledger = HoldLedger::capture(state_, engine_, nowStorage_, readClock());
    vault_.save();
    tick();
}

void MacModel::pause(const Rule& rule, std::optional<Date> until) {
    if (refusedByLock(rule)) return;
    Rule paused = rule;
    paused.pausedUntil = until;
    commitChange([&](AppState& copy) { copy.upsert(paused); });
}

void MacModel::save(const Rule& rule) {
    // The lock guards a block that holds as stored; the copy handed over does not decide. A new
    // Hardcore block that holds at once is saved and starts holding, and a sheet opened before a
    // Hardcore session began cannot save its older copy over the running session.
    if (const auto stored = state_.rule(rule.id); stored && refusedByLock(*stored)) return;
    commitChange([&](AppState& copy) { copy.upsert(rule.normalized()); });
    platform_.haptics.perform(platform::HapticPattern::generic);
}

void MacModel::remove(const Rule& rule) {
    if (refusedByLock(rule)) return;
    commitChange([&](AppState& copy) { copy.remove(rule.id); });
}

void MacModel::setSoundscape(std::optional<Soundscape> soundscape, const Rule& rule) {
    std::optional<std::string> raw;
    if (soundscape) raw = std::string(rawValue(*soundscape));
    Rule changed = rule;
    changed.soundscape = raw;
    // A new choice is heard: it ends the pause of the sound control.
    if (soundPausedFor_ == rule.id) soundPausedFor_.reset();
    commitChange([&](AppState& copy) {
        copy.upsert(changed);
        copy.settings.lastSoundscape = raw;
    });
    syncSoundscape();
}

void MacModel::startAnother(const CompletedSession& session) {
    setCompleted(std::nullopt);
    const Rule& done = session.rule;
    std::string name = text::trimmed(done.name);
    if (name.empty()) name = "Focus";
    std::optional<std::string> raw;
    if (done.soundscape) {
        if (const auto known = fromRawValue(*done.soundscape, std::type_identity<Soundscape>{}))
            raw = std::string(rawValue(*known));
    }
    Rule next = Rule::blockNow(std::move(name), session.minutes, done.difficulty, done.targets, raw, nowStorage_);
    next.allowOnly = done.allowOnly;
    next.blockAdult = done.blockAdult;
    commitChange([&](AppState& copy) {
        copy.settings.lastTargets = done.targets;
        copy.settings.lastSoundscape = raw;
        copy.settings.lastBlockAdult = done.blockAdult;
        copy.settings.lastFocusMinutes = session.minutes;
        copy.settings.lastFocusDifficulty = done.difficulty;
        copy.upsert(next);
    });
    // The next step must see no transition for it.
    lastStatus_.insert_or_assign(next.id, status(next));
    platform_.haptics.perform(platform::HapticPattern::levelChange);
    syncSoundscape();
}

void MacModel::recordStatus(const Rule& rule) { lastStatus_.insert_or_assign(rule.id, status(rule)); }

void MacModel::setSoundPaused(const Rule& rule, bool paused) {
    if (paused)
        soundPausedFor_ = rule.id;
    else if (soundPausedFor_ == rule.id)
        soundPausedFor_.reset();
}

void MacModel::syncSoundscape() {
    SoundscapePlayer* player = services_.player;
    const auto& current = statuses();
    const Rule* owner = nullptr;
    for (std::size_t i = 0; i < state_.rules.size(); ++i) {
        const Rule& rule = state_.rules[i];
        if (rule.kind == RuleKind::session && rule.soundscape && current[i].kind == RuleStatus::Kind::blocking) {
            owner = &rule;
            break;
        }
    }
    const auto wanted =
        owner ? fromRawValue(*owner->soundscape, std::type_identity<Soundscape>{}) : std::optional<Soundscape>{};
    // A pause holds only while its rule is the one that would play.
    if (soundPausedFor_ && (!owner || owner->id != *soundPausedFor_)) soundPausedFor_.reset();
    if (owner && wanted && soundPausedFor_ == owner->id) {
        playingFor_ = owner->id;
        return;
    }
    if (owner && wanted) {
        if (player && (player->current() != wanted || !player->isPlaying())) player->play(*wanted);
        playingFor_ = owner->id;
        return;
    }
    if (playingFor_) {
        if (player) player->stop();
        playingFor_.reset();
    }
}

// MARK: - Steps

EnforcerQueries* MacModel::enforcerQueries() const { return dynamic_cast<EnforcerQueries*>(enforcer_.get()); }

std::optional<std::string> MacModel::frontHost(const std::optional<std::string>& bundleID,
                                               const std::optional<EnforcerQueries::FrontTab>& tab) {
    if (!bundleID || !tab || tab->browser != *bundleID) return std::nullopt;
    const auto url = URLComponents::parse(tab->url);
    if (!url) return std::nullopt;
    return url->percentEncodedHost();
}

bool MacModel::holdsDisplaySleepAssertion(std::int32_t pid) const {
    return platform_.power.preventsIdleDisplaySleep(pid).value_or(false);
}

void MacModel::rebuildDistractionIndex() const {
    distraction_ = DistractionIndex{};
    for (const Rule& rule : state_.rules) {
        if (!rule.isEnabled || rule.allowOnly) continue;
        for (const AppRule& app : rule.targets.apps)
            if (app.level != AppRule::Level::linksOnly) distraction_.apps.insert(app.bundleID);
        for (const SiteRule& site : rule.targets.sites) {
            if (!site.level.isWholeSite()) continue;
            // Matched in the browser's form of the name, which a name kept in Unicode is not.
            std::string scratch;
            std::string host(DomainInput::storedForMatching(site.pattern, scratch));
            if (std::find(distraction_.sites.begin(), distraction_.sites.end(), host) == distraction_.sites.end())
                distraction_.sites.push_back(std::move(host));
        }
        if (rule.blockAdult) distraction_.adult = true;
    }
    distraction_.valid = true;
}

bool MacModel::isDistracting(const std::string& app, const std::optional<std::string>& host) const {
    if (!distraction_.valid) rebuildDistractionIndex();
    if (distraction_.apps.count(app) > 0) return true;
    if (!host) return false;
    const std::string lower = text::lowercased(*host);
    if (distraction_.adult && DistractionCatalog::isAdultLowercased(lower)) return true;
    return std::any_of(distraction_.sites.begin(), distraction_.sites.end(),
                       [&](const std::string& pattern) { return text::hostCoversDomain(lower, pattern); });
}

void MacModel::sampleUsage(double elapsed) {
    const auto front = platform_.workspace.frontmostApplication();
    ActivitySample sample;
    if (front) sample.frontmost = front->bundleID;
    const EnforcerQueries* queries = enforcerQueries();
    if (queries) {
        if (auto tab = queries->frontURL()) sample.host = frontHost(sample.frontmost, tab);
    }
    // Unreadable idle time counts as active: the desktop could not say the user left.
    sample.idleSeconds = platform_.inputIdle.secondsSinceLastInput().value_or(0);
    // Listing the assertions is costly: asked only when it can change the outcome.
    sample.isWatching = front && sample.idleSeconds >= UsageMeter::idleCutoff && holdsDisplaySleepAssertion(front->pid);
    sample.screenLocked = queries && queries->isScreenLocked();

    const Calendar calendar = Calendar::current();
    UsageLedger ledger(std::move(usageStorage_));
    const auto closed = ledger.record(
        sample, elapsed, nowStorage_, calendar,
        [this](const std::string& app, const std::optional<std::string>& host) { return isDistracting(app, host); });
    for (const Usage& day : closed) history_.record(day, calendar);
    setUsage(std::move(ledger.today));
    if (!closed.empty()) save();
}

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
    // Every step of a hardcore session: most find the state as the holds want it, without a copy.
    if (ledger.keptBy(state_, nowStorage_, reading)) return;
    auto restored = ledger.restore(state_, nowStorage_, reading);
    if (restored.repaired) commit(std::move(restored.state));
}

void MacModel::addBlockedPrograms(HoldLedger& captured) const {
    // Those already known stay while a hold runs: the watchdog ends them while this app is down.
    if (!vault_.ledger.holds.empty() && vault_.ledger.programs)
        for (const auto& program : *vault_.ledger.programs) captured.addProgram(program);
    for (const auto& app : platform_.workspace.runningApplications()) {
        if (!app.bundleID || app.pid == platform_.workspace.ownPID() || !captured.blocksApp(*app.bundleID)) continue;
        // The file it runs as the kernel tells it, whatever the process calls itself.
        auto path = platform_.processes.executablePath(app.pid);
        if (!path) continue;
        constexpr std::string_view kDeleted = " (deleted)";
        if (path->ends_with(kDeleted)) path->resize(path->size() - kDeleted.size());
        captured.addProgram(std::move(*path));
    }
}

void MacModel::updateVault() {
    // Saving the vault would create the state folder again.
    if (isUninstalling()) return;
    const ClockReading reading = readClock();
    HoldLedger captured = HoldLedger::capture(state_, engine_, nowStorage_, reading);
    if (!captured.holds.empty()) addBlockedPrograms(captured);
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

void MacModel::rollDay() {
    const DayKey today = engine_.today(nowStorage_);
    if (usageStorage_.day != today) {
        history_.record(usageStorage_, Calendar::current());
        setUsage(Usage(today));
        save();
    }
    if (cleanedDay_ == today) return;
    cleanedDay_ = today;
    AppState copy = state_;
    copy.removeExpired(nowStorage_);
    if (copy != state_) commit(std::move(copy));
}

void MacModel::accumulateFocus(double seconds) {
    const auto& current = statuses();
    std::vector<UUID> running;
    for (std::size_t i = 0; i < state_.rules.size(); ++i) {
        if (state_.rules[i].kind == RuleKind::session && current[i].kind == RuleStatus::Kind::blocking)
            running.push_back(state_.rules[i].id);
    }
    if (running.empty()) return;
    Usage updated = usageStorage_;
    updated.focus += seconds;
    setUsage(std::move(updated));
    const double share = seconds / static_cast<double>(running.size());
    for (const UUID& id : running) sessionFocus_[id] += share;
}

void MacModel::updateVacation() {
    bool anyEnabled = false;
    bool allPaused = true;
    for (const Rule& rule : state_.rules) {
        if (!rule.isEnabled) continue;
        anyEnabled = true;
        if (!rule.pausedUntil || !(*rule.pausedUntil > nowStorage_)) allPaused = false;
    }
    const bool onVacation = anyEnabled && allPaused;
    if (usageStorage_.onVacation == onVacation) return;
    Usage updated = usageStorage_;
    updated.onVacation = onVacation;
    setUsage(std::move(updated));
}

void MacModel::trackTransitions() {
    const auto& current = statuses();
    // Most steps end no session: then only the statuses are noted, without copying the rules.
    bool anyEnded = false;
    for (std::size_t i = 0; i < state_.rules.size() && !anyEnded; ++i) {
        const Rule& rule = state_.rules[i];
        if (rule.kind != RuleKind::session) continue;
        const auto previous = lastStatus_.find(rule.id);
        anyEnded = previous != lastStatus_.end() && previous->second.isEngaged() && !current[i].isEngaged();
    }
    if (!anyEnded) {
        for (std::size_t i = 0; i < state_.rules.size(); ++i)
            if (state_.rules[i].kind == RuleKind::session) lastStatus_.insert_or_assign(state_.rules[i].id, current[i]);
        return;
    }
    // The step's own changes below must not disturb the walk.
    const std::vector<Rule> rules = state_.rules;
    const std::vector<RuleStatus> now = current;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        if (rule.kind != RuleKind::session) continue;
        const RuleStatus& status = now[i];
        const auto previous = lastStatus_.find(rule.id);
        const bool ended = previous != lastStatus_.end() && previous->second.isEngaged() && !status.isEngaged();
        lastStatus_.insert_or_assign(rule.id, status);
        if (!ended) continue;

        const auto focused = sessionFocus_.find(rule.id);
        const double focus = focused != sessionFocus_.end() ? focused->second : 0.0;
        Usage updated = usageStorage_;
        bool complete = false;
        if (status.kind == RuleStatus::Kind::suspended) {
            updated.blocksBroken += 1;
            updated.focus = std::max(0.0, updated.focus - focus);
        } else {
            updated.blocksKept += 1;
            // Only a session that reached its end just now; one paused, disabled or edited before
            // its end stopped being engaged early and is no completion.
            if (rule.endsAt) {
                const double late = nowStorage_.secondsSinceReferenceDate - rule.endsAt->secondsSinceReferenceDate;
                complete = late >= 0 && late < kCompletionWindow;
            }
        }
        setUsage(std::move(updated));
        if (complete) {
            const double minutes = std::floor(focus / 60 + 0.5);
            CompletedSession session{rule, static_cast<std::int64_t>(std::clamp(minutes, 0.0, 1e12))};
            setCompleted(session);
            notifier_.sessionComplete(rule, session.minutes, goal());
            if (services_.player) services_.player->ringChime();
        }
        sessionFocus_.erase(rule.id);
        save();
    }
}

void MacModel::enforceTimeLimits() {
    const auto& current = statuses();
    std::vector<UUID> reached;
    for (std::size_t i = 0; i < state_.rules.size(); ++i) {
        const Rule& rule = state_.rules[i];
        if (rule.kind != RuleKind::timeLimit || current[i].kind != RuleStatus::Kind::watching) continue;
        if (usageStorage_.used(rule) >= static_cast<double>(rule.dailyMinutes) * 60) reached.push_back(rule.id);
    }
    if (reached.empty()) return;
    AppState copy = state_;
    for (const UUID& id : reached) engine_.markLimitReached(id, copy, nowStorage_);
    commit(std::move(copy));
    refresh();
    reschedule();
}

void MacModel::sendLimitAlerts() {
    const DayKey today = engine_.today(nowStorage_);
    bool posted = false;
    for (const Rule& rule : state_.rules) {
        if (!rule.isEnabled || rule.kind == RuleKind::session) continue;
        const auto alert = limitAlerts_.due(rule, state_.state(rule.id), usageStorage_, today);
        if (!alert) continue;
        const bool reachedLevel = *alert == LimitAlert::reached;
        const std::string id = "limit." + rule.id.uuidString() + "." + std::to_string(today.year) + "-" +
                               std::to_string(today.month) + "-" + std::to_string(today.day) + "." +
                               (reachedLevel ? "100" : "80");
        const std::string amount = rule.kind == RuleKind::openLimit
                                       ? std::to_string(rule.opensPerDay) + " opens"
                                       : unitText(std::to_string(rule.dailyMinutes), "minutes");
        if (reachedLevel)
            notifier_.post(id, rule.name + ": limit reached",
                           "That's today's " + amount + ". It opens again tomorrow.");
        else
            notifier_.post(id, rule.name + ": 80% used", "You've used most of today's " + amount + ".");
        posted = true;
    }
    if (posted) noteWrite(limitAlertsURL_.filename().string(), writeRecord(platform_, limitAlertsURL_, limitAlerts_));
}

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

void MacModel::beginReload(bool known) {
    if (!reloadQueue_) reloadQueue_ = platform_.queues.makeQueue("corve.store.reload");
    const std::int64_t noted = localWrites_;
    const std::uint64_t generation = stateGeneration_;
    std::shared_ptr<const std::string> knownBytes;
    if (known && reloadKnownGeneration_ == generation) knownBytes = reloadKnownBytes_;
    reloadQueue_->async([store = store_, runLoop = &platform_.runLoop, watch = lifetime_.watch(), this, noted,
                         generation, knownBytes = std::move(knownBytes)] {
        auto reread = store.loadCheckedUnless(knownBytes ? std::string_view(*knownBytes) : std::string_view());
        if (!reread.loaded) {
            runLoop->post([watch, this, noted, generation] {
                if (watch.alive()) applyUnchangedReload(noted, generation);
            });
            return;
        }
        if (reread.loaded->health != Store::Health::ok) return;
        runLoop->post(
            [watch, this, state = std::move(reread.loaded->state), noted, bytes = std::move(reread.bytes)]() mutable {
                if (watch.alive()) applyReload(std::move(state), noted, std::move(bytes));
            });
    });
}

void MacModel::applyReload(AppState loaded, std::int64_t notedWrites, std::string bytes) {
    // A read that began before a local write could undo it.
    if (localWrites_ != notedWrites) return;
    const auto remember = [&] {
        if (bytes.empty()) return;
        reloadKnownBytes_ = std::make_shared<const std::string>(std::move(bytes));
        reloadKnownGeneration_ = stateGeneration_;
    };
    // The usual outcome: the process's own writes fire the watch as well.
    if (loaded == state_) {
        remember();
        return;
    }
    auto restored = vault_.ledger.restore(loaded, nowStorage_, readClock());
    if (restored.repaired) {
        commit(std::move(restored.state));
    } else {
        setState(std::move(loaded));
        remember();
    }
    addMissingStatuses();
    refresh();
    reschedule();
}

void MacModel::applyUnchangedReload(std::int64_t notedWrites, std::uint64_t generation) {
    if (localWrites_ != notedWrites) return;
    // The file still holds the bytes the state came from, and the state is still that one.
    if (stateGeneration_ == generation) return;
    // The state moved on while the file was read: read it in full, as any outside change.
    beginReload(false);
}

} // namespace corve
