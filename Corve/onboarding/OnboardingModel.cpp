/*
 * Drives the onboarding along path_, a list of steps with index_ marking the current one. go()
 * enters a step: it cancels the pending timed move, resets the per-step state, then starts the
 * step's sound and timers, while advance() and goBack() only choose the index. A step with lines
 * becomes ready once they are all typed, and some steps then move on by themselves. Timed moves
 * sit in pending_ and are dropped if the index has changed by the time they fire. Signing in
 * replaces the path and seeds answers from the profile, and closeDoor() commits the resulting
 * plan.
 */
#include "Corve/onboarding/OnboardingModel.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AuthBridge.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/sound/output/OnboardingScore.hpp"

#include "kit/foundation/Text.hpp"

namespace corve {

namespace {

using Step = OnboardingStep::Case;

// A wake-up this close to its deadline counts as on time (timers fire to the microsecond, the
// clock is read in doubles).
constexpr double kClockSlack = 1e-6;

// Sign-in when none is configured: every sign-in fails as not set up; answers on a later turn.
class NoSignIn final : public AuthService {
public:
    explicit NoSignIn(platform::RunLoop& runLoop) : runLoop_(runLoop) {}
    bool isConfigured() const override { return false; }
    bool hasSession() const override { return false; }
    std::optional<std::string> currentUserID() const override { return std::nullopt; }
    std::optional<std::string> firstName() const override { return std::nullopt; }
    void token(bool, std::function<void(AccountResult<std::optional<std::string>>)> done) override {
        // The callback runs on a later turn and the closure holds nothing but that callback, so it
        // does not depend on this object still existing. The result is an empty token, not an
        // error.
        runLoop_.post([done = std::move(done)] { done(std::optional<std::string>()); });
    }
    void signIn(SignInProvider, std::function<void(std::optional<AccountError>)> done) override {
        runLoop_.post([done = std::move(done)] { done(AccountError::notConfigured("Sign-in")); });
    }
    void signOut(std::function<void()> done) override { runLoop_.post(std::move(done)); }

private:
    platform::RunLoop& runLoop_;
};

// The timed step delay once a step is ready; none: it waits for the user.
std::optional<double> readyDelay(const OnboardingStep& step) {
    switch (step.kind()) {
    case Step::story: return step.storyIndex() == 2 ? std::optional<double>(0.9) : std::nullopt;
    case Step::react: return 0.7;
    case Step::hi: return 0.5;
    case Step::pickerReact: return 0.7;
    case Step::goalReact: return 0.7;
    case Step::reviewing: return 2.6;
    default: return std::nullopt;
    }
}

// Must list the same steps as OnboardingModel::lines(). go() makes a step outside this list ready
// at once and never asks readyDelay() about it.
bool hasLines(const OnboardingStep& step) {
    switch (step.kind()) {
    case Step::story:
    case Step::ask:
    case Step::react:
    case Step::planActive:
    case Step::name:
    case Step::hi:
    case Step::picker:
    case Step::pickerReact:
    case Step::goal:
    case Step::goalReact:
    case Step::reviewing:
    case Step::summary: return true;
    default: return false;
    }
}

} // namespace

// One timed move: sleeps on the boot-time clock once its predecessor (if any) has finished, then
// runs its body unless it was cancelled. Cancelling wakes it on the next turn, asleep or still
// waiting for its predecessor: it finishes without running, and whatever waits for it starts then.
struct OnboardingModel::TimedTask : std::enable_shared_from_this<OnboardingModel::TimedTask> {
    TimedTask(platform::RunLoop& runLoop, platform::Clocks& bootClock, double delay, std::function<void()> action)
        : loop(runLoop), clocks(bootClock), seconds(delay), body(std::move(action)) {}

    // The task must already be held by a shared_ptr, since shared_from_this() is used here; that
    // is why makeTask() calls this after construction. The predecessor's continuation owns the
    // waiting task, which keeps a whole chain alive although pending_ points only to its last
    // member.
    void startAfter(const std::shared_ptr<TimedTask>& predecessor) {
        if (!predecessor || predecessor->finished) {
            begin();
            return;
        }
        predecessor->continuations.push_back([self = shared_from_this()] { self->begin(); });
    }

