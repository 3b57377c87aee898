/*
 * Converts design colours to packed hex values and view styles, and indexes the palette by CSS
 * variable name.
 */
#include "CorveDesign/CorveColors.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

std::uint32_t CorveRGBA::hex() const {
    auto byte = [](double channel) {
        // NaN has to be caught first: clamp would let it through, and converting NaN to an integer
        // is undefined.
        const double c = std::isnan(channel) ? 0.0 : std::clamp(channel, 0.0, 1.0);
        // A channel of 0.5 gives 127.5 and so 128.
        return static_cast<std::uint32_t>(std::round(c * 255.0)); // std::round: halves away from zero
    };
    return byte(red) << 16 | byte(green) << 8 | byte(blue);
}

ui::Style CorveColorPair::color() const {
    if (light == dark) return ui::Style(light.color());
    return ui::Style::schemed(light.color(), dark.color());
}

namespace CorvePalette {

const std::unordered_map<std::string, CorveColorPair>& byToken() {
    static const std::unordered_map<std::string, CorveColorPair> map = [] {
        std::unordered_map<std::string, CorveColorPair> m;
        for (const auto& e : entries) m.emplace(std::string(e.cssName), e.pair);
        return m;
    }();
    return map;
}

} // namespace CorvePalette

} // namespace corve
