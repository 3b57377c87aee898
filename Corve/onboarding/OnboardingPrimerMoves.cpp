// The model's moves through the three permission primers: the check on entry, the request behind
// the primer's key, the login switch, the poll for a grant made in the desktop's settings, "Check
// again", and the move on after a grant.
#include "Corve/onboarding/OnboardingModel.hpp"

namespace corve {

namespace {

using Step = OnboardingStep::Case;

} // namespace

bool OnboardingModel::onPrimerOf(const OnboardingPermission& permission) const {
    const OnboardingStep& step = currentStep();
    return step.is(Step::primer) && *step.permission() == permission;
}

bool OnboardingModel::grantedNow(const OnboardingPermission& permission) const {
    const OnboardingPermissions* permissions = this->permissions();
    if (!permissions) return false;
    const auto found = permissions->states().find(permission);
    return found != permissions->states().end() && found->second == PermissionState::granted;
}

void OnboardingModel::enterPrimer(const OnboardingPermission& entered) {
    OnboardingPermissions* permissions = this->permissions();
    if (!permissions) return;
    const OnboardingPermission permission = entered;
    // Already granted: on at once, with nothing recorded.
    permissions->refreshAll({permission}, lifetime_.guard([this, permission] {
        if (onPrimerOf(permission) && grantedNow(permission)) advance();
    }));
    // Accessibility may be switched on in the desktop's settings at any moment; the others are
    // watched only once a request waits for the user there.
    if (permission.kind() == OnboardingPermission::Kind::accessibility) pollPermission(permission);
}

void OnboardingModel::primerAction() {
    const OnboardingStep& step = currentStep();
    if (!step.is(Step::primer) || asking_) return;
    const OnboardingPermission permission = *step.permission();
    const auto recorded = permissionResult_.find(permission);
    const std::optional<PermissionState> result =
        recorded == permissionResult_.end() ? std::nullopt : std::optional(recorded->second);
    if (permission.kind() == OnboardingPermission::Kind::openAtLogin) {
        setOpenAtLogin(result != PermissionState::granted);
        return;
    }
    // Accessibility has no settings page here: its key switches it on again and reads once more.
    const bool asksAgain =
        permission.kind() == OnboardingPermission::Kind::accessibility && result != PermissionState::granted;
    if (!result || *result == PermissionState::unknown || asksAgain) {
        requestCurrentPermission();
        return;
    }
    if (*result == PermissionState::needed || *result == PermissionState::needsApproval) {
        OnboardingPermissions* permissions = this->permissions();
        if (!permissions) return;
        // Without a page to open, the key reads the state again instead of doing nothing.
        if (permissions->hasSettings(permission))
            permissions->openSettings(permission);
        else
            recheckPermission(permission);
    }
}

void OnboardingModel::requestCurrentPermission() {
    const OnboardingStep& step = currentStep();
    OnboardingPermissions* permissions = this->permissions();
    if (!step.is(Step::primer) || asking_ || !permissions) return;
    const OnboardingPermission permission = *step.permission();
    setAsking(permission);
    permissions->request(permission, lifetime_.guard([this, permission](PermissionState result) {
        setAsking(std::nullopt);
        // The conversation has left the primer meanwhile: the answer is dropped.
        if (!onPrimerOf(permission)) return;
        setPermissionResult(permission, result);
        if (result == PermissionState::needsApproval) pollPermission(permission);
        if (result == PermissionState::granted) advanceAfterGrant();
    }));
}

void OnboardingModel::setOpenAtLogin(bool on) {
    // While the registration runs the switch shows on; turning it off then would unregister before
    // the grant arrives, which would still be recorded with nothing registered.
    if (asking_) return;
    if (on) {
        requestCurrentPermission();
        return;
    }
    // A failed unregistration changes nothing here: the switch shows off all the same.
    if (platform::ServiceRegistration* loginItem = env_.primers.loginItem)
        loginItem->unregisterService([](std::optional<std::string>) {});
    setPermissionResult(OnboardingPermission::openAtLogin(), PermissionState::needed);
}

void OnboardingModel::skipPrimer() {
    if (currentStep().is(Step::primer)) advance();
}

void OnboardingModel::pollPermission(const OnboardingPermission& permission) {
    cancelPending();
    pollPass(permission);
}

void OnboardingModel::pollPass(const OnboardingPermission& permission) {
    // The pass knows itself, so that a read finishing after a user move or another pending task
    // took over ends the poll.
    auto self = std::make_shared<std::weak_ptr<TimedTask>>();
    pending_ = makeTask(kPollInterval, nullptr, [permission, self](OnboardingModel& model) {
        OnboardingPermissions* permissions = model.permissions();
        if (!permissions) return;
        const std::size_t at = model.index_;
        permissions->refreshAll({permission}, model.lifetime_.guard([&model, permission, self, at] {
            if (model.index_ != at || !model.stillPending(self->lock())) return;
            if (!model.grantedNow(permission)) {
                model.pollPass(permission);
                return;
            }
            model.setPermissionResult(permission, PermissionState::granted);
            model.haptic(platform::HapticPattern::levelChange);
            // The user switched it on in the desktop's settings: come back to the front.
            if (platform::Workspace* workspace = model.env_.primers.workspace) workspace->activate(workspace->ownPID());
            model.advanceAfterGrant();
        }));
    });
    *self = pending_;
}

void OnboardingModel::recheckPermission(const OnboardingPermission& permission) {
    OnboardingPermissions* permissions = this->permissions();
    if (!permissions) return;
    permissions->refreshAll({permission}, lifetime_.guard([this, permission] {
        if (!onPrimerOf(permission) || !grantedNow(permission)) return;
        const auto recorded = permissionResult_.find(permission);
        if (recorded != permissionResult_.end() && recorded->second == PermissionState::granted) return;
        setPermissionResult(permission, PermissionState::granted);
        haptic(platform::HapticPattern::levelChange);
        advanceAfterGrant();
    }));
}

void OnboardingModel::advanceAfterGrant() {
    cancelPending();
    pending_ = makeTask(kGrantDelay, nullptr, [](OnboardingModel& model) { model.advance(); });
}

} // namespace corve
