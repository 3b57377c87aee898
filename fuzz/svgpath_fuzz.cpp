// Parses arbitrary bytes as icon path data: the parse ends, and every point it draws is finite.
#include "Corve/interface/PathData.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ui::Path path = corve::svgPath(text);
    for (const auto& element : path.elements())
        for (const ui::Point& p : element.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    (void)path.bounds();
    return 0;
}
