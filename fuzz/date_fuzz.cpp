// Placeholder target so the fuzz build has something to run until the parsers land.
#include "kit/foundation/Date.hpp"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double d;
    std::memcpy(&d, data, sizeof d);
    (void)corve::Date{d}.unixSecondsSaturated();
    return 0;
}
