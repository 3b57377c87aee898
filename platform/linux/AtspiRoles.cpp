/*
 * Stateless string lookups: one translates a role name, the other picks a frame index through ever
 * looser matches, stopping at the first that settles it.
 */
#include "platform/linux/AtspiRoles.hpp"

namespace platform::linux_backend {

std::string mappedRole(const std::string& atspiRole, bool showing) {
    if (atspiRole == "document web") return showing ? "AXWebArea" : atspiRole;
    if (atspiRole == "entry") return "AXTextField";
    if (atspiRole == "combo box") return "AXComboBox";
    if (atspiRole == "frame" || atspiRole == "window" || atspiRole == "dialog") return "AXWindow";
    if (atspiRole == "application") return "AXApplication";
    return atspiRole;
}

std::optional<std::size_t> frameOfWindowTitle(const std::vector<std::string>& frameNames, std::string_view title) {
    // Among identical names the first wins; the looser match below gives up on a tie instead.
    for (std::size_t i = 0; i < frameNames.size(); ++i)
        if (frameNames[i] == title) return i;
    const auto cut = title.rfind(" - ");
    if (cut != std::string_view::npos && cut > 0) {
        // Both parts keep the separator: "site - Chromium" gives "site - " (7) and " - Chromium"
        // (11), so a name needs 18 characters or more, which stops the two from overlapping in it.
        const std::string_view page = title.substr(0, cut + 3), browser = title.substr(cut);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < frameNames.size(); ++i) {
            const std::string_view name = frameNames[i];
            if (name.size() < page.size() + browser.size() || !name.starts_with(page) || !name.ends_with(browser))
                continue;
            if (found) return std::nullopt; // two candidates: neither is known to be the one
            found = i;
        }
        if (found) return found;
    }
    // Taken whatever its name, even when the title has no separator.
    if (frameNames.size() == 1) return 0;
    return std::nullopt;
}

} // namespace platform::linux_backend
