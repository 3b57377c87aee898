/*
 * Builds the onboarding's colours and depth surfaces and picks the surface that fits a control's
 * state. A colour goes from a packed number through hex to srgbColor; look joins fill stops, a rim
 * and a parsed shadow list into a Look. Each accessor keeps its result in a function-local static
 * made on the first call, so the references and pointers that NightLookChoice hands out stay valid
 * until the program ends and are not the caller's to free.
 */
#include "Corve/onboarding/NightLooks.hpp"

#include "Corve/interface/CSSShadow.hpp"

#include <string_view>
#include <vector>

namespace corve {

namespace {

// Eight bits a channel, red highest: 0x7FC8A2 gives 127, 200 and 162, so about 0.50, 0.78 and
// 0.64. Bits above the lowest 24 are ignored.
ui::Color hex(std::uint32_t rgb) {
    return srgbColor(static_cast<double>((rgb >> 16) & 0xFFu) / 255.0, static_cast<double>((rgb >> 8) & 0xFFu) / 255.0,
                     static_cast<double>(rgb & 0xFFu) / 255.0);
}

Look look(std::vector<std::uint32_t> fill, std::uint32_t rim, double rimWidth, std::string_view shadows) {
    Look l;
    for (const std::uint32_t stop : fill) l.fill.push_back(hex(stop));
    l.rim = ui::Style(hex(rim));
    l.rimWidth = rimWidth;
    l.shadows = CSSShadow::list(shadows);
    return l;
}

} // namespace

ui::Color srgbColor(double red, double green, double blue) { return ui::Color::rgb(red, green, blue, 1); }

namespace OnboardingPalette {
const ui::Color& nightText() {
    static const ui::Color c = hex(0xF2F5F1);
    return c;
}
const ui::Color& nightTextMuted() {
    static const ui::Color c = hex(0x93A39A);
    return c;
}
const ui::Color& nightLine() {
    static const ui::Color c = hex(0x25322C);
    return c;
}
const ui::Color& nightBg() {
    static const ui::Color c = hex(0x0D1512);
    return c;
}
const ui::Color& nightPrimary() {
    static const ui::Color c = hex(0x7FC8A2);
    return c;
}
const ui::Color& ember() {
    static const ui::Color c = hex(0xE5642E);
    return c;
}
const ui::Color& ink() {
    static const ui::Color c = hex(0x10201A);
    return c;
}
const ui::Color& inkMuted() {
    static const ui::Color c = hex(0x5C6B63);
    return c;
}
} // namespace OnboardingPalette

namespace NightLooks {
// The last two hex digits of a shadow colour are its opacity: #00000080 is black at 128/255, about
// half.
const Look& snowRest() {
    static const Look l = look({0xFFFFFF, 0xF5F7F4}, 0xD8DFD7, 1,
                               "#FFFFFF 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 4px 10px -2px");
    return l;
}
// The last shadow falls 6px instead of the 4px at rest and is blurred more, so the key seems to
// rise.
const Look& snowHover() {
    static const Look l = look({0xFFFFFF, 0xF0F3EF}, 0xC9D2C8, 1,
                               "#FFFFFF 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 6px 14px -3px");
    return l;
}
// No drop shadow, just one inside the edge, so the key looks sunk.
const Look& snowPressed() {
    static const Look l = look({0xEDF1EC}, 0xD8DFD7, 1, "#10201A1F 0px 1px 2px inset");
    return l;
}
const Look& tileRest() {
    static const Look l = look({0x1F2D27, 0x16211C}, 0x25322C, 1,
                               "#FFFFFF14 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 4px 10px -2px");
    return l;
}
const Look& tileHover() {
    static const Look l = look({0x23332C, 0x19251F}, 0x2F3F37, 1,
                               "#FFFFFF1A 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 6px 14px -3px");
    return l;
}
const Look& tileSelected() {
    static const Look l = look({0x23322B, 0x1A2620}, 0xF2F5F1, 1.5,
                               "#FFFFFF1A 0px 1px 0px inset, #00000080 0px 1px 2px, #00000080 0px 4px 10px -2px");
    return l;
}
// The fill and rim of tileRest without its longest shadow.
const Look& chipRest() {
    static const Look l = look({0x1F2D27, 0x16211C}, 0x25322C, 1, "#FFFFFF14 0px 1px 0px inset, #00000080 0px 1px 2px");
    return l;
}
const Look& fieldRest() {
    static const Look l = look({0x0D1512}, 0x25322C, 1, "#00000080 0px 1px 2px inset");
    return l;
}
// The last shadow has no offset and no blur, only a spread of 3px, so it draws a faint ring around
// the field in the rim's colour.
const Look& fieldFocused() {
    static const Look l = look({0x0D1512}, 0x7FC8A2, 1, "#00000080 0px 1px 2px inset, #7FC8A22E 0px 0px 0px 3px");
    return l;
}
} // namespace NightLooks

// A key is normally hovered while it is pressed, so pressed has to be tested before hovered.
// Callers must check for the null of a disabled key.
const Look* NightLookChoice::keycap(bool enabled, bool pressed, bool hovered) {
    if (!enabled) return nullptr;
    if (pressed) return &NightLooks::snowPressed();
    if (hovered) return &NightLooks::snowHover();
    return &NightLooks::snowRest();
}

const Look& NightLookChoice::tile(bool selected, bool hovered) {
    if (selected) return NightLooks::tileSelected();
    if (hovered) return NightLooks::tileHover();
    return NightLooks::tileRest();
}

const Look& NightLookChoice::chip(bool hovered) { return hovered ? NightLooks::tileHover() : NightLooks::chipRest(); }

const Look& NightLookChoice::field(bool focused) {
    return focused ? NightLooks::fieldFocused() : NightLooks::fieldRest();
}

} // namespace corve
