/*
 * Holds the looks of the depth surfaces for both colour schemes and the rules that build them. A
 * button table is written as four faces per scheme, which button() expands into five looks by
 * deriving focused from rest and setting scale, offset and opacity. Wells and knobs have no such
 * rules, so their looks are written out in full. Each table is a function static built on the
 * first call and handed out by reference; a caller resolves the scheme, picks a state where there
 * is one, and can turn the fill into a drawable style.
 */
#include "CorveDesign/CorveDepth.hpp"

namespace corve {

ui::Style CorveDepthLook::fillStyle() const {
    // Must come first: with no colours, size() - 1 below would wrap round to a huge unsigned
    // number.
    if (fill.empty()) return ui::Style(ui::Color::clear());
    // A single colour can't go through the gradient code: last would be 0 and its position 0 / 0,
    // which is NaN.
    if (fill.size() == 1) return ui::Style(fill.front().color());
    std::vector<ui::GradientStop> stops;
    const double last = static_cast<double>(fill.size() - 1);
    // Spreads the stops evenly from 0 to 1: two colours land at 0 and 1, three at 0, 0.5 and 1.
    for (std::size_t i = 0; i < fill.size(); ++i) stops.push_back({fill[i].color(), static_cast<double>(i) / last});
    // The line runs down the middle from top to bottom, so the first colour of a fill is the top
    // one.
    return ui::Style::linearGradient(std::move(stops), {0.5, 0}, {0.5, 1});
}

std::string_view rawValue(CorveControlState state) {
    switch (state) {
    case CorveControlState::rest: return "rest";
    case CorveControlState::hover: return "hover";
    case CorveControlState::pressed: return "pressed";
    case CorveControlState::focused: return "focused";
    case CorveControlState::disabled: return "disabled";
    }
    // Reached only by a value outside the enumerators; look() below falls back to rest in the same
    // way.
    return "rest";
}

// Functions can't be overloaded on return type alone, so the unnamed type_identity argument names
// the enum wanted. The match is exact, and text that fits no state gives nullopt.
std::optional<CorveControlState> fromRawValue(std::string_view raw, std::type_identity<CorveControlState>) {
    for (CorveControlState s : allCorveControlStates)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

// The reference points into this object, so it lives only as long as the looks do. Looks taken
// from the CorveDepth tables last until the program ends.
const CorveDepthLook& CorveButtonLooks::look(CorveControlState state) const {
    switch (state) {
    case CorveControlState::rest: return rest;
    case CorveControlState::hover: return hover;
    case CorveControlState::pressed: return pressed;
    case CorveControlState::focused: return focused;
    case CorveControlState::disabled: return disabled;
    }
    return rest;
}

namespace {

// Table notation: a colour is 0xRRGGBB with an opacity in per cent.
CorveRGBA c(std::uint32_t rgb, int percent = 100) { return CorveRGBA(rgb, percent / 100.0); }
// The arguments follow the order of a CSS box-shadow: offsets, blur, spread, colour. The closing
// flag is what tells this outer shadow from the inset one made by in().
CorveShadow out(double x, double y, double blur, double spread, CorveRGBA color) {
    return {x, y, blur, spread, color, false};
}
CorveShadow in(double x, double y, double blur, double spread, CorveRGBA color) {
    return {x, y, blur, spread, color, true};
}

// What differs between the states of a button kind; the rest follows the common rules.
struct Face {
    // One colour draws plain, two draw as a gradient from top to bottom.
    std::vector<CorveRGBA> fill;
    // nullopt draws no rim, as on a disabled primary button.
    std::optional<CorveRGBA> rim;
    // Required here although a look's text is optional, so every button look brings its own label
    // colour.
    CorveRGBA text;
    std::optional<CorveShadow> textShadow;
    std::vector<CorveShadow> shadows;
};

// The closing 1, 0, 1 leave scale, offset and opacity neutral; button() changes them afterwards
// for pressed and disabled.
CorveDepthLook look(const Face& f) { return {f.fill, f.rim, f.text, f.textShadow, f.shadows, 1, 0, 1}; }

enum class Scheme { light, dark };

// Two unblurred shadows that differ in spread. The inner one has the palette's background colour
// and reaches 2 points out; the other reaches 4 in half-opaque primary, so the visible ring stands
// off from the button's edge.
std::vector<CorveShadow> focusRings(Scheme scheme) {
    if (scheme == Scheme::light) return {out(0, 0, 0, 2, c(0xFFFFFF)), out(0, 0, 0, 4, c(0x1E5B43, 50))};
    return {out(0, 0, 0, 2, c(0x0D1512)), out(0, 0, 0, 4, c(0x7FC8A2, 50))};
}

// Focused is rest plus the two rings; pressed sinks to 0.97 (and half a point, except quiet
// buttons); disabled is faded to 0.4 without text shadow or shadows.
CorveButtonLooks button(Scheme scheme, const Face& rest, const Face& hover, const Face& pressed, const Face& disabled,
                        double pressedOffset = 0.5) {
    CorveButtonLooks b;
    b.rest = look(rest);
    b.hover = look(hover);
    b.pressed = look(pressed);
    b.pressed.scale = 0.97;
    b.pressed.offsetY = pressedOffset;
    // Copied once rest is complete, so the rings are added after rest's own shadows: the light
    // primary button goes from four shadows to six. A change to a rest face carries over to
    // focused by itself.
    b.focused = b.rest;
    for (const auto& ring : focusRings(scheme)) b.focused.shadows.push_back(ring);
    b.disabled = look(disabled);
    b.disabled.opacity = 0.4;
    // Clears whatever the disabled face was given, so a shadow written in that face has no effect.
    b.disabled.textShadow.reset();
    b.disabled.shadows.clear();
    return b;
}

// The tables copy these two constants when first built, so a table's first call belongs after
// static initialisation, not in the initialiser of a global in another source file.
const CorveShadow kLabelShadow = out(0, 1, 0, 0, c(0x000000, 16));
const CorveShadow kPressedTail = out(0, 0, 0, 0, c(0x000000, 0)); // keeps pressed lists two long

} // namespace

namespace CorveDepth {

// The faces go in as rest, hover, pressed, disabled, light scheme before dark, and are matched by
// position alone. Hover keeps the number and order of rest's shadows and changes only the last,
// from 4 down with blur 10 and spread -2 to 6, 14 and -3, so the button seems to rise. Pressed
// puts the darker colour on top and trades the drop shadows for an inset one, so it seems to sink.
const CorveSchemed<CorveButtonLooks>& primary() {
    static const CorveSchemed<CorveButtonLooks> table{
        button(Scheme::light,
               {{c(0x2B7155), c(0x1E5B43)},
                c(0x154532),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 22)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x10201A, 24)),
                 out(0, 4, 10, -2, c(0x1E5B43, 32))}},
               {{c(0x317B5D), c(0x21634A)},
                c(0x154532),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 22)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x10201A, 24)),
                 out(0, 6, 14, -3, c(0x1E5B43, 36))}},
               {{c(0x1A5139), c(0x1E5B43)},
                c(0x154532),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 2, 0, c(0x000000, 28)), kPressedTail}},
               {{c(0x1E5B43)}, std::nullopt, c(0xFFFFFF), std::nullopt, {}}),
        button(Scheme::dark,
               {{c(0x2B7155), c(0x1E5B43)},
                c(0x25322C),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0x7FC8A2, 25)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x000000, 50)),
                 out(0, 4, 10, -2, c(0x000000, 50))}},
               {{c(0x317B5D), c(0x21634A)},
                c(0x25322C),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0x7FC8A2, 25)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x000000, 50)),
                 out(0, 6, 14, -3, c(0x000000, 50))}},
               {{c(0x1A5139), c(0x1E5B43)},
                c(0x25322C),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 2, 0, c(0x000000, 50)), kPressedTail}},
               {{c(0x1E5B43)}, std::nullopt, c(0xFFFFFF), std::nullopt, {}}),
    };
    return table;
}