    void begin() {
        if (finished) return;
        // Cancelled while waiting, and the predecessor finished before the posted finish() ran.
        // Finishing here lets the tasks behind this one start.
        if (cancelled) {
            finish();
            return;
        }
        sleeping = true;
        // The deadline is set when the sleep begins, not when the task is created, so delays in a
        // chain add up: 1 second followed by 2 seconds fires at 1 and at 3.
        deadline = clocks.uptime() + seconds;
        arm(seconds);
    }

    void arm(double delay) {
        timer = loop.postAfter(delay, [self = shared_from_this()] { self->wake(); });
    }

    void wake() {
        if (finished) return;
        const double remaining = deadline - clocks.uptime();
        // The timer may wake before the clock reaches the deadline, so the task sleeps again for
        // the rest. With 0.4 seconds left it rearms for 0.4; with 0.0000005 left it is within the
        // slack and runs.
        if (!cancelled && remaining > kClockSlack) {
            arm(remaining);
            return;
        }
        // The body runs before finish(), so the task is still unfinished meanwhile. A move the
        // body schedules behind this task therefore waits in continuations and starts as soon as
        // finish() runs.
        if (!cancelled && body) body();
        finish();
    }

    void cancel() {
        if (cancelled) return;
        // Also recorded once finished: work the body started (a poll's read) sees it.
        cancelled = true;
        if (finished) return;
        timer.cancel();
        // Posted, not called directly, because the body itself may be what cancels: advance()
        // leads to go(), which cancels the running task. A direct finish() would clear the body in
        // the middle of its own call.
        loop.post([self = shared_from_this()] { self->finish(); });
    }

    void finish() {
        if (finished) return;
        // Set before the continuations run, so a repeated finish(), such as the one cancel()
        // posted, returns at once.
        finished = true;
        sleeping = false;
        // Releases what the body captured, even if someone still holds the task.
        body = nullptr;
        auto waiting = std::move(continuations);
        for (auto& next : waiting) next();
    }

