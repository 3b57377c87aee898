#pragma once
// The sign-in providers' marks, drawn by us after the providers' sign-in button guidelines: the
// four-colour G of Google, drawn from path data at any size, and the path of the Apple logo (one
// filled path in a 15-unit box) for the Apple key and the avatar.

#include "ui/view/View.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corve {

struct GoogleMark {
    // The side of the square the path data is laid out on (origin top left, y down).
    static constexpr double kBox = 48;

    struct Part {
        ui::Path path;
        std::uint32_t rgb = 0; // 0xRRGGBB, opaque
    };
    // The four shapes in drawing order (red upper arc, blue right side with the bar, yellow left
    // arc, green lower arc), read once for the life of the process.
    static const std::vector<Part>& parts();
    // The path-data texts behind them, in the same order.
    static const std::vector<std::pair<std::string_view, std::uint32_t>>& pathData();

    // The mark in the largest square that fits the space offered, centred; hidden from
    // accessibility.
    ui::View body(ui::Context& ctx) const;
};

// The Apple logo: one filled path in a box of kAppleLogoViewBox units.
inline constexpr double kAppleLogoViewBox = 15;
extern const std::string_view kAppleLogoPathData;

} // namespace corve
