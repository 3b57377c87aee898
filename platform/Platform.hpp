/*
 * Bundles references to the platform services, so that code given one Platform can reach them
 * without knowing which backend stands behind them. The struct owns nothing, and copying it copies
 * the references, so copies act on the same service objects.
 */
#pragma once

#include "platform/Accessibility.hpp"
#include "platform/AppCatalogue.hpp"
#include "platform/Clocks.hpp"
#include "platform/FileManager.hpp"
#include "platform/Files.hpp"
#include "platform/Haptics.hpp"
#include "platform/HttpClient.hpp"
#include "platform/InputIdle.hpp"
#include "platform/Keychain.hpp"
#include "platform/Logger.hpp"
#include "platform/Notifications.hpp"
#include "platform/PowerAssertions.hpp"
#include "platform/ProcessTable.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ScriptTransport.hpp"
#include "platform/SerialQueue.hpp"
#include "platform/ServiceRegistration.hpp"
#include "platform/SystemEvents.hpp"
#include "platform/UserDefaults.hpp"
#include "platform/WindowServer.hpp"
#include "platform/Workspace.hpp"

namespace platform {

// Every service of this layer, as one bundle of references handed to the application. The
// owner (the real backends or the simulation) outlives it.
struct Platform {
    // Reference members must be bound when the struct is initialised and cannot be pointed
    // elsewhere later. With positional initialisers the order here counts: loginItem and
    // launchAgent share one type, so the compiler would accept them swapped.
    RunLoop& runLoop;
    Clocks& clocks;
    QueueFactory& queues;
    Files& files;
    UserDefaults& defaults;
    Workspace& workspace;
    WindowServer& windowServer;
    InputIdle& inputIdle;
    PowerAssertions& power;
    SystemEvents& systemEvents;
    NotificationCenter& notifications;
    ServiceRegistration& loginItem;
    ServiceRegistration& launchAgent;
    ProcessTable& processes;
    HttpClient& http;
    Keychain& keychain;
    ScriptTransport& scripts;
    Accessibility& accessibility;
    Haptics& haptics;
    Logger& logger;
    AppCatalogue& catalogue;
    FileManager& fileManager;
};

} // namespace platform
