// Decodes arbitrary bytes as the application state. Bad input must end in DecodingError, never in
// a crash or a sanitizer report; a state that decodes must write and read back to an equal state.
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/AppState.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    corve::AppState state;
    try {
        state = corve::json::decodeText<corve::AppState>(text);
    } catch (const corve::DecodingError&) {
        return 0;
    }
    const std::string written = corve::json::encodeText(state);
    if (!(corve::json::decodeText<corve::AppState>(written) == state)) std::abort();

    // The lookups the engine makes on every step.
    for (const corve::Rule& rule : state.rules) {
        (void)state.state(rule.id);
        (void)rule.progress(corve::Date{0});
        (void)rule.targets.counts();
    }
    state.removeExpired(corve::Date{0});
    return 0;
}
