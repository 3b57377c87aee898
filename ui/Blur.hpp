#pragma once
// Gaussian blur of 8-bit pixel buffers, the expensive part of every shadow.

#include <cstdint>

namespace ui {

// Blurs an interleaved buffer of `channels` (1 or 4) 8-bit channels in place with a Gaussian
// of standard deviation `sigma` pixels; pixels beyond the edges count as zero. Three box
// passes per axis approximate the Gaussian; large blurs run on a smaller copy and are scaled
// back, which their softness hides.
void gaussianBlur(std::uint8_t* data, int width, int height, int strideBytes, int channels, double sigma);

}  // namespace ui
