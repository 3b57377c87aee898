#pragma once

#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/EnforcementHost.hpp"
#include "Corve/enforcement/HoldVault.hpp"
#include "Corve/shell/EnforcerQueries.hpp"
#include "Corve/shell/Notifier.hpp"
#include "Corve/shell/UsageShown.hpp"
#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/CrashLedger.hpp"
#include "kit/enforcement/LimitAlerts.hpp"
#include "kit/engine/Engine.hpp"
#include "kit/engine/History.hpp"
#include "kit/engine/RuleStatus.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/foundation/Uuid.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/DayKey.hpp"
#include "kit/model/Store.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Files.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"
#include "platform/SerialQueue.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corve {

class SoundscapePlayer;
enum class Soundscape;

// The application's one model between the screens, the kit and enforcement: it loads the state,
// runs the one-second step, commits every change (state.json, its backup and the commitment
// vault), reloads after outside changes of the state folder and republishes time and usage to the
// screens. Main loop only. Every outside need goes through the platform given at construction.
class MacModel final : public EnforcementHost {
public:
    static constexpr double kTickInterval = 1.0;
    static constexpr double kTickTolerance = 0.2;
    static constexpr double kReloadDebounce = 0.25;
    // The step saves the day files at most this often.
    static constexpr double kSaveInterval = 30;
    // The focus a step may credit, at most.
    static constexpr double kMaxFocusStep = 5;
    // A one-off session that ended at most this long ago counts as just completed.
    static constexpr double kCompletionWindow = 60;
    // The emergency pass comes back this long after it was used.
    static constexpr double kPassWeek = 604800;
    static constexpr std::string_view kOnboardedKey = "corve.onboarded";
    // usage.json and history.json larger than this are damage.
    static constexpr std::size_t kDayFileLimit = 16 * 1024 * 1024;
    // The notice of a spell of failed writes, once until every file was written again.
    static constexpr std::string_view kUnsavedNoticePrefix = "store.unsaved.";
    static constexpr std::string_view kUnsavedTitle = "Stillwend couldn't save your changes";
    static constexpr std::string_view kUnsavedBody = "Free some disk space and they'll be saved.";
    // Set when the account signs out, cleared when the onboarding finishes again: it brings the
    // onboarding back and nothing else. Enforcement never reads it.
    static constexpr std::string_view kOnboardingAfterSignOutKey = "corve.onboarding.afterSignOut";

    using EnforcerFactory =
        std::function<std::unique_ptr<EnforcerInterface>(EnforcementHost& host, const std::filesystem::path& folder)>;
    // Installs the crash recorder for the state folder; answers the crash ledger with the crashes
    // just folded in. Whether they make a loop is decided on the trusted clock.
    using CrashRecorderInstall = std::function<CrashLedger(const std::filesystem::path& folder)>;

    struct Services {
        // None: nothing is enforced and the step runs on wall time.
        EnforcerFactory makeEnforcer;
        // None: the process-wide recorder (signal handlers and crashes.log).
        CrashRecorderInstall installCrashRecorder;
        // None: no soundscape is stopped.
        SoundscapePlayer* player = nullptr;
        // None: the model keeps its own panel.
        BlockPanel* blockPanel = nullptr;
        // None: "Corve" in the platform's application-support folder.
        std::optional<std::filesystem::path> stateFolder;
        // The goal of the signed-in account's profile; none: the shared account store's.
        std::function<std::optional<std::string>()> profileGoal;
        // The account's first name; none: the shared account store's.
        std::function<std::optional<std::string>()> firstName;
    };

    // What the screens observe; each notifies only when its value really changed.
    enum class Property : std::size_t {
        state,
        history,
        clock,
        errorMessage,
        completed,
        storeHealth,
        safeMode,
        isRunning,
        now,
        usage,
        count
    };

