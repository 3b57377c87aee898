#include "Corve/account/AccountStore.hpp"

namespace corve {

AccountStore& AccountStore::shared() {
    static AccountStore store;
    return store;
}

std::optional<std::string> AccountStore::firstName() const {
    auto name = profileName();
    if (!name || name->empty()) name = userName();
    if (!name) return std::nullopt;
    const auto start = name->find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    const auto end = name->find_first_of(" \t", start);
    return name->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool AccountStore::handleDeepLink(const std::string&) { return false; }

} // namespace corve
