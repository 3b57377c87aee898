/*
 * Draws a block's apps and sites as rows of icon, name and level, and draws the invitation shown
 * when there are no blocks. The list looks up the app library once per build, uses it to find each
 * app's icon and name, and falls back to a globe and the bundle ID where the library cannot help.
 * Sites have the globe as their icon and get their names from the presets and the popular-site
 * table. The empty state shares no data with the list; its button runs the callback it was given.
 */
#include "Corve/blocks/TargetLevelList.hpp"

#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/model/FeedPresets.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Views.hpp"

#include <map>

namespace corve {

namespace {

constexpr double kIconSide = 16;
// The most the level column may take, in points; a shorter text may leave it narrower.
constexpr double kLevelWidth = 168;
// Two strokes of length 9 that cross at (6, 6): one down from (6, 1.5), one across from (1.5, 6).
constexpr const char* kPlusPath = "M6 1.5v9M1.5 6h9";

ui::View globe() {
    return ui::View(Glyph{GlyphLayer::globe(), 16, kIconSide, ui::Style(ui::Color::clear())})
        .foregroundStyle(CorveColors{}.textMuted());
}

// Icon, name and level on the name's first baseline; the icon's bottom sits 3 points below it.
ui::View line(ui::View icon, std::string name, std::string_view level) {
    // The name takes the spare width and so pushes the level to the trailing side. A long name,
    // such as a page pattern, is cut in the middle so that its start and end both stay readable.
    return ui::HStack(
        ui::VerticalAlignment::firstTextBaseline, 12.0,
        {icon.frame(kIconSide, kIconSide).padding(ui::Edges(ui::Edge::bottom), -3),
         corveText(ui::Text(std::move(name)), CorveTextSpec(CorveTypeface::sans, 15, 22, 0, CorveWeight::regular))
             .foregroundStyle(CorveColors{}.text())
             .lineLimit(1)
             .truncationMode(ui::TruncationMode::middle)
             .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()}),
         corveText(ui::Text(std::string(level)), CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::regular))
             .foregroundStyle(CorveColors{}.textMuted())
             .lineLimit(1)
             .fixedSize()
             // Narrower than its column where the name would otherwise be cut, never narrower than its text.
             .frame(ui::FrameLimits{{}, {}, kLevelWidth, {}, {}, {}, ui::Alignment::leading()})});
}

} // namespace

AppLibrary* appLibraryOf(const ui::Context& ctx) {
    // A library placed in the environment wins over the shared one. The caller does not own the
    // result and must check it for null, as the list's body does.
    if (AppLibrary* library = ctx.env<AppLibraryKey>()) return library;
    if (platform::Platform* platform = ctx.env<ui::PlatformKey>()) return &AppLibrary::shared(*platform);
    return nullptr;
}

std::string_view TargetLevelList::levelText(const AppRule& app) {
    switch (app.level) {
    case AppRule::Level::block: return "Whole app";
    case AppRule::Level::limit: return "Limit";
    case AppRule::Level::linksOnly: return "Keep it, block its links";
    }
    // Reached only by a level outside the enum.
    return "";
}

std::string_view TargetLevelList::levelText(const SiteRule& site) {
    if (site.level.isFeed()) return "Just the feed";
    if (site.level.isPage()) return "Specific pages";
    // Whatever is neither a feed nor a page counts as the whole site.
    return "Whole site";
}

std::string TargetLevelList::siteName(const SiteRule& site) {
    // A page rule covers only part of a site, so a bare site name would hide which pages are
    // meant.
    if (site.level.isPage()) return site.pattern;
    const std::string domain = site.domain();
    // The preset is asked first, so its name wins where the popular-site table knows the domain
    // too.
    if (const FeedPreset* preset = FeedPresets::presetForDomain(domain)) return preset->site;
    const auto& popular = popularSiteNames();
    // The lookup takes the domain exactly as the rule gives it; a domain missing from the table is
    // shown as it is.
    if (const auto known = popular.find(domain); known != popular.end()) return known->second;
    return domain;
}

ui::View TargetLevelList::body(ui::Context& ctx) const {
    AppLibrary* library = appLibraryOf(ctx);
    std::vector<ui::View> lines;
    for (const AppRule& app : targets.apps) {
        ui::View icon = globe();
        if (library) {
            // Two things can fail here: the library may have no icon for the app, or its file may
            // give no image. Either way the globe set above stays.
            if (const auto found = library->icon(app.bundleID)) {
                if (const auto image = appIconImage(found->file)) icon = ui::ImageView(*image).resizable();
            }
        }
        const std::string name = library ? library->displayName(app.bundleID) : app.bundleID;
        // The prefixes keep an app and a site apart even if a bundle ID and a pattern were the
        // same text. The id uses the stored value, not the displayed name, so a row keeps its
        // identity when the name changes.
        lines.push_back(line(icon, name, levelText(app)).id("app:" + app.bundleID));
    }
    for (const SiteRule& site : targets.sites)
        lines.push_back(line(globe(), siteName(site), levelText(site)).id("site:" + site.pattern));
    return ui::VStack(ui::HorizontalAlignment::leading, 6.0, std::move(lines)).padding(ui::Edges(ui::Edge::bottom), 4);
}

ui::View EmptyBlocks::body(ui::Context&) const {
    const CorveColors colors;
    ui::StrokeStyle arch;
    arch.width = 72.0 / 17.0;
    arch.cap = ui::LineCap::round;
    ui::StrokeStyle dashed;
    dashed.dash = {4, 4};
    // A copy for the button's closure, which may run after this view value is gone.
    auto run = create;
    ui::View plus =
        ui::View(Glyph{{GlyphLayer{kPlusPath, GlyphLayer::Style::stroke(1.9)}}, 20, 18, ui::Style(ui::Color::clear())});
    ui::View button = ui::Button(
        ui::HStack(ui::VerticalAlignment::center, 8.0, {plus, ui::Text("Make your first block")}),
        [run] {
            // Calling an empty std::function throws, so without a callback the button shows but
            // does nothing.
            if (run) run();
        },
        KeyButtonStyle{KeyButtonStyle::Kind::primary, 40, 18, 15});
    // The explanation is held to a width of 320 and may grow only in height, so it wraps instead
    // of being cut. The whole panel stops widening at 560.
    return ui::VStack(ui::HorizontalAlignment::center, 20.0,
                      {ui::View(SVGShape{"M8 31V15a9 9 0 0 1 18 0v16", 34}).stroke(colors.line(), arch).frame(48, 48),
                       ui::VStack(ui::HorizontalAlignment::center, 6.0,
                                  {corveText(ui::Text("No blocks yet"),
                                             CorveTextSpec(CorveTypeface::sans, 20, 26, 0, CorveWeight::bold))
                                       .foregroundStyle(colors.text()),
                                   corveText(ui::Text("A block keeps chosen apps closed at the times you pick."),
                                             CorveTextSpec(CorveTypeface::sans, 15, 22, 0, CorveWeight::regular))
                                       .foregroundStyle(colors.textMuted())
                                       .multilineTextAlignment(ui::TextAlignment::center)
                                       .fixedSize(false, true)
                                       .frame(320, std::nullopt)}),
                       button})
        .padding(ui::EdgeInsets{56, 32, 56, 32})
        .frame(ui::FrameLimits{{}, {}, 560, {}, {}, {}, ui::Alignment::center()})
        .overlay(ui::RoundedRectangle(16).strokeBorder(lightDarkColor(0xC9D2C8, 0x25322C), dashed));
}

} // namespace corve
