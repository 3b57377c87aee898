#include "platform/sim/SimServices.hpp"

#include <algorithm>

namespace platform::sim {

// An accepted request replaces a waiting one with the same identifier: the old timer is cancelled
// and the old entry dropped before the new one is stored, so at most one timer and one pending
// entry exist per identifier. With failAdds set nothing is touched, and an earlier request under
// that identifier stays scheduled.
void SimNotificationCenter::add(const NotificationRequest& request, std::function<void(bool)> completion) {
    const bool ok = !failAdds;
    if (ok) {
        const auto& id = request.identifier;
        if (auto timer = timers_.find(id); timer != timers_.end()) {
            timer->second.cancel();
            timers_.erase(timer);
        }
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [&](const NotificationRequest& r) { return r.identifier == id; }),
                       pending_.end());
        if (!request.delay) {
            delivered.push_back(request);
        } else {
            pending_.push_back(request);
            // The identifier is captured by value because the request may be gone when the timer
            // fires. The notice itself is looked up in pending_ at that moment.
            timers_[id] = runLoop_.postAfter(*request.delay, [this, id] {
                timers_.erase(id);
                auto found = std::find_if(pending_.begin(), pending_.end(),
                                          [&](const NotificationRequest& r) { return r.identifier == id; });
                if (found == pending_.end()) return;
                delivered.push_back(*found);
                pending_.erase(found);
            });
        }
    }
    if (completion) runLoop_.post([completion = std::move(completion), ok] { completion(ok); });
}

void SimNotificationCenter::pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) {
    // The list is read when the task runs, not when it is posted, so requests added or removed in
    // between show up in the answer.
    runLoop_.post([this, completion = std::move(completion)] { completion(pending_); });
}

void SimNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    // Unknown identifiers are skipped. Timer and entry go together, or a timer would outlive its
    // request.
    for (const auto& id : identifiers) {
        if (auto timer = timers_.find(id); timer != timers_.end()) {
            timer->second.cancel();
            timers_.erase(timer);
        }
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [&](const NotificationRequest& r) { return r.identifier == id; }),
                       pending_.end());
    }
}

void SimNotificationCenter::removeAllPending() {
    // The identifiers are copied first because removePending erases from pending_ while it walks
    // the list it was given.
    std::vector<std::string> ids;
    for (const auto& request : pending_) ids.push_back(request.identifier);
    removePending(ids);
}

void SimNotificationCenter::removeAllDelivered() { delivered.clear(); }

void SimNotificationCenter::requestAuthorization(bool, std::function<void(bool)> completion) {
    ++authorizationRequests;
    // Only the first undecided request settles the answer. Later calls still count but repeat the
    // stored status, even if grantsWhenAsked has changed since.
    if (authorization == NotificationAuthorization::notDetermined)
        authorization = grantsWhenAsked ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    const bool granted = authorization == NotificationAuthorization::authorized;
    runLoop_.post([completion = std::move(completion), granted] { completion(granted); });
}

void SimNotificationCenter::authorizationStatus(std::function<void(NotificationAuthorization)> completion) {
    // The status is captured now, so a change before the task runs does not alter the answer.
    runLoop_.post([completion = std::move(completion), status = authorization] { completion(status); });
}

std::optional<std::string> SimServiceRegistration::registerService() {
    ++registrations;
    // A failure returns its text and leaves currentStatus as it was; an empty optional means
    // success.
    if (registerFailure) return registerFailure;
    currentStatus = statusAfterRegister;
    return std::nullopt;
}

void SimServiceRegistration::unregisterService(std::function<void(std::optional<std::string>)> completion) {
    ++unregistrations;
    // The status changes at once, even when the completion is held back, so status() can already
    // say notRegistered while the caller still waits.
    if (!unregisterFailure) currentStatus = ServiceStatus::notRegistered;
    if (holdUnregistrations) {
        held_.push_back(std::move(completion));
        return;
    }
    runLoop_.post([completion = std::move(completion), failure = unregisterFailure] {
        if (completion) completion(failure);
    });
}

void SimServiceRegistration::completeUnregistrations() {
    // Taking the whole batch out leaves held_ ready for new calls; the explicit clear is there
    // because a moved-from vector has no guaranteed content. The failure text is read here, at
    // release.
    auto held = std::move(held_);
    held_.clear();
    for (auto& completion : held)
        runLoop_.post([completion = std::move(completion), failure = unregisterFailure] {
            if (completion) completion(failure);
        });
}

std::optional<std::vector<std::int32_t>> SimProcessTable::allPIDs() const {
    ++listings;
    if (listingFails) return std::nullopt;
    std::vector<std::int32_t> pids;
    // The map is ordered by key, so the identifiers come out ascending and without duplicates.
    for (const auto& entry : processes) pids.push_back(entry.first);
    return pids;
}

std::optional<std::string> SimProcessTable::name(std::int32_t pid) const {
    auto found = processes.find(pid);
    if (found == processes.end()) return std::nullopt;
    return found->second.name;
}

