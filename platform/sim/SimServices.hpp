#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/AppCatalogue.hpp"
#include "platform/FileManager.hpp"
#include "platform/Haptics.hpp"
#include "platform/HttpClient.hpp"
#include "platform/Keychain.hpp"
#include "platform/Logger.hpp"
#include "platform/Notifications.hpp"
#include "platform/ProcessTable.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ServiceRegistration.hpp"

namespace platform::sim {

// Records every notice; scheduled ones wait on the main loop's virtual time and move to
// `delivered` when due.
class SimNotificationCenter : public NotificationCenter {
public:
    explicit SimNotificationCenter(RunLoop& runLoop) : runLoop_(runLoop) {}

    void add(const NotificationRequest& request, std::function<void(bool)> completion = {}) override;
    void pendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeAllPending() override;
    void removeAllDelivered() override;
    void requestAuthorization(bool sound, std::function<void(bool)> completion) override;
    void authorizationStatus(std::function<void(NotificationAuthorization)> completion) override;
    void openSystemSettings() override { ++settingsOpened; }
    bool hasSystemSettings() const override { return hasSettings; }

    // Shown notices (immediate ones at once, scheduled ones when due), in order.
    std::vector<NotificationRequest> delivered;
    const std::vector<NotificationRequest>& pending() const { return pending_; }
    NotificationAuthorization authorization = NotificationAuthorization::notDetermined;
    // What the user answers when asked.
    bool grantsWhenAsked = true;
    // The service refuses new requests.
    bool failAdds = false;
    int authorizationRequests = 0;
    int settingsOpened = 0;
    // The desktop has a notifications page to open.
    bool hasSettings = true;

private:
    RunLoop& runLoop_;
    std::vector<NotificationRequest> pending_;
    std::map<std::string, TimerHandle> timers_;
};

class SimServiceRegistration : public ServiceRegistration {
public:
    explicit SimServiceRegistration(RunLoop& runLoop) : runLoop_(runLoop) {}

    ServiceStatus status() const override { return currentStatus; }
    std::optional<std::string> registerService() override;
    void unregisterService(std::function<void(std::optional<std::string>)> completion) override;
    void openSystemSettings() override { ++settingsOpened; }
    ServiceProcess process() const override {
        ++processChecks;
        return serviceProcess;
    }
    bool continueProcess(std::int32_t pid) override {
        continued.push_back(pid);
        if (serviceProcess.pid == pid && serviceProcess.state == ServiceProcess::State::stopped)
            serviceProcess.state = ServiceProcess::State::running;
        return true;
    }
    bool tellProgramReplaced(std::int32_t pid) override {
        toldReplaced.push_back(pid);
        return true;
    }
    bool tellRecordChanged(std::int32_t pid, int holdEnd) override {
        toldRecord.push_back({pid, holdEnd});
        return true;
    }

    // Finishes the unregistrations held back by holdUnregistrations, in order.
    void completeUnregistrations();

    ServiceStatus currentStatus = ServiceStatus::notRegistered;
    // The status a successful registration leads to.
    ServiceStatus statusAfterRegister = ServiceStatus::enabled;
    std::optional<std::string> registerFailure;
    std::optional<std::string> unregisterFailure;
    // Unregistrations wait for completeUnregistrations().
    bool holdUnregistrations = false;
    int registrations = 0;
    int unregistrations = 0;
    int settingsOpened = 0;
    // The service's process as process() answers it.
    ServiceProcess serviceProcess;
    mutable int processChecks = 0;
    std::vector<std::int32_t> continued;
    std::vector<std::int32_t> toldReplaced;
    std::vector<std::pair<std::int32_t, int>> toldRecord; // pid, hold end

private:
    RunLoop& runLoop_;
    std::vector<std::function<void(std::optional<std::string>)>> held_;
};

class SimProcessTable : public ProcessTable {
public:
    struct Process {
        std::string name;
        std::optional<std::string> executablePath;
    };
    std::optional<std::vector<std::int32_t>> allPIDs() const override;
    std::optional<std::string> name(std::int32_t pid) const override;
    std::optional<std::string> executablePath(std::int32_t pid) const override;

    std::map<std::int32_t, Process> processes;
    bool listingFails = false;
    mutable int listings = 0;
};

// Canned answers by URL. The answer arrives after `latency` seconds of virtual time; a
// cancelled request answers cancelled.
class SimHttpClient : public HttpClient {
public:
    explicit SimHttpClient(RunLoop& runLoop) : runLoop_(runLoop) {}

    void send(HttpRequest request, CancellationToken token, std::function<void(HttpResult)> completion) override;

    // The answer for a URL (exact match); without one, cannotConnectToHost.
    std::map<std::string, HttpResult> answers;
    double latency = 0.05;
    std::vector<HttpRequest> requests;

private:
    RunLoop& runLoop_;
};

class SimKeychain : public Keychain {
public:
    KeychainRead read(std::string_view service) const override;
    KeychainStatus update(std::string_view service, std::string_view data) override;
    KeychainStatus add(std::string_view service, std::string_view data) override;
    KeychainStatus removeAll(std::string_view service) override;

    std::map<std::string, std::string, std::less<>> items;
    bool available = true;
    // Updates answer this status instead of working.
    std::optional<KeychainStatus> updateFailure;
    int adds = 0;
    int updates = 0;
};

class SimHaptics : public Haptics {
public:
    void perform(HapticPattern pattern) override { performed.push_back(pattern); }
    std::vector<HapticPattern> performed;
};

// Records what it was asked to show.
class SimFileManager : public FileManager {
public:
    void showItems(const std::vector<std::filesystem::path>& items) override { shown.push_back(items); }
    std::vector<std::vector<std::filesystem::path>> shown;
};

class SimLogger : public Logger {
public:
    struct Entry {
        LogLevel level;
        std::string category;
        std::string message;
    };
    void log(LogLevel level, std::string_view category, std::string_view message) override;
    std::vector<Entry> entries;

private:
    std::mutex mutex_;
};

class SimAppCatalogue : public AppCatalogue {
public:
    std::vector<CatalogueApp> installedApplications() const override { return apps; }
    std::optional<corve::Date> lastUsedDate(const CatalogueApp& app) const override;
    std::optional<std::filesystem::path> location(const std::string& bundleID) const override;
    std::optional<std::string> displayName(const std::string& bundleID) const override;
    std::optional<std::filesystem::path> iconFile(const std::string& bundleID) const override;
    std::set<std::string> webHandlers() const override;
    std::optional<CatalogueTraits> traits(const std::string& bundleID) const override;
    // Records the request; true unless openFails or no listed app has that identifier.
    bool openURL(const std::string& url, const std::string& bundleID) override;

    struct Opened {
        std::string url;
        std::string bundleID;
        friend bool operator==(const Opened&, const Opened&) = default;
    };

    std::vector<CatalogueApp> apps;
    // Declared traits by identifier; an app with "https" among its schemes is a web handler.
    std::map<std::string, CatalogueTraits> appTraits;
    std::map<std::string, corve::Date> lastUsed;
    std::map<std::string, std::filesystem::path> icons;
    std::vector<Opened> opened; // every successful openURL, in order
    bool openFails = false;
};

} // namespace platform::sim