    // Loads the state with its health, folds in the running commitments (writing the state back
    // when they repaired it) and reads the day files. Creates no enforcer, timer or watch.
    explicit MacModel(const platform::Platform& platform);
    MacModel(const platform::Platform& platform, Services services);
    ~MacModel() override;
    MacModel(const MacModel&) = delete;
    MacModel& operator=(const MacModel&) = delete;

    // Set once when launching finishes; evaluate() does nothing before.
    void markStarted() { started_ = true; }
    bool isStarted() const { return started_; }

    // Runs enforcement once onboarding is complete, or while any block holds; else stops it.
    void evaluate();
    void start();
    void stop();
    // The one-second step.
    void tick() override;
    // Writes the state (state.json and its backup), publishes it and brings the vault up to date.
    // A failed write is logged and kept in saveFailure(); the state is published all the same.
    void commit(AppState state);
    // A whole enforcement pass for a fresh `now`, while running.
    void refresh();
    // Loads the state again (after onboarding wrote it).
    void reload();
    // Writes usage.json and history.json.
    void save();
    // For quitting. A quit for the session ending keeps the running hold in guard.json, so that the
    // watchdog opens the application again if the session goes on after all.
    void prepareToQuit(bool forUpdate, bool sessionEnding = false);
    void leaveSafeMode();

    // Observed values.
    const AppState& state() const { return state_; }
    const History& history() const { return history_; }
    Date clock() const { return clock_; }
    Date now() const { return nowStorage_; }
    const Usage& usage() const { return usageStorage_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::optional<CompletedSession>& completed() const { return completed_; }
    Store::Health storeHealth() const { return storeHealth_; }
    bool safeMode() const { return safeMode_; }
    bool isRunning() const { return isRunning_; }
    platform::Subscription observe(Property property, std::function<void()> onChange);

    // EnforcementHost.
    const AppState& liveState() const override { return state_; }
    std::optional<std::string> goal() const override;
    // The first word of the account's name, for the greetings; none without a name.
    std::optional<std::string> firstName() const;

    // The block screen's notice about a thing and the rules that block it (caller's order).
    BlockNotice blockNotice(const BlockedThing& thing, const std::vector<Rule>& rules) const override;
    // Whether a's status changes strictly before b's (no change date counts as the distant past).
    bool noticeEndsLater(const Rule& a, const Rule& b) const;
    // Whether the date falls in the minute of the coming midnight.
    bool endsAtMidnight(Date date) const;
    // A break link ("corve://break?rule=…&url=…") shows the block screen in its waiting room. True for
    // every URL whose host is "break", shown or not; false hands the URL on.
    bool handle(const std::string& url);
    // After a break or an open was granted: the app or the page comes back.
    void reopen(const BlockedThing& thing);

    // Queries for the screens, at `now`.
    RuleStatus status(const Rule& rule) const;
    std::optional<std::int64_t> waitSeconds(const Rule& rule) const;
    // The running session that ends last (one without an end counts as ending in the distant past).
    std::optional<Rule> currentSession() const;
    // The first running session that has an end.
    std::optional<Rule> currentFocusSession() const;
    double focusThisWeek() const;
    std::optional<std::int64_t> yesterdayScore() const;
    std::optional<double> givenBackToday() const;

    // Operations of the screens. A refusal becomes errorMessage and changes nothing.
    void takeBreak(const Rule& rule);
    void endSession(const Rule& rule);
    void useEmergencyPass();
    void pause(const Rule& rule, std::optional<Date> until);
    void save(const Rule& rule);
    void remove(const Rule& rule);
    void setSoundscape(std::optional<Soundscape> soundscape, const Rule& rule);
    void startAnother(const CompletedSession& session);
    void setErrorMessage(std::optional<std::string> message);
    void setCompleted(std::optional<CompletedSession> completed);
    // Notes the rule's status now as its last known one, so the next step sees no transition for a
    // session that was just started.
    void recordStatus(const Rule& rule);
    // The sound control's pause of a running session's soundscape: while it holds, syncSoundscape()
    // starts nothing for that rule. Cleared by a play (false), by setSoundscape() and when the rule
    // stops blocking. Memory only.
    void setSoundPaused(const Rule& rule, bool paused);
    bool isSoundPaused(const Rule& rule) const { return soundPausedFor_ == rule.id; }
    // The player the model drives; none when it was given none.
    SoundscapePlayer* player() const { return services_.player; }
    // Brings the soundscape in line with the running sessions.
    void syncSoundscape();

    // Whether a hardcore rule holds at `now`.
    bool isHardcoreRunning() const;
    // Some rule of the state holds, or the commitment ledger has a hold that runs.
    bool holdsAnyBlock() const;
    // The rules whose status at `now` is blocking, on a break or unlocked, in their order.
    std::vector<Rule> runningRules() const;
    // The statuses of the state's rules at `now`, in the rules' order: computed once per step.
    const std::vector<RuleStatus>& statuses() const;

    const Engine& engine() const { return engine_; }
    const Store& store() const { return store_; }
    const std::filesystem::path& stateFolder() const { return folder_; }
    Notifier& notifier() { return notifier_; }
    HoldVault& vault() { return vault_; }
    BlockPanel& blockPanel() { return panel_; }
    EnforcerInterface* enforcer() { return enforcer_.get(); }
    // The monotonic seconds the last step measured since the one before (unclamped).
    double lastElapsed() const { return lastElapsed_; }
    // State writes made through commit().
    std::int64_t localWrites() const { return localWrites_; }
    // Why the last save of the state failed; none when it succeeded. The state stays in memory and
    // goes out with the next commit or save().
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }
    // Whether a write of the state or a day file failed and has not succeeded since.
    bool hasUnsavedChanges() const { return !failingWrites_.empty(); }

