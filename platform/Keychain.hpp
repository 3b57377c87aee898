#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class KeychainStatus { success, itemNotFound, unavailable, failed };

struct KeychainRead {
    KeychainStatus status = KeychainStatus::failed;
    std::optional<std::string> data; // present only with success
};

// Secret items of the user, one per service name (no account name). Main thread only.
class Keychain {
public:
    virtual ~Keychain() = default;
    virtual KeychainRead read(std::string_view service) const = 0;
    // Replaces the data of the existing item; itemNotFound when there is none.
    virtual KeychainStatus update(std::string_view service, std::string_view data) = 0;
    // Adds an item, readable once the user has unlocked their session after login.
    virtual KeychainStatus add(std::string_view service, std::string_view data) = 0;
    // Deletes every item of the service; itemNotFound when there was none.
    virtual KeychainStatus removeAll(std::string_view service) = 0;
};

} // namespace platform
