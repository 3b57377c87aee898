#pragma once
// The always-allowed row of the settings pane: the apps no block touches, as chips with a remove
// button each, an "Add app" menu of the installed apps not yet listed, locked while a Hardcore block
// runs. The list is `Settings::alwaysAllowed`: in the order of adding, never stored empty.

#include "Corve/interface/LinuxWords.hpp"

#include "kit/engine/DistractionCatalogue.hpp"
#include "platform/Platform.hpp"
#include "ui/view/View.hpp"

#include <string>
#include <vector>

namespace corve {

class AppLibrary;
class MacModel;

struct AlwaysAllowedEditor {
    // None: the environment's library, else the shared one.
    AppLibrary* library = nullptr;

    static constexpr std::string_view kLockedNote = "You can change this when the Hardcore block ends.";
    static constexpr std::string_view kNote = words::kAlwaysAllowedExplanation;

    ui::View body(ui::Context& ctx) const;

    static std::vector<std::string> listed(const MacModel& model);
    // Saves the list unless a Hardcore block runs at that moment: one alignment tap, then the
    // settings write. Answers whether it saved.
    static bool setAlwaysAllowed(MacModel& model, platform::Platform* platform, const std::vector<std::string>& list);
    static bool add(MacModel& model, platform::Platform* platform, const InstalledApp& app);
    // Every copy of the identifier goes; the others keep their order.
    static bool remove(MacModel& model, platform::Platform* platform, const std::string& bundleID);
    // The add menu: the library's apps in its order, without those already listed.
    static std::vector<InstalledApp> menuApps(const std::vector<InstalledApp>& apps,
                                              const std::vector<std::string>& listed);
};

} // namespace corve
