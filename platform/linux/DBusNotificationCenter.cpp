/*
 * Shows notices through the session's notification server, at once or after a delay. Delayed
 * requests wait in a list with their due time on the boot clock, and a single timer is set to the
 * earliest of them. A notice that is to go out first needs to know whether the server reads
 * markup; until that is answered it waits in a second list. The server's id for each accepted
 * notice is remembered by identifier, so that a later notice can replace it and delivered ones can
 * be closed.
 */
#include "platform/linux/DBusNotificationCenter.hpp"
#include "platform/linux/DesktopSettingsPanel.hpp"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::linux_backend {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

DBusNotificationCenter::DBusNotificationCenter(RunLoop& runLoop, QDBusConnection sessionBus, Logger& logger)
    : runLoop_(runLoop), bus_(std::move(sessionBus)), logger_(logger), context_(std::make_unique<QObject>()) {
    if (bus_.isConnected()) {
        // A new server may read markup differently: ask again once the name changes hands.
        watcher_ = std::make_unique<QDBusServiceWatcher>(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
        // Clearing the answer is enough: the next send finds it unknown and asks the new server.
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
                         [this] { readsMarkup_.reset(); });
    } else {
        logger_.log(LogLevel::info, "notifications", "no session bus: notices cannot be shown");
        // This counts as the one report of an outage, so noteFailure stays quiet until a notice
        // has been accepted.
        saidUnavailable_ = true;
    }
    // This clock goes on while the machine sleeps, so a delay of an hour is over an hour later
    // even after a suspend. It has to be the clock that bootNow reads, because arm sets absolute
    // times on it.
    timerFd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        timerNotifier_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
        QObject::connect(timerNotifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { onTimer(); });
    }
}

DBusNotificationCenter::~DBusNotificationCenter() {
    // The notifier goes before the descriptor is closed, so that it never watches a number that
    // the system may already have given to another file.
    timerNotifier_.reset();
    if (timerFd_ >= 0) ::close(timerFd_);
    // Pending replies are children of the context: they die with it and call nothing.
    context_.reset();
}

