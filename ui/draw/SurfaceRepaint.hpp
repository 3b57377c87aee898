#pragma once
// A window's surface painted frame after frame. While a light moves behind a card, only the
// light changes: what lies under it and what lies over it (the card's text and controls) are
// kept as pixels, and each frame draws the light alone between them. A frosted layer over the light
// blurs each of its frames: around it everything is painted again.

#include "ui/draw/DisplayList.hpp"
#include "ui/draw/RasterRenderer.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

// A drawing taken apart around its animated layer (`Layer::animates`, the first one met). The
// live part is the outermost layer around it that must be drawn whole with it (a compositing
// group, a mask, any effect beyond a transform and a clip), or the animated layer itself.
struct LiveSplit {
    DisplayList under; // what is drawn before the live part, where the live part can draw
    DisplayList live;  // the live part, inside the layers that hold it (their transforms and clips)
    DisplayList over;  // what is drawn after it, where the live part can draw
    Rect bounds;       // where the live part can draw, in the list's space
    // Layers over the live part that blur what lies beneath them (frosted glass): where they
    // reach, the whole list is painted again with each frame.
    struct Frosted {
        Rect area;        // what the layer blurs and draws, in the list's space
        double sigma = 0; // its blur's radius in the list's space
    };
    std::vector<Frosted> frosted;
};

// None without an animated layer, or when what lies over it does not simply cover it (it blends
// with what lies beneath), so that it cannot be drawn apart and laid on afterwards.
std::optional<LiveSplit> splitAroundLive(const DisplayList& list);

// The content of the first animated layer of `list`; none without one.
DisplayList* liveContent(DisplayList& list);
// The path to that layer; empty without one.
LayerPath liveLayerPath(const DisplayList& list);

// A rectangle of whole pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(const PixelRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
    }
};

class SurfaceRepaint {
public:
    // Premultiplied 0xAARRGGBB rows of the whole surface.
    struct Surface {
        std::uint32_t* pixels = nullptr;
        int width = 0, height = 0, strideBytes = 0;
    };

    // Paints `list` at `scale` (pixels per point) into `area` of the surface, which is cleared
    // first. When `area` lies within the light's rectangle, it is painted from the kept pixels and
    // the light: all of that rectangle when the light or what lies under it changed, else `area`
    // and what changed over the light (and around frosted layers over it that this meets). The
    // rectangle painted is returned. With `sites`, `list` is known to differ from the list of the
    // last paint (with the light's frames laid in by paintLive since) only in the content of the
    // layers at these paths: what lies under and over the light is then not taken apart again.
    PixelRect paint(const DisplayList& list, Surface surface, double scale, PixelRect area,
                    const std::vector<LayerPath>* sites = nullptr);
    // A frame in which only the light's own content changed (to `content`) since the last paint:
    // its rectangle painted from the kept pixels and the light, and around frosted layers over it
    // everything again. Nothing is painted (an empty
    // rectangle is returned) unless the kept pixels are those of the surface's last paint.
    PixelRect paintLive(const DisplayList& content, Surface surface);

    // Draws what is not kept (everything outside the light's frames).
    RasterRenderer& renderer() { return main_; }
    // Whether the last paint drew the light between kept pixels (for tests).
    bool lastPaintWasLive() const { return lastLive_; }
    // The memory its kept pixels and buffers take, room beyond what they hold included.
    std::size_t keptBytes() const;
    // Forgets the kept pixels, and what its renderers keep, letting their memory go.
    void clear();

private:
    void plain(const DisplayList& list, Surface surface, double scale, PixelRect area);
    // paint() with `sites` that all lie over the light or in the light's own layer, from the kept
    // split; false (and nothing painted) otherwise.
    bool paintAtSites(const DisplayList& list, Surface surface, double scale, PixelRect area,
                      const std::vector<LayerPath>& sites, PixelRect& painted);
    // What lies over the light changed (to overList_) within `changed` (in the list's space): that
    // part of its kept pixels drawn again; the part (empty: none).
    PixelRect repaintOver(const Rect& changed);
    // `repainted` (within the light's rectangle) from the kept pixels and the light, then the
    // frosted parts it meets painted whole; returns all that was painted.
    PixelRect compose(Surface surface, PixelRect repainted);