    // Whole minutes since 2001-01-01 00:00 UTC, rounded down.
    static std::int64_t minuteNumber(Date date);

    // The host of the front tab when it belongs to the app; none otherwise.
    static std::optional<std::string> frontHost(const std::optional<std::string>& bundleID,
                                                const std::optional<EnforcerQueries::FrontTab>& tab);
    // One activity sample recorded into today's usage: the step's first metering step.
    void sampleUsage(double elapsed);
    // Whether the process keeps the display awake while the user is idle; a failed query is no.
    bool holdsDisplaySleepAssertion(std::int32_t pid) const;
    // Whether the app (and page host) is distracting under the enabled rules, by the index of the
    // current state.
    bool isDistracting(const std::string& app, const std::optional<std::string>& host) const;
    // Focus seconds credited to each running session today.
    const std::unordered_map<UUID, double>& sessionFocus() const { return sessionFocus_; }
    const LimitAlertLedger& limitAlerts() const { return limitAlerts_; }

private:
    ClockReading readClock() const;
    double monotonicNow() const;
    void notify(Property property);
    void setState(AppState state);
    void setNow(Date date);
    void setUsage(Usage usage);
    void setRunning(bool running);
    void setSafeMode(bool safeMode);
    void recomputeStatuses(Date at) const;
    void addMissingStatuses();
    void reschedule();

    // Steps of the one-second step, in order (the usage sample is public for its benchmark).
    void restoreCommitments();
    void updateVault();
    // Adds to the holds the program files of the running apps they block.
    void addBlockedPrograms(HoldLedger& captured) const;
    void rollDay();
    void accumulateFocus(double seconds);
    void updateVacation();
    void trackTransitions();
    void enforceTimeLimits();
    void sendLimitAlerts();
    void dismissStaleNotice();
    // Writes the state to the store, logging a failure.
    void saveState(const AppState& state);
    // Follows which files could not be written: the first failure after all were written posts the
    // unsaved notice.
    void noteWrite(std::string_view file, bool written);
    // A copy of the state changed by fn, committed; an engine refusal becomes errorMessage.
    bool commitChange(const std::function<void(AppState&)>& change);
    // The lock test: true (and errorMessage set) when the rule cannot be changed now.
    bool refusedByLock(const Rule& rule);
    void rescheduleEachMinute();
    EnforcerQueries* enforcerQueries() const;
    void rebuildDistractionIndex() const;

