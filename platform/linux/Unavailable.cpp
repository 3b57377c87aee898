/*
 * Gives the refusals that need more than a constant in the header. Completions are handed to the
 * run loop instead of being called inside the request, so callers meet the same asynchronous
 * pattern as with a working service.
 */
#include "platform/linux/Unavailable.hpp"

#include <unistd.h>

namespace platform::linux_backend {
namespace {
const char* const unavailable = "not available on this system";
}

std::int32_t UnavailableWorkspace::ownPID() const { return static_cast<std::int32_t>(::getpid()); }

void UnavailableNotificationCenter::add(const NotificationRequest&, std::function<void(bool)> completion) {
    // The completion is optional here, and calling an empty std::function would throw.
    if (completion) runLoop_.post([completion = std::move(completion)] { completion(false); });
}

void UnavailableNotificationCenter::pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) {
    runLoop_.post([completion = std::move(completion)] { completion({}); });
}

void UnavailableNotificationCenter::requestAuthorization(bool, std::function<void(bool)> completion) {
    runLoop_.post([completion = std::move(completion)] { completion(false); });
}

void UnavailableNotificationCenter::authorizationStatus(std::function<void(NotificationAuthorization)> completion) {
    runLoop_.post([completion = std::move(completion)] { completion(NotificationAuthorization::denied); });
}

// The returned text is a failure message, so returning nullopt here would read as success.
std::optional<std::string> UnavailableServiceRegistration::registerService() { return std::string(unavailable); }

void UnavailableServiceRegistration::unregisterService(std::function<void(std::optional<std::string>)> completion) {
    runLoop_.post([completion = std::move(completion)] {
        // Tested inside the posted call, so an empty completion is accepted.
        if (completion) completion(std::string(unavailable));
    });
}

namespace {
// Gives compile a non-null result; the refusal then comes from execute.
class NoScript : public CompiledScript {};
} // namespace

std::shared_ptr<CompiledScript> UnavailableScriptTransport::compile(const std::string&) {
    return std::make_shared<NoScript>();
}

} // namespace platform::linux_backend
