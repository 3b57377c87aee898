#pragma once
// Paints display lists into pixel buffers. Keeps blurred layers from one frame to the next,
// keyed by what they contain, so a repaint that changes nothing else does not blur again.

#include "ui/draw/DisplayList.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace ui {

struct RenderStats {
    int blursComputed = 0;   // layers blurred in this frame
    int cacheHits = 0;       // layers taken from the cache
    int offscreenLayers = 0; // layers drawn on a surface of their own
    std::size_t cacheEntries = 0;
    std::size_t cacheBytes = 0;
};

class RasterRenderer {
public:
    RasterRenderer();
    ~RasterRenderer();
    RasterRenderer(const RasterRenderer&) = delete;
    RasterRenderer& operator=(const RasterRenderer&) = delete;

    // Paints `list` over what the buffer holds; `scale` is pixels per point.
    void render(const DisplayList& list, Bitmap& target, double scale = 1);
    // The same onto premultiplied 0xAARRGGBB rows of `strideBytes`.
    void render(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes,
                double scale = 1);
    // The same onto a part of a larger surface: `pixels` is the part whose top left is pixel
    // (`originX`, `originY`) of the whole, and only what falls on it is painted.
    void render(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes, double scale,
                int originX, int originY);
    // The same, the part cleared first: what is laid on it first is copied in rather than blended
    // over the cleared pixels (a light's frame drawn over nothing), and only the rest is cleared.
    void renderCleared(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes,
                       double scale, int originX, int originY);
    // `renderCleared`, and where the list is a moving light alone (a picture under its grain, cut
    // to a mask), made row by row in the pixels themselves: each row of the pixels is handed to
    // `made` (row, first column, end: all of it) as soon as it is whole, while it is hot, to be laid
    // on elsewhere. True when every row was so handed (else none was).
    //
    // Given `fade`, the light is also laid over what lies under it as it is made, where it can be, so
    // that those pixels are stored once: see `LightFade`.
    struct LightFade {
        // One row of the pixels' width that lies under every row of them, and that row times
        // 255 − `alpha`: what shows through a pixel of the light of that alpha.
        const std::uint32_t* under = nullptr;
        const std::uint32_t* faded = nullptr;
        std::uint32_t alpha = 0;
        // One span a row of the pixels: the columns [first, end) whose light is wanted as it is,
        // not laid so (none where first ≥ end).
        const std::pair<int, int>* keep = nullptr;
        // Of the row being handed on, the columns [from, to) laid so but for [keptFrom, keptTo)
        // (which hold the columns `keep` asked for, and a few more): each pixel the light over
        // `under` with nothing over it, as `raster::composeFadedRow` lays it. The rest is the light.
        int from = 0, to = 0, keptFrom = 0, keptTo = 0;
    };
    bool renderLight(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes,
                     double scale, int originX, int originY, const std::function<void(int y, int from, int to)>& made,
                     LightFade* fade = nullptr);
    // The light the last drawing made row by row (a `renderLight` that handed its rows on) made again
    // over `width` × `height` pixels from (`x`, `y`) of its pixels, apart from them, with the same
    // pixels: each row handed to `made` (row, its pixels from column `x`). What lies around the light
    // is clear. False (nothing handed) when the last drawing made none so; any other drawing forgets it.
    bool lightPart(int x, int y, int width, int height, const std::function<void(int y, const std::uint32_t* row)>& made);

    const RenderStats& lastStats() const;
    // Cached layers unused for this many frames are dropped, and the oldest ones beyond the
    // byte limit.
    void setCacheLimits(std::size_t bytes, int framesUnused);
    void clearCache();
    // Forgets the cached layers, and lets go of the pixel memory kept for drawing layers apart.
    void releaseMemory();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui
