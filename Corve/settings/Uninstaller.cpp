#include "Corve/settings/Uninstaller.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/enforcement/Enforcer.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/enforcement/QuitPolicy.hpp"
#include "kit/engine/EngineRefusal.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace corve {

namespace {

std::atomic<bool> gUninstalling{false};

// Held by pointer: the platform's references cannot be assigned anew.
std::unique_ptr<CorveUninstaller::Environment>& installed() {
    static std::unique_ptr<CorveUninstaller::Environment> environment;
    return environment;
}

void note(const CorveUninstaller::Environment& env, const std::string& line) {
    env.platform.logger.log(platform::LogLevel::info, "uninstall", line);
}

// The removal's steps after the flag, as one chain: each runs when the one before has finished.
struct Removal {
    CorveUninstaller::Environment env;
    MacModel& model;
    std::filesystem::path folder;
    std::function<void()> done;

    void restoreTabs(std::shared_ptr<Removal> self) {
        Enforcer::restoreAll(env.platform, [self] { self->unregisterWatchdog(self); });
    }

    void unregisterWatchdog(std::shared_ptr<Removal> self) {
        // Through the service first, so that the watchdog is stopped before its files go and cannot
        // create the state folder again; a failure is dropped.
        env.platform.launchAgent.unregisterService([self](std::optional<std::string> failure) {
            if (failure) note(self->env, "Corve: the watchdog's service: " + *failure);
            if (self->env.traces) self->env.traces->removeWatchdogFiles();
            self->unregisterLoginItem(self);
        });
    }

    void unregisterLoginItem(std::shared_ptr<Removal> self) {
        env.platform.loginItem.unregisterService([self](std::optional<std::string> failure) {
            if (failure) note(self->env, "Corve: the login item: " + *failure);
            if (self->env.traces) self->env.traces->removeLoginItem();
            self->finish();
        });
    }

    void finish() {
        auto& notifications = env.platform.notifications;
        notifications.removeAllPending();
        notifications.removeAllDelivered();

        // Signed out first, so that a token refresh still under way cannot write a credential back.
        try {
            if (env.signOutLocally)
                env.signOutLocally();
            else
                AccountStore::shared().signOut();
        } catch (const std::exception&) {
            // Nothing signed in that could be signed out: the purge still runs.
        }
        AccountStore::purgeStoredCredentials(env.platform.keychain);

        env.platform.defaults.removeAll();
        if (env.traces) {
            env.traces->removeDefaults();
            env.traces->removeStateFolder(folder);
            env.traces->removeLinkHandler();
            env.traces->removeDesktopExtension();
            env.traces->trashApplication();
        }

        if (env.terminate) env.terminate();
        if (done) done();
    }
};

} // namespace

bool isUninstalling() { return gUninstalling.load(std::memory_order_relaxed); }

void CorveUninstaller::install(std::optional<Environment> environment) {
    installed() = environment ? std::make_unique<Environment>(std::move(*environment)) : nullptr;
}

void CorveUninstaller::resetForTests() { gUninstalling = false; }

std::string CorveUninstaller::description(Failure failure) {
    switch (failure) {
    case Failure::hardcore: return EngineRefusal::hardcore().what();
    }
    return EngineRefusal::hardcore().what();
}

void CorveUninstaller::uninstall(MacModel& model, std::function<void(std::optional<Failure>)> done) {
    auto finish = [done = std::move(done)](std::optional<Failure> failure) {
        if (done) done(failure);
    };
    const QuitDecision decision = QuitPolicy::decide(model.liveState(), model.engine(), model.now(), false);
    if (decision.kind == QuitDecision::Kind::refuse) return finish(Failure::hardcore);
    // Without the application's environment nothing could be removed: no session is ended either.
    auto& env = installed();
    if (!env) return finish(std::nullopt);
    switch (decision.kind) {
    case QuitDecision::Kind::refuse: return finish(Failure::hardcore);
    case QuitDecision::Kind::quit: return removeEverything(model, [finish] { finish(std::nullopt); });
    case QuitDecision::Kind::confirm:
        // The settings pane's confirmation already said that every block stops.
        endRunningSessions(decision.ruleIds, model);
        return removeEverything(model, [finish] { finish(std::nullopt); });
    case QuitDecision::Kind::waitingRoom: break;
    }

    if (!env->quitFlow) {
        note(*env, "Corve: no waiting room can be shown; nothing is removed");
        return finish(std::nullopt);
    }
    const platform::Platform platform = env->platform;
    MacModel* owner = &model;
    env->quitFlow->openQuitWaitingRoom(
        decision.ruleIds, decision.seconds, WaitingRoomCard::Purpose::uninstall,
        [owner, ids = decision.ruleIds, platform] {
            // A Hardcore block that began during the countdown must not end by uninstalling; every
            // other answer goes on with this decision's blocks.
            if (QuitPolicy::decide(owner->liveState(), owner->engine(), owner->now(), false).kind ==
                QuitDecision::Kind::refuse) {
                platform.logger.log(platform::LogLevel::info, "uninstall",
                                    "Corve: a Hardcore block began during the wait; nothing is removed");
                return;
            }
            endRunningSessions(ids, *owner);
            platform.runLoop.post([owner] { removeEverything(*owner); });
        });
    finish(std::nullopt);
}

void CorveUninstaller::endRunningSessions(const std::vector<UUID>& ruleIds, MacModel& model) {
    AppState copy = model.state();
    const Date now = model.now();
    for (const auto& id : ruleIds) {
        const auto rule = copy.rule(id);
        if (!rule || rule->kind != RuleKind::session) continue;
        try {
            model.engine().stop(id, copy, now);
        } catch (const CorveError&) {
            // Not running any more, or Hardcore: the others still end.
        }
    }
    model.commit(std::move(copy));
    model.refresh();
    model.notifier().reschedule(model.state(), model.engine(), model.now());
}

void CorveUninstaller::removeEverything(MacModel& model, std::function<void()> done) {
    auto& env = installed();
    if (!env) {
        // Nothing to remove with: the application installs its environment at launch.
        if (done) done();
        return;
    }
    auto removal = std::make_shared<Removal>(Removal{*env, model, model.stateFolder(), std::move(done)});
    gUninstalling = true;
    if (removal->env.quitFlow) removal->env.quitFlow->setUninstalling();
    if (removal->env.traces) removal->env.traces->begin();
    if (auto* enforcer = model.enforcer()) enforcer->stop();
    removal->restoreTabs(removal);
}

} // namespace corve
