#pragma once
// The one model of the first-run conversation: the path of steps and the current index, the
// answers, the first block's targets, which lines have been shown, the timed moves from step to
// step, the primer results, the sign-in hand-off and the music. Main loop only; every observed
// field notifies only when its value really changes.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/account/SignInPresenter.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"
#include "Corve/onboarding/OnboardingLines.hpp"
#include "Corve/onboarding/OnboardingPermission.hpp"
#include "Corve/onboarding/OnboardingPermissions.hpp"
#include "Corve/onboarding/OnboardingPlan.hpp"
#include "Corve/onboarding/OnboardingSteps.hpp"
#include "Corve/sound/output/OnboardingSoundtrack.hpp"

#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/Store.hpp"
#include "platform/Clocks.hpp"
#include "platform/Haptics.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"
#include "platform/RunLoop.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace corve {

class AccountStore;
class AppLibrary;
class AuthService;
class MacModel;

// The music of onboarding when none is given: silent, remembers only the mute switch.
class SilentSoundtrack final : public OnboardingSoundtrack {
public:
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    void start() override {}
    void setProgress(double) override {}
    void cue(SoundtrackCue) override {}
    void stop() override {}

private:
    bool muted_ = false;
};

class OnboardingModel {
public:
    // Delays of the timed moves, in seconds.
    static constexpr double kChoiceDelay = 0.3;
    static constexpr double kColdStage1 = 0.4;
    static constexpr double kColdStage2 = 1.1;
    static constexpr double kColdLeave = 2.3;
    static constexpr double kRiseDelay = 1.8;
    static constexpr double kSheetClosedDelay = 0.9;
    static constexpr double kClosedDelay = 1.4;
    // A primer looks for a grant made in the desktop's settings this often, and moves on this long
    // after a grant.
    static constexpr double kPollInterval = 1.0;
    static constexpr double kGrantDelay = 0.8;

    // What the primers read, ask for and act on.
    struct PrimerServices {
        // None: the primers read and ask nothing; the user passes on with the link.
        std::shared_ptr<OnboardingPermissions> permissions;
        // The login item the login switch unregisters when turned off; none: nothing to unregister.
        platform::ServiceRegistration* loginItem = nullptr;
        // Brings this app to the front after a grant made in the desktop's settings; none: it stays.
        platform::Workspace* workspace = nullptr;

        static PrimerServices of(const platform::Platform& platform);
    };

    struct Environment {
        platform::RunLoop& runLoop;
        // The boot-time clock times the moves; wall time is "now" for the first block's suggestion.
        platform::Clocks& clocks;
        platform::Haptics& haptics;
        // The account's phase, profile and user; the profile upload.
        AccountStore& account;
        // The state file the plan is merged into.
        Store store;
        // The sign-in behind the onboarding's sheet; none: sign-in is not configured.
        AuthService* auth = nullptr;
        // The installed applications for the first block's suggestion; none: no apps known.
        AppLibrary* library = nullptr;
        // None: silent.
        std::shared_ptr<OnboardingSoundtrack> soundtrack;
        PrimerServices primers;
    };

    // The application's: the shared account store, the shared app library, the state file in the
    // state folder, the onboarding score and the platform's permissions; sign-in through `auth`
    // when given.
    static Environment application(const platform::Platform& platform, AuthService* auth = nullptr);

    // The observed fields.
    enum class Property : std::size_t {
        answers,
        targets,
        blockAdult,
        allowOnly,
        foundApps,
        pickerSeededFor,
        path,
        index,
        typed,
        ready,
        coldStage,
        permissionResult,
        asking,
        flare,
        focus,
        spaceHeld,
        editingList,
        restored,
        soundMuted,
        browsers,
        count
    };

    explicit OnboardingModel(Environment environment);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    platform::Subscription observe(Property property, std::function<void()> onChange);

