// Reads arbitrary bytes as a CSS shadow list: the read ends, and every shadow it keeps has
// finite numbers and a colour with channels between 0 and 1 in both schemes.
#include "Corve/interface/CSSShadow.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkChannel(double v) {
    if (!(v >= 0 && v <= 1)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& s : corve::CSSShadow::list(text)) {
        for (double v : {s.x, s.y, s.blur, s.spread})
            if (!std::isfinite(v)) std::abort();
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const ui::Color c = s.color.color(scheme);
            for (double v : {c.red, c.green, c.blue, c.alpha}) checkChannel(v);
        }
    }
    return 0;
}
