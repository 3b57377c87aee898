/*
 * Draws the Google mark from path texts and holds the path text of the Apple logo. The texts in
 * pathData are parsed once by parts, which keeps the paths in box units. Each drawing then scales
 * them to the canvas at hand, so nothing depends on an earlier size.
 */
#include "Corve/account/ProviderMarks.hpp"

#include "Corve/account/AccountViewSupport.hpp"
#include "Corve/account/SVGPath.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

#include <algorithm>

namespace corve {

// A ring about (24, 24) of radii 22 and 13, open towards the upper right, with the bar reaching in
// from the right edge to the centre.
const std::vector<std::pair<std::string_view, std::uint32_t>>& GoogleMark::pathData() {
    // Neighbouring shapes repeat their shared corners: red and yellow meet at (5.98, 11.38) and
    // (13.35, 16.54), so moving one means moving the other, or a gap shows. Numbers may run
    // together: "29.04.67" reads as 29.04 and .67.
    static const std::vector<std::pair<std::string_view, std::uint32_t>> data{
        {"M5.98 11.38C9.71 6.05 15.6 2.65 22.08 2.08C28.56 1.52 34.96 3.85 39.56 8.44L33.19 14.81C30.48 12.09 26.7 "
         "10.71 22.87 11.05C19.04 11.38 15.56 13.4 13.35 16.54Z",
         0xEA4335},
        {"M24 19.5H46V24C46 29.17 44.18 34.18 40.85 38.14L33.96 32.36C35.04 31.07 35.85 29.59 36.37 28H24Z", 0x4285F4},
        {"M5.98 36.62C.67 29.04.67 18.96 5.98 11.38L13.35 16.54C10.22 21.02 10.22 26.98 13.35 31.46Z", 0xFBBC05},
        {"M40.85 38.14C36.46 43.38 29.87 46.28 23.04 45.98C16.21 45.68 9.9 42.22 5.98 36.62L13.35 31.46C15.67 34.77 "
         "19.4 36.81 23.43 36.99C27.47 37.16 31.36 35.45 33.96 32.36Z",
         0x34A853},
    };
    return data;
}

// The static is filled on the first call, and the language makes that initialisation happen once
// even with several threads.
const std::vector<GoogleMark::Part>& GoogleMark::parts() {
    static const std::vector<Part> parts = [] {
        std::vector<Part> out;
        for (const auto& [d, rgb] : pathData()) out.push_back({SVGPath::parse(d), rgb});
        return out;
    }();
    return parts;
}

ui::View GoogleMark::body(ui::Context&) const {
    return ui::Canvas([](ui::CanvasContext& ctx) {
               // The shorter side decides: a canvas of 96 by 60 gives 60 / 48 = 1.25, so the point
               // (24, 24) lands on (30, 30). The scaling starts at the top left, and the square
               // aspect ratio below keeps the mark from sitting off centre.
               const double s = std::min(ctx.size.width, ctx.size.height) / kBox;
               const auto scale = ui::AffineTransform::scale(s, s);
               for (const Part& part : parts())
                   ctx.list.fill(part.path.transformed(scale), ui::Color::hex(part.rgb), ui::FillRule::nonZero);
           })
        .aspectRatio(1, ui::ContentMode::fit)
        .accessibility(account::hiddenFromAccessibility());
}

// The body with its bite on the right, then the leaf.
const std::string_view kAppleLogoPathData =
    "M7.3 4.3C8.1 4.3 9 3.6 10.3 3.6C11.2 3.6 12.3 4.1 13 5.1C11.7 6 11.1 7 11.1 8.2C11.1 9.6 11.9 10.6 13 11C12.6 "
    "12.2 12 13.3 11.3 14.1C10.7 14.8 10.1 15 9.4 15C8.7 15 8.3 14.6 7.3 14.6C6.3 14.6 5.9 15 5.2 15C4.4 15 3.8 14.4 "
    "3.1 13.5C1.9 11.9 1.2 9.9 1.2 8.2C1.2 5.4 3 3.7 4.9 3.7C5.9 3.7 6.6 4.3 7.3 4.3Z"
    "M7.3 3.4C7.2 2 8.3.6 9.9.4C10 1.9 8.9 3.3 7.3 3.4Z";

} // namespace corve
