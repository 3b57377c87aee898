// Soundscape: the eleven ambient sounds a focus session can play.
//
//   allSoundscapes                 every case in declaration order: the order of the mixer's slots
//                                  and of the choice grid on the focus screens
//   rawValue(s)                    "rain", "storm", ..., "brownNoise" (stored in rules and settings)
//   fromRawValue(raw, type)        the case with that raw value, none for any other text
//   title(s)                       the name shown to the user ("Café" for cafe)
//   slotIndex(s)                   position in allSoundscapes
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace corve {

enum class Soundscape {
    rain,
    storm,
    ocean,
    stream,
    forest,
    wind,
    fireplace,
    cafe,
    brownNoise,
    pinkNoise,
    whiteNoise,
};

inline constexpr std::array<Soundscape, 11> allSoundscapes{
    Soundscape::rain,       Soundscape::storm,     Soundscape::ocean,      Soundscape::stream,
    Soundscape::forest,     Soundscape::wind,      Soundscape::fireplace,  Soundscape::cafe,
    Soundscape::brownNoise, Soundscape::pinkNoise, Soundscape::whiteNoise,
};

inline constexpr std::size_t slotIndex(Soundscape soundscape) noexcept { return static_cast<std::size_t>(soundscape); }

std::string_view rawValue(Soundscape soundscape) noexcept;
std::optional<Soundscape> fromRawValue(std::string_view raw, std::type_identity<Soundscape>) noexcept;
std::string_view title(Soundscape soundscape) noexcept;

} // namespace corve
