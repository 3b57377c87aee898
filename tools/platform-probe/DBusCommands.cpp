/*
 * Exercises the notification, system event, power, watchdog agent and keychain services from the
 * command line and prints what they report as JSON lines. The dispatcher at the end checks the
 * arguments completely before it calls a handler, and the handlers rely on that. Services that
 * answer through a callback need the Qt event loop turned on this thread, so those handlers wait
 * in a bounded loop or run the application loop for a set time. A service that fails still gives
 * exit status 0; the failure shows in the JSON.
 */
#include "DBusCommands.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "platform/linux/LinuxFiles.hpp"
#include "platform/linux/WatchdogAgent.hpp"

using nlohmann::json;

namespace {

// The returned names are part of the printed output, so renaming one changes what readers of the
// JSON see. There is no default case; a value outside the list falls through to "unknown".
const char* eventName(platform::SystemEvent event) {
    switch (event) {
    case platform::SystemEvent::didWake: return "didWake";
    case platform::SystemEvent::screensDidWake: return "screensDidWake";
    case platform::SystemEvent::sessionDidBecomeActive: return "sessionDidBecomeActive";
    case platform::SystemEvent::clockDidChange: return "clockDidChange";
    case platform::SystemEvent::timeZoneDidChange: return "timeZoneDidChange";
    case platform::SystemEvent::screenLocked: return "screenLocked";
    case platform::SystemEvent::screenUnlocked: return "screenUnlocked";
    }
    return "unknown";
}

const char* statusName(platform::ServiceStatus status) {
    switch (status) {
    case platform::ServiceStatus::notRegistered: return "notRegistered";
    case platform::ServiceStatus::enabled: return "enabled";
    case platform::ServiceStatus::requiresApproval: return "requiresApproval";
    case platform::ServiceStatus::notFound: return "notFound";
    }
    return "unknown";
}

const char* keychainName(platform::KeychainStatus status) {
    switch (status) {
    case platform::KeychainStatus::success: return "success";
    case platform::KeychainStatus::itemNotFound: return "itemNotFound";
    case platform::KeychainStatus::unavailable: return "unavailable";
    case platform::KeychainStatus::failed: return "failed";
    }
    return "unknown";
}

// Turns the loop until the flag is set or the time is up.
void turnUntil(const bool& done, double seconds) {
    // The flag is taken by reference because a callback run by processEvents sets it during the
    // wait; a copy would never change. The caller can't tell a timeout from the return, only from
    // its own flag.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

double microsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// endl flushes after each object, so a reader on a pipe gets an event line when it happens, not
// when a buffer fills.
void print(const json& value) { std::cout << value.dump() << std::endl; }

int notify(const std::string& title, const std::string& body, platform::Platform& services) {
    bool done = false;
    bool accepted = false;
    const auto start = std::chrono::steady_clock::now();
    double micros = 0;
    services.notifications.add({"probe." + std::to_string(start.time_since_epoch().count()), title, body, std::nullopt},
                               [&](bool ok) {
                                   accepted = ok;
                                   micros = microsSince(start);
                                   done = true;
                               });
    // If no answer comes within 15 s, the initial values are printed: accepted false and micros 0.
    turnUntil(done, 15);
    print(json{{"accepted", accepted}, {"micros", micros}});
    return 0;
}

int events(long seconds, platform::Platform& services) {
    // The subscription is kept in a local so that it lives until the event loop below has ended.
    // The listening line is printed only after observing has begun, so a script can wait for it
    // before causing an event.
    auto subscription = services.systemEvents.observe([](platform::SystemEvent event) {
        print(json{{"event", eventName(event)}});
    });
    print(json{{"listening", true}});
    std::fprintf(stderr, "platform-probe: listening for %ld s\n", seconds);
    QTimer::singleShot(std::chrono::seconds(seconds), QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    return 0;
}

int power(std::int32_t pid, platform::Platform& services) {
    auto awake = services.power.preventsIdleDisplaySleep(pid);
    // An empty answer gives available false and a null keepsDisplayAwake, which keeps "cannot
    // tell" apart from a plain false.
    print(json{{"available", awake.has_value()}, {"keepsDisplayAwake", awake ? json(*awake) : json(nullptr)}});
    return 0;
}

int agent(const std::string& action, const std::string& guard, platform::Platform& services) {
    using platform::linux_backend::WatchdogAgent;
    WatchdogAgent watchdog(services.runLoop, QDBusConnection::sessionBus(), services.processes, services.logger,
                           WatchdogAgent::pathsFor(guard, platform::linux_backend::configHome()));
    // Stays null until a key is assigned, which turns it into an object. The failure key therefore
    // appears only when a step reported one.
    json result;
    if (action == "register") {
        if (auto failure = watchdog.registerService()) result["failure"] = *failure;
    } else if (action == "unregister") {
        bool done = false;
        watchdog.unregisterService([&](std::optional<std::string> failure) {
            if (failure) result["failure"] = *failure;
            done = true;
        });
        // Unregistering reports through its callback, whereas registering returns its failure
        // directly, so only this branch has to turn the loop.
        turnUntil(done, 15);
    }
    // Read after the action, so the output shows the state it left behind; for the status action
    // this is the only work done.
    result["status"] = statusName(watchdog.status());
    result["manager"] = watchdog.manager() == WatchdogAgent::Manager::systemd ? "systemd" : "autostart";
    print(result);
    return 0;
}

int keychain(const std::string& action, const std::string& service, platform::Platform& services) {
    std::string data;
    // Standard input is read to its end, byte for byte, before the clock starts, so slow input
    // does not count towards micros. A trailing newline is kept: "abc" followed by a newline is 4
    // bytes.
    if (action == "add" || action == "update")
        data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const auto start = std::chrono::steady_clock::now();
    platform::KeychainStatus status = platform::KeychainStatus::failed;
    std::size_t bytes = 0;
    if (action == "read") {
        auto read = services.keychain.read(service);
        status = read.status;
        bytes = read.data ? read.data->size() : 0;
    } else if (action == "add") {
        status = services.keychain.add(service, data);
        // For add and update this is the size handed over, whatever the status says; for read it
        // is the size returned, or 0 without data.
        bytes = data.size();
    } else if (action == "update") {
        status = services.keychain.update(service, data);
        bytes = data.size();
    } else {
        // Any action not matched above ends here and removes the service's items, so the
        // dispatcher's list of accepted actions must be checked before this function is called.
        status = services.keychain.removeAll(service);
    }
    print(json{{"status", keychainName(status)}, {"bytes", bytes}, {"micros", microsSince(start)}});
    return 0;
}

std::optional<long> number(const std::string& text) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        // The whole text must be consumed: "12x" stops after 2 of 3 characters and is refused, as
        // is "-1". Empty or out-of-range text throws and gives none as well.
        if (used != text.size() || value < 0) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

std::optional<int> runDBusCommand(const std::vector<std::string>& args, platform::Platform& services) {
    if (args.empty()) return std::nullopt;
    const auto& command = args[0];
    if (command == "notify") {
        if (args.size() != 3) return 2;
        return notify(args[1], args[2], services);
    }
    if (command == "events") {
        auto seconds = args.size() == 2 ? number(args[1]) : std::nullopt;
        if (!seconds) return 2;
        return events(*seconds, services);
    }
    if (command == "power") {
        auto pid = args.size() == 2 ? number(args[1]) : std::nullopt;
        // Bounds the value to what a 32-bit signed pid can hold, so 2147483648 is refused instead
        // of being changed by the cast.
        if (!pid || *pid > 0x7fffffffL) return 2;
        return power(static_cast<std::int32_t>(*pid), services);
    }
    if (command == "agent") {
        // The guard path is required even for status, because the agent's paths are derived from
        // it.
        if (args.size() != 4 || args[2] != "--guard") return 2;
        if (args[1] != "status" && args[1] != "register" && args[1] != "unregister") return 2;
        return agent(args[1], args[3], services);
    }
    if (command == "keychain") {
        if (args.size() != 3) return 2;
        if (args[1] != "read" && args[1] != "add" && args[1] != "update" && args[1] != "remove") return 2;
        return keychain(args[1], args[2], services);
    }
    // None lets the caller go on to the next group of commands, while 2 makes it print the usage.
    return std::nullopt;
}
