#pragma once
// The gallery's orb and ground sheets, and the orb frames drawn on the GPU beside the same
// lights drawn by the C++ reference of their shaders.

#include "ui/view/View.hpp"

#include <filesystem>

namespace corve::gallery {

inline constexpr double orbSheetWidth = 640;
inline constexpr double groundsSheetWidth = 1000;
inline constexpr double groundsSheetMargin = 16;

// A canopy light and an ember sun, 640 × 400 each, one under the other.
ui::View orbSheet();
// At (16, 16) a dawn ground 1000 × 600, below it a static canopy ground 1000 × 600, then a
// full-window title row 1000 wide.
ui::View groundsSheet();

// Writes orb-canopy-gpu.png, orb-canopy-cpu.png, orb-ember-gpu.png and orb-ember-cpu.png
// (640 × 400, time 12) into `dir` and prints "gpu: <renderer>" or "gpu: none" (then only the
// reference frames are written). False when a file cannot be written.
bool writeOrbFrames(const std::filesystem::path& dir);

} // namespace corve::gallery
