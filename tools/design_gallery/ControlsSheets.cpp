/*
 * Builds the controls sheet from small layout helpers and four groups of samples. Most samples are
 * chrome or body views given their state as plain arguments, which lets pressed, focused and
 * disabled looks stand side by side without input. LiveControls is the exception: it keeps state
 * in the view context and hands bindings to real controls. controlsSheet stacks the groups from
 * top to bottom, each under headings made by section.
 */
#include "tools/design_gallery/ControlsSheets.hpp"

#include "Corve/interface/ButtonStyles.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/Fields.hpp"
#include "CorveDesign/Controls.hpp"
#include "CorveDesign/CorveButtonStyle.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/Toggle.hpp"
#include "ui/view/Views.hpp"

#include <string>
#include <utility>
#include <vector>

namespace corve::gallery {

namespace {

// Small muted text for sample names. The colour is set here once, so that the names stay quieter
// than the headings above them.
ui::View caption(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::caption).foregroundStyle(CorveColors{}.textMuted());
}

ui::View heading(std::string text) {
    return corveText(ui::Text(std::move(text)), CorveTextRole::footnote).foregroundStyle(CorveColors{}.text());
}

// Puts the title in front of the rows as one more child, so the gap of 12 also separates the
// heading from the first row. The vector is taken by value, and the insertion does not touch a
// caller's copy.
ui::View section(std::string title, std::vector<ui::View> rows) {
    rows.insert(rows.begin(), heading(std::move(title)));
    return ui::VStack(ui::HorizontalAlignment::leading, 12, std::move(rows));
}

// Items are centred vertically, so samples of different heights share a middle line.
ui::View row(std::vector<ui::View> items, double spacing = 12) {
    return ui::HStack(ui::VerticalAlignment::center, spacing, std::move(items));
}

// The name goes below the sample, centred on it, and travels with it as one item when a row spaces
// its children.
ui::View labelled(ui::View sample, std::string name) {
    return ui::VStack(ui::HorizontalAlignment::center, 6, {std::move(sample), caption(std::move(name))});
}

// Wraps a literal as a view, so that labels can be written inline in the braced lists below.
ui::View text(const char* s) { return ui::Text(std::string(s)); }

// Every kind of the design library's buttons in every state, drawn without interaction.
ui::View designChromes() {
    // One row for each button kind and one column for each state. The header and the cells walk
    // the same allCorveControlStates in the same order, which is what keeps a column under its own
    // name.
    std::vector<std::vector<ui::View>> grid;
    // The empty caption fills the corner above the column of kind names; without it every state
    // name would sit one column too far left.
    std::vector<ui::View> header{caption("")};
    for (CorveControlState s : allCorveControlStates) header.push_back(caption(std::string(rawValue(s))));
    grid.push_back(std::move(header));
    for (auto kind : CorveButtonStyle::allCases) {
        std::vector<ui::View> cells{caption(std::string(CorveButtonStyle::rawValue(kind)))};
        // The state is passed to the chrome directly, so hovered or pressed looks need no pointer.
        for (CorveControlState s : allCorveControlStates)
            cells.push_back(ui::View(CorveButtonChrome{kind, s, text("Continue")}));
        grid.push_back(std::move(cells));
    }
    return ui::Grid(std::move(grid), ui::Alignment::center(), 14, 14);
}

// The kit's keys, drawn at rest and pressed.
ui::View kitKeys() {
    using K = KeyButtonStyle::Kind;
    // Three columns: name, rest, pressed. Both key cells of a row get the same numbers and label,
    // and differ only in the pressed flag, so whatever differs between them comes from that flag.
    std::vector<std::vector<ui::View>> grid;
    grid.push_back({caption(""), caption("rest"), caption("pressed")});
    for (auto [kind, name] :
         {std::pair{K::ink, "ink"}, std::pair{K::primary, "primary"}, std::pair{K::secondary, "secondary"}}) {
        grid.push_back({caption(name), ui::View(KeyButtonBody{kind, 40, 20, 15, false, text("Take a break")}),
                        ui::View(KeyButtonBody{kind, 40, 20, 15, true, text("Take a break")})});
    }
    return ui::Grid(std::move(grid), ui::Alignment::center(), 14, 14);
}

// The look keys on the dark ground they are made for.
ui::View lookKeys() {
    // Three styles in two states give six keys in one row. Only the resting key carries the
    // style's name; its pressed twin is captioned "pressed" and belongs to the key on its left, as
    // in snow, pressed, night, pressed.
    std::vector<ui::View> keys;
    for (auto [style, name] :
         {std::pair{&LookButtonStyle::snow(), "snow"}, std::pair{&LookButtonStyle::night(), "night"},
          std::pair{&LookButtonStyle::ink(), "ink"}})
        for (bool pressed : {false, true})
            keys.push_back(labelled(style->makeBody({text("Stay"), pressed}),
                                    pressed ? std::string("pressed") : std::string(name)));
    // The padding comes before the background, so the dark ground reaches 16 beyond the keys on
    // each side. It uses the light value of nightBg explicitly, and so does not follow the scheme
    // of the page.
    return row(std::move(keys), 16)
        .padding(16)
        .background(ui::RoundedRectangle(14).fill(CorvePalette::nightBg.light.color()));
}

// The live part: controls that answer the pointer and the keyboard.
struct LiveControls {
    ui::View body(ui::Context& ctx) const {
        // Each control that can change has a state of its own, so using one does not move another.
        // The switches start in a mix of on and off, and both positions are visible before
        // anything is touched.
        auto designOn = ctx.state<bool>(true);
        auto inkOn = ctx.state<bool>(false);
        auto greenOn = ctx.state<bool>(true);
        auto rowOn = ctx.state<bool>(false);
        auto range = ctx.state<std::string>("Week");
        auto period = ctx.state<std::string>("Day");
        auto code = ctx.state<std::string>("");
        // The number of the focused action, 1 or 2, or nothing while neither has the focus. It
        // works together with ring, which says whether the focus is to be drawn.
        auto focus = ctx.state<std::optional<int>>(std::nullopt);
        auto ring = ctx.state<bool>(false);
        // The pickers are generic over their option type and take a function that turns an option
        // into its label; here the options are strings already.
        auto asIs = [](const std::string& s) { return s; };
        using K = KeyButtonStyle::Kind;

        // The actions are empty throughout this sheet: a press shows the button's reaction and
        // changes nothing else.
        const ui::View buttons = row({ui::Button(
                                          text("Save"), [] {}, CorveButtonStyle::corvePrimary()),
                                      ui::Button(
                                          text("Cancel"), [] {}, CorveButtonStyle::corveSecondary()),
                                      ui::Button(
                                          text("Later"), [] {}, CorveButtonStyle::corveQuiet()),
                                      ui::Button(
                                          text("Delete"), [] {}, CorveButtonStyle::corveDestructive())});
        // The second "Edit" is disabled and of the primary kind, so it can be compared with the
        // enabled "Begin" beside it.
        const ui::View keys =
            row({ui::Button(
                     text("Start"), [] {}, KeyButtonStyle{K::ink, 40, 20, 15}),
                 ui::Button(
                     text("Begin"), [] {}, KeyButtonStyle{K::primary, 40, 20, 15}),
                 ui::Button(
                     text("Edit"), [] {}, KeyButtonStyle{K::secondary, 40, 20, 15}),
                 ui::Button(
                     text("Edit"), [] {}, KeyButtonStyle{K::primary, 40, 20, 15})
                     .disabled(),
                 ui::Button(
                     text("See all"), [] {}, QuietButtonStyle{}),
                 ui::Button(
                     text("Tile"), [] {}, TileButtonStyle{12})
                     .frame(88, 56),
                 ui::Button(
                     text("Skip"), [] {}, GhostButtonStyle{CorvePalette::textMuted.color(), 13, 32})});
        // The last switch is bound to a constant and disabled, so it needs no state; it shows the
        // on position in its disabled look.
        const ui::View switches = row(
            {ui::Toggle(text("Design switch"), designOn.binding(), CorveToggleStyle::corve()).frame(300, std::nullopt),
             labelled(ui::View(CorveSwitch{inkOn.binding(), CorveSwitch::Kind::ink}), "ink"),
             labelled(ui::View(CorveSwitch{greenOn.binding(), CorveSwitch::Kind::stillhold}), "stillhold"),
             labelled(ui::View(CorveSwitch{ui::Binding<bool>::constant(true), CorveSwitch::Kind::stillhold}).disabled(),
                      "disabled")},
            20);
        const ui::View switchRow = ui::View(SwitchRow{"Chime at the end", "A soft bell when a session ends",
                                                      rowOn.binding(), CorveSwitch::Kind::stillhold})
                                       .frame(360, std::nullopt);
        // The two picker designs get the same three options but separate selections, starting at
        // "Week" and "Day".
        const ui::View pickers =
            row({ui::View(CorveSegmentedControl<std::string>{range.binding(), {"Day", "Week", "Month"}, asIs})
                     .frame(280, std::nullopt),
                 ui::View(Segmented<std::string>{period.binding(), {"Day", "Week", "Month"}, 32, 13, asIs})
                     .frame(240, std::nullopt)},
                20);
        const ui::View field =
            row({ui::View(WellField{"Type DELETE to confirm", code.binding(), 40, 15, false, [] {}})
                     .frame(260, std::nullopt),
                 ui::View(WellField{"Code", code.binding(), 40, 15, true, [] {}}).frame(140, std::nullopt)});
        // Draws a key body rather than a button and leaves the focus to focusRing. The number n
        // identifies the key within the shared focus state, so it must differ for each key under
        // the same binding. The captures are by reference, which holds because the helper is
        // called only while this body runs.
        auto focusAction = [&](int n, const char* label) {
            return focusRing<int>(ui::View(KeyButtonBody{K::secondary, 40, 20, 15, false, text(label)}),
                                  focus.binding(), n, *ring, true, [] {});
        };
        // The wrapper around the row receives the same focus and ring state as the two keys inside
        // it, so all three must keep sharing these bindings to agree on what is focused and
        // whether it shows.
        const ui::View actions =
            focusRingOnMove<int>(row({focusAction(1, "Go back"), focusAction(2, "Unlock for 5 minutes")}, 16),
                                 focus.binding(), ring.binding());
        return ui::VStack(ui::HorizontalAlignment::leading, 20,
                          {section("Buttons, live (hover, press, Tab)", {buttons, keys}),
                           section("Switches", {switches, switchRow}), section("Pickers", {pickers}),
                           section("Fields", {field}), section("Focus ring (Tab between the two)", {actions})});
    }
};

// Samples that need no state of their own: every value is fixed here, so this part looks the same
// each time it is built.
ui::View staticPieces() {
    std::vector<ui::View> checks;
    for (bool on : {false, true}) checks.push_back(labelled(ui::View(Checkbox{on, 18}), on ? "on" : "off"));
    std::vector<ui::View> wells;
    for (bool focused : {false, true})
        wells.push_back(labelled(corveWell(text("4 2 1 7").padding(ui::EdgeInsets{8, 14, 8, 14}), focused, 10),
                                 focused ? "well, focused" : "well"));
    // The bare tracks join the wells' row, without the toggle that would normally drive them.
    wells.push_back(labelled(ui::View(CorveToggleTrack{false}), "track off"));
    wells.push_back(labelled(ui::View(CorveToggleTrack{true}), "track on"));
    const ui::View pills = row({ui::View(Pill{true, {text("Focus")}}), ui::View(Pill{false, {text("3 blocks")}})});
    std::vector<ui::View> bars;
    // All bars have the same height, colours and frame width of 200, so only f sets them apart;
    // 1.0 is there to show the full end next to two partial values.
    for (double f : {0.25, 0.6, 1.0})
        bars.push_back(
            ui::View(Bar{f, 6, CorvePalette::primary.color(), CorvePalette::line.color()}).frame(200, std::nullopt));
    // Number and unit are separate strings in each pair, with a size for each: 34 and 15. The
    // pairs read as 2 h 15 m.
    const ui::View figure =
        ui::View(FigureText{{{"2", "h"}, {"15", "m"}}, 34, 15, CorvePalette::primary.color(), "", false});
    // The constant focus equals the number given to the key, 1, and the ring flag is true, so the
    // ring is drawn without the keyboard. Another number here would leave the key unfocused.
    std::optional<int> one = 1;
    const ui::View ringShown =
        focusRing<int>(ui::View(KeyButtonBody{KeyButtonStyle::Kind::primary, 40, 20, 15, false, text("Unlock")}),
                       ui::Binding<std::optional<int>>::constant(one), 1, true, true, [] {});
    // The wells and the check boxes are rows of their own inside an outer row, so the gap of 32
    // between the groups is twice the 16 within each.
    return ui::VStack(
        ui::HorizontalAlignment::leading, 20,
        {section("Wells, tracks and check boxes", {row({row(std::move(wells), 16), row(std::move(checks), 16)}, 32)}),
         section("Pills, bars, header and figures",
                 {pills, ui::VStack(ui::HorizontalAlignment::leading, 8, std::move(bars)),
                  ui::View(SectionHeader{"Today", "See all", std::nullopt}).frame(360, std::nullopt), figure}),
         section("Focus ring", {ringShown.padding(6)})});
}

} // namespace

// The live controls sit between the static groups as a view of their own, so their state belongs
// to that view and not to the whole sheet.
ui::View controlsSheet() {
    return ui::VStack(
        ui::HorizontalAlignment::leading, 28,
        {section("Design buttons: every kind in every state", {designChromes()}),
         section("Kit keys at rest and pressed", {kitKeys(), lookKeys()}), ui::View(LiveControls{}), staticPieces()});
}

} // namespace corve::gallery
