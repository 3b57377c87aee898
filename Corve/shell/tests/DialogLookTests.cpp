// Every alert and sheet of the app in the kit's dialog look, in both schemes: the sheet surface,
// the body faces, the default button as a key and the others as ghost buttons, none wrapped.

#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/interface/Dialogs.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/settings/WhatsNew.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/tests/Golden.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

namespace corve::testing {
namespace {

using Role = ui::AlertButton::Role;

// One alert as data. The name goes into the reference picture's name, so renaming an entry makes
// the test look for another picture.
struct Dialog {
    std::string name;
    std::string title, message;
    std::vector<ui::AlertButton> buttons;
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// buttons have empty actions because the alerts are only drawn and no button is pressed.
const std::vector<Dialog>& dialogs() {
    static const std::vector<Dialog> all{
        {"quit",
         kQuitConfirmTitle,
         kQuitConfirmMessage,
         {{kQuitEndButton, Role::normal, {}}, {kQuitKeepButton, Role::cancel, {}}}},
        {"crash-pause",
         kCrashPauseTitle,
         kCrashPauseMessage,
         {{"Show report", Role::normal, {}}, {"Keep paused", Role::cancel, {}}, {"Resume", Role::normal, {}}}},
        {"delete-block",
         "Delete Deep work?",
         "Its schedule and picks go away. This can't be undone.",
         {{"Delete block", Role::destructive, {}}, {"Cancel", Role::cancel, {}}}},
        {"uninstall",
         "Uninstall Stillwend?",
         std::string(words::kDeleteHistoryWarning),
         {{"Uninstall and quit", Role::destructive, {}}, {"Cancel", Role::cancel, {}}}},
        {"update",
         "A new version of Stillwend is available",
         "Stillwend 1.5.0 (150) is ready to install. You have 1.4.2.",
         {{"Later", Role::cancel, {}}, {"Install and Relaunch", Role::normal, {}}}},
        {"error",
         "Stillwend",
         "This block is Hardcore. Only the emergency pass can end it.",
         {{"OK", Role::cancel, {}}}},
    };
    return all;
}

// Draws the view in one scheme and returns the pixels at scale 1, so 720 by 420 points give as
// many pixels. The root is taken by value, which lets a caller pass the same view again for the
// other scheme.
ui::Bitmap picture(ui::View root, ui::ColorScheme scheme) {
    CorveFonts::registerFonts();
    const ui::Size size{720, 420};
    ui::ViewWindowContent content(root.environment([scheme](ui::Environment& e) { e.colorScheme = scheme; }));
    ui::DisplayList list;
    // The frames fall at 0.5, 1.0 and 1.5, and only the last list is kept. All three come from the
    // same content, as a fresh one for each frame would start the fade again.
    for (int i = 0; i < 3; ++i) list = content.draw(size, 0.5 * (i + 1)); // past the cross-fade
    ui::Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
    // Filled before rendering, so whatever the list leaves uncovered or see-through lies on the
    // scheme's own background.
    bitmap.fill(CorvePalette::bg.resolve(scheme).color());
    ui::RasterRenderer().render(list, bitmap, 1);
    return bitmap;
}

ui::View behind() { return ui::Rectangle().fill(CorveColors{}.bg()); }

TEST(DialogLook, EachAlertInBothSchemes) {
    for (const auto& d : dialogs()) {
        // Both closures of the binding hold this flag, so each copy of the binding reads and
        // writes the same value. It starts true so that the alert is up from the first frame.
        const auto shown = std::make_shared<bool>(true);
        ui::Binding<bool> isPresented([shown] { return *shown; }, [shown](bool v) { *shown = v; });
        const ui::View root = withKitDialogs(ui::alert(behind(), isPresented, d.title, d.message, d.buttons));
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // The entry "quit" is compared with dialog-quit-light and dialog-quit-dark.
            const std::string name = "dialog-" + d.name + (scheme == ui::ColorScheme::light ? "-light" : "-dark");
            EXPECT_TRUE(ui::testing::matchesGolden(picture(root, scheme), name)) << name;
        }
    }
}

TEST(DialogLook, TheWhatsNewSheetInBothSchemes) {
    WhatsNewItem item;
    item.version = "1.5.0";
    item.highlights = {"Blocks now follow you across every workspace.",
                       "The tray shows what is left of a break, down to the minute."};
    // The outer pointer is the slot that the two closures share, and the inner one is the item
    // shown. The setter swaps the inner pointer and leaves the item itself alone, which is const.
    auto shared = std::make_shared<std::shared_ptr<const WhatsNewItem>>(std::make_shared<const WhatsNewItem>(item));
    ui::Binding<std::shared_ptr<const WhatsNewItem>> binding([shared] { return *shared; },
                                                             [shared](auto v) { *shared = std::move(v); });
    const ui::View root = whatsNewSheet(behind(), binding);
    EXPECT_TRUE(ui::testing::matchesGolden(picture(root, ui::ColorScheme::light), "dialog-whats-new-light"));
    EXPECT_TRUE(ui::testing::matchesGolden(picture(root, ui::ColorScheme::dark), "dialog-whats-new-dark"));
}

} // namespace
} // namespace corve::testing
