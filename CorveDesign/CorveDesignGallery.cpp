/*
 * Builds a showcase page as one column of titled sections, running from type samples to the mark.
 * The page body supplies the sample texts and step values, and local helpers lay them out as rows,
 * tiles or grids. Captions for text roles and light grain are computed from the specs by the
 * gallery_detail functions, so they follow a change to the tokens. Buttons, controls and elevation
 * tiles are built twice, once in the surrounding scheme and once forced to dark. Control states
 * are passed in as plain values, so hover, pressed or focused looks appear without interaction;
 * the segmented control alone is bound to state.
 */
#include "CorveDesign/CorveDesignGallery.hpp"

#include "CorveDesign/Controls.hpp"
#include "CorveDesign/CorveButtonStyle.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveFigure.hpp"
#include "CorveDesign/CorveMark.hpp"
#include "CorveDesign/Elevation.hpp"
#include "CorveDesign/FrostGlass.hpp"

#include "ui/view/Toggle.hpp"
#include "ui/view/Views.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace corve {

namespace gallery_detail {

namespace {

// Cuts the fraction instead of rounding, so 16.9 gives "16" and -2.5 gives "-2". The value must be
// finite and fit a long long, since the cast is undefined otherwise.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

} // namespace

// The weight is read from the PostScript name, as the part after its last hyphen. A name without a
// hyphen is shown whole, because rfind then returns npos and npos + 1 wraps to 0.
std::string styleLine(CorveTextRole role) {
    const CorveTextSpec& s = spec(role);
    const std::string name = s.postScriptName();
    std::string line = std::string(rawValue(role)) + " · " + whole(s.size) + "/" + whole(s.lineHeight) + " · " +
                       name.substr(name.rfind('-') + 1);
    // Tracking is stored as a fraction of the type size, so -0.02 prints as "-2%"; zero leaves the
    // field and its separator out.
    if (s.tracking != 0) line += " · " + whole(s.tracking * 100) + "%";
    return line;
}

// Opacity is a fraction, so an overlay grain of 0.35 reads "overlay grain 35%".
std::string grainLine(const CorveLightSpec& light) {
    return std::string(rawValue(light.grain.blend)) + " grain " + whole(light.grain.opacity * 100) + "%";
}

// Formats through ICU so the decimal separator follows the locale: 0.35 gives "0,35" in German. If
// no formatter can be made, std::to_string takes over with its six fixed decimals, "0.350000".
std::string stepText(double value) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance hands ownership to the caller, hence the unique_ptr. Both the status and the
    // pointer are checked before use.
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString out;
    format->format(value, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

} // namespace gallery_detail

namespace {

using H = ui::HorizontalAlignment;
using V = ui::VerticalAlignment;

// Shared look of the small captions on the page: the caption role in the muted text colour.
ui::View styleLabel(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::caption).foregroundStyle(CorveColors{}.textMuted());
}

ui::View section(std::string title, ui::View content) {
    return ui::VStack(
        H::leading, 20,
        {corveText(ui::Text(std::move(title)), CorveTextRole::headline).foregroundStyle(CorveColors{}.text()),
         std::move(content)});
}

// The name takes the headline font and tracking directly instead of going through corveText, which
// would add its line padding and shift the centring against the mark. The spacer takes up the free
// width and pushes the token label to the trailing edge.
ui::View header() {
    const CorveTextSpec& headline = spec(CorveTextRole::headline);
    return ui::HStack(V::center, 12,
                      {ui::View(CorveMark{1, 1}).frame(34, 34),
                       ui::Text("Stillwend")
                           .font(headline.font())
                           .tracking(headline.trackingPoints())
                           .foregroundStyle(CorveColors{}.text()),
                       ui::Spacer(), styleLabel("CorveDesign · tokens 3ff465da")});
}

// Walks the role list and not the map, so the rows keep the order of allCorveTextRoles whatever
// the map's key order is. The fixed 260-point label column makes the samples start at the same x,
// and the first baselines line up although the type sizes differ widely.
ui::View typeList(const std::map<CorveTextRole, std::string>& samples) {
    std::vector<ui::View> rows;
    for (CorveTextRole role : allCorveTextRoles) {
        auto it = samples.find(role);
        // A role without a sample shows its own raw name, so a newly added role still gets a row.
        std::string sample = it != samples.end() ? it->second : std::string(rawValue(role));
        rows.push_back(
            ui::HStack(V::firstTextBaseline, 24,
                       {styleLabel(gallery_detail::styleLine(role)).frame(260, std::nullopt, ui::Alignment::leading()),
                        corveText(ui::Text(std::move(sample)), role).foregroundStyle(CorveColors{}.text())}));
    }
    return ui::VStack(H::leading, 12, std::move(rows));
}

ui::View numbers() {
    const CorveColors c;
    // Fixes the arguments the samples share: no equal-width digits and no reserved width. The size
    // also decides the gap to the unit, 4 points for the figure at 28 and 6 for those at 40, 56
    // and 80.
    auto figure = [](const char* v, const char* u, double size, std::optional<ui::Style> tint) {
        return ui::View(CorveFigure(v, std::string(u), size, std::move(tint), false, 0, H::trailing));
    };
    return ui::HStack(
        V::top, 48,
        {ui::VStack(H::leading, 16,
                    {styleLabel("CorveFigure · single figures"), figure("13", "days", 40, c.ember()),
                     figure("+1:24", "given back", 56, c.ember()), figure("$49.99", "a year", 28, std::nullopt),
                     figure("21", "years", 80, std::nullopt)}),
         ui::VStack(H::leading, 16,
                    {styleLabel(".corveMono · running time and clocks"),
                     corveMonoText(ui::Text("24:59"), 80, CorveWeight::medium).foregroundStyle(c.text()),
                     corveMonoText(ui::Text("09:00–12:00"), 15, CorveWeight::medium).foregroundStyle(c.text()),
                     corveMonoText(ui::Text("3h 12m"), 20, CorveWeight::medium).foregroundStyle(c.textMuted())})});
}

// The spacer pushes both texts to the bottom of the tile. Order matters here: the padding lies
// inside the 266 by 220 frame, the light fills that whole frame, and the clip comes last so that
// it rounds the light too. Four tiles with three gaps of 16 take 1112 points, which fits the 1144
// left inside the page padding.
ui::View lightTile(std::string name, const CorveLight& light, ui::Color ink) {
    return ui::VStack(H::leading, 4,
                      {ui::Spacer(), corveText(ui::Text(std::move(name)), CorveTextRole::title).foregroundStyle(ink),
                       corveText(ui::Text(gallery_detail::grainLine(light.spec)), CorveTextRole::caption)
                           .foregroundStyle(ink)
                           .opacity(0.7)})
        .padding(20)
        .frame(266, 220, ui::Alignment::leading())
        .background(ui::View(light))
        .clipShape(ui::Shape::roundedRectangle(16));
}

ui::View lights() {
    // Both inks are resolved from the light side of their colour pair and so stay fixed. The
    // lights do not change with the scheme either, and a label that flipped could become
    // unreadable on its tile.
    const ui::Color dark = CorvePalette::text.light.color();
    const ui::Color night = CorvePalette::nightText.light.color();
    return ui::HStack(
        V::center, 16,
        {lightTile("Canopy", CorveLight::canopy(), ui::Color::white()), lightTile("Dawn", CorveLight::dawn(), dark),
         lightTile("Snowfield", CorveLight::snowfield(), dark),
         lightTile("Nightfall", CorveLight::nightfall(), night)});
}

// The content is given a fixed width of 260 but no height, so the card grows with its three lines
// of text.
ui::View frostCard() {
    const CorveColors c;
    return frostGlass(
        ui::VStack(H::leading, 4,
                   {corveText(ui::Text("Deep work"), CorveTextRole::footnote).foregroundStyle(c.textMuted()),
                    corveMonoText(ui::Text("42:18"), 40, CorveWeight::medium).foregroundStyle(c.text()),
                    corveText(ui::Text("Stillwend until 11:30"), CorveTextRole::body).foregroundStyle(c.text())})
            .padding(20)
            .frame(260, std::nullopt, ui::Alignment::leading()),
        16);
}

ui::View frost() {
    // Centres the same card on a larger area of light, so that the light shows around the glass.
    // Three areas of 360 with two gaps of 16 come to 1112 points, the same width as the row of
    // light tiles.
    auto card = [](const CorveLight& light) {
        return frostCard().frame(360, 240).background(ui::View(light)).clipShape(ui::Shape::roundedRectangle(16));
    };
    // The dark scheme is applied outside the finished card, so it reaches the glass and the text
    // as well, to suit the dark light behind them.
    return ui::HStack(V::center, 16,
                      {card(CorveLight::canopy()), card(CorveLight::dawn()),
                       card(CorveLight::nightfall()).colorScheme(ui::ColorScheme::dark)});
}

// A panel of the pairs: padded, stretched, on the background, rounded.
ui::View panel(ui::View content) {
    // An infinite maximum width lets the panel take the full width it is offered, so the two
    // panels of a pair match whatever their content. The padding comes before this frame and the
    // background after it, so the colour covers both.
    ui::FrameLimits stretched;
    stretched.maxWidth = ui::infinity;
    stretched.alignment = ui::Alignment::leading();
    return content.padding(24)
        .frame(stretched)
        .background(CorveColors{}.bg())
        .clipShape(ui::Shape::roundedRectangle(16));
}

// The first view follows the surrounding scheme and the second is forced to dark; on a page that
// is already dark, both are dark. The outline goes on the first one because its fill is the same
// colour as the page behind it. Its radius of 16 must match the corner radius in panel.
ui::View pair(ui::View ambient, ui::View dark) {
    ui::StrokeStyle line;
    return ui::VStack(H::center, 16,
                      {ambient.overlay(ui::RoundedRectangle(16).strokeBorder(CorveColors{}.line(), line)),
                       dark.colorScheme(ui::ColorScheme::dark)});
}

// Builds a table with one row per button kind and one column per state. The heading row starts
// with an empty label to fill the column of kind names; without it the state names would sit one
// column too far left.
ui::View buttons() {
    std::vector<std::vector<ui::View>> grid;
    std::vector<ui::View> head{styleLabel("")};
    for (CorveControlState s : allCorveControlStates) head.push_back(styleLabel(std::string(rawValue(s))));
    grid.push_back(std::move(head));
    // Matched to CorveButtonStyle::allCases by index, so the two lists must stay in step in order
    // and length.
    const char* samples[] = {"Start session", "Edit schedule", "Not now", "Delete block"};
    for (std::size_t k = 0; k < CorveButtonStyle::allCases.size(); ++k) {
        const auto kind = CorveButtonStyle::allCases[k];
        std::vector<ui::View> row{styleLabel(std::string(CorveButtonStyle::rawValue(kind)))};
        // The chrome is given the state directly instead of tracking the pointer or focus, which
        // is how the five looks can stand side by side.
        for (CorveControlState s : allCorveControlStates)
            row.push_back(ui::View(CorveButtonChrome{kind, s, ui::Text(std::string(samples[k]))}));
        grid.push_back(std::move(row));
    }
    return panel(ui::Grid(std::move(grid), ui::Alignment::leading(), 20, 16));
}

// A view type of its own, unlike the free functions around it, because the segmented control needs
// a context to keep its selection in.
struct GalleryControls {
    ui::View body(ui::Context& ctx) const {
        // The initial selection has to equal one of the options passed to the segmented control
        // below, as they are compared as strings.
        auto range = ctx.state<std::string>("Week");
        const CorveColors c;
        // The focused flag sets both the text colour and the look of the well, so the sample does
        // not need real keyboard focus.
        auto well = [&](std::string text, bool focused) {
            return corveWell(corveText(ui::Text(std::move(text)), CorveTextRole::body)
                                 .foregroundStyle(focused ? c.text() : c.textMuted())
                                 .padding(ui::Edges::horizontal(), 12)
                                 .frame(240, 36, ui::Alignment::leading()),
                             focused, 10);
        };
        // A constant binding ignores writes, so these toggles keep the position they are given
        // when clicked.
        auto toggle = [](ui::View title, bool on) {
            return ui::Toggle(std::move(title), ui::Binding<bool>::constant(on), CorveToggleStyle{})
                .frame(220, std::nullopt);
        };
        return panel(
            ui::HStack(V::center, 32,
                       {ui::VStack(H::leading, 12, {well("Search sites and apps", false), well("youtube.com", true)}),
                        ui::VStack(H::leading, 12,
                                   {toggle(ui::Text("Block YouTube"), true), toggle(ui::Text("Vacation Mode"), false)}),
                        ui::View(CorveSegmentedControl<std::string>{
                                     range.binding(), {"Day", "Week", "Month"}, [](const std::string& s) { return s; }})
                            .frame(260, std::nullopt)}));
    }
};

// Sits on the surface colour, where the other panels use the page background. With four levels the
// row takes 4 × 240 + 3 × 32 + 2 × 32 = 1120 points, within the 1144 available; a fifth tile would
// not fit.
ui::View elevationPanel() {
    std::vector<ui::View> tiles;
    for (CorveElevation level : allCorveElevations) {
        const std::string name(rawValue(level));
        tiles.push_back(
            elevation(ui::VStack(H::leading, 4,
                                 {corveText(ui::Text(name), CorveTextRole::title).foregroundStyle(CorveColors{}.text()),
                                  styleLabel(".elevation(." + name + ")")})
                          .padding(20)
                          .frame(240, 120, ui::Alignment::topLeading()),
                      level));
    }
    return ui::HStack(V::center, 32, std::move(tiles))
        .padding(32)
        .background(CorveColors{}.surface())
        .clipShape(ui::Shape::roundedRectangle(16));
}

// Runs through the steps twice: first the mark's first value goes up with the second held at 0,
// then the second goes up with the first held at 1. With steps from 0 to 1, the last "drawn"
// column and the first "rise" column therefore show the same mark.
ui::View marks(const std::vector<double>& steps) {
    std::vector<ui::View> columns;
    auto column = [](CorveMark mark, std::string label) {
        return ui::VStack(H::center, 8, {ui::View(mark).frame(68, 68), styleLabel(std::move(label))});
    };
    for (double d : steps) columns.push_back(column({d, 0}, "drawn " + gallery_detail::stepText(d)));
    for (double r : steps) columns.push_back(column({1, r}, "rise " + gallery_detail::stepText(r)));
    return ui::HStack(V::center, 32, std::move(columns));
}

} // namespace

