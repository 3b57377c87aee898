/*
 * Builds two sheets about depth and light. lightsSheet sets four backdrops side by side;
 * surfacesSheet stacks four groups, each under its heading: design looks, kit presets, elevations
 * and frost glass. Samples are mostly empty boxes of a fixed size with one surface applied, so the
 * surface is all there is to see. Looks that depend on the colour scheme are built late, through
 * ForScheme, once the environment is known.
 */
#include "tools/design_gallery/DepthSheets.hpp"

#include "Corve/interface/Kit.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveDepth.hpp"
#include "CorveDesign/CorveLight.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "CorveDesign/Elevation.hpp"
#include "CorveDesign/FrostGlass.hpp"
#include "CorveDesign/Shadows.hpp"

#include "ui/view/Views.hpp"

#include <functional>
#include <string>
#include <utility>

namespace corve::gallery {

namespace {

// The size of one backdrop: four of them in a row without gaps make a strip of 1600 by 300.
constexpr double kLightWidth = 400;
constexpr double kLightHeight = 300;

ui::View caption(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::caption).foregroundStyle(CorveColors{}.textMuted());
}

ui::View heading(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::footnote).foregroundStyle(CorveColors{}.text());
}

// Content built for the scheme the page is drawn in.
struct ForScheme {
    // Called from body, because the scheme is known only from the context there; the functions
    // that assemble the sheet have none to pass. Whatever build captures must outlive the view
    // that holds it.
    std::function<ui::View(ui::ColorScheme)> build;
    ui::View body(ui::Context& ctx) const { return build(ctx.environment().colorScheme); }
};

// Room of the given size with nothing in it.
ui::View room(double width, double height) {
    // The clear rectangle still takes up its frame, which gives a surface behind it something to
    // cover.
    return ui::Rectangle().fill(ui::Style(ui::Color::clear())).frame(width, height);
}

ui::View labelled(ui::View sample, std::string name) {
    return ui::VStack(ui::HorizontalAlignment::center, 8, {std::move(sample), caption(std::move(name))});
}

// A look may bring its own text colour; otherwise the palette's text colour for the scheme is
// used. The shadow is applied to the text itself, apart from the shadows of the surface.
ui::View keyLabel(const CorveDepthLook& look, ui::ColorScheme scheme) {
    const ui::Color text = look.text ? look.text->color() : CorvePalette::text.resolve(scheme).color();
    return corveShadow(corveText(ui::Text(std::string("Begin")), CorveTextRole::footnote).foregroundStyle(text),
                       look.textShadow);
}

// The order of the modifiers matters: the frame fixes the size first, so the surface behind covers
// the full width and height and not just the label, and opacity comes last, so it fades label and
// surface together.
ui::View designLook(const CorveDepthLook& look, ui::ColorScheme scheme, double width, double height, double radius,
                    bool label) {
    ui::View face = label ? keyLabel(look, scheme) : room(width, height);
    return face.frame(width, height).background(CorveDepthSurface{look, radius, {}}).opacity(look.opacity);
}

ui::View designLooks() {
    return ForScheme{[](ui::ColorScheme scheme) {
        std::vector<ui::View> row;
        // The table holds looks for both schemes by address, and the loop below resolves each for
        // the current one. The array lives only while the lambda runs, which is long enough
        // because the views are built before it returns.
        const std::pair<const char*, const CorveSchemed<CorveButtonLooks>*> kinds[] = {
            {"primary", &CorveDepth::primary()},
            {"ink", &CorveDepth::ink()},
            {"secondary", &CorveDepth::secondary()},
            {"quiet", &CorveDepth::quiet()},
            {"destructive", &CorveDepth::destructive()}};
        for (const auto& [name, looks] : kinds)
            row.push_back(labelled(designLook(looks->resolve(scheme).rest, scheme, 112, 40, 10, true), name));
        // These surfaces carry no label, so an empty box stands in for the face. The knob is 24 by
        // 24 with a radius of 12, half its side, which makes it a circle.
        std::vector<ui::View> second;
        second.push_back(
            labelled(designLook(CorveDepth::well().resolve(scheme).rest, scheme, 200, 36, 10, false), "well"));
        second.push_back(labelled(designLook(CorveDepth::well().resolve(scheme).focused, scheme, 200, 36, 10, false),
                                  "well focused"));
        second.push_back(labelled(designLook(CorveDepth::knob().resolve(scheme), scheme, 24, 24, 12, false), "knob"));
        return ui::VStack(ui::HorizontalAlignment::leading, 20,
                          {ui::HStack(ui::VerticalAlignment::top, 24, std::move(row)),
                           ui::HStack(ui::VerticalAlignment::top, 24, std::move(second))});
    }};
}

