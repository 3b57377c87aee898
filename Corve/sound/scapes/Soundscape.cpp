// Soundscape: the raw values and titles of the eleven sounds.
#include "Corve/sound/scapes/Soundscape.hpp"

namespace corve {
namespace {

// One table indexed by slotIndex serves both name lookups, and the reverse lookup scans it, so its
// rows must stay in the order of the enum.
struct Names {
    std::string_view raw;
    std::string_view title;
};

// A missing row would still compile and leave empty views at the end; an extra one would not.
constexpr std::array<Names, allSoundscapes.size()> kNames{{
    {"rain", "Rain"},
    {"storm", "Storm"},
    {"ocean", "Ocean"},
    {"stream", "Stream"},
    {"forest", "Forest"},
    {"wind", "Wind"},
    {"fireplace", "Fireplace"},
    {"cafe", "Caf\u00e9"},
    {"brownNoise", "Brown Noise"},
    {"pinkNoise", "Pink Noise"},
    {"whiteNoise", "White Noise"},
}};

} // namespace

std::string_view rawValue(Soundscape soundscape) noexcept { return kNames[slotIndex(soundscape)].raw; }

// The match is exact and case-sensitive: "rain" is found, "Rain" gives nullopt.
std::optional<Soundscape> fromRawValue(std::string_view raw, std::type_identity<Soundscape>) noexcept {
    for (Soundscape s : allSoundscapes) {
        if (kNames[slotIndex(s)].raw == raw) {
            return s;
        }
    }
    return std::nullopt;
}

std::string_view title(Soundscape soundscape) noexcept { return kNames[slotIndex(soundscape)].title; }

} // namespace corve