double DBusNotificationCenter::bootNow() {
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Each source character is handled once, so the ampersand that begins an escape is not escaped
// again. A server that does not read markup would show the escapes literally, hence the unchanged
// body.
std::string DBusNotificationCenter::bodyFor(const std::string& body, bool serverReadsMarkup) {
    if (!serverReadsMarkup) return body;
    std::string escaped;
    escaped.reserve(body.size());
    for (char c : body) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

// Logs once per outage: three refused notices in a row give one line, and an accepted notice makes
// the next failure be logged again.
void DBusNotificationCenter::noteFailure(const std::string& reason) {
    if (saidUnavailable_) return;
    saidUnavailable_ = true;
    logger_.log(LogLevel::info, "notifications", "the notification server did not take a notice: " + reason);
}

// The answer is posted rather than given directly, so the caller's completion does not run while
// the caller is still inside its own call.
void DBusNotificationCenter::fail(std::function<void(bool)> completion) {
    if (completion) runLoop_.post([completion = std::move(completion)] { completion(false); });
}

void DBusNotificationCenter::add(const NotificationRequest& request, std::function<void(bool)> completion) {
    if (!bus_.isConnected()) return fail(std::move(completion));
    // A request replaces the pending one with its identifier.
    std::erase_if(scheduled_, [&](const Scheduled& s) { return s.request.identifier == request.identifier; });
    if (request.delay) {
        // A negative delay, an infinite one or one that is not a number counts as zero. Such a
        // request still goes through the list and the timer.
        const double delay = std::isfinite(*request.delay) ? std::max(0.0, *request.delay) : 0.0;
        // The due time is absolute: a delay of 30 at boot time 1000 is stored as 1030.
        scheduled_.push_back({request, bootNow() + delay});
        arm();
        // True means here that the request was scheduled, not that the notice has been shown.
        if (completion) runLoop_.post([completion = std::move(completion)] { completion(true); });
        return;
    }
    // The request erased above may have been the earliest, so the timer is set again even though
    // nothing was added.
    arm();
    send(request, std::move(completion));
}

void DBusNotificationCenter::send(NotificationRequest request, std::function<void(bool)> completion) {
    request.delay.reset();
    // This asks whether the answer is known, not whether it is yes: a stored false also sends at
    // once.
    if (readsMarkup_) return notify({std::move(request), std::move(completion)});
    waitingForCapabilities_.push_back({std::move(request), std::move(completion)});
    askCapabilities();
}

void DBusNotificationCenter::askCapabilities() {
    // One question serves all the notices that are waiting; those that arrive meanwhile only join
    // the list.
    if (askingCapabilities_) return;
    askingCapabilities_ = true;
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [this, watcher] {
        watcher->deleteLater();
        // Reset before any completion runs, so that a completion that adds a new notice can start
        // a new question.
        askingCapabilities_ = false;
        QDBusPendingReply<QStringList> reply = *watcher;
        // The list is taken out first, so that a notice added by a completion goes into a fresh
        // list and not into the one being walked.
        auto waiting = std::exchange(waitingForCapabilities_, {});
        if (!reply.isError()) {
            readsMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        } else {
            const auto type = reply.error().type();
            // No server, or one that does not answer: the notices fail now rather than after a
            // second wait. A server that merely lacks the question still gets them.
            if (type == QDBusError::ServiceUnknown || type == QDBusError::NoReply || type == QDBusError::Timeout ||
                type == QDBusError::TimedOut || type == QDBusError::Disconnected) {
                noteFailure(reply.error().name().toStdString());
                for (const auto& outgoing : waiting)
                    if (outgoing.completion) outgoing.completion(false);
                return;
            }
        }
        // After an error that is not fatal the answer stays unknown: these notices go out with
        // their bodies unescaped, and the next send asks again.
        for (const auto& outgoing : waiting) notify(outgoing);
    });
}

void DBusNotificationCenter::notify(const Outgoing& outgoing) {
    const auto& request = outgoing.request;
    // If the server gave id 7 for this identifier earlier, 7 is sent and the new notice takes its
    // place; 0 asks for a new one.
    const auto previous = shown_.find(request.identifier);
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The order and the C++ types make up the signature of Notify, which is why the integers are
    // cast: application name, replaced id, icon, title, body, actions, hints and expiry. An expiry
    // of -1 leaves the duration to the server.
    message << QString::fromLatin1(kAppName) << static_cast<uint>(previous == shown_.end() ? 0u : previous->second)
            << QString() << qt(request.title) << qt(bodyFor(request.body, readsMarkup_.value_or(false)))
            << QStringList() << QVariantMap() << static_cast<int>(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [this, watcher, identifier = request.identifier, completion = outgoing.completion] {
                         watcher->deleteLater();
                         QDBusPendingReply<uint> reply = *watcher;
                         const bool accepted = !reply.isError();
                         if (accepted) {
                             // The server chooses the id, so it is stored again after each
                             // accepted notice, even after a replacement.
                             shown_[identifier] = reply.value();
                             saidUnavailable_ = false;
                         } else {
                             noteFailure(reply.error().name().toStdString());
                         }
                         if (completion) completion(accepted);
                     });
}

void DBusNotificationCenter::pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) {
    // Sorting works on a copy, so the scheduled list keeps its own order. Requests due at the same
    // moment are listed in the order they were added.
    auto sorted = scheduled_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    const double now = bootNow();
    std::vector<NotificationRequest> list;
    list.reserve(sorted.size());
    for (auto& s : sorted) {
        // The caller gets the time still left, not the delay first asked for: due at 1030 and
        // asked at 1010 gives 20, and an overdue request gives 0.
        s.request.delay = std::max(0.0, s.due - now);
        list.push_back(std::move(s.request));
    }
    runLoop_.post(
        [completion = std::move(completion), list = std::move(list)]() mutable { completion(std::move(list)); });
}

void DBusNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    std::erase_if(scheduled_, [&](const Scheduled& s) {
        return std::find(identifiers.begin(), identifiers.end(), s.request.identifier) != identifiers.end();
    });
    // Removing the earliest request moves the timer to the next one, or stops it if none is left.
    // Unknown identifiers change nothing.
    arm();
}

void DBusNotificationCenter::removeAllPending() {
    scheduled_.clear();
    arm();
}

void DBusNotificationCenter::removeAllDelivered() {
    if (!bus_.isConnected()) return;
    for (const auto& [identifier, id] : shown_) {
        auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        message << static_cast<uint>(id);
        // Sent without waiting for a reply, so a notice that the user has already closed causes no
        // error here.
        bus_.send(message);
    }
    shown_.clear();
}