// An empty answer has two meanings: no such process, or a process listed without a path.
std::optional<std::string> SimProcessTable::executablePath(std::int32_t pid) const {
    auto found = processes.find(pid);
    if (found == processes.end()) return std::nullopt;
    return found->second.executablePath;
}

void SimHttpClient::send(HttpRequest request, CancellationToken token, std::function<void(HttpResult)> completion) {
    // Every request is recorded, including those refused below.
    requests.push_back(request);
    HttpResult result = HttpError{HttpErrorCode::cannotConnectToHost, "no answer"};
    double delay = latency;
    // The URL check comes before the lookup, so a canned answer for a refused URL is not used. The
    // refusal has no delay but still goes through the loop: with the default latency other answers
    // come 0.05 s later, a refusal on the next turn.
    if (!isAllowedURL(request.url)) {
        result = HttpError{HttpErrorCode::insecureRefused, "only https is allowed"};
        delay = 0;
    } else if (auto found = answers.find(request.url); found != answers.end()) {
        result = found->second;
    }
    runLoop_.postAfter(delay, [token, result = std::move(result), completion = std::move(completion)] {
        // Cancellation is checked on delivery, so a token cancelled at any point during the
        // latency replaces the answer already chosen.
        if (token.isCancelled())
            completion(HttpError{HttpErrorCode::cancelled, "cancelled"});
        else
            completion(result);
    });
}

KeychainRead SimKeychain::read(std::string_view service) const {
    if (!available) return {KeychainStatus::unavailable, std::nullopt};
    auto found = items.find(service);
    if (found == items.end()) return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, found->second};
}

// Changes an existing item and never creates one; itemNotFound tells the caller to use add
// instead. The attempt is counted before any check, and unavailability takes precedence over
// updateFailure.
KeychainStatus SimKeychain::update(std::string_view service, std::string_view data) {
    ++updates;
    if (!available) return KeychainStatus::unavailable;
    if (updateFailure) return *updateFailure;
    auto found = items.find(service);
    if (found == items.end()) return KeychainStatus::itemNotFound;
    found->second = std::string(data);
    return KeychainStatus::success;
}

KeychainStatus SimKeychain::add(std::string_view service, std::string_view data) {
    ++adds;
    if (!available) return KeychainStatus::unavailable;
    // An existing item is not overwritten: a second add for the same service fails and keeps the
    // first data.
    if (items.find(service) != items.end()) return KeychainStatus::failed;
    items.emplace(std::string(service), std::string(data));
    return KeychainStatus::success;
}

KeychainStatus SimKeychain::removeAll(std::string_view service) {
    if (!available) return KeychainStatus::unavailable;
    auto found = items.find(service);
    if (found == items.end()) return KeychainStatus::itemNotFound;
    items.erase(found);
    return KeychainStatus::success;
}

void SimLogger::log(LogLevel level, std::string_view category, std::string_view message) {
    // Serializes writers, since appending to the vector from two threads at once would be a data
    // race. The views are copied because their text need not outlive the call.
    std::lock_guard lock(mutex_);
    entries.push_back({level, std::string(category), std::string(message)});
}

std::optional<corve::Date> SimAppCatalogue::lastUsedDate(const CatalogueApp& app) const {
    auto found = lastUsed.find(app.bundleID);
    if (found == lastUsed.end()) return std::nullopt;
    return found->second;
}

std::optional<std::filesystem::path> SimAppCatalogue::location(const std::string& bundleID) const {
    for (const auto& app : apps)
        if (app.bundleID == bundleID) return app.location;
    return std::nullopt;
}

std::optional<std::string> SimAppCatalogue::displayName(const std::string& bundleID) const {
    for (const auto& app : apps)
        if (app.bundleID == bundleID) return app.name;
    return std::nullopt;
}

std::optional<std::filesystem::path> SimAppCatalogue::iconFile(const std::string& bundleID) const {
    auto found = icons.find(bundleID);
    if (found == icons.end()) return std::nullopt;
    return found->second;
}

std::set<std::string> SimAppCatalogue::webHandlers() const {
    std::set<std::string> result;
    // Goes by appTraits alone, so an identifier counts even if no entry in apps carries it.
    for (const auto& [id, traits] : appTraits)
        if (traits.urlSchemes.count("https")) result.insert(id);
    return result;
}

bool SimAppCatalogue::openURL(const std::string& url, const std::string& bundleID) {
    // location() decides whether the app is known; its declared schemes are not consulted. A
    // refused call leaves no trace in opened.
    if (openFails || !location(bundleID)) return false;
    opened.push_back({url, bundleID});
    return true;
}

std::optional<CatalogueTraits> SimAppCatalogue::traits(const std::string& bundleID) const {
    auto found = appTraits.find(bundleID);
    if (found == appTraits.end()) return std::nullopt;
    return found->second;
}

} // namespace platform::sim