    // Fields. Setters notify only on a change.
    const OnboardingAnswers& answers() const { return answers_; }
    void setAnswers(OnboardingAnswers answers);
    const BlockTargets& targets() const { return targets_; }
    void setTargets(BlockTargets targets);
    bool blockAdult() const { return blockAdult_; }
    void setBlockAdult(bool on);
    bool allowOnly() const { return allowOnly_; }
    void setAllowOnly(bool on);
    const std::vector<std::string>& foundApps() const { return foundApps_; }
    void setFoundApps(std::vector<std::string> names);
    // Not observed.
    const std::optional<BlockTargets>& seededTargets() const { return seededTargets_; }
    const std::optional<std::vector<std::string>>& pickerSeededFor() const { return pickerSeededFor_; }
    const std::vector<OnboardingStep>& path() const { return path_; }
    void setPath(std::vector<OnboardingStep> path);
    std::size_t index() const { return index_; }
    // The step at `index`; the path is never empty.
    const OnboardingStep& currentStep() const { return path_[index_]; }
    const std::set<std::string>& typed() const { return typed_; }
    bool ready() const { return ready_; }
    std::int64_t coldStage() const { return coldStage_; }
    const std::unordered_map<OnboardingPermission, PermissionState>& permissionResult() const {
        return permissionResult_;
    }
    void setPermissionResult(const OnboardingPermission& permission, PermissionState state);
    const std::optional<OnboardingPermission>& asking() const { return asking_; }
    void setAsking(std::optional<OnboardingPermission> permission);
    bool flare() const { return flare_; }
    const std::optional<std::int64_t>& focus() const { return focus_; }
    void setFocus(std::optional<std::int64_t> focus);
    bool spaceHeld() const { return spaceHeld_; }
    void setSpaceHeld(bool held);
    bool editingList() const { return editingList_; }
    void setEditingList(bool editing);
    const std::optional<AccountProfile>& restored() const { return restored_; }
    SignInPresenter& signIn() { return *signIn_; }
    OnboardingSoundtrack& soundtrack() { return *soundtrack_; }
    bool soundMuted() const { return soundMuted_; }
    const std::vector<OnboardingBrowser>& browsers() const { return browsers_; }
    // None when the environment gave none.
    OnboardingPermissions* permissions() const { return env_.primers.permissions.get(); }
    void setBrowsers(std::vector<OnboardingBrowser> browsers);
    // Called when the conversation moves past its last step.
    void setOnFinish(std::function<void()> onFinish) { onFinish_ = std::move(onFinish); }

    // Paths.
    std::vector<OnboardingStep> defaultPath() const;
    std::vector<OnboardingStep> seededPath(const std::optional<AccountProfile>& profile,
                                           const std::optional<std::string>& fallbackName);
    AnswerSeed seedAnswers(const std::optional<AccountProfile>& profile,
                           const std::optional<std::string>& fallbackName);
    // The path that replaces the default one when the onboarding first shows; none while signed out.
    std::optional<std::vector<OnboardingStep>> phasePath();

    // Account hand-off.
    // Takes the account over after a sign-in (asynchronous); `done` after the path was chosen.
    void load(std::function<void()> done = {});
    void start();
    void alreadyHaveAccount();
    void signInChanged();

    // Moves. `index` must lie within the path.
    void go(std::size_t index);
    void advance();
    void advanceAfter(double seconds);
    // Runs `action` `seconds` after the pending task has finished.
    void schedule(double seconds, std::function<void(OnboardingModel&)> action);
    void checkReady();
    void enterStep();
    void syncSoundtrack();
    void leaveColdOpen();

    // Lines and answers.
    std::optional<std::string> pendingLineID() const;
    void markTyped(const std::string& lineID);
    void choose(const OnboardingOption& option, const OnboardingQuestion& question);
    void continueMulti(const OnboardingQuestion& question);
    void submitName();
    void submitGoal();
    bool canGoBack() const;
    void toggleSound();

    // The flow's click and Back.
    bool clickAdvances() const;
    void advanceOnClick();
    void goBack();

    // Primer moves.
    // The primer's main key (and Return on a primer): the login switch's toggle, a request, or the
    // desktop's settings after a refusal; nothing while a request runs.
    void primerAction();
    // One request of the current primer's permission; nothing while another runs.
    void requestCurrentPermission();
    // The login switch: on registers the login item (a request), off unregisters it and records
    // needed. Ignored while a request runs.
    void setOpenAtLogin(bool on);
    // "Not now" (or "Continue" after a refusal) on a primer.
    void skipPrimer();
    // Looks for a grant of `permission` once a second, as the pending task.
    void pollPermission(const OnboardingPermission& permission);
    // "Check again": re-reads `permission` and moves on when it is newly granted.
    void recheckPermission(const OnboardingPermission& permission);
    // Moves on 0.8 s after a grant, as the pending task.
    void advanceAfterGrant();

