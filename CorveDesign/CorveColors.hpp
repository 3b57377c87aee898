#pragma once
// Colours of the design: one sRGB colour, its light/dark pair, any value that differs by colour
// scheme, the 21 named palette pairs and the getters screens take their colours from.

#include "ui/draw/Style.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corve {

// One sRGB colour, channels and opacity 0…1. Design colours hold byte values divided by 255.
struct CorveRGBA {
    double red = 0, green = 0, blue = 0, alpha = 1;

    constexpr CorveRGBA() = default;
    constexpr CorveRGBA(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    // 0xRRGGBB (the top byte is ignored) with an opacity.
    constexpr CorveRGBA(std::uint32_t rgb, double opacity)
        : red(static_cast<double>((rgb >> 16) & 0xFFu) / 255.0),
          green(static_cast<double>((rgb >> 8) & 0xFFu) / 255.0),
          blue(static_cast<double>(rgb & 0xFFu) / 255.0),
          alpha(opacity) {}
    friend bool operator==(const CorveRGBA&, const CorveRGBA&) = default;

    // 0xRRGGBB: each channel × 255 rounded half away from zero; channels outside 0…1 are
    // clamped and NaN counts as 0. Opacity is not represented.
    std::uint32_t hex() const;
    ui::Color color() const { return ui::Color::rgb(red, green, blue, alpha); }
};

// A colour under the light and under the dark scheme.
struct CorveColorPair {
    CorveRGBA light, dark;
    friend bool operator==(const CorveColorPair&, const CorveColorPair&) = default;

    // A plain colour when both sides are equal, else one that the drawn subtree's scheme resolves.
    ui::Style color() const;
    const CorveRGBA& resolve(ui::ColorScheme scheme) const { return scheme == ui::ColorScheme::dark ? dark : light; }
};

// Any value that differs by colour scheme (looks, shadow lists).
template <class T>
struct CorveSchemed {
    T light;
    T dark;
    const T& resolve(ui::ColorScheme scheme) const { return scheme == ui::ColorScheme::dark ? dark : light; }
};

namespace CorvePalette {

inline constexpr CorveColorPair same(std::uint32_t rgb) { return {CorveRGBA(rgb, 1), CorveRGBA(rgb, 1)}; }
inline constexpr CorveColorPair pair(std::uint32_t light, std::uint32_t dark) {
    return {CorveRGBA(light, 1), CorveRGBA(dark, 1)};
}

inline constexpr CorveColorPair bg = pair(0xFFFFFF, 0x0D1512);
inline constexpr CorveColorPair surface = pair(0xF3F5F2, 0x16211C);
inline constexpr CorveColorPair line = pair(0xE2E7E1, 0x25322C);
inline constexpr CorveColorPair text = pair(0x10201A, 0xF2F5F1);
inline constexpr CorveColorPair textMuted = pair(0x5C6B63, 0x93A39A);
inline constexpr CorveColorPair primary = pair(0x1E5B43, 0x7FC8A2);
inline constexpr CorveColorPair primarySoft = same(0xE3EFE8);
inline constexpr CorveColorPair onPrimary = same(0xFFFFFF);
inline constexpr CorveColorPair ember = same(0xE5642E);
inline constexpr CorveColorPair emberSoft = same(0xFCEBE2);
inline constexpr CorveColorPair danger = same(0xB42318);
inline constexpr CorveColorPair nightBg = same(0x0D1512);
inline constexpr CorveColorPair nightSurface = same(0x16211C);
inline constexpr CorveColorPair nightLine = same(0x25322C);
inline constexpr CorveColorPair nightText = same(0xF2F5F1);
inline constexpr CorveColorPair nightTextMuted = same(0x93A39A);
inline constexpr CorveColorPair nightPrimary = same(0x7FC8A2);
inline constexpr CorveColorPair inkTop = same(0x2A3B34);
inline constexpr CorveColorPair inkRim = same(0x08130E);
inline constexpr CorveColorPair rim = same(0xD8DFD7);
inline constexpr CorveColorPair locked = same(0xC9D2C8);

struct Entry {
    std::string_view token;   // the member's name
    std::string_view cssName; // its CSS custom property
    CorveColorPair pair;
};

// The 21 pairs in palette order.
inline constexpr std::array<Entry, 21> entries{{
    {"bg", "--color-bg", bg},
    {"surface", "--color-surface", surface},
    {"line", "--color-line", line},
    {"text", "--color-text", text},
    {"textMuted", "--color-text-muted", textMuted},
    {"primary", "--color-primary", primary},
    {"primarySoft", "--color-primary-soft", primarySoft},
    {"onPrimary", "--color-on-primary", onPrimary},
    {"ember", "--color-ember", ember},
    {"emberSoft", "--color-ember-soft", emberSoft},
    {"danger", "--color-danger", danger},
    {"nightBg", "--color-night-bg", nightBg},
    {"nightSurface", "--color-night-surface", nightSurface},
    {"nightLine", "--color-night-line", nightLine},
    {"nightText", "--color-night-text", nightText},
    {"nightTextMuted", "--color-night-text-muted", nightTextMuted},
    {"nightPrimary", "--color-night-primary", nightPrimary},
    {"inkTop", "--color-ink-top", inkTop},
    {"inkRim", "--color-ink-rim", inkRim},
    {"rim", "--color-rim", rim},
    {"locked", "--color-locked", locked},
}};

// CSS variable name → pair, built on first use.
const std::unordered_map<std::string, CorveColorPair>& byToken();

} // namespace CorvePalette

// The palette as styles for views, each built afresh on every read.
struct CorveColors {
    ui::Style bg() const { return CorvePalette::bg.color(); }
    ui::Style surface() const { return CorvePalette::surface.color(); }
    ui::Style line() const { return CorvePalette::line.color(); }
    ui::Style text() const { return CorvePalette::text.color(); }
    ui::Style textMuted() const { return CorvePalette::textMuted.color(); }
    ui::Style primary() const { return CorvePalette::primary.color(); }
    ui::Style primarySoft() const { return CorvePalette::primarySoft.color(); }
    ui::Style onPrimary() const { return CorvePalette::onPrimary.color(); }
    ui::Style ember() const { return CorvePalette::ember.color(); }
    ui::Style emberSoft() const { return CorvePalette::emberSoft.color(); }
    ui::Style danger() const { return CorvePalette::danger.color(); }
    ui::Style nightBg() const { return CorvePalette::nightBg.color(); }
    ui::Style nightSurface() const { return CorvePalette::nightSurface.color(); }
    ui::Style nightLine() const { return CorvePalette::nightLine.color(); }
    ui::Style nightText() const { return CorvePalette::nightText.color(); }
    ui::Style nightTextMuted() const { return CorvePalette::nightTextMuted.color(); }
    ui::Style nightPrimary() const { return CorvePalette::nightPrimary.color(); }
    ui::Style inkTop() const { return CorvePalette::inkTop.color(); }
    ui::Style inkRim() const { return CorvePalette::inkRim.color(); }
    ui::Style rim() const { return CorvePalette::rim.color(); }
    ui::Style locked() const { return CorvePalette::locked.color(); }
};

} // namespace corve
