/*
 * Implements the platform interfaces with fixed answers, so that callers can run the same code
 * whether or not a service exists. Where the return type allows it, "not known" is kept apart from
 * "nothing there": optionals are empty, while plain lists have only the empty list to give. The
 * classes that answer through completions keep a reference to a run loop, which must outlive them;
 * the others hold no state, so their calls may come in any order.
 */
#pragma once

#include "platform/Platform.hpp"

namespace platform::linux_backend {

// Services this build cannot reach yet. Each says so plainly: nothing is listed, every request
// fails or is refused, and nothing pretends to have worked.

class UnavailableWorkspace : public Workspace {
public:
    bool isAvailable() const override { return false; }
    std::vector<RunningApp> runningApplications() const override { return {}; }
    std::optional<RunningApp> frontmostApplication() const override { return std::nullopt; }
    std::optional<RunningApp> application(std::int32_t) const override { return std::nullopt; }
    // The one real answer in this class: the process can learn its own id without any desktop
    // service.
    std::int32_t ownPID() const override;
    bool hide(std::int32_t) override { return false; }
    bool unhide(std::int32_t) override { return false; }
    bool terminate(std::int32_t) override { return false; }
    bool activate(std::int32_t) override { return false; }
    // The callback is dropped and never called; the caller gets a default Subscription.
    Subscription observe(std::function<void(WorkspaceEvent, const RunningApp&)>) override { return {}; }
};

class UnavailableWindowServer : public WindowServer {
public:
    // nullopt says the windows cannot be listed; an empty vector would claim that none are open.
    std::optional<std::vector<WindowInfo>> windows(bool) const override { return std::nullopt; }
    std::vector<ScreenInfo> screens() const override { return {}; }
    std::optional<Point> mouseLocation() const override { return std::nullopt; }
};

class UnavailableInputIdle : public InputIdle {
public:
    // Not 0, which would mean that input has just happened.
    std::optional<double> secondsSinceLastInput() const override { return std::nullopt; }
    std::optional<double> secondsSinceLastKeyDown() const override { return std::nullopt; }
};

class UnavailablePowerAssertions : public PowerAssertions {
public:
    // false would claim that the process does not keep the display awake, which is not known here.
    std::optional<bool> preventsIdleDisplaySleep(std::int32_t) const override { return std::nullopt; }
};

class UnavailableNotificationCenter : public NotificationCenter {
public:
    explicit UnavailableNotificationCenter(RunLoop& runLoop) : runLoop_(runLoop) {}
    // The completion may be left out here. The other requests of this class call theirs without a
    // test, so they need a callable one.
    void add(const NotificationRequest&, std::function<void(bool)> completion = {}) override;
    void pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) override;
    // add stores nothing, so there is never a request to remove.
    void removePending(const std::vector<std::string>&) override {}
    void removeAllPending() override {}
    void removeAllDelivered() override {}
    void requestAuthorization(bool, std::function<void(bool)> completion) override;
    void authorizationStatus(std::function<void(NotificationAuthorization)> completion) override;

private:
    RunLoop& runLoop_;
};

class UnavailableServiceRegistration : public ServiceRegistration {
public:
    explicit UnavailableServiceRegistration(RunLoop& runLoop) : runLoop_(runLoop) {}
    // WatchdogAgent gives the same status when its program is missing, as opposed to notRegistered
    // for one that is there but not set up.
    ServiceStatus status() const override { return ServiceStatus::notFound; }
    std::optional<std::string> registerService() override;
    // An empty completion is allowed; otherwise it receives the same failure text that
    // registerService returns.
    void unregisterService(std::function<void(std::optional<std::string>)> completion) override;
    void openSystemSettings() override {}

private:
    RunLoop& runLoop_;
};

class UnavailableKeychain : public Keychain {
public:
    // The status travels with the empty value, so a caller can tell an unreachable store from a
    // lookup that merely found nothing.
    KeychainRead read(std::string_view) const override { return {KeychainStatus::unavailable, std::nullopt}; }
    // Writes and removals report the same status as read, so a caller that checks it does not take
    // a secret as stored or deleted.
    KeychainStatus update(std::string_view, std::string_view) override { return KeychainStatus::unavailable; }
    KeychainStatus add(std::string_view, std::string_view) override { return KeychainStatus::unavailable; }
    KeychainStatus removeAll(std::string_view) override { return KeychainStatus::unavailable; }
};

// No browser scripting on Linux: every script and permission question answers "not permitted",
// so browsers are read through the accessibility interface instead.
class UnavailableScriptTransport : public ScriptTransport {
public:
    bool isAvailable() const override { return false; }
    std::shared_ptr<CompiledScript> compile(const std::string& source) override;
    // Carries the same code as permissionStatus, so asking first and simply trying lead to the
    // same conclusion.
    ScriptOutcome execute(const CompiledScript&) override { return ScriptError{true, notPermittedError}; }
    int permissionStatus(const std::string&) override { return notPermittedError; }
};

class UnavailableAccessibility : public Accessibility {
public:
    bool isTrusted(bool) override { return false; }
    void openSystemSettings() override {}
    bool serviceAnswers() override { return false; }
    // The element is null, and the methods below ignore the element they are given, so passing
    // this one back to them does no harm.
    AXElementRef application(std::int32_t, double) override { return nullptr; }
    // nullopt stands for an attribute that could not be read, not for one with an empty value.
    std::optional<AXValue> attribute(const AXElementRef&, std::string_view) override { return std::nullopt; }
    bool setAttribute(const AXElementRef&, std::string_view, const AXValue&) override { return false; }
    bool postKeys(std::int32_t, AXKeyCommand) override { return false; }
};

class NoHaptics : public Haptics {
public:
    // Returns nothing, so a caller cannot learn that no feedback was given.
    void perform(HapticPattern) override {}
};

class UnavailableAppCatalogue : public AppCatalogue {
public:
    std::vector<CatalogueApp> installedApplications() const override { return {}; }
    // Says that the date is unknown, not that the application was never used.
    std::optional<corve::Date> lastUsedDate(const CatalogueApp&) const override { return std::nullopt; }
    std::optional<std::filesystem::path> location(const std::string&) const override { return std::nullopt; }
    std::optional<std::string> displayName(const std::string&) const override { return std::nullopt; }
    std::optional<std::filesystem::path> iconFile(const std::string&) const override { return std::nullopt; }
    std::set<std::string> webHandlers() const override { return {}; }
    std::optional<CatalogueTraits> traits(const std::string&) const override { return std::nullopt; }
    // false tells the caller that nothing was opened.
    bool openURL(const std::string&, const std::string&) override { return false; }
};

} // namespace platform::linux_backend
