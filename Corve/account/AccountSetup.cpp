/*
 * Wires the sign-in adapter, the HTTP client, the account cache and the Hardcore state file into
 * one AccountStore, all over the same platform object; the Info keys configure the adapter and
 * supply the client's base address and user agent.
 */
#include "Corve/account/AccountSetup.hpp"

#include "Corve/shell/BundleInfo.hpp"

namespace corve {

std::unique_ptr<AccountStore> makeApplicationAccountStore(
    platform::Platform& platform, const BundleInfo& info, const std::filesystem::path& stateFolder,
    std::function<void()> bringForward,
    std::function<platform::Subscription(std::function<void()>)> observeActivation) {
    auto bridge = std::make_shared<AuthBridge>(
        AuthBridge::Environment{AuthClient::Environment{platform.runLoop, platform.clocks, platform.http,
                                                        platform.keychain, AuthClient::openInBrowser},
                                bringForward});
    // Configured before the store reads its cache.
    bridge->configure(info);
    // `bringForward` was copied into the bridge and is moved only here. The last member holds the
    // shared pointer, so the bridge passed as `*bridge` outlives this function together with the
    // environment.
    AccountStore::Environment environment{
        platform.runLoop,
        platform.clocks,
        platform.files,
        platform.haptics,
        APIClient(platform.http, platform.runLoop, APIClient::baseURL(info), APIClient::userAgent(info)),
        AccountCacheFile::inFolder(platform.files, stateFolder),
        *bridge,
        Store(stateFolder / "state.json"),
        [] { return Calendar::current(); },
        std::move(bringForward),
        std::move(observeActivation),
        bridge};
    return std::make_unique<AccountStore>(std::move(environment));
}

} // namespace corve
