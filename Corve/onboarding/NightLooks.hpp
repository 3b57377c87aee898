#pragma once
// The onboarding's own colours and surfaces, the same whatever the system appearance: the eight
// palette colours and the nine depth looks of the night controls (keycap, answer tile, chip,
// field), each made once and shared, so their shadow strings are parsed once.

#include "Corve/interface/Kit.hpp"

#include "ui/draw/Paint.hpp"

#include <cstdint>

namespace corve {

// A colour in the sRGB space from red, green and blue given as fractions, opacity 1.
ui::Color srgbColor(double red, double green, double blue);

namespace OnboardingPalette {
const ui::Color& nightText();      // #F2F5F1
const ui::Color& nightTextMuted(); // #93A39A
const ui::Color& nightLine();      // #25322C
const ui::Color& nightBg();        // #0D1512
const ui::Color& nightPrimary();   // #7FC8A2
const ui::Color& ember();          // #E5642E
const ui::Color& ink();            // #10201A
const ui::Color& inkMuted();       // #5C6B63
} // namespace OnboardingPalette

namespace NightLooks {
const Look& snowRest();
const Look& snowHover();
const Look& snowPressed();
const Look& tileRest();
const Look& tileHover();
const Look& tileSelected();
const Look& chipRest();
const Look& fieldRest();
const Look& fieldFocused();

inline constexpr double kRadius = 10;
// The disabled keycap's flat fill.
inline constexpr std::uint32_t kDisabledKeyFill = 0xF5F7F4;
} // namespace NightLooks

// Which look each control shows, first match wins.
struct NightLookChoice {
    // Disabled keys draw flat (none).
    static const Look* keycap(bool enabled, bool pressed, bool hovered);
    static const Look& tile(bool selected, bool hovered);
    static const Look& chip(bool hovered);
    static const Look& field(bool focused);
};

} // namespace corve