    // Closing.
    void closeDoor(MacModel* app);
    void uploadProfile(const OnboardingPlan& plan);

    // Plan.
    OnboardingPlan plan() const;
    void applySavedPlan(MacModel* app);

    // What each step shows.
    std::vector<ConversationLine> lines(const OnboardingStep& step) const;
    double conversationBottomPadding() const;
    double progress(const OnboardingStep& step) const;
    SkyState sky(const OnboardingStep& step) const;
    std::int64_t questionPosition(std::string_view questionID) const;
    std::string displayName() const;

    // First-block seeding.
    void seedPickerIfNeeded();
    void seedPicker();
    void reseedPickerIfUntouched();

private:
    struct TimedTask;

    void notify(Property property) { observers_[static_cast<std::size_t>(property)].notify(); }
    void setIndex(std::size_t index);
    void setReady(bool ready);
    void setColdStage(std::int64_t stage);
    void setFlare(bool flare);
    void setSoundMuted(bool muted);
    void insertTyped(const std::string& id);
    void setRestored(std::optional<AccountProfile> profile);
    void cancelPending();
    // `task` is the pending task and was not cancelled.
    bool stillPending(const std::shared_ptr<TimedTask>& task) const;
    // A task that runs `action` after `seconds`, once `after` (if any) has finished, while the
    // model lives, the task is not cancelled and the index is what it was now.
    std::shared_ptr<TimedTask> makeTask(double seconds, std::shared_ptr<TimedTask> after,
                                        std::function<void(OnboardingModel&)> action);
    void haptic(platform::HapticPattern pattern) { env_.haptics.perform(pattern); }
    std::string echoCopy(const OnboardingQuestion& question) const;
    std::string reactionCopy(const OnboardingQuestion& question) const;
    std::string foundLine() const;
    std::string summaryLine() const;
    std::vector<ConversationLine> leadIn(const OnboardingQuestion& question) const;
    bool pathBeginsWithPlanActive() const;
    bool onPrimerOf(const OnboardingPermission& permission) const;
    bool grantedNow(const OnboardingPermission& permission) const;
    void enterPrimer(const OnboardingPermission& permission);
    void pollPass(const OnboardingPermission& permission);

    Environment env_;
    OnboardingAnswers answers_;
    BlockTargets targets_;
    bool blockAdult_ = false;
    bool allowOnly_ = false;
    std::vector<std::string> foundApps_;
    std::optional<BlockTargets> seededTargets_;
    std::optional<std::vector<std::string>> pickerSeededFor_;
    std::vector<OnboardingStep> path_{OnboardingStep::coldOpen()};
    std::size_t index_ = 0;
    std::set<std::string> typed_;
    bool ready_ = false;
    std::int64_t coldStage_ = 0;
    std::unordered_map<OnboardingPermission, PermissionState> permissionResult_;
    std::optional<OnboardingPermission> asking_;
    bool flare_ = false;
    std::optional<std::int64_t> focus_;
    bool spaceHeld_ = false;
    bool editingList_ = false;
    std::optional<AccountProfile> restored_;
    std::unique_ptr<AuthService> ownAuth_;
    std::unique_ptr<SignInPresenter> signIn_;
    std::shared_ptr<OnboardingSoundtrack> soundtrack_;
    bool soundMuted_ = false;
    std::vector<OnboardingBrowser> browsers_;
    std::shared_ptr<TimedTask> pending_;
    std::function<void()> onFinish_ = [] {};
    std::array<platform::ObserverList<>, static_cast<std::size_t>(Property::count)> observers_;
    platform::Lifetime lifetime_;
};

// "pulls" option ids to distraction categories, each category once, in first-reached order.
std::vector<DistractionCategory> pullCategories(const std::vector<std::string>& pulls);

} // namespace corve