// The dark scheme turns this look round: a pale fill under a dark label, without the label shadow
// and without the dark inset line at the bottom edge. Its rest list therefore has three shadows
// where the light one has four. corveButtonLooks has no kind that leads here, so this table has to
// be resolved directly.
const CorveSchemed<CorveButtonLooks>& ink() {
    static const CorveSchemed<CorveButtonLooks> table{
        button(Scheme::light,
               {{c(0x2A3B34), c(0x10201A)},
                c(0x08130E),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 14)), in(0, -1, 0, 0, c(0x000000, 20)), out(0, 1, 2, 0, c(0x10201A, 24)),
                 out(0, 4, 10, -2, c(0x10201A, 30))}},
               {{c(0x33463E), c(0x172A22)},
                c(0x08130E),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 14)), in(0, -1, 0, 0, c(0x000000, 20)), out(0, 1, 2, 0, c(0x10201A, 24)),
                 out(0, 6, 14, -3, c(0x10201A, 36))}},
               {{c(0x0C1A14), c(0x10201A)},
                c(0x08130E),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 2, 0, c(0x000000, 32)), kPressedTail}},
               {{c(0x10201A)}, std::nullopt, c(0xFFFFFF), std::nullopt, {}}),
        button(
            Scheme::dark,
            {{c(0xF2F5F1), c(0xDCE3DD)},
             c(0x25322C),
             c(0x10201A),
             std::nullopt,
             {in(0, 1, 0, 0, c(0xFFFFFF, 60)), out(0, 1, 2, 0, c(0x000000, 50)), out(0, 4, 10, -2, c(0x000000, 50))}},
            {{c(0xFFFFFF), c(0xE4EAE5)},
             c(0x25322C),
             c(0x10201A),
             std::nullopt,
             {in(0, 1, 0, 0, c(0xFFFFFF, 60)), out(0, 1, 2, 0, c(0x000000, 50)), out(0, 6, 14, -3, c(0x000000, 50))}},
            {{c(0xD3DBD5), c(0xDCE3DD)},
             c(0x25322C),
             c(0x10201A),
             std::nullopt,
             {in(0, 1, 2, 0, c(0x10201A, 28)), kPressedTail}},
            {{c(0xF2F5F1)}, std::nullopt, c(0x10201A), std::nullopt, {}}),
    };
    return table;
}