ui::View kitPresets() {
    // The order here is the order on the page, read in rows of four, so an entry added in the
    // middle shifts all that follow it.
    const std::pair<const char*, const Lit*> presets[] = {
        {"card", &Lit::card()},
        {"selectedRow", &Lit::selectedRow()},
        {"key", &Lit::key()},
        {"keyPressed", &Lit::keyPressed()},
        {"well", &Lit::well()},
        {"wellFocused", &Lit::wellFocused()},
        {"knob", &Lit::knob()},
        {"segment", &Lit::segment()},
        {"inkKey", &Lit::inkKey()},
        {"inkKeyHover", &Lit::inkKeyHover()},
        {"inkKeyPressed", &Lit::inkKeyPressed()},
        {"primaryKey", &Lit::primaryKey()},
        {"primaryKeyHover", &Lit::primaryKeyHover()},
        {"primaryKeyPressed", &Lit::primaryKeyPressed()},
        {"checkboxOn", &Lit::checkboxOn()},
        {"checkboxOff", &Lit::checkboxOff()},
    };
    std::vector<std::vector<ui::View>> rows;
    // Takes four presets a row, starting at 0, 4, 8 and 12. The inner loop does not check the end
    // of the table, so the number of entries must stay a multiple of four; the present 16 fill
    // four rows.
    for (std::size_t i = 0; i < std::size(presets); i += 4) {
        std::vector<ui::View> row;
        for (std::size_t k = i; k < i + 4; ++k)
            row.push_back(labelled(depth(room(150, 44), *presets[k].second, 10), presets[k].first));
        rows.push_back(std::move(row));
    }
    return ui::Grid(std::move(rows), ui::Alignment::center(), 32, 24);
}

// The extra 40 below the row adds to the sheet's own gap of 28, so the next heading starts 68
// under the boxes.
ui::View elevations() {
    std::vector<ui::View> row;
    for (CorveElevation level : allCorveElevations)
        row.push_back(labelled(elevation(room(150, 100), level), std::string(rawValue(level))));
    return ui::HStack(ui::VerticalAlignment::top, 28, std::move(row)).padding(ui::Edges(ui::Edge::bottom), 40);
}

// The shapes span 70 + 36 + 120 + 36 + 50 = 312 and are at most 70 high, so they fit behind the
// panel of 320 by 110. Making them larger, or the panel smaller, would let them show beside the
// glass.
ui::View frostOverCanopy() {
    // Shapes behind the panel show the backdrop's blur.
    const ui::View behind = ui::HStack(ui::VerticalAlignment::center, 36,
                                       {ui::Circle().fill(CorveColors{}.ember()).frame(70, 70),
                                        ui::RoundedRectangle(6).fill(ui::Style(ui::Color::white())).frame(120, 16),
                                        ui::Circle().fill(ui::Style(ui::Color::hex(0x7FC8A2))).frame(50, 50)});
    const ui::View panel = frostGlass(corveText(ui::Text(std::string("Frost over canopy")), CorveTextRole::footnote)
                                          .foregroundStyle(CorveColors{}.text())
                                          .frame(320, 110),
                                      CorveFrostSpec::radius);
    // Later children lie on top: backdrop, shapes, then panel. The panel has to stay last to have
    // something behind it to blur. Clipping follows the frame, so nothing is drawn outside 712 by
    // 220.
    return ui::ZStack({ui::View(CorveLight::canopy()), behind, panel}).frame(712, 220).clipped();
}

} // namespace

ui::View lightsSheet() {
    // The gap is 0, so neighbouring backdrops touch and their edges can be compared directly.
    return ui::HStack(ui::VerticalAlignment::top, 0,
                      {ui::View(CorveLight::canopy()).frame(kLightWidth, kLightHeight),
                       ui::View(CorveLight::dawn()).frame(kLightWidth, kLightHeight),
                       ui::View(CorveLight::snowfield()).frame(kLightWidth, kLightHeight),
                       ui::View(CorveLight::nightfall()).frame(kLightWidth, kLightHeight)});
}

ui::View surfacesSheet() {
    // Headings and groups alternate as plain children of one stack, so the gap of 28 separates a
    // heading from its own group as much as from the one before it.
    return ui::VStack(ui::HorizontalAlignment::leading, 28,
                      {heading("Design looks at rest"), designLooks(), heading("Kit presets"), kitPresets(),
                       heading("Elevation"), elevations(), heading("Frost glass"), frostOverCanopy()})
        .padding(ui::Edges::horizontal(), 8);
}

} // namespace corve::gallery