    void postStoreHealth();
    void watchStoreFolder();
    void scheduleReload();
    // `known`: whether the bytes the state last came from may stand for the state (false reads
    // the file in full).
    void beginReload(bool known = true);
    void applyReload(AppState loaded, std::int64_t notedWrites, std::string bytes);
    void applyUnchangedReload(std::int64_t notedWrites, std::uint64_t generation);

    platform::Platform platform_;
    Services services_;
    std::filesystem::path folder_;
    Store store_;
    std::filesystem::path usageURL_;
    std::filesystem::path historyURL_;
    std::filesystem::path limitAlertsURL_;
    Engine engine_;
    Notifier notifier_;
    HoldVault vault_;
    BlockPanel ownPanel_;
    BlockPanel& panel_;

    AppState state_;
    History history_;
    Date clock_;
    std::optional<std::string> errorMessage_;
    std::optional<CompletedSession> completed_;
    Store::Health storeHealth_ = Store::Health::ok;
    bool safeMode_ = false;
    bool isRunning_ = false;
    platform::TimerHandle timer_;
    bool started_ = false;
    double lastTick_ = 0;
    double lastSave_ = 0;
    double lastElapsed_ = 0;
    std::unique_ptr<EnforcerInterface> enforcer_;
    // The first start (crash recorder, safe mode, store health) has run, with or without an enforcer.
    bool firstStartDone_ = false;
    LimitAlertLedger limitAlerts_;
    std::optional<DayKey> cleanedDay_;
    std::unique_ptr<platform::FolderWatch> folderWatch_;
    std::unordered_map<UUID, RuleStatus> lastStatus_;
    std::unordered_map<UUID, double> sessionFocus_;
    std::optional<UUID> playingFor_;
    std::optional<UUID> soundPausedFor_;
    Date nowStorage_;
    Usage usageStorage_;
    std::int64_t shownMinute_ = 0;
    std::vector<RuleStatus> shownStatuses_;
    std::optional<UsageShown> shownUsage_;
    std::optional<std::int64_t> rescheduledMinute_;
    platform::TimerHandle storeReload_;
    std::int64_t localWrites_ = 0;
    std::optional<std::string> saveFailure_;
    std::set<std::string> failingWrites_;
    static constexpr std::string_view kStateWrite = "state.json";
    std::shared_ptr<platform::SerialQueue> reloadQueue_;
    // Counts the changes of state_. With it, the state file's bytes that last gave state_, so that
    // a reload woken by the day files' writes beside it need not decode the same bytes again.
    std::uint64_t stateGeneration_ = 0;
    std::shared_ptr<const std::string> reloadKnownBytes_;
    std::uint64_t reloadKnownGeneration_ = 0;

    // What the enabled rules name as distracting, rebuilt when the state changes: the sample asks
    // once a second and a walk over every rule's targets would cost more than the whole step.
    struct DistractionIndex {
        std::unordered_set<std::string> apps;
        std::vector<std::string> sites;
        bool adult = false;
        bool valid = false;
    };
    mutable DistractionIndex distraction_;

    // The statuses of state_'s rules at statusesAt_; rebuilt when the time or the state changes.
    mutable std::vector<RuleStatus> statuses_;
    mutable std::optional<Date> statusesAt_;

    std::array<platform::ObserverList<>, static_cast<std::size_t>(Property::count)> observers_;
    // Last, so that callbacks still queued see the model gone before any of its parts is.
    platform::Lifetime lifetime_;
};

} // namespace corve
