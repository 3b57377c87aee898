#pragma once
// Gaussian blur of 8-bit pixel buffers, the expensive part of every shadow.

#include <cstdint>

namespace ui {

// Blurs an interleaved buffer of `channels` (1 or 4) 8-bit channels in place with a Gaussian
// of standard deviation `sigma` pixels; pixels beyond the edges count as zero. Three box
// passes per axis approximate the Gaussian; large blurs run on a smaller copy and are scaled
// back, which their softness hides.
void gaussianBlur(std::uint8_t* data, int width, int height, int strideBytes, int channels, double sigma);

// The same where only the part of `partWidth` × `partHeight` pixels from (`partX`, `partY`) is
// wanted (a frosted panel's backdrop, blurred from what lies within the blur's reach around it):
// those pixels come out as gaussianBlur gives them; the rest of the buffer is left in any state.
void gaussianBlurPart(std::uint8_t* data, int width, int height, int strideBytes, int channels, double sigma,
                      int partX, int partY, int partWidth, int partHeight);

// How much smaller than the image a blur of this deviation runs (1, 2, 4 or 8).
int blurScale(double sigma);

// For coverage drawn straight at 1/scale size (each pixel the average of a scale × scale
// block, as antialiased drawing at that size gives): blurs it there, overwriting it, and
// writes the full-size result, width × height one-channel pixels, to `out`.
void gaussianBlurFromCoarse(std::uint8_t* coarse, int coarseStride, std::uint8_t* out, int width, int height,
                            int outStride, int scale, double sigma);

} // namespace ui