// Padding is applied before the fixed width, so the sections get 1240 - 2 × 48 = 1144 points, and
// the background set after the frame also covers the margins. Rows with fixed tile sizes are
// measured against that 1144.
ui::View CorveDesignGallery::body(ui::Context&) const {
    using R = CorveTextRole;
    const std::map<CorveTextRole, std::string> samples{
        {R::displayLarge, "Back to it."},
        {R::display, "Not right now."},
        {R::displaySmall, "Deep work is on."},
        {R::headline, "Deep work is on until 11:30"},
        {R::title, "Social apps, 30 minutes a day"},
        {R::lead, "Instagram and YouTube open again at 11:30."},
        {R::body, "Breaks are allowed, with a short wait before each one."},
        {R::footnote, "Hardcore · no breaks, no way out"},
        {R::caption, "spec · 12/16 · mono medium"}};
    return ui::VStack(
               H::leading, 48,
               {header(), section("Type", typeList(samples)), section("Numbers", numbers()), section("Light", lights()),
                section("Frost glass", frost()), section("Buttons", pair(buttons(), buttons())),
                section("Wells, toggles, segmented", pair(ui::View(GalleryControls{}), ui::View(GalleryControls{}))),
                section(
                    "Elevation",
                    ui::VStack(H::center, 16, {elevationPanel(), elevationPanel().colorScheme(ui::ColorScheme::dark)})),
                section("Mark", marks({0, 0.35, 0.7, 1}))})
        .padding(48)
        .frame(width, std::nullopt, ui::Alignment::leading())
        .background(CorveColors{}.bg());
}

} // namespace corve
