/*
 * Puts a rounded surface behind a view, styled by its elevation level. elevation looks up the
 * level's spec and gives the surface a copy; the surface picks the light or dark side when its
 * body is evaluated, from the environment's colour scheme. The specs are built on first use and
 * then shared as constants, so references to them stay good while the process runs normally.
 */
#include "CorveDesign/Elevation.hpp"

#include "CorveDesign/Shadows.hpp"

namespace corve {

namespace {

constexpr std::uint32_t kShadowInk = 0x10201A; // the light side of the palette's text

// An outer shadow straight below the surface: x is 0 and the inset flag false.
CorveShadow drop(double y, double blur, double spread, std::uint32_t rgb, double opacity) {
    return {0, y, blur, spread, CorveRGBA(rgb, opacity), false};
}

struct ElevationSurface {
    CorveElevationSpec spec;
    ui::View body(ui::Context& ctx) const {
        const bool dark = ctx.environment().colorScheme == ui::ColorScheme::dark;
        CorveDepthLook look;
        // A fixed pair, not the background's dark side: the dark face is the night surface.
        look.fill = {dark ? CorvePalette::nightSurface.dark : CorvePalette::bg.light};
        // A level without a rim leaves the look's default in place.
        if (spec.rim) look.rim = dark ? spec.rim->dark : spec.rim->light;
        look.shadows = dark ? spec.shadows.dark : spec.shadows.light;
        return CorveDepthSurface{std::move(look), spec.radius, {}};
    }
};

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a level without
// a case. A value outside the enum reads as "flat".
std::string_view rawValue(CorveElevation level) {
    switch (level) {
    case CorveElevation::flat: return "flat";
    case CorveElevation::card: return "card";
    case CorveElevation::popover: return "popover";
    case CorveElevation::sheet: return "sheet";
    }
    return "flat";
}

// Matches exactly, case included, and gives nullopt for unknown text instead of falling back to
// flat. A new level must also be in allCorveElevations to be found.
std::optional<CorveElevation> fromRawValue(std::string_view raw, std::type_identity<CorveElevation>) {
    for (CorveElevation level : allCorveElevations)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

// Both schemes have empty shadow lists, so the rim alone marks the edge.
const CorveElevationSpec& CorveElevationSpec::flat() {
    static const CorveElevationSpec s{16, CorvePalette::line, {{}, {}}};
    return s;
}
// In the wider shadow, spread -4 lifts the lower edge by 4 and the offset lowers it by 4, so
// before blurring it is level with the surface's bottom and 4 points in at each side.
const CorveElevationSpec& CorveElevationSpec::card() {
    static const CorveElevationSpec s{16,
                                      CorvePalette::line,
                                      {{drop(1, 2, 0, kShadowInk, 0.05), drop(4, 12, -4, kShadowInk, 0.08)},
                                       {drop(1, 2, 0, 0x000000, 0.5), drop(4, 12, -4, 0x000000, 0.5)}}};
    return s;
}
// Has no rim. Its wider shadow ends 12 - 8 = 4 points below the surface before blurring.
const CorveElevationSpec& CorveElevationSpec::popover() {
    static const CorveElevationSpec s{16,
                                      std::nullopt,
                                      {{drop(2, 4, 0, kShadowInk, 0.06), drop(12, 32, -8, kShadowInk, 0.18)},
                                       {drop(2, 4, 0, 0x000000, 0.5), drop(12, 32, -8, 0x000000, 0.5)}}};
    return s;
}
// A single shadow, 24 - 12 = 12 points below the surface before blurring, and a larger corner than
// the other levels.
const CorveElevationSpec& CorveElevationSpec::sheet() {
    static const CorveElevationSpec s{
        24, std::nullopt, {{drop(24, 64, -12, kShadowInk, 0.28)}, {drop(24, 64, -12, 0x000000, 0.5)}}};
    return s;
}

// Falls back to flat for a value outside the enum, in step with rawValue.
const CorveElevationSpec& spec(CorveElevation level) {
    switch (level) {
    case CorveElevation::flat: return CorveElevationSpec::flat();
    case CorveElevation::card: return CorveElevationSpec::card();
    case CorveElevation::popover: return CorveElevationSpec::popover();
    case CorveElevation::sheet: return CorveElevationSpec::sheet();
    }
    return CorveElevationSpec::flat();
}

ui::View elevation(ui::View content, CorveElevation level) { return content.background(ElevationSurface{spec(level)}); }

} // namespace corve