// Unlike primary, the disabled faces keep their rim. In the light scheme the disabled fill is
// 0xFFFFFF, the same as the palette's background, so without a rim the button would have no
// visible edge. Hover changes the fill, and in the light scheme the rim, but leaves the shadows as
// they are at rest.
const CorveSchemed<CorveButtonLooks>& secondary() {
    static const CorveSchemed<CorveButtonLooks> table{
        button(Scheme::light,
               {{c(0xFFFFFF), c(0xF5F7F4)},
                c(0xD8DFD7),
                c(0x10201A),
                std::nullopt,
                {in(0, 1, 0, 0, c(0xFFFFFF)), out(0, 1, 2, 0, c(0x10201A, 8)), out(0, 2, 6, -2, c(0x10201A, 10))}},
               {{c(0xFFFFFF), c(0xF0F3EF)},
                c(0xC9D2C8),
                c(0x10201A),
                std::nullopt,
                {in(0, 1, 0, 0, c(0xFFFFFF)), out(0, 1, 2, 0, c(0x10201A, 8)), out(0, 2, 6, -2, c(0x10201A, 10))}},
               {{c(0xEDF1EC)}, c(0xD8DFD7), c(0x10201A), std::nullopt, {in(0, 1, 2, 0, c(0x10201A, 12))}},
               {{c(0xFFFFFF)}, c(0xD8DFD7), c(0x10201A), std::nullopt, {}}),
        button(Scheme::dark,
               {{c(0x16211C), c(0x0D1512)},
                c(0x25322C),
                c(0xF2F5F1),
                std::nullopt,
                {in(0, 1, 0, 0, c(0xFFFFFF, 8)), out(0, 1, 2, 0, c(0x000000, 50)), out(0, 2, 6, -2, c(0x000000, 50))}},
               {{c(0x1C2924), c(0x111B17)},
                c(0x25322C),
                c(0xF2F5F1),
                std::nullopt,
                {in(0, 1, 0, 0, c(0xFFFFFF, 8)), out(0, 1, 2, 0, c(0x000000, 50)), out(0, 2, 6, -2, c(0x000000, 50))}},
               {{c(0x0D1512)}, c(0x25322C), c(0xF2F5F1), std::nullopt, {in(0, 1, 2, 0, c(0x000000, 50))}},
               {{c(0x16211C)}, c(0x25322C), c(0xF2F5F1), std::nullopt, {}}),
    };
    return table;
}

// Rest has a colour at opacity 0 instead of an empty fill, so each state holds exactly one fill
// colour and hover and pressed only raise its strength to 5 and 8 per cent. The closing 0 replaces
// the default pressed offset of 0.5, so pressing shrinks the button without moving it. With no
// shadows at rest, focused shows the two rings alone.
const CorveSchemed<CorveButtonLooks>& quiet() {
    static const CorveSchemed<CorveButtonLooks> table{
        button(Scheme::light, {{c(0x10201A, 0)}, std::nullopt, c(0x10201A), std::nullopt, {}},
               {{c(0x10201A, 5)}, std::nullopt, c(0x10201A), std::nullopt, {}},
               {{c(0x10201A, 8)}, std::nullopt, c(0x10201A), std::nullopt, {}},
               {{c(0x10201A, 0)}, std::nullopt, c(0x10201A), std::nullopt, {}}, 0),
        button(Scheme::dark, {{c(0xF2F5F1, 0)}, std::nullopt, c(0xF2F5F1), std::nullopt, {}},
               {{c(0xFFFFFF, 5)}, std::nullopt, c(0xF2F5F1), std::nullopt, {}},
               {{c(0xFFFFFF, 8)}, std::nullopt, c(0xF2F5F1), std::nullopt, {}},
               {{c(0xF2F5F1, 0)}, std::nullopt, c(0xF2F5F1), std::nullopt, {}}, 0),
    };
    return table;
}

