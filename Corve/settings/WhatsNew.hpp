#pragma once

#include "platform/UserDefaults.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

class BundleInfo;

// The highlights of the running version, shown once after an update.
struct WhatsNewItem {
    static constexpr std::string_view kLastSeenVersionKey = "corve.lastSeenVersion";
    // Beside the application's other resources: Corve.app/Contents/Resources/WhatsNew.json.
    static constexpr std::string_view kResourceName = "WhatsNew.json";

    std::string version;
    std::vector<std::string> highlights;

    const std::string& id() const { return version; }
    friend bool operator==(const WhatsNewItem&, const WhatsNewItem&) = default;

    // Records the running version as seen first, then gives the item to show, if any: never on a
    // first run, after a downgrade or for the same version, nor when the file is missing or
    // malformed or holds nothing for this version.
    static std::optional<WhatsNewItem> pending(platform::UserDefaults& defaults);
    static std::optional<WhatsNewItem> pending(platform::UserDefaults& defaults, const BundleInfo& bundle);
};

// The sheet of one item: its title, one starred line per highlight, and "Continue" (Return).
struct WhatsNewSheet {
    static constexpr double kWidth = 400;

    WhatsNewItem item;
    std::function<void()> dismiss;

    ui::View body(ui::Context& ctx) const;
};

// `base` with the sheet over it while `item` holds one; closing the sheet clears it.
ui::View whatsNewSheet(ui::View base, ui::Binding<std::shared_ptr<const WhatsNewItem>> item);

} // namespace corve
