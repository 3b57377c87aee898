#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

// The highlights of each released version, and which of them to show after an update.
struct WhatsNew {
    // Version string → highlight lines in display order.
    std::map<std::string, std::vector<std::string>> highlights;

    WhatsNew() = default;
    explicit WhatsNew(std::map<std::string, std::vector<std::string>> byVersion) : highlights(std::move(byVersion)) {}

    // The JSON form: one object of version → array of strings. Any other shape throws DecodingError.
    static WhatsNew fromData(std::string_view data);

    // The lines to show once after an update to currentVersion: nothing on a first installation
    // (no last seen version), when the version is not newer than the last seen one (numeric
    // comparison: 1.10 is newer than 1.9), or when it has no highlights.
    std::optional<std::vector<std::string>> pending(std::string_view currentVersion,
                                                    std::optional<std::string_view> lastSeenVersion) const;

    friend bool operator==(const WhatsNew&, const WhatsNew&) = default;
};

} // namespace corve
