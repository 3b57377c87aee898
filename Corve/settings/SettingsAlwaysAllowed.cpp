/*
 * Draws the always-allowed list: a header with the add menu, and below it one chip for each listed
 * identifier. The body takes the model, platform and app library from the environment and keeps no
 * copy of the list between builds. Clicks go to add and remove, which end in a settings write
 * through the model. The lock read here only shapes the look and the buttons; setAlwaysAllowed
 * tests it again on each write.
 */
#include "Corve/settings/SettingsAlwaysAllowed.hpp"

#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/settings/SettingsCards.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/PopupMenu.hpp"

#include <filesystem>
#include <map>

namespace corve {

using settings::sans;

namespace {} // namespace

ui::View AlwaysAllowedEditor::body(ui::Context& ctx) const {
    MacModel* model = ctx.env<ModelKey>();
    platform::Platform* platform = ctx.env<ui::PlatformKey>();
    // Without a model there is no list to show or change, so the row draws nothing.
    if (!model) return ui::EmptyView();
    AppLibrary* apps = library ? library : ctx.env<AppLibraryKey>();
    // The shared library needs a platform. With neither a library nor a platform, apps stays null:
    // the menu is empty and chips show the bare identifier.
    if (!apps && platform) apps = &AppLibrary::shared(*platform);
    const bool locked = model->isHardcoreRunning();
    const std::vector<std::string> list = listed(*model);
    const CorveColors colors;

    std::vector<ui::MenuItem> items;
    // The app is captured by value because the list from menuApps lasts only for this loop, while
    // the action runs on a later click. The model and platform are captured as pointers and must
    // outlive the menu.
    if (apps)
        for (const InstalledApp& app : menuApps(apps->apps(), list))
            items.push_back(ui::MenuItem{app.name, false, [model, platform, app] { add(*model, platform, app); }});
    ui::View addLabel =
        DepthModifier{Lit::key(), 10}.apply(corveText(ui::Text("Add app"), sans(13, 18, CorveWeight::bold))
                                                .foregroundStyle(colors.text())
                                                .padding(ui::Edges::horizontal(), 14)
                                                .frame(std::nullopt, 32));
    ui::View addMenu = ui::PopupMenuButton(addLabel, std::move(items), "Add app").fixedSize().disabled(locked);

    ui::View note = corveText(ui::Text(std::string(locked ? kLockedNote : kNote)), sans(13, 18, CorveWeight::regular))
                        .foregroundStyle(colors.textMuted())
                        .fixedSize(false, true);
    ui::View header = ui::HStack(
        ui::VerticalAlignment::top, std::nullopt,
        {ui::VStack(
             ui::HorizontalAlignment::leading, 2.0,
             {corveText(ui::Text("Always allowed"), sans(15, 20, CorveWeight::regular)).foregroundStyle(colors.text()),
              note})
             .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
         addMenu});

    std::vector<ui::View> content{header};
    // With nothing listed no chip layout is added, so the stack does not spend its 10 points of
    // spacing under the header.
    if (!list.empty()) {
        std::vector<std::pair<ui::Identity, ui::View>> chips;
        // The identity joins the identifier and its position, so "a" and "b" become "a#0" and
        // "b#1". Removing "a" turns the second into "b#0": a chip's identity does not survive the
        // removal of an earlier one.
        for (const std::string& bundleID : list) {
            // A copy listed twice shows twice under one identity each.
            const ui::Identity id(bundleID + "#" + std::to_string(chips.size()));
            const std::string name = apps ? apps->displayName(bundleID) : bundleID;
            // The icon appears only if the library, its icon file and the decoded image are all
            // there. Otherwise the chip holds just the name and the button.
            std::vector<ui::View> parts;
            if (apps)
                if (const auto file = apps->icon(bundleID))
                    if (const auto image = appIconImage(file->file))
                        parts.push_back(ui::ImageView(*image).resizable().frame(16, 16));
            parts.push_back(corveText(ui::Text(name), sans(13, 16, CorveWeight::medium))
                                .foregroundStyle(colors.text())
                                .lineLimit(1));
            ui::AccessibilityInfo info;
            // The button shows only a drawn cross, so its spoken name has to be given, with the
            // app's name to tell the chips apart.
            info.label = "Remove " + name;
            // The identifier is copied into the action, since the list it comes from ends with
            // this function.
            parts.push_back(
                ui::Button(ui::View(Glyph{{GlyphLayer{"M5 5l6 6M11 5l-6 6", GlyphLayer::Style::stroke(1.5)}},
                                          16,
                                          14,
                                          ui::Style(ui::Color::clear())})
                               .foregroundStyle(colors.textMuted()),
                           [model, platform, bundleID] { remove(*model, platform, bundleID); })
                    .disabled(locked)
                    .accessibility(std::move(info)));
            ui::View chip =
                ui::HStack(ui::VerticalAlignment::center, 6.0, std::move(parts))
                    .padding(ui::EdgeInsets{0, 8, 0, 6})
                    .frame(std::nullopt, 30)
                    .background(ui::RoundedRectangle(6).fill(colors.surface()))
                    .overlay(ui::RoundedRectangle(6).strokeBorder(
                        colors.line(), ui::StrokeStyle{1, ui::LineCap::butt, ui::LineJoin::miter, 10, {}, 0}));
            chips.emplace_back(id, chip);
        }
        // The flow layout takes the chips as identified children, 6 points apart both ways.
        content.push_back(ui::CustomLayout(FlowLayout{6, 6}, {ui::ForEachIdentified(std::move(chips))}));
    }
    ui::View row =
        ui::VStack(ui::HorizontalAlignment::leading, 10.0, std::move(content)).padding(ui::EdgeInsets{12, 16, 12, 16});
    AppLibrary* scanned = apps;
    // Loading waits until the row appears, so building the view does not start it. The action
    // holds the library pointer found above and not this editor, which may be gone by then.
    return row.onAppear([scanned] {
        if (scanned) scanned->load();
    });
}

} // namespace corve