// Hover keeps the fill of rest and only deepens the last shadow. Pressed swaps the two fill
// colours, so the darker 0xA32015 moves from the bottom to the top. Both schemes share their fills
// and differ in rim and shadows.
const CorveSchemed<CorveButtonLooks>& destructive() {
    static const CorveSchemed<CorveButtonLooks> table{
        button(Scheme::light,
               {{c(0xC2382C), c(0xA32015)},
                c(0x861A11),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 22)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x10201A, 24)),
                 out(0, 4, 10, -2, c(0xB42318, 32))}},
               {{c(0xC2382C), c(0xA32015)},
                c(0x861A11),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 22)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x10201A, 24)),
                 out(0, 6, 14, -3, c(0xB42318, 36))}},
               {{c(0xA32015), c(0xC2382C)},
                c(0x861A11),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 2, 0, c(0x000000, 28)), kPressedTail}},
               {{c(0xB42318)}, std::nullopt, c(0xFFFFFF), std::nullopt, {}}),
        button(Scheme::dark,
               {{c(0xC2382C), c(0xA32015)},
                c(0x25322C),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 8)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x000000, 50)),
                 out(0, 4, 10, -2, c(0x000000, 50))}},
               {{c(0xC2382C), c(0xA32015)},
                c(0x25322C),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 0, 0, c(0xFFFFFF, 8)), in(0, -1, 0, 0, c(0x000000, 16)), out(0, 1, 2, 0, c(0x000000, 50)),
                 out(0, 6, 14, -3, c(0x000000, 50))}},
               {{c(0xA32015), c(0xC2382C)},
                c(0x25322C),
                c(0xFFFFFF),
                kLabelShadow,
                {in(0, 1, 2, 0, c(0x000000, 50)), kPressedTail}},
               {{c(0xB42318)}, std::nullopt, c(0xFFFFFF), std::nullopt, {}}),
    };
    return table;
}

const CorveSchemed<CorveWellLooks>& well() {
    // Fills in what both well looks have in common: no text colour or text shadow of their own,
    // and neutral scale, offset and opacity.
    auto plain = [](std::vector<CorveRGBA> fill, CorveRGBA rim, std::vector<CorveShadow> shadows) {
        return CorveDepthLook{std::move(fill), rim, std::nullopt, std::nullopt, std::move(shadows), 1, 0, 1};
    };
    // Each scheme lists rest, then focused. Focus keeps the fill and the inset shadow, turns the
    // rim to the scheme's primary colour and adds a 3-point ring of it at 18 per cent, directly at
    // the edge without the gap a button's rings have.
    static const CorveSchemed<CorveWellLooks> table{
        {plain({c(0xFFFFFF)}, c(0xD8DFD7), {in(0, 1, 2, 0, c(0x10201A, 7))}),
         plain({c(0xFFFFFF)}, c(0x1E5B43), {in(0, 1, 2, 0, c(0x10201A, 7)), out(0, 0, 0, 3, c(0x1E5B43, 18))})},
        {plain({c(0x0D1512)}, c(0x25322C), {in(0, 1, 2, 0, c(0x000000, 50))}),
         plain({c(0x0D1512)}, c(0x7FC8A2), {in(0, 1, 2, 0, c(0x000000, 50)), out(0, 0, 0, 3, c(0x7FC8A2, 18))})},
    };
    return table;
}

// A knob has one look per scheme and no states, so resolve() gives the look itself. The light knob
// is plain white with two drop shadows; the dark one has a gradient and a faint inset highlight
// along its top edge as well, which makes three.
const CorveSchemed<CorveDepthLook>& knob() {
    static const CorveSchemed<CorveDepthLook> table{
        {{c(0xFFFFFF)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {out(0, 1, 2, 0, c(0x10201A, 18)), out(0, 2, 6, 0, c(0x10201A, 10))},
         1,
         0,
         1},
        {{c(0x25322C), c(0x16211C)},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {in(0, 1, 0, 0, c(0xFFFFFF, 8)), out(0, 1, 2, 0, c(0x000000, 50)), out(0, 2, 6, 0, c(0x000000, 50))},
         1,
         0,
         1},
    };
    return table;
}

} // namespace CorveDepth

} // namespace corve