    platform::RunLoop& loop;
    platform::Clocks& clocks;
    double seconds;
    std::function<void()> body;
    bool cancelled = false;
    bool sleeping = false;
    bool finished = false;
    double deadline = 0;
    platform::TimerHandle timer;
    std::vector<std::function<void()>> continuations;
};

OnboardingModel::Environment OnboardingModel::application(const platform::Platform& platform, AuthService* auth) {
    return Environment{platform.runLoop,
                       platform.clocks,
                       platform.haptics,
                       AccountStore::shared(),
                       Store::shared(),
                       auth,
                       &AppLibrary::shared(platform),
                       std::make_shared<ScoreSoundtrack>(OnboardingScore::shared(platform)),
                       PrimerServices::of(platform)};
}

OnboardingModel::PrimerServices OnboardingModel::PrimerServices::of(const platform::Platform& platform) {
    return PrimerServices{std::make_shared<OnboardingPermissions>(OnboardingPermissions::Services::of(platform)),
                          &platform.loginItem, &platform.workspace};
}

OnboardingModel::OnboardingModel(Environment environment) : env_(std::move(environment)) {
    if (!env_.auth) {
        ownAuth_ = std::make_unique<NoSignIn>(env_.runLoop);
        env_.auth = ownAuth_.get();
    }
    signIn_ = std::make_unique<SignInPresenter>(*env_.auth, env_.account);
    // A missing soundtrack becomes a silent one, so the rest of the class calls soundtrack_
    // without a null check.
    soundtrack_ = env_.soundtrack ? env_.soundtrack : std::make_shared<SilentSoundtrack>();
}

// Timed tasks that outlive the model find it gone through the lifetime token.
OnboardingModel::~OnboardingModel() = default;

// Each property has its own observer list, indexed by the enum's value.
platform::Subscription OnboardingModel::observe(Property property, std::function<void()> onChange) {
    return observers_[static_cast<std::size_t>(property)].add(std::move(onChange));
}

// MARK: fields

#define CORVE_ONBOARDING_SETTER(Name, field, Type, property) \
    void OnboardingModel::Name(Type value) {                 \
        if (field == value) return;                          \
        field = std::move(value);                            \
        notify(Property::property);                          \
    }

// These setters store first and notify afterwards, so observers read the new value. An equal value
// is ignored, which lets go() reset ready, flare and focus every time without waking observers for
// nothing.
CORVE_ONBOARDING_SETTER(setAnswers, answers_, OnboardingAnswers, answers)
CORVE_ONBOARDING_SETTER(setTargets, targets_, BlockTargets, targets)
CORVE_ONBOARDING_SETTER(setBlockAdult, blockAdult_, bool, blockAdult)
CORVE_ONBOARDING_SETTER(setAllowOnly, allowOnly_, bool, allowOnly)
CORVE_ONBOARDING_SETTER(setFoundApps, foundApps_, std::vector<std::string>, foundApps)
CORVE_ONBOARDING_SETTER(setAsking, asking_, std::optional<OnboardingPermission>, asking)
CORVE_ONBOARDING_SETTER(setFocus, focus_, std::optional<std::int64_t>, focus)
CORVE_ONBOARDING_SETTER(setSpaceHeld, spaceHeld_, bool, spaceHeld)
CORVE_ONBOARDING_SETTER(setEditingList, editingList_, bool, editingList)
CORVE_ONBOARDING_SETTER(setBrowsers, browsers_, std::vector<OnboardingBrowser>, browsers)
CORVE_ONBOARDING_SETTER(setIndex, index_, std::size_t, index)
CORVE_ONBOARDING_SETTER(setReady, ready_, bool, ready)
CORVE_ONBOARDING_SETTER(setColdStage, coldStage_, std::int64_t, coldStage)
CORVE_ONBOARDING_SETTER(setFlare, flare_, bool, flare)
CORVE_ONBOARDING_SETTER(setSoundMuted, soundMuted_, bool, soundMuted)
CORVE_ONBOARDING_SETTER(setRestored, restored_, std::optional<AccountProfile>, restored)

#undef CORVE_ONBOARDING_SETTER

void OnboardingModel::setPath(std::vector<OnboardingStep> path) {
    // The current step is always path[index]: an empty path keeps the cold open.
    if (path.empty()) path.push_back(OnboardingStep::coldOpen());
    if (path_ == path) return;
    path_ = std::move(path);
    // The index comes inside the path before anyone hears of the change.
    const bool clamped = index_ >= path_.size();
    // With the index at 5, replacing the path by a single step moves it to 0. This does not enter
    // the step: callers follow setPath() with go() or advance() for that.
    if (clamped) index_ = path_.size() - 1;
    notify(Property::path);
    if (clamped) notify(Property::index);
}

void OnboardingModel::setPermissionResult(const OnboardingPermission& permission, PermissionState state) {
    const auto found = permissionResult_.find(permission);
    // The first result for a permission is reported whatever its state, since having no entry
    // differs from every state.
    if (found != permissionResult_.end() && found->second == state) return;
    permissionResult_[permission] = state;
    notify(Property::permissionResult);
}

void OnboardingModel::insertTyped(const std::string& id) {
    if (typed_.insert(id).second) notify(Property::typed);
}

// MARK: timed moves

std::shared_ptr<OnboardingModel::TimedTask> OnboardingModel::makeTask(double seconds, std::shared_ptr<TimedTask> after,
                                                                      std::function<void(OnboardingModel&)> action) {
    // Remembers the step the move was made for. If the user has gone from step 3 to step 4 by the
    // time it fires, it does nothing.
    const std::size_t createdAt = index_;
    auto body = [watch = lifetime_.watch(), self = this, createdAt, action = std::move(action)] {
        // The watch is tested first because self is a raw pointer, and reading index_ through it
        // is valid only while the model lives.
        if (!watch.alive() || self->index_ != createdAt) return;
        action(*self);
    };
    auto task = std::make_shared<TimedTask>(env_.runLoop, env_.clocks, seconds, std::move(body));
    task->startAfter(after);
    return task;
}

// Cancels only the last task of a chain. Earlier ones still fire if the index is unchanged:
// cancelling during the cold open drops the departure, while the stage changes still happen.
// pending_ is kept, so a following schedule() waits for the cancelled task to wind down.
void OnboardingModel::cancelPending() {
    if (pending_) pending_->cancel();
}

// Stays true after the task has finished, until another one replaces it or it is cancelled. Work
// started by its body can thus check whether its result is still wanted.
bool OnboardingModel::stillPending(const std::shared_ptr<TimedTask>& task) const {
    return task && pending_ == task && !task->cancelled;
}

// Counts from now, without waiting for or cancelling an earlier move. If two are running, the
// first to fire changes the index and the other is dropped.
void OnboardingModel::advanceAfter(double seconds) {
    pending_ = makeTask(seconds, nullptr, [](OnboardingModel& model) { model.advance(); });
}

// Queues behind the pending move, so the delay counts from that one's end. If it has already
// finished, or there is none, the countdown starts now.
void OnboardingModel::schedule(double seconds, std::function<void(OnboardingModel&)> action) {
    pending_ = makeTask(seconds, pending_, std::move(action));
}

void OnboardingModel::go(std::size_t index) {
    if (index >= path_.size()) return;
    // The old step's timer goes first, so it cannot act on the new step. Ready must also be
    // cleared before checkReady(), which returns early while it is set.
    cancelPending();
    setIndex(index);
    setReady(false);
    setFlare(false);
    setFocus(std::nullopt);
    const OnboardingStep& step = currentStep();
    // Echoes appear at once and are not typed. Left unmarked, they would be returned by
    // pendingLineID() and hold the step back.
    for (const auto& line : lines(step))
        if (line.kind == ConversationLine::Kind::echo) insertTyped(line.id);
    if (hasLines(step)) {
        checkReady();
    } else {
        setReady(true);
    }
    syncSoundtrack();
    enterStep();
}

void OnboardingModel::advance() {
    // On the last step there is nowhere to go: with four steps and index 3 the flow ends. The
    // index stays where it is, and the finish callback is optional.
    if (index_ + 1 >= path_.size()) {
        cancelPending();
        soundtrack_->stop();
        if (onFinish_) onFinish_();
        return;
    }
    go(index_ + 1);
}

void OnboardingModel::checkReady() {
    // Reached from go() and after each typed line. The ready_ test makes the haptic and the timed
    // advance happen once per visit.
    if (ready_ || pendingLineID()) return;
    setReady(true);
    const OnboardingStep& step = currentStep();
    if (step.is(Step::react)) haptic(platform::HapticPattern::generic);
    if (const auto delay = readyDelay(step)) advanceAfter(*delay);
}

void OnboardingModel::enterStep() {
    const OnboardingStep& step = currentStep();
    switch (step.kind()) {
    case Step::coldOpen:
        // Resetting the stage lets a return to the cold open play from its start. The three moves
        // below form one chain, so each delay counts from the move before it.
        setColdStage(0);
        schedule(kColdStage1, [](OnboardingModel& model) { model.setColdStage(1); });
        schedule(kColdStage2, [](OnboardingModel& model) { model.setColdStage(2); });
        schedule(kColdLeave, [](OnboardingModel& model) { model.leaveColdOpen(); });
        break;
    case Step::rise:
        setColdStage(2);
        schedule(kRiseDelay, [](OnboardingModel& model) { model.advance(); });
        break;
    case Step::closed: setFlare(true); break;
    case Step::primer: enterPrimer(*step.permission()); break;
    default: break;
    }
}

// Runs on every step entered. The muted flag is read back from the soundtrack, which is where the
// setting is kept.
void OnboardingModel::syncSoundtrack() {
    setSoundMuted(soundtrack_->isMuted());
    soundtrack_->start();
    const OnboardingStep& step = currentStep();
    soundtrack_->setProgress(progress(step));
    if (step.is(Step::hardNews)) soundtrack_->cue(SoundtrackCue::hardNews());
    if (step.is(Step::goodNews)) soundtrack_->cue(SoundtrackCue::lifted());
}

void OnboardingModel::leaveColdOpen() {
    // While the sign-in sheet is up the cold open stays, even if its departure timer fires.
    // signInChanged() schedules the departure again once the sheet closes.
    if (!currentStep().is(Step::coldOpen) || signIn_->mode()) return;
    // The returning-user link leaves the cold open alone on the path; going on from there would
    // finish the onboarding with nothing set up, so the conversation's path comes back first.
    if (path_.size() == 1) {
        setPath(defaultPath());
        if (auto seeded = phasePath()) setPath(std::move(*seeded));
    }
    advance();
}

// MARK: account hand-off

void OnboardingModel::signInChanged() {
    // Acts when the sheet has closed on the cold open and the user is still signed out, that is,
    // when it was dismissed without signing in.
    if (signIn_->mode() || !currentStep().is(Step::coldOpen)) return;
    if (env_.account.phase() != AccountPhase::signedOut) return;
    schedule(kSheetClosedDelay, [](OnboardingModel& model) { model.leaveColdOpen(); });
}

void OnboardingModel::alreadyHaveAccount() {
    cancelPending();
    // From any other step the path shrinks to the cold open alone, which leaveColdOpen()
    // recognises by its size of 1 and expands again.
    if (!currentStep().is(Step::coldOpen)) {
        setPath({OnboardingStep::coldOpen()});
        go(0);
    }
    signIn_->present(SignInMode::returning);
}

void OnboardingModel::load(std::function<void()> done) {
    signIn_->dismiss();
    env_.account.syncProfile(
        [watch = lifetime_.watch(), self = this, done = std::move(done)](std::optional<AccountProfile> profile) {
            if (!watch.alive()) return;
            // The restored profile and the name are stored before start(), which reads both while
            // seeding. A name the user has already typed is kept. The done callback runs even if
            // start() returns early, but not if the model is gone.
            self->setRestored(profile);
            if (profile && profile->name && text::trimmed(self->answers_.name).empty()) {
                auto answers = self->answers_;
                answers.name = *profile->name;
                self->setAnswers(std::move(answers));
            }
            self->start();
            if (done) done();
        });
}

// Does nothing while signed out. The profile restored by load() takes precedence over the one the
// account holds.
void OnboardingModel::start() {
    if (env_.account.phase() == AccountPhase::signedOut) return;
    const std::optional<AccountProfile> profile = restored_ ? restored_ : env_.account.profile();
    setPath(seededPath(profile, env_.account.userName()));
    go(0);
}

// MARK: paths

std::vector<OnboardingStep> OnboardingModel::defaultPath() const {
    return OnboardingSetup::expand(OnboardingSetup::defaultScript(OnboardingQuestion::catalogueIDs()), browsers_);
}

std::vector<OnboardingStep> OnboardingModel::seededPath(const std::optional<AccountProfile>& profile,
                                                        const std::optional<std::string>& fallbackName) {
    // A profile whose plan yields rules gets this short path, and the answers are left untouched.
    // Otherwise the seeding below also changes answers_, so building a path has a side effect.
    if (profile && savedPlanRules(profile->plan)) {
        return {OnboardingStep::welcomeBack(), OnboardingStep::primer(OnboardingPermission::accessibility(browsers_)),
                OnboardingStep::primer(OnboardingPermission::notifications()),
                OnboardingStep::primer(OnboardingPermission::openAtLogin())};
    }
    const AnswerSeed seed = seedAnswers(profile, fallbackName);
    return OnboardingSetup::expand(OnboardingSetup::seededScript(OnboardingQuestion::catalogueIDs(), seed), browsers_);
}

AnswerSeed OnboardingModel::seedAnswers(const std::optional<AccountProfile>& profile,
                                        const std::optional<std::string>& fallbackName) {
    ProfileAnswerValues values;
    if (profile) {
        // Sorts the stored answers by JSON kind. Other kinds are ignored, as are array elements
        // that are not strings.
        for (const auto& [key, value] : profile->answers) {
            switch (value.kind()) {
            case JSONValue::Kind::string: values.strings[key] = value.stringValue(); break;
            case JSONValue::Kind::number: values.numbers[key] = value.numberValue(); break;
            case JSONValue::Kind::array: {
                std::vector<std::string> strings;
                for (const auto& element : value.arrayValue())
                    if (element.kind() == JSONValue::Kind::string) strings.push_back(element.stringValue());
                values.lists[key] = std::move(strings);
                break;
            }
            default: break;
            }
        }
    }
    const std::optional<std::string> name = profile && profile->name ? profile->name : fallbackName;
    AnswerSeed seed = OnboardingSetup::webQuizSeed(values, profile ? profile->goal : std::nullopt, name);

    // Drops answers whose question or option the catalogue does not have, since no label or
    // reaction could be found for them. A list loses just its unknown entries and goes entirely if
    // none remain.
    std::erase_if(seed.single, [](const auto& entry) {
        const auto* question = OnboardingQuestion::find(entry.first);
        return !question || !question->option(entry.second);
    });
    for (auto& [id, list] : seed.multi) {
        const auto* question = OnboardingQuestion::find(id);
        std::erase_if(list, [&](const std::string& option) { return !question || !question->option(option); });
    }
    std::erase_if(seed.multi, [](const auto& entry) { return entry.second.empty(); });

    // What the user has already answered wins: the seed fills gaps and never merges into a list
    // that has entries.
    OnboardingAnswers answers = answers_;
    for (const auto& [id, option] : seed.single) answers.single.try_emplace(id, option);
    for (const auto& [id, list] : seed.multi) {
        auto& current = answers.multi[id];
        if (current.empty()) current = list;
    }
    if (seed.goal && text::trimmed(answers.goal).empty()) answers.goal = *seed.goal;
    if (seed.name && text::trimmed(answers.name).empty()) answers.name = *seed.name;
    setAnswers(std::move(answers));

    const auto pulls = seed.multi.find("pulls");
    // continueMulti() seeds the picker when pulls is answered by hand; a seeded answer does it
    // here.
    if (seed.single.contains("pulls") || (pulls != seed.multi.end() && !pulls->second.empty())) seedPickerIfNeeded();
    return seed;
}

std::optional<std::vector<OnboardingStep>> OnboardingModel::phasePath() {
    if (env_.account.phase() == AccountPhase::signedOut) return std::nullopt;
    return seededPath(env_.account.profile(), env_.account.userName());
}

// MARK: lines and answers

std::optional<std::string> OnboardingModel::pendingLineID() const {
    // Returns the first untyped line in display order, or nothing once all are typed.
    for (const auto& line : lines(currentStep()))
        if (!typed_.contains(line.id)) return line.id;
    return std::nullopt;
}

void OnboardingModel::markTyped(const std::string& lineID) {
    if (typed_.contains(lineID)) return;
    insertTyped(lineID);
    checkReady();
}

// A question that takes several toggles the option and stays, leaving continueMulti() to move on.
// A single answer replaces the previous one and advances after a short delay.
void OnboardingModel::choose(const OnboardingOption& option, const OnboardingQuestion& question) {
    OnboardingAnswers answers = answers_;
    if (question.takesSeveral()) {
        auto& list = answers.multi[question.id];
        const auto found = std::find(list.begin(), list.end(), option.id);
        if (found != list.end()) {
            list.erase(found);
        } else {
            list.push_back(option.id);
        }
        setAnswers(std::move(answers));
        return;
    }
    answers.single[question.id] = option.id;
    setAnswers(std::move(answers));
    advanceAfter(kChoiceDelay);
}

void OnboardingModel::continueMulti(const OnboardingQuestion& question) {
    const auto list = answers_.multi.find(question.id);
    if (list == answers_.multi.end() || list->second.empty()) return;
    haptic(platform::HapticPattern::generic);
    if (question.id == "pulls") seedPickerIfNeeded();
    advance();
}

void OnboardingModel::submitName() {
    if (text::trimmed(answers_.name).empty()) return;
    haptic(platform::HapticPattern::generic);
    advance();
}

void OnboardingModel::submitGoal() {
    if (text::trimmed(answers_.goal).empty()) return;
    haptic(platform::HapticPattern::generic);
    advance();
}

bool OnboardingModel::canGoBack() const {
    // Going back needs an earlier step and a path that opens on the cold open or planActive, so
    // the welcome-back path has none. Steps from reviewing onwards are not in the list below.
    if (index_ < 1) return false;
    const auto& first = path_.front();
    if (!first.is(Step::coldOpen) && !first.is(Step::planActive)) return false;
    switch (currentStep().kind()) {
    case Step::ask:
    case Step::react:
    case Step::hi:
    case Step::picker:
    case Step::pickerReact:
    case Step::goal:
    case Step::goalReact: return true;
    default: return false;
    }
}

void OnboardingModel::toggleSound() {
    soundtrack_->setMuted(!soundtrack_->isMuted());
    setSoundMuted(soundtrack_->isMuted());
    haptic(platform::HapticPattern::alignment);
}

bool OnboardingModel::clickAdvances() const {
    if (!ready_) return false;
    const OnboardingStep& step = currentStep();
    return (step.is(Step::story) && step.storyIndex() <= 1) || step.is(Step::planActive) || step.is(Step::hardNews);
}

void OnboardingModel::advanceOnClick() {
    if (clickAdvances()) advance();
}

void OnboardingModel::goBack() {
    if (!canGoBack()) return;
    std::size_t target = 0;
    // Looks for the nearest earlier step that takes input. Reactions and hi are skipped because
    // they advance by themselves and would carry the user forward again. From index 5 it tests 4,
    // 3, 2 and 1; index 0 is the fallback, and the unsigned counter stops before it could wrap.
    for (std::size_t k = index_; k-- > 1;) {
        const auto kind = path_[k].kind();
        if (kind == Step::ask || kind == Step::name || kind == Step::picker || kind == Step::goal) {
            target = k;
            break;
        }
    }
    haptic(platform::HapticPattern::alignment);
    go(target);
}

// MARK: closing

void OnboardingModel::closeDoor(MacModel* app) {
    // Only once, from the plan: a second completed hold would commit and upload again.
    if (!currentStep().is(Step::plan)) return;
    haptic(platform::HapticPattern::levelChange);
    soundtrack_->cue(SoundtrackCue::resolved());
    const OnboardingPlan current = plan();
    // Committed before the reload, so the app reloads with the new plan already in the store.
    current.commit(env_.store);
    if (app) app->reload();
    // The upload reads the answers as they are when it runs; the store outlives the model.
    env_.runLoop.post([watch = lifetime_.watch(), self = this, current, answers = answers_, &account = env_.account] {
        // A living model uploads its current answers. Otherwise the copy captured with the plan is
        // used.
        if (watch.alive()) {
            self->uploadProfile(current);
        } else {
            account.updateProfile(current.profile(answers));
        }
    });
    // The order matters: advance() cancels pending moves and changes the index, so a move
    // scheduled before it would be dropped.
    advance();
    schedule(kClosedDelay, [](OnboardingModel& model) { model.advance(); });
}

void OnboardingModel::uploadProfile(const OnboardingPlan& plan) { env_.account.updateProfile(plan.profile(answers_)); }

// Built anew on each call from the current answers and targets; closeDoor() keeps one copy for
// both the commit and the upload.
OnboardingPlan OnboardingModel::plan() const {
    return OnboardingPlan::make(answers_, targets_, blockAdult_, allowOnly_);
}

void OnboardingModel::applySavedPlan(MacModel* app) {
    haptic(platform::HapticPattern::generic);
    // The profile welcome-back shows: restored by a sign-in here, or the signed-in account's own
    // when the app opened already signed in.
    const std::optional<AccountProfile> profile = restored_ ? restored_ : env_.account.profile();
    if (profile && env_.account.phase() != AccountPhase::signedOut) {
        // Qualified because this member hides the free function. Without a profile or a signed-in
        // account nothing is applied, but the flow still advances.
        corve::applySavedPlan(profile->plan, profile->goal, env_.store);
        if (app) app->reload();
    }
    advance();
}

} // namespace corve