    RasterRenderer main_;
    // The light's frames have a renderer of their own, so that drawing them does not age what
    // the main one keeps (the shadows of what lies under and over the light).
    RasterRenderer live_;
    // And the parts around frosted layers theirs, which paint the same parts on every frame.
    RasterRenderer frost_;
    PixelRect rect_;
    double scale_ = 0;
    std::optional<DisplayList> underList_, liveList_, overList_;
    // What lies under the light; one row when all its rows are alike (a plain or sideways ground).
    Bitmap under_;
    const std::uint32_t* underRow(int y) const {
        return under_.data() +
               (under_.height() == 1 ? 0 : static_cast<size_t>(y) * static_cast<size_t>(under_.width()));
    }
    // The one row beneath as it shows through the light at `fadedAlpha_` (none: not worked out).
    std::vector<std::uint32_t> faded_;
    int fadedAlpha_ = -1;
    // Of each of the light's rows, the columns whose light itself is wanted, not laid over the row
    // beneath as it is made (see `RasterRenderer::LightFade`).
    std::vector<std::pair<int, int>> fadeKeep_;
    // What lies over the light, of each row only the pixels from the first to the last it covers at
    // all: the rest of the row is the light and what lies under it alone.
    struct KeptRows {
        struct Row {
            int first = 0, end = 0; // columns
            size_t at = 0;          // of `first` in pixels
            size_t room = 0;        // pixels there for the row
        };
        std::vector<std::uint32_t> pixels;
        std::vector<Row> rows;
        size_t unused = 0;                  // pixels no row holds any longer
        std::vector<std::uint32_t> scratch; // a row put together by `replace`
        // Rows of `width` pixels, `stride` apart.
        void keep(const std::uint32_t* from, int width, int height, size_t stride);
        // Columns from `x` of rows from `y` painted again as `part` holds them (`width` by `height`),
        // in rows `rowWidth` wide.
        void replace(int x, int y, const std::uint32_t* part, int width, int height, int rowWidth);
        // Row `y`'s pixel at column `x` (within the row's reach).
        const std::uint32_t* at(int x, int y) const {
            const Row& r = rows[static_cast<size_t>(y)];
            return pixels.data() + r.at + static_cast<size_t>(x - r.first);
        }
        // Lets the memory go (`= {}` would only empty the vectors and keep it).
        void clear() {
            pixels = std::vector<std::uint32_t>();
            rows = std::vector<Row>();
            scratch = std::vector<std::uint32_t>();
            unused = 0;
        }
    };
    KeptRows over_;
    // Where a part of what lies over the light is drawn again, before it is kept; of the parts
    // drawn since it was last looked at, how many and the largest (in pixels).
    std::vector<std::uint32_t> overPart_;
    static constexpr int kOverPartUses = 120; // some seconds of a countdown's rolls
    int overPartUses_ = 0;
    size_t overPartLargest_ = 0;
    // The live part drawn over nothing, where laying that on gives the same pixels: frames that
    // change only over the light compose from it. Made row by row where it is laid, it is not kept:
    // the live renderer makes again what a frame needs of it (`lightMade_`); else it is kept here.
    Bitmap light_;
    bool keepsLight_ = false;
    bool lightDrawn_ = false; // the live part as it stands is drawn: kept here or made by the renderer
    bool lightMade_ = false;
    // The alpha of the light's middle pixel as last drawn (below 0: none yet).
    int middleAlpha_ = -1;
    // Of a light made row by row, the parts (in its rectangle) that frames changing only over it
    // painted since its last frame, kept as the light is drawn: first what changed over it, then
    // around each frosted part.
    struct LightPart {
        PixelRect rect;
        bool used = false;                 // asked for since the light's last frame
        std::vector<std::uint32_t> pixels; // its rows, one after the other
        size_t offset(int y, int x) const {
            return static_cast<size_t>(y - rect.y) * static_cast<size_t>(rect.width) + static_cast<size_t>(x - rect.x);
        }
        std::uint32_t* at(int y, int x) { return pixels.data() + offset(y, x); }
        const std::uint32_t* at(int y, int x) const { return pixels.data() + offset(y, x); }
    };
    std::vector<LightPart> lightParts_;
    // Around frosted layers over the light: the parts painted whole, from the whole list.
    std::vector<PixelRect> frosted_;
    // Of a part around one frosted layer, what lies over that layer's blur (its panel's fill, rim
    // and what sits on it), drawn over nothing and kept while it stays the same: each frame of the
    // light then draws what lies under the blur and the blur alone, and lays these pixels over it.
    struct FrostedCover {
        PixelRect part;
        double scale = 0;
        DisplayList cover;
        Bitmap pixels;
        // What lies under the frosted layer and the layer itself, as taken apart from the list
        // over the light numbered `splitOf` (see `overCount_`): the same on every frame of the
        // light until that list changes.
        DisplayList beneath;
        std::uint64_t splitOf = 0;
        // The part as `beneath` left it, before the cover, over the light and what lies under it as
        // laid numbered `blurredOf` (see `layCount_`; 0: none): while neither they nor `beneath`
        // change (a countdown rolling its figures between two frames of the light), the part is
        // laid from these pixels instead of being blurred again.
        Bitmap blurred;
        std::uint64_t blurredOf = 0;
    };
    std::vector<FrostedCover> covers_;
    // Numbers each list over the light as it is taken in, so that a part taken apart from an
    // older one is taken apart again.
    std::uint64_t overCount_ = 0;
    // Numbers each laying of the light and what lies under it over all of the light's rectangle:
    // between two, every part of it is laid again with the same pixels.
    std::uint64_t layCount_ = 0;
    // The kept cover of `part`, taken apart again when the list over the light changed; none when
    // the part is not of that plain kind.
    FrostedCover* coverOf(const PixelRect& part);
    // Paints `part` from what lies under its frosted layer, the blur and `cover`, and keeps the
    // part as blurred.
    void paintFrostedFromCover(Surface surface, const PixelRect& part, FrostedCover& cover);
    std::optional<DisplayList> list_;
    // The split of the last paint's list while the kept lists are of it: the path to the animated
    // layer, the depth on it of the live part, where that part can draw (its own bounds in the list's
    // space at `liveAt_`, cut to the clips around it), and for each level down to the live part, at
    // which index each command after the path went into the list over the light (-1: none).
    bool splitKept_ = false;
    LayerPath livePath_;
    size_t liveDepth_ = 0;
    AffineTransform liveAt_;
    std::optional<Rect> liveClipped_;
    Rect liveBounds_;
    std::vector<std::vector<int>> overAt_;
    bool lastLive_ = false;
    // The kept pixels and lists are those of the last paint, on a surface of this size.
    bool current_ = false;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
};

} // namespace ui
