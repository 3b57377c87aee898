#pragma once
// The one record of the signed-in account: phase, user, provider, profile, refresh state and the
// last connection problem; account.json as its cache; refreshes from the account server; the
// profile kept in step; sign-out and deletion, refused while a Hardcore block holds.

#include "Corve/account/APIClient.hpp"
#include "Corve/account/AccountRecords.hpp"
#include "Corve/account/AuthBridge.hpp"

#include "kit/foundation/Calendar.hpp"
#include "kit/model/Store.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Clocks.hpp"
#include "platform/Files.hpp"
#include "platform/Haptics.hpp"
#include "platform/Keychain.hpp"
#include "platform/ObserverList.hpp"
#include "platform/RunLoop.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve {

// account.json in the state folder, written whole and atomically; failures leave the old file.
struct AccountCacheFile {
    std::filesystem::path url;

    // account.json in `folder`, creating the folder (failures ignored).
    // What cannot be read or decoded reads as no account and is moved aside (see Files::moveAside).
    static AccountCacheFile inFolder(platform::Files& files, const std::filesystem::path& folder);
    CachedAccount read(platform::Files& files) const;
    void write(platform::Files& files, const CachedAccount& cached) const;
};

// The state file's Hardcore check, decoding state.json again only when its size or change time
// moved. Main loop only.
class HardcoreCheck {
public:
    explicit HardcoreCheck(Store store) : store_(std::move(store)) {}
    // The refusal sentence for `action`, or none when no Hardcore block holds at `now`.
    std::optional<std::string> reason(const std::string& action, Date now, const Calendar& calendar);
    // The sentence for a block ending at `end`, seen from `now`.
    static std::string sentence(const std::string& action, Date end, Date now, const Calendar& calendar);

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::int64_t changed = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    Store store_;
    std::optional<Stamp> stamp_;
    AppState state_;
};

class AccountStore {
public:
    // The action words every caller passes.
    static constexpr std::string_view kDoThis = "do this";
    static constexpr double kRefreshInterval = 3600;
    static constexpr double kQuietInterval = 10;
    static constexpr std::string_view kSessionKeychainService = "com.tembrook.corve.mac.session";

    struct Environment {
        platform::RunLoop& runLoop;
        platform::Clocks& clocks;
        platform::Files& files;
        platform::Haptics& haptics;
        APIClient api;
        AccountCacheFile cacheFile;
        AuthService& auth;
        // The state file read by the Hardcore check.
        Store stateStore;
        // The user's calendar now (zone and locale of the refusal sentence).
        std::function<Calendar()> calendar = [] { return Calendar::current(); };
        // Activates the application, ignoring the others.
        std::function<void()> activateApp;
        // Calls back whenever the application becomes active; none when nothing tells.
        std::function<platform::Subscription(std::function<void()>)> observeActivation;
        // Keeps the sign-in service alive as long as the store, when the store is its owner.
        std::shared_ptr<AuthService> authOwner = nullptr;
    };

    enum class Property { phase, user, provider, profile, isRefreshing, connectionProblem };

    // The application's store once installed, else a store with nothing behind it: signed out,
    // never refreshing, declining every link.
    static AccountStore& shared();
    // Makes `store` the shared one, for the life of the process (the previous one, if any, stays
    // alive but is no longer handed out).
    static void installShared(std::unique_ptr<AccountStore> store);

    // Reads the cache and starts the refreshes (activation, hourly, and one now).
    explicit AccountStore(Environment environment);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    AccountPhase phase() const { return phase_; }
    const std::optional<AccountUser>& user() const { return user_; }
    std::optional<SignInProvider> provider() const { return provider_; }
    const std::optional<AccountProfile>& profile() const { return profile_; }
    bool isRefreshing() const { return isRefreshing_; }
    std::optional<ConnectionProblem> connectionProblem() const { return connectionProblem_; }

    // Convenience readers for the screens.
    std::optional<std::string> userName() const { return user_ ? user_->name : std::nullopt; }
    std::optional<std::string> profileName() const { return profile_ ? profile_->name : std::nullopt; }
    std::optional<std::string> profileGoal() const { return profile_ ? profile_->goal : std::nullopt; }
    // The first word of the profile's or the user's name; none without one.
    std::optional<std::string> firstName() const;

    platform::Subscription observe(Property property, std::function<void()> onChange);
    platform::Subscription observePhase(std::function<void()> onChange) {
        return observe(Property::phase, std::move(onChange));
    }

    // Brings the account up to date, or joins the refresh that runs; `done` when it ended.
    void refresh(bool force, std::function<void()> done = {});
    // After the sign-in service reported a sign-in.
    void didSignIn(SignInProvider provider, std::function<void()> done = {});
    // Pushes a pending profile or pulls the server's; then the store's profile.
    void syncProfile(std::function<void(std::optional<AccountProfile>)> done);
    // A link of the "corve" scheme the model did not take: brings the application forward, and
    // "open" refreshes while signed in. False for any other scheme.
    bool handleDeepLink(const std::string& url);

    // The user's actions.
    void updateProfile(const AccountProfile& profile, std::function<void()> done = {});
    // Throws AccountError (hardcoreBlockRunning) while a Hardcore block holds.
    void signOut();
    void deleteAccount(std::function<void(std::optional<AccountError>)> done);
    std::optional<std::string> signOutBlockedReason(const std::string& action = std::string(kDoThis));
    // Removes the sign-in's keychain items (uninstall).
    static void purgeStoredCredentials(platform::Keychain& keychain);

    // What is held for account.json (for tests and the probe).
    const CachedAccount& cached() const { return cached_; }

private:
    AccountStore(); // the store with nothing behind it

    void set(Property property, bool changed);
    void setPhase(AccountPhase phase);
    void setUser(std::optional<AccountUser> user);
    void setProvider(std::optional<SignInProvider> provider);
    void setProfile(std::optional<AccountProfile> profile);
    void setRefreshing(bool refreshing);
    void setConnectionProblem(std::optional<ConnectionProblem> problem);

    void start();
    void scheduleHourly();
    void derivePhase();
    void performRefresh(std::function<void()> done);
    void apply(const MeResponse& reply);
    void pushPendingProfile(std::function<void()> done);
    void resetSignedOut(bool keepPendingProfile);
    // A pending profile made under another account than the one signed in is not this account's.
    void dropForeignPendingProfile();
    void writeCache();
    bool signedIn() const;
    // Runs one call with a token, once more with a fresh token after unauthorized.
    template <class T>
    void authorized(std::function<void(const std::string&, std::function<void(AccountResult<T>)>)> call,
                    std::function<void(AccountResult<T>)> done);

    std::unique_ptr<Environment> env_;
    std::optional<HardcoreCheck> hardcore_;

    AccountPhase phase_ = AccountPhase::signedOut;
    std::optional<AccountUser> user_;
    std::optional<SignInProvider> provider_;
    std::optional<AccountProfile> profile_;
    bool isRefreshing_ = false;
    std::optional<ConnectionProblem> connectionProblem_;

    CachedAccount cached_;
    std::optional<Date> lastRefresh_;
    // While a refresh runs: whoever waits for it.
    std::optional<std::vector<std::function<void()>>> refreshWaiters_;
    double nextHourly_ = 0;
    platform::TimerHandle hourlyTimer_;
    platform::Subscription activation_;
    platform::ObserverList<Property> observers_;
    // Cleared when the store goes: answers that arrive later find nobody.
    std::shared_ptr<AccountStore*> self_;
};

} // namespace corve
