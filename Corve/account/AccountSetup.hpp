#pragma once
// The application's account side over the platform: the sign-in adapter configured from the Info
// keys, and the store over account.json in the state folder.

#include "Corve/account/AccountStore.hpp"

#include "platform/Platform.hpp"

#include <filesystem>
#include <functional>
#include <memory>

namespace corve {

class BundleInfo;

// The store to hand to AccountStore::installShared(); it owns its sign-in adapter. The browser is
// $BROWSER, else xdg-open. `bringForward` activates the application and raises its main window;
// `observeActivation` calls back whenever the application becomes active.
std::unique_ptr<AccountStore> makeApplicationAccountStore(
    platform::Platform& platform, const BundleInfo& info, const std::filesystem::path& stateFolder,
    std::function<void()> bringForward, std::function<platform::Subscription(std::function<void()>)> observeActivation);

} // namespace corve