// Asks the bus itself whether the name has an owner, which does not start a server. If it has
// none, or the question fails, isActivatable decides.
void DBusNotificationCenter::hasServer(std::function<void(bool)> completion) {
    if (!bus_.isConnected()) return fail(std::move(completion));
    auto message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message << kService;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [this, watcher, completion = std::move(completion)]() mutable {
                         watcher->deleteLater();
                         QDBusPendingReply<bool> reply = *watcher;
                         if (!reply.isError() && reply.value()) return completion(true);
                         isActivatable(std::move(completion));
                     });
}

// Many notification daemons start on the first notice (bus activation): until then no one owns
// the name, yet notices are delivered.
void DBusNotificationCenter::isActivatable(std::function<void(bool)> completion) {
    auto message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [watcher, completion = std::move(completion)] {
                         watcher->deleteLater();
                         QDBusPendingReply<QStringList> reply = *watcher;
                         // An error counts as no, so the caller gets an answer even when the bus
                         // does not reply in time.
                         completion(!reply.isError() && reply.value().contains(kService));
                     });
}

// Nobody is asked for permission here: the flag is ignored, and the answer is whether a server
// runs or could be started.
void DBusNotificationCenter::requestAuthorization(bool, std::function<void(bool)> completion) {
    hasServer(std::move(completion));
}

void DBusNotificationCenter::authorizationStatus(std::function<void(NotificationAuthorization)> completion) {
    hasServer([completion = std::move(completion)](bool served) {
        completion(served ? NotificationAuthorization::authorized : NotificationAuthorization::denied);
    });
}

void DBusNotificationCenter::openSystemSettings() { (void)openSettingsPanel(SettingsPage::notifications); }

bool DBusNotificationCenter::hasSystemSettings() const { return settingsPanelInstalled(SettingsPage::notifications); }

// Must be called after each change to the scheduled list. The zeroed expiry stops the timer when
// the list is empty; otherwise it fires once, since no interval is set.
void DBusNotificationCenter::arm() {
    if (timerFd_ < 0) return;
    itimerspec expiry{};
    if (scheduled_.empty()) {
        armedAt_.reset();
    } else {
        double earliest = scheduled_.front().due;
        for (const auto& s : scheduled_) earliest = std::min(earliest, s.due);
        // The timer already stands at this time, so the system call is spared. An empty armedAt_
        // is never equal, so clearing it forces a new setting.
        if (armedAt_ == earliest) return;
        armedAt_ = earliest;
        // An absolute time in the past fires at once; zero would disarm, so at least 1 ns.
        const double whole = std::floor(earliest);
        // Splits the seconds into whole and fraction: 1030.25 becomes 1030 s and 250000000 ns. The
        // upper limit matters because a nanosecond part of a full second would be rejected.
        expiry.it_value.tv_sec = static_cast<time_t>(whole);
        expiry.it_value.tv_nsec = std::min(999999999L, static_cast<long>((earliest - whole) * 1e9));
        if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0) expiry.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(timerFd_, scheduled_.empty() ? 0 : TFD_TIMER_ABSTIME, &expiry, nullptr);
}

void DBusNotificationCenter::onTimer() {
    std::uint64_t expirations = 0;
    // Reading takes the expiry off the descriptor; left unread, it would stay readable and the
    // notifier would fire again and again. The descriptor does not block, so a read with nothing
    // to fetch returns at once.
    [[maybe_unused]] const auto n = ::read(timerFd_, &expirations, sizeof expirations);
    // The timer is spent, so the remembered time must go, or arm would take an equal due time for
    // one already set.
    armedAt_.reset();
    const double now = bootNow();
    std::vector<Scheduled> due;
    std::vector<Scheduled> later;
    // Everything that has come due is taken in one pass, for instance several notices after a long
    // sleep. If the timer fired a little early, the request stays in the list and arm sets the
    // timer again.
    for (auto& s : scheduled_) (s.due <= now ? due : later).push_back(std::move(s));
    scheduled_ = std::move(later);
    arm();
    std::stable_sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
    // Sent in order of due time and without a completion, because add already answered when the
    // request was scheduled.
    for (auto& s : due) send(std::move(s.request), {});
}

} // namespace platform::linux_backend
