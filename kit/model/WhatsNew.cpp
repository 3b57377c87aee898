/*
 * Reads the highlights of each version from JSON and decides whether an update from one version to
 * another has any lines to show.
 */
#include "kit/model/WhatsNew.hpp"

#include "kit/foundation/Json.hpp"
#include "kit/foundation/Text.hpp"

namespace corve {

WhatsNew WhatsNew::fromData(std::string_view data) {
    return WhatsNew(json::decodeText<std::map<std::string, std::vector<std::string>>>(data));
}

std::optional<std::vector<std::string>> WhatsNew::pending(std::string_view currentVersion,
                                                          std::optional<std::string_view> lastSeenVersion) const {
    if (!lastSeenVersion) return std::nullopt;
    if (text::compareNumeric(currentVersion, *lastSeenVersion) != std::weak_ordering::greater) return std::nullopt;
    // The lookup takes the version's exact text, unlike the numeric comparison above, so
    // highlights stored under "1.10" are not found for "1.10.0".
    const auto it = highlights.find(std::string(currentVersion));
    if (it == highlights.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

} // namespace corve
