/*
 * Posts one-off notices and keeps the scheduled heads-up requests in step with the rules. One-off
 * notices pass through a stored ledger of identifiers, which stops repeats across launches.
 * Rescheduling works out the wanted requests at once, then asks the centre what is pending,
 * removes outdated heads-ups and adds the missing ones in sequence. Identifiers tie the two sides
 * together, since a request is matched by its identifier alone.
 */
#include "Corve/shell/Notifier.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "kit/engine/StatusTexts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace corve {

namespace {

// Whole seconds since 1970, fraction dropped toward zero.
std::int64_t unixSeconds(Date date) {
    // Casting a double outside the 64-bit range is undefined, so the limits are tested first,
    // slightly inside the true bounds of about 9.22e18. NaN fails every comparison, so it enters
    // the first branch and gives 0; 12.9 gives 12 and -12.9 gives -12.
    const double seconds = std::trunc(date.unixTime());
    if (!(seconds > -9.2e18)) return seconds != seconds ? 0 : std::numeric_limits<std::int64_t>::min();
    if (seconds >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(seconds);
}

// State for a run of additions, shared by the callbacks so that it lasts until the final answer.
// The watch tells whether the notifier, and with it the use of the centre, is still wanted.
struct AddChain {
    platform::NotificationCenter* center;
    std::vector<platform::NotificationRequest> requests;
    platform::Lifetime::Watch watch;
};

void addFrom(const std::shared_ptr<AddChain>& chain, std::size_t index) {
    if (!chain->watch.alive() || index >= chain->requests.size()) return;
    // The next addition starts from this one's callback, whatever the result. The captured pointer
    // keeps the chain alive in between.
    chain->center->add(chain->requests[index], [chain, index](bool) { addFrom(chain, index + 1); });
}

} // namespace

Notifier::Notifier(platform::NotificationCenter& center, platform::UserDefaults& defaults)
    : center_(center), defaults_(defaults) {}

std::vector<std::string> Notifier::delivered() const {
    return defaults_.stringArrayValue(kDeliveredKey).value_or(std::vector<std::string>{});
}

void Notifier::post(const std::string& id, const std::string& title, const std::string& body) {
    auto ledger = delivered();
    // An identifier still in the ledger is dropped silently, and its place in the order isn't
    // renewed.
    if (std::find(ledger.begin(), ledger.end(), id) != ledger.end()) return;
    ledger.push_back(id);
    // New identifiers go to the back, so trimming from the front forgets the oldest; one entry
    // over the limit removes exactly one.
    if (ledger.size() > kDeliveredLimit)
        ledger.erase(ledger.begin(), ledger.begin() + static_cast<std::ptrdiff_t>(ledger.size() - kDeliveredLimit));
    defaults_.setStringArray(kDeliveredKey, ledger);
    center_.add(platform::NotificationRequest{id, title, body, std::nullopt});
}

std::optional<platform::NotificationRequest> Notifier::headsUp(const Rule& rule, const Engine& engine, Date now) {
    const auto window = engine.nextStart(rule, now, kHeadsUpHorizon);
    if (!window) return std::nullopt;
    const Date fire = window->start.adding(-kHeadsUpLead);
    // When the lead time has already begun, or begins exactly now, there is no heads-up, so the
    // delay below is always positive.
    if (!(fire > now)) return std::nullopt;
    platform::NotificationRequest request;
    // The start second is part of the identifier, so a moved start gives a new one and the old
    // request becomes stale at the next reschedule.
    request.identifier =
        std::string(kHeadsUpPrefix) + rule.id.uuidString() + "." + std::to_string(unixSeconds(window->start));
    request.title = rule.name + " starts in 5 minutes";
    request.body =
        "Stillwend from " + hhmm(window->start) + " until " + hhmm(window->end) + ". Wrap up what you're doing.";
    request.delay = fire.timeIntervalSince(now);
    return request;
}

void Notifier::reschedule(const AppState& state, const Engine& engine, Date now) {
    // Shared because the pending list is delivered to a callback that can outlast this call.
    auto wanted = std::make_shared<std::vector<platform::NotificationRequest>>();
    for (const Rule& rule : state.rules) {
        if (auto request = headsUp(rule, engine, now)) wanted->push_back(std::move(*request));
    }

    center_.pendingRequests(lifetime_.guard([this, wanted](std::vector<platform::NotificationRequest> pending) {
        std::set<std::string> pendingIds;
        for (const auto& request : pending) pendingIds.insert(request.identifier);
        std::set<std::string> wantedIds;
        for (const auto& request : *wanted) wantedIds.insert(request.identifier);

        std::vector<std::string> stale;
        for (const auto& id : pendingIds) {
            // The prefix test leaves pending requests of other kinds untouched.
            if (id.starts_with(kHeadsUpPrefix) && !wantedIds.count(id)) stale.push_back(id);
        }
        center_.removePending(stale);

        // Missing requests go in one at a time, each after the previous one was answered; a
        // failure is dropped and the next reschedule tries again.
        auto chain = std::make_shared<AddChain>(AddChain{&center_, {}, lifetime_.watch()});
        // Requests already pending are not added again, so repeating a reschedule with unchanged
        // starts adds nothing.
        for (const auto& request : *wanted) {
            if (!pendingIds.count(request.identifier)) chain->requests.push_back(request);
        }
        addFrom(chain, 0);
    }));
}

void Notifier::sessionComplete(const Rule& rule, std::int64_t minutes, const std::optional<std::string>& goal) {
    const std::string body = goal ? "You kept " + minutesText(minutes) + " for " + *goal + ". Nothing got through."
                                  : "You kept " + minutesText(minutes) + ". Nothing got through.";
    // Goes through the ledger under the rule's identifier, so reporting the same rule again is
    // silent while that entry is kept.
    post("complete." + rule.id.uuidString(), "Session complete", body);
}

} // namespace corve
