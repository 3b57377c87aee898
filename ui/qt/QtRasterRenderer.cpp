// The raster renderer's painting: QPainter draws paths, text and images; blurred layers are
// drawn on surfaces of their own, cached by content, and composited by our own row kernels.
#include "ui/draw/RasterRenderer.hpp"

#include "ui/draw/Blur.hpp"
#include "ui/draw/RasterInternals.hpp"
#include "ui/draw/SoftScale.hpp"
#include "ui/qt/GlyphPainter.hpp"
#include "ui/qt/QtBridge.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ui {
using namespace raster;

namespace {

QPainter::CompositionMode compositionFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return QPainter::CompositionMode_SourceOver;
    case BlendMode::multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::softLight: return QPainter::CompositionMode_SoftLight;
    case BlendMode::destinationOut: return QPainter::CompositionMode_DestinationOut;
    }
    return QPainter::CompositionMode_SourceOver;
}

QRect toPixels(const Rect& r) {
    Rect i = r.integral();
    if (i.isEmpty()) return {};
    constexpr double limit = 1 << 24;
    if (!(std::abs(i.minX()) < limit && std::abs(i.minY()) < limit && i.width() < limit && i.height() < limit))
        return {};
    return QRect(static_cast<int>(i.minX()), static_cast<int>(i.minY()), static_cast<int>(i.width()),
                 static_cast<int>(i.height()));
}

void blendSourceOver(QImage& dst, const QImage& src, QPoint at, double opacity) {
    QRect area = QRect(at, src.size()).intersected(dst.rect());
    if (area.isEmpty()) return;
    const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    if (alpha == 0) return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.scanLine(y)) + area.left();
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y - at.y())) + (area.left() - at.x());
        sourceOverRow(d, s, area.width(), alpha);
    }
}

// src (an 8-bit coverage) tinted with a premultiplied colour, source-over onto dst.
void blendTintedOver(QImage& dst, const QImage& coverage, std::uint32_t tint, QPoint at, double opacity) {
    QRect area = QRect(at, coverage.size()).intersected(dst.rect());
    if (area.isEmpty()) return;
    const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    std::uint32_t lut[256];
    const std::uint32_t color = byteMul(tint, alpha);
    for (std::uint32_t k = 0; k < 256; ++k) lut[k] = byteMul(color, k);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.scanLine(y)) + area.left();
        const std::uint8_t* s = coverage.constScanLine(y - at.y()) + (area.left() - at.x());
        tintedOverRow(d, s, area.width(), color, lut);
    }
}

QImage colorize(const QImage& coverage, std::uint32_t tint) {
    QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    std::uint32_t lut[256];
    for (std::uint32_t k = 0; k < 256; ++k) lut[k] = byteMul(tint, k);
    for (int y = 0; y < coverage.height(); ++y) {
        const std::uint8_t* s = coverage.constScanLine(y);
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < coverage.width(); ++x) d[x] = lut[s[x]];
    }
    return out;
}

// Scales every pixel of img (ARGB or 8-bit coverage) by the same-sized 8-bit coverage.
void multiplyByCoverage(QImage& img, const QImage& cover) {
    const int w = img.width(), h = img.height();
    const bool coverage = img.format() == QImage::Format_Alpha8;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* k = cover.constScanLine(y);
        if (coverage) {
            std::uint8_t* d = img.scanLine(y);
            for (int x = 0; x < w; ++x) d[x] = static_cast<std::uint8_t>(byteMul(d[x], k[x]));
        } else {
            multiplyRowByCoverage(reinterpret_cast<std::uint32_t*>(img.scanLine(y)), k, w);
        }
    }
}

// Where the run of whole coverage (255) that starts at k[x] ends, at most at n: eight bytes at a
// time while they are all whole, since most of a clip is.
int wholeCoverageEnd(const std::uint8_t* k, int x, int n) {
    constexpr std::uint64_t kWhole = ~std::uint64_t{0};
    for (std::uint64_t eight = 0; x + 8 <= n; x += 8) {
        std::memcpy(&eight, k + x, sizeof eight);
        if (eight != kWhole) break;
    }
    while (x < n && k[x] == 255) ++x;
    return x;
}

// A layer drawn on its own: premultiplied ARGB, or 8-bit coverage of one colour.
struct Offscreen {
    QImage image;
    bool tinted = false;
    std::uint32_t tint = 0; // premultiplied ARGB, when tinted
};

// Pixel memory for offscreen surfaces. An image hands its block back when it is released,
// so frames after the first reuse memory instead of touching fresh pages; a block that no
// frame has taken again for a while goes back to the system.
class ScratchPool {
public:
    ScratchPool() = default;
    ScratchPool(const ScratchPool&) = delete;
    ScratchPool& operator=(const ScratchPool&) = delete;
    ~ScratchPool() {
        for (auto* b : free_) destroy(b);
    }

    // A zero-filled image of the given size and format.
    QImage image(QSize size, QImage::Format format, bool zeroed = true) {
        const int depth = format == QImage::Format_Alpha8 ? 1 : 4;
        const qsizetype stride = (qsizetype(size.width()) * depth + 3) & ~qsizetype(3);
        const std::size_t need = std::size_t(stride) * std::size_t(size.height());
        Block* block = nullptr;
        auto best = free_.end();
        for (auto it = free_.begin(); it != free_.end(); ++it)
            if ((*it)->capacity >= need && (best == free_.end() || (*it)->capacity < (*best)->capacity)) best = it;
        if (best != free_.end() && (*best)->capacity <= need * 4 + (64u << 10)) {
            block = *best;
            freeBytes_ -= block->capacity;
            free_.erase(best);
        } else {
            std::size_t capacity = (need + (64u << 10) - 1) & ~std::size_t((64u << 10) - 1);
            block = new Block{static_cast<uchar*>(std::aligned_alloc(64, std::max<std::size_t>(capacity, 64))),
                              capacity, this, 0};
        }
        if (zeroed) std::memset(block->data, 0, need);
        return QImage(block->data, size.width(), size.height(), stride, format, &ScratchPool::release, block);
    }

    // Every block waiting to be taken again is let go.
    void releaseFree() {
        for (auto* b : free_) destroy(b);
        free_.clear();
        freeBytes_ = 0;
    }

    // A frame begins: blocks that waited `frames` frames without being taken again are let go.
    void nextFrame(std::uint64_t frames) {
        ++frame_;
        std::erase_if(free_, [&](Block* b) {
            if (b->freedAt + frames >= frame_) return false;
            freeBytes_ -= b->capacity;
            destroy(b);
            return true;
        });
    }

private:
    struct Block {
        uchar* data;
        std::size_t capacity;
        ScratchPool* pool;
        std::uint64_t freedAt = 0; // the frame it came back in
    };
    static void destroy(Block* b) {
        std::free(b->data);
        delete b;
    }
    static void release(void* info) {
        auto* b = static_cast<Block*>(info);
        ScratchPool& pool = *b->pool;
        if (pool.freeBytes_ + b->capacity > pool.limit_) {
            destroy(b);
            return;
        }
        pool.freeBytes_ += b->capacity;
        b->freedAt = pool.frame_;
        pool.free_.push_back(b);
    }

    std::vector<Block*> free_;
    std::size_t freeBytes_ = 0;
    std::size_t limit_ = 48u << 20;
    std::uint64_t frame_ = 0;
};

struct Placed {
    Offscreen result;
    QPoint at; // top left on the surface
};

struct CacheEntry {
    Offscreen result;
    QPoint offset; // of the image's top left from the anchor pixel
    std::uint64_t lastFrame = 0;
};

// A moving light's picture and the grains over it, as `gatherLight` finds them; each held, so that
// the light can be made again after its list has gone.
struct LightPieces {
    const Bitmap* image = nullptr;
    Image picture; // holds `image`
    std::optional<PixelSize> softScaledTo; // of a soft picture drawn at fewer pixels
    QPoint imageAt;
    bool animated = false;
    struct Grain {
        const Bitmap* tile = nullptr;
        Image texture; // holds `tile`
        QRect pixels;
        long long left = 0, top = 0; // where the tile's first pixel lands
        std::uint32_t alpha = 0;
        bool overlay = false;
    };
    std::vector<Grain> grains;
};

// What a row of a light is laid over as it is made (see `RasterRenderer::LightFade`), from the
// first column of the pixels it goes with.
struct RowFade {
    const std::uint32_t* under = nullptr;
    const std::uint32_t* faded = nullptr;
    std::uint32_t alpha = 0;
    RowFade at(int x) const { return {under + x, faded + x, alpha}; }
};

} // namespace

struct RasterRenderer::Impl {
    ScratchPool scratch; // first, so that it outlives every image made from it
    std::unordered_map<std::uint64_t, CacheEntry> cache;
    // Masks, clips and compositing groups drawn once: the frame, so that they are kept when drawn again next.
    std::unordered_map<std::uint64_t, std::uint64_t> coverageSeen;
    std::size_t cacheBytes = 0;
    std::size_t byteLimit = 96u << 20;
    int framesUnused = 8;
    std::uint64_t frame = 0;
    RenderStats stats;
    // The clips of one painter as device paths, while they are all known: text under them is laid
    // on from its glyphs' coverage where it lies well inside them.
    struct Clips {
        const QPainter* painter = nullptr;
        std::vector<QPainterPath> paths;
    } clips;
    // Tracks the clips of a fresh painter while it lives, then goes back to the outer one's.
    struct TrackClips {
        Impl& impl;
        Clips outer;
        TrackClips(Impl& i, const QPainter& painter) : impl(i), outer(std::exchange(i.clips, Clips{&painter, {}})) {}
        ~TrackClips() { impl.clips = std::move(outer); }
        TrackClips(const TrackClips&) = delete;
        TrackClips& operator=(const TrackClips&) = delete;
    };
    // Records a clip just set on `p` under `m`.
    void clipped(const QPainter& p, const ClipPath& clip, const AffineTransform& m) {
        if (clips.painter == &p) clips.paths.push_back(qt::toQt(m).map(qt::toQt(clip.path, clip.rule)));
    }
    // Whether the clips on `p` leave every pixel of `region` whole: none, or only known upright
    // rectangles around all of it.
    bool clipsLeaveWhole(const QPainter& p, const QRect& region) const {
        if (!p.hasClipping()) return true;
        if (clips.painter != &p || clips.paths.empty()) return false;
        const QRectF pixels(region);
        for (const QPainterPath& path : clips.paths) {
            const QRectF box = path.boundingRect();
            if (!box.contains(pixels) || !uprightRectangle(path, box)) return false;
        }
        return true;
    }
    // Whether `path` is the rectangle `box` alone: corners of it only, each edge upright.
    static bool uprightRectangle(const QPainterPath& path, const QRectF& box) {
        const int n = path.elementCount();
        if (n < 4 || n > 5) return false;
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (i > 0 ? !e.isLineTo() : !e.isMoveTo()) return false;
            if ((e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom())) return false;
            const QPainterPath::Element prev = path.elementAt(i > 0 ? i - 1 : n - 1);
            if (e.x != prev.x && e.y != prev.y) return false;
        }
        return true;
    }

    void render(const DisplayList& list, QImage& target, double scale, QPoint origin, bool cleared = false);
    // While the target is to be cleared and nothing has been drawn on it yet.
    QImage* uncleared = nullptr;
    // Clears the target before `p` draws on it, if it is still to be cleared.
    void settle(const QPainter& p) {
        if (!uncleared || p.device() != uncleared) return;
        for (int y = 0; y < uncleared->height(); ++y)
            std::memset(uncleared->scanLine(y), 0, static_cast<size_t>(uncleared->width()) * 4);
        uncleared = nullptr;
    }
    void drawList(QPainter& p, const DisplayList& list, const AffineTransform& m, const QRect& visible);
    void drawOnFreshSurface(QPainter& p, const DisplayList& list, AffineTransform m, const QRect& visible);
    void drawFill(QPainter& p, const FillPath& f, const AffineTransform& m);
    void drawStroke(QPainter& p, const StrokePath& s, const AffineTransform& m);
    void drawText(QPainter& p, const TextRun& t, const AffineTransform& m);
    void drawImage(QPainter& p, const DrawImage& d, const AffineTransform& m);
    void drawLayer(QPainter& p, const Layer& l, const AffineTransform& parent, const QRect& visible);
    void blurBackdrop(QPainter& p, const Layer& l, const AffineTransform& m, const QRect& visible);
    std::optional<Placed> layerResult(const Layer& l, const LayerPlan& plan, const QRect& visible);
    Offscreen renderOffscreen(const Layer& l, const AffineTransform& m, const QRect& region, double sigma);
    QImage coverage(const Layer& l, bool ofMask, const AffineTransform& local, QSize size);
    QImage clipCoverage(const QRect& area);
    QImage alphaOf(const QImage& painted, bool keep);
    const QImage* keptCoverage(std::uint64_t key, bool& keep);
    bool drawnLastFrame(std::uint64_t key);
    void keepCoverage(std::uint64_t key, const QImage& image);
    bool composeStack(const Layer& l, const AffineTransform& m, const QRect& region, Offscreen& out);
    bool composeMovingLight(const Layer& l, const AffineTransform& m, const QRect& region, Offscreen& out,
                            QImage* into = nullptr);
    // Of the last mask a moving light was cut to, each row's reach: where it lets anything through
    // and, within that, the run it lets through evenly, and how much. Found once while the mask is kept.
    struct MaskRows {
        qint64 key = 0;
        // first, end of what it lets through; of the even run; its alpha
        std::vector<std::array<int, 5>> rows;
    } maskRows;
    // A row of a soft picture as it is made, before it is laid on.
    std::vector<std::uint32_t> softRow;
    // What scaled up the last moving light's soft picture (see `composeMovingLight`).
    std::optional<SoftScaleUp> lightScale;
    // While `renderLight` paints: where each row of a moving light made in the target's own pixels
    // goes as soon as it is made, and whether all of the target's rows went there.
    const std::function<void(int, int, int)>* lightRows = nullptr;
    // What those rows are laid over as they are made, where they can be.
    RasterRenderer::LightFade* lightFade = nullptr;
    int lightRowWidth = 0;
    bool lightRowsHanded = false;
    // A moving light as it is made row by row: its pieces, its mask, and where it lies.
    struct MovingLight {
        LightPieces pieces;
        QImage mask;       // 8-bit coverage of the region's size
        QRect region;      // on the target
        QSize target;      // the target's size
        PixelSize shown;   // the picture's size as laid on
        int ix0 = 0, ix1 = 0; // the columns of the region it covers
        bool soft = false; // scaled up by `lightScale`
    };
    // The light the last `renderLight` made row by row, kept until the next drawing, so that any
    // part of it can be made again (`lightPart`) from the same picture and the same scale-up.
    std::optional<MovingLight> madeLight;
    // A row of the target's width, where a part of the light is made again.
    std::vector<std::uint32_t> partRow;
    // Row `y` of the region of `light` into `row` (its first column), its columns from `from` up to
    // `to` as the whole row makes them (around them, up to the grain's tile's width more may be
    // written): the light's row, scaled up by `soft` when drawn at fewer pixels, its grain and its cut.
    // Given `fade`, the columns returned ([first, end), of the row) are laid over it too, as the cut
    // leaves them, but for those of `keep` (their light is wanted as it is): `held` tells the
    // columns so left among them (holding `keep`'s, and a few more).
    std::pair<int, int> makeLightRow(const MovingLight& light, SoftScaleUp* soft, int y, std::uint32_t* row, int from,
                                     int to, const RowFade* fade = nullptr, std::pair<int, int> keep = {},
                                     std::pair<int, int>* held = nullptr);
    // What scales up the columns of a part of `madeLight` made again (see `lightPart`).
    std::optional<SoftScaleUp> partScale;
    void evict();
};

void RasterRenderer::Impl::render(const DisplayList& list, QImage& target, double scale, QPoint origin, bool cleared) {
    stats = {};
    madeLight.reset(); // of an older drawing
    uncleared = cleared ? &target : nullptr;
    ++frame;
    scratch.nextFrame(static_cast<std::uint64_t>(framesUnused));
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    {
        QPainter p(&target);
        TrackClips tracking(*this, p);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawList(
            p, list,
            AffineTransform::scale(scale, scale).concatenating(AffineTransform::translation(-origin.x(), -origin.y())),
            target.rect());
        settle(p);
    }
    evict();
    stats.cacheEntries = cache.size();
    stats.cacheBytes = cacheBytes;
}

void RasterRenderer::Impl::evict() {
    std::erase_if(coverageSeen, [this](const auto& entry) { return entry.second < frame; });
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.lastFrame + static_cast<std::uint64_t>(framesUnused) < frame) {
            cacheBytes -= static_cast<std::size_t>(it->second.result.image.sizeInBytes());
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    if (cacheBytes <= byteLimit) return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> byAge; // (last frame, key)
    for (const auto& [key, e] : cache) byAge.emplace_back(e.lastFrame, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [age, key] : byAge) {
        if (cacheBytes <= byteLimit) break;
        auto it = cache.find(key);
        cacheBytes -= static_cast<std::size_t>(it->second.result.image.sizeInBytes());
        cache.erase(it);
    }
}

namespace {

// The box of a path's points, control points too: it holds the curves. None for an empty path
// or one that is not finite.
std::optional<Rect> controlBox(const Path& path) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto& e : path.elements()) {
        const int n = e.verb == Path::Verb::close   ? 0
                      : e.verb == Path::Verb::quad  ? 2
                      : e.verb == Path::Verb::cubic ? 3
                                                    : 1;
        for (int i = 0; i < n; ++i) {
            const Point q = e.points[i];
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return std::nullopt;
            x0 = any ? std::min(x0, q.x) : q.x;
            y0 = any ? std::min(y0, q.y) : q.y;
            x1 = any ? std::max(x1, q.x) : q.x;
            y1 = any ? std::max(y1, q.y) : q.y;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return Rect::fromEdges(x0, y0, x1, y1);
}

bool finite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.maxX()) && std::isfinite(r.maxY());
}

Rect around(const Rect& r, double by) {
    return Rect::fromEdges(r.minX() - by, r.minY() - by, r.maxX() + by, r.maxY() + by);
}

// A generous box around every pixel `command` may touch under `m`, in the target's pixels: two
// pixels of room for antialiasing, a stroke's widest miter, a blur's whole reach. None when it
// cannot be told (the command is then drawn).
std::optional<Rect> reachOf(const Command& command, const AffineTransform& m) {
    constexpr double kRoom = 2;
    return std::visit(
        [&](const auto& c) -> std::optional<Rect> {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, FillPath>) {
                const auto box = controlBox(c.path);
                if (!box) return std::nullopt;
                return around(m.apply(*box), kRoom);
            } else if constexpr (std::is_same_v<T, StrokePath>) {
                const auto box = controlBox(c.path);
                const double width = c.style.width;
                if (!box || !std::isfinite(width) || !std::isfinite(c.style.miterLimit)) return std::nullopt;
                return around(m.apply(around(*box, std::abs(width) * std::max(c.style.miterLimit, 2.0))), kRoom);
            } else if constexpr (std::is_same_v<T, TextRun>) {
                Rect box;
                if (c.face) {
                    const QRectF glyphs = qt::glyphsBox(c);
                    if (glyphs.isNull()) return std::nullopt;
                    box = Rect::fromEdges(glyphs.left(), glyphs.top(), glyphs.right(), glyphs.bottom());
                } else {
                    // Drawn as a bar over the run's x-height band.
                    const double em = c.fontSize > 0 ? c.fontSize : c.ascent;
                    const double height = std::max(1.0, em * 0.5);
                    box = Rect{c.origin.x, c.origin.y - height, c.width, height}.united(c.bounds());
                }
                return around(m.apply(box), kRoom);
            } else if constexpr (std::is_same_v<T, DrawImage>) {
                return around(m.apply(c.rect.standardized()), kRoom);
            } else {
                const AffineTransform inner = c.transform.concatenating(m);
                // Everything the layer draws, its backdrop's blur too, stays inside its clip.
                if (c.clip) {
                    const auto box = controlBox(c.clip->path);
                    if (!box) return std::nullopt;
                    return around(inner.apply(*box), kRoom);
                }
                std::optional<Rect> all;
                for (const auto& child : c.content.commands) {
                    const auto r = reachOf(child, inner);
                    if (!r || !finite(*r)) return std::nullopt;
                    all = all ? all->united(*r) : *r;
                }
                if (!all) return std::nullopt;
                const double sigma = raster::planFor(c, m).sigma;
                return around(*all, blurReach(sigma) + kRoom);
            }
        },
        command.variant());
}

// Whether `command` surely leaves every pixel of `visible` as it is, and `p` as it finds it: a
// fill or stroke without antialiasing turns the painter's antialiasing off for what follows (a
// clip set next), and drawing any other command when it is off may turn it on again.
bool outside(const QPainter& p, const Command& command, const AffineTransform& m, const QRect& visible) {
    if (!p.testRenderHint(QPainter::Antialiasing)) return false;
    if (const auto* fill = std::get_if<FillPath>(&command); fill && !fill->antialiased) return false;
    if (const auto* stroke = std::get_if<StrokePath>(&command); stroke && !stroke->antialiased) return false;
    if (const auto* layer = std::get_if<Layer>(&command); layer && !(layer->opacity > 0)) return true;
    const auto reach = reachOf(command, m);
    if (!reach || !finite(*reach)) return false;
    return reach->maxX() < visible.left() || reach->minX() > visible.right() + 1 || reach->maxY() < visible.top() ||
           reach->minY() > visible.bottom() + 1;
}

} // namespace

void RasterRenderer::Impl::drawList(QPainter& p, const DisplayList& list, const AffineTransform& m,
                                    const QRect& visible) {
    for (const auto& command : list.commands) {
        // What cannot reach the visible pixels is passed over: a part of a window painted again
        // frame after frame (a countdown's rolling digits) would otherwise walk, hash and clip
        // every other shape, text and shadow of the window on each of its frames. While the target
        // waits to be cleared, the first thing drawn decides how: until then everything goes.
        if (!(uncleared && p.device() == uncleared) && outside(p, command, m, visible)) continue;
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillPath>)
                    drawFill(p, c, m);
                else if constexpr (std::is_same_v<T, StrokePath>)
                    drawStroke(p, c, m);
                else if constexpr (std::is_same_v<T, TextRun>)
                    drawText(p, c, m);
                else if constexpr (std::is_same_v<T, DrawImage>)
                    drawImage(p, c, m);
                else
                    drawLayer(p, c, m, visible);
            },
            command.variant());
    }
}

// On a fresh, transparent surface a lone layer without opacity, blend, blur or mask needs no
// surface of its own: it is isolated already.
void RasterRenderer::Impl::drawOnFreshSurface(QPainter& p, const DisplayList& list, AffineTransform m,
                                              const QRect& visible) {
    const DisplayList* l = &list;
    while (l->size() == 1) {
        const auto* g = std::get_if<Layer>(&l->commands.front());
        if (!g || g->opacity != 1 || g->blendMode != BlendMode::normal || g->blurRadius > 0 || g->mask) break;
        m = g->transform.concatenating(m);
        if (!m.isInvertible()) return;
        if (g->clip) {
            p.setTransform(qt::toQt(m));
            p.setClipPath(qt::toQt(g->clip->path, g->clip->rule), Qt::IntersectClip);
            clipped(p, *g->clip, m);
        }
        l = &g->content;
    }
    drawList(p, *l, m, visible);
}

namespace {

// The pixels of an axis-aligned rectangle path that lands on whole pixels, within `surface`; none
// for any other path.
std::optional<QRect> wholePixelRect(const Path& path, const AffineTransform& m, const QImage& surface) {
    const auto& e = path.elements();
    if (m.b != 0 || m.c != 0 || e.size() != 5 || e[0].verb != Path::Verb::move || e[4].verb != Path::Verb::close)
        return std::nullopt;
    for (size_t i = 1; i < 4; ++i)
        if (e[i].verb != Path::Verb::line) return std::nullopt;
    const Point q[4] = {e[0].points[0], e[1].points[0], e[2].points[0], e[3].points[0]};
    bool axisAligned = (q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x) ||
                       (q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y);
    if (!axisAligned) return std::nullopt;
    Rect r = m.apply(Rect::fromEdges(std::min(q[0].x, q[2].x), std::min(q[0].y, q[2].y), std::max(q[0].x, q[2].x),
                                     std::max(q[0].y, q[2].y)));
    for (double v : {r.minX(), r.minY(), r.maxX(), r.maxY()})
        if (!(std::abs(v - std::round(v)) < 1e-9) || !(std::abs(v) < 1e9)) return std::nullopt;
    return QRect(static_cast<int>(std::round(r.minX())), static_cast<int>(std::round(r.minY())),
                 static_cast<int>(std::round(r.width())), static_cast<int>(std::round(r.height())))
        .intersected(surface.rect());
}

// A solid rectangle on whole pixels of an unclipped image is filled here: backgrounds and masks
// are made of them, and Qt would hand even these to its worker threads.
bool fillWholePixelRect(QPainter& p, const FillPath& f, const AffineTransform& m) {
    const auto* color = std::get_if<Color>(&f.paint);
    if (!color) return false;
    auto* surface = dynamic_cast<QImage*>(p.device());
    if (!surface || surface->format() != QImage::Format_ARGB32_Premultiplied || p.hasClipping() ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const auto found = wholePixelRect(f.path, m, *surface);
    if (!found) return false;
    const QRect pixels = *found;
    const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(p.opacity(), 0.0, 1.0) * 255));
    const std::uint32_t c = byteMul(color->premultipliedArgb(), alpha);
    if (pixels.isEmpty() || c == 0) return true;
    const std::uint32_t inverse = 255 - (c >> 24);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(surface->scanLine(y)) + pixels.left();
        if (inverse == 0)
            std::fill(row, row + pixels.width(), c);
        else
            for (int x = 0; x < pixels.width(); ++x) row[x] = c + byteMul(row[x], inverse);
    }
    return true;
}

// One channel of an overlay, premultiplied: the source multiplies where the destination is dark
// and screens where it is light, each weighed by what the other leaves uncovered.
inline std::uint32_t overlayChannel(std::uint32_t d, std::uint32_t s, std::uint32_t da, std::uint32_t sa) {
    const int rest = static_cast<int>(s * (255 - da) + d * (255 - sa));
    const int v = 2 * d < da
                      ? static_cast<int>(2 * s * d) + rest
                      : static_cast<int>(sa * da) - 2 * static_cast<int>(da - d) * static_cast<int>(sa - s) + rest;
    const int r = (v + (v >> 8) + 0x80) >> 8;
    return static_cast<std::uint32_t>(std::clamp(r, 0, 255));
}

#if defined(__SSE2__)
// Two pixels' overlay on 16-bit channels: the products taken a byte product at a time (each
// x · y / 255, rounded), so that every sum stays within 16 bits.
inline __m128i overlayPair(__m128i d, __m128i s, __m128i alpha) {
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(0x80);
    auto mul = [&](__m128i x, __m128i y) {
        const __m128i t = _mm_mullo_epi16(x, y);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    auto alphas = [](__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); };
    const __m128i da = alphas(d), sa = alphas(s);
    // Colours never above their alpha, so that the differences below stay positive.
    d = _mm_min_epi16(d, da);
    s = _mm_min_epi16(s, sa);
    const __m128i rest = _mm_add_epi16(mul(s, _mm_sub_epi16(full, da)), mul(d, _mm_sub_epi16(full, sa)));
    const __m128i both = mul(sa, da);
    const __m128i dark = _mm_slli_epi16(mul(s, d), 1);
    const __m128i light = _mm_sub_epi16(both, _mm_slli_epi16(mul(_mm_sub_epi16(da, d), _mm_sub_epi16(sa, s)), 1));
    const __m128i isDark = _mm_cmplt_epi16(_mm_slli_epi16(d, 1), da);
    __m128i v = _mm_add_epi16(_mm_or_si128(_mm_and_si128(isDark, dark), _mm_andnot_si128(isDark, light)), rest);
    v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), full);
    // The alpha channel: the union of both coverages.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    v = _mm_or_si128(_mm_and_si128(alphaLanes, _mm_sub_epi16(_mm_add_epi16(sa, da), both)),
                     _mm_andnot_si128(alphaLanes, v));
    return _mm_add_epi16(mul(v, alpha), mul(d, _mm_sub_epi16(full, alpha)));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// x · y / 255, rounded, on 16-bit lanes of 0 to 255.
__attribute__((target("avx2"), always_inline)) inline __m256i byteProducts(__m256i x, __m256i y) {
    const __m256i t = _mm256_mullo_epi16(x, y);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)),
                             8);
}

// Each pixel's alpha in its four lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i alphaLanes(__m256i x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
}

__attribute__((target("avx2"), always_inline)) inline __m256i overlayQuad(__m256i d, __m256i s, __m256i alpha) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i da = alphaLanes(d), sa = alphaLanes(s);
    d = _mm256_min_epi16(d, da);
    s = _mm256_min_epi16(s, sa);
    const __m256i rest =
        _mm256_add_epi16(byteProducts(s, _mm256_sub_epi16(full, da)), byteProducts(d, _mm256_sub_epi16(full, sa)));
    const __m256i both = byteProducts(sa, da);
    const __m256i dark = _mm256_slli_epi16(byteProducts(s, d), 1);
    const __m256i light =
        _mm256_sub_epi16(both, _mm256_slli_epi16(byteProducts(_mm256_sub_epi16(da, d), _mm256_sub_epi16(sa, s)), 1));
    const __m256i isDark = _mm256_cmpgt_epi16(da, _mm256_slli_epi16(d, 1));
    __m256i v = _mm256_add_epi16(_mm256_blendv_epi8(light, dark, isDark), rest);
    v = _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), full);
    const __m256i alphaLane = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    v = _mm256_blendv_epi8(v, _mm256_sub_epi16(_mm256_add_epi16(sa, da), both), alphaLane);
    return _mm256_add_epi16(byteProducts(v, alpha), byteProducts(d, _mm256_sub_epi16(full, alpha)));
}

// The same where both pixels are opaque (an opaque grain over an opaque light, which is all of
// one): what covers nothing drops out (each product with 255 − 255 is 0, the alphas' product 255,
// the alpha 255), and each of dark and light stays within 0…255, so the same bits come of half the
// work. Light is dark on the complements, complemented: 255 − 2·(255 − d)(255 − s)/255. Where d is
// light, 255 − d is at most 127, so the doubled product at most 254, and every complement of these
// bytes is an exclusive or with 255: one product serves both.
__attribute__((target("avx2"), always_inline)) inline __m256i overlayOpaqueQuad(__m256i d, __m256i s, __m256i alpha) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i flip = _mm256_andnot_si256(_mm256_cmpgt_epi16(full, _mm256_slli_epi16(d, 1)), full);
    const __m256i p =
        _mm256_slli_epi16(byteProducts(_mm256_xor_si256(s, flip), _mm256_xor_si256(d, flip)), 1);
    const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i v = _mm256_or_si256(_mm256_xor_si256(p, flip), alphaLane);
    return _mm256_add_epi16(byteProducts(v, alpha), byteProducts(d, _mm256_sub_epi16(full, alpha)));
}

// `overlayPair`'s arithmetic on eight pixels from `d` and `s`, as two registers of 16-bit lanes
// (the low and high four pixels); the cheaper form where every pixel of both is opaque.
__attribute__((target("avx2"))) inline void overlayHalves(const std::uint32_t* d, const std::uint32_t* s,
                                                          __m256i weight, __m256i& low, __m256i& high) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const bool opaque =
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(dv, sv), alphas), alphas)) == -1;
    if (opaque) {
        low = overlayOpaqueQuad(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), weight);
        high = overlayOpaqueQuad(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), weight);
    } else {
        low = overlayQuad(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), weight);
        high = overlayQuad(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), weight);
    }
}

// Eight pixels at a time where the processor has AVX2 (a grain is laid over a whole window on
// every frame of its light): `overlayPair`'s arithmetic on twice as many lanes, each half of the
// register holding two pixels as there. Returns how many were laid on.
__attribute__((target("avx2"))) int overlayEights(std::uint32_t* d, const std::uint32_t* s, int n,
                                                  std::uint32_t alpha) {
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(alpha));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i low, high;
        overlayHalves(d + x, s + x, weight, low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(low, high));
    }
    return x;
}
#endif

// `s` laid on `d` as an overlay at `alpha` (the result weighed against what was there).
void overlayRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t alpha) {
    int start = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) start = overlayEights(d, s, n, alpha);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), weight = _mm_set1_epi16(static_cast<short>(alpha));
    for (; start + 4 <= n; start += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + start));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + start));
        const __m128i low = overlayPair(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero), weight);
        const __m128i high = overlayPair(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero), weight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + start), _mm_packus_epi16(low, high));
    }
#endif
    for (int x = start; x < n; ++x) {
        const std::uint32_t dp = d[x], sp = s[x];
        const std::uint32_t da = dp >> 24, sa = sp >> 24;
        const std::uint32_t a = 255 - byteMul((255 - sa), 255 - da);
        std::uint32_t out = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= overlayChannel((dp >> shift) & 0xFF, (sp >> shift) & 0xFF, da, sa) << shift;
        if (alpha < 255) {
            const std::uint32_t keep = 255 - alpha;
            std::uint32_t mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t v = ((out >> shift) & 0xFF) * alpha + ((dp >> shift) & 0xFF) * keep;
                mixed |= ((v + (v >> 8) + 0x80) >> 8) << shift;
            }
            out = mixed;
        }
        d[x] = out;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int scaleEights(std::uint32_t* d, int n, std::uint32_t alpha) {
    const __m256i zero = _mm256_setzero_si256(), weight = _mm256_set1_epi16(static_cast<short>(alpha));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_packus_epi16(byteProducts(_mm256_unpacklo_epi8(v, zero), weight),
                                                byteProducts(_mm256_unpackhi_epi8(v, zero), weight)));
    }
    return x;
}
#endif

// An opaque grain laid as an overlay at `alpha` on an opaque light, then cut by `cut`, is one
// product per channel. With light level l, grain level g, a = alpha / 255 and c = cut:
//   l below 128:  c · (a · 2lg / 255 + (1 − a) · l) / 255       = l · Q(g) / 255
//   l 128 and up: the same on the complements, c less it        = c − (255 − l) · Q(255 − g) / 255
// where Q(y) = c · (1 − a + 2a · y / 255) / 255 is one line in the grain's level alone. Worked out
// so, each channel is rounded once, where the overlay, its weighing and the cut would each round it
// on their own: each level is the exact blend rounded (but for a hair), within two of the layers'.
struct GrainCut {
    // q(y) = 32 · Q(y) · 256 / 255 = base + (256y · step) / 2^16, so that l · Q / 255 is
    // (4l · q) / 2^15, which `_mm256_mulhrs_epi16` takes in one rounded step; q is at most 16384,
    // as a signed lane holds. The step in 256ths, so that the line keeps its slope; the half its
    // product loses, rounded down, made up in the base.
    std::uint16_t base = 0, step = 0;
    GrainCut(std::uint32_t alpha, std::uint32_t cut) {
        const double c = cut * 256.0 * 32 / (255.0 * 255);
        base = static_cast<std::uint16_t>(std::lround((255.0 - alpha) * c + 0.5));
        step = static_cast<std::uint16_t>(std::lround(2.0 * alpha * c / 255 * 256));
    }
    std::uint32_t q(std::uint32_t y) const { return base + ((y << 8) * step >> 16); }
};

// The line for `alpha` and `cut`, worked out once for the runs of a light's frame (all alike).
const GrainCut& grainCutFor(std::uint32_t alpha, std::uint32_t cut) {
    thread_local std::uint32_t lastAlpha = 0, lastCut = 0;
    thread_local GrainCut line(0, 0);
    if (alpha != lastAlpha || cut != lastCut) {
        line = GrainCut(alpha, cut);
        lastAlpha = alpha;
        lastCut = cut;
    }
    return line;
}

// One opaque light pixel `l` under one opaque grain pixel `g`, as `grainCutEight` works out each.
std::uint32_t grainCutPixel(std::uint32_t l, std::uint32_t g, const GrainCut& line, std::uint32_t cut) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t lc = (l >> shift) & 0xFF, gc = (g >> shift) & 0xFF;
        const bool light = lc >= 128;
        const std::uint32_t x = light ? 255 - lc : lc, y = light ? 255 - gc : gc;
        const std::uint32_t p = std::min((4 * x * line.q(y) + 0x4000) >> 15, cut);
        out |= (light ? cut - p : p) << shift;
    }
    return out;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels of a light laid over what lies under them, as `raster::composeFadedRow` lays them
// with nothing over them: v + under · (255 − v's alpha) / 255 on each byte, rounded as
// `byteProducts` rounds it; eight at the even alpha take the faded row as it is.
__attribute__((target("avx2"), always_inline)) inline __m256i fadedOver(__m256i v, RowFade fade, __m256i even) {
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alphas), even)) == -1)
        return _mm256_add_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fade.faded)));
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fade.under));
    const __m256i low = byteProducts(_mm256_unpacklo_epi8(u, zero),
                                     _mm256_sub_epi16(full, alphaLanes(_mm256_unpacklo_epi8(v, zero))));
    const __m256i high = byteProducts(_mm256_unpackhi_epi8(u, zero),
                                      _mm256_sub_epi16(full, alphaLanes(_mm256_unpackhi_epi8(v, zero))));
    return _mm256_add_epi8(v, _mm256_packus_epi16(low, high));
}

// Each byte of eight opaque light pixels `l` under eight opaque grain pixels `g`, as `GrainCut`
// says: the light half on the complements of both, the alpha (255) coming out as the cut.
__attribute__((target("avx2"), always_inline)) inline __m256i grainCutEight(__m256i l, __m256i g, __m256i base,
                                                                           __m256i step, __m256i cut) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i flip = _mm256_cmpgt_epi8(_mm256_setzero_si256(), l);
    const __m256i x = _mm256_xor_si256(l, flip), y = _mm256_xor_si256(g, flip);
    // The even bytes and the odd ones on 16-bit lanes; x is below 128 on both halves.
    const __m256i qEven = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(y, 8), step), base);
    const __m256i qOdd = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_andnot_si256(lowBytes, y), step), base);
    const __m256i pEven = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_and_si256(x, lowBytes), 2), qEven);
    const __m256i pOdd = _mm256_mulhrs_epi16(_mm256_srli_epi16(_mm256_andnot_si256(lowBytes, x), 6), qOdd);
    // At most the cut (rounding may pass it by one), so that the light half's c − p is a level.
    const __m256i p = _mm256_min_epu8(_mm256_or_si256(pEven, _mm256_slli_epi16(pOdd, 8)), cut);
    // flip ? c − p : p, as (p ^ flip) + (flip & (c + 1)) on each byte.
    return _mm256_add_epi8(_mm256_xor_si256(p, flip),
                           _mm256_and_si256(flip, _mm256_add_epi8(cut, _mm256_set1_epi8(1))));
}

// `overlayEights` and then `scaleEights` by `cut`, eight pixels at a time where the processor has
// AVX2 (a grain over a light that fills the window, cut to its ground's strength, on every frame
// of the light). Eight opaque pixels (all of a light under its grain) go as `grainCutEight` works
// them out; any others as the two passes would lay them. Each eight also laid over what `fade`
// holds before they are stored (see `fadedOver`), instead of being read again for it, unless
// `kFade` is `CutFade::none`; `CutFade::atCut` where the cut is the faded row's alpha: eight opaque
// pixels cut come out at that alpha, so they take the faded row as it is without a look at their
// alphas.
enum class CutFade { none, atCut, any };
template <CutFade kFade>
__attribute__((target("avx2"))) int overlayCutEights(std::uint32_t* d, const std::uint32_t* s, int n,
                                                     std::uint32_t alpha, std::uint32_t cut, RowFade fade) {
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(alpha));
    const __m256i strength = _mm256_set1_epi16(static_cast<short>(cut));
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i even = _mm256_set1_epi32(static_cast<int>(fade.alpha << 24));
    const GrainCut& line = grainCutFor(alpha, cut);
    const __m256i base = _mm256_set1_epi16(static_cast<short>(line.base));
    const __m256i step = _mm256_set1_epi16(static_cast<short>(line.step));
    const __m256i cutBytes = _mm256_set1_epi8(static_cast<char>(cut));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(dv, sv), alphas), alphas);
        const int opaqueBytes = _mm256_movemask_epi8(opaque);
        if (opaqueBytes != -1) {
            // Not all opaque: those that are as `grainCutEight` makes them, the others as the two
            // passes would, so that each pixel comes out alike whatever its neighbours.
            __m256i low, high;
            overlayHalves(d + x, s + x, weight, low, high);
            __m256i v = _mm256_packus_epi16(byteProducts(low, strength), byteProducts(high, strength));
            if (opaqueBytes != 0) v = _mm256_blendv_epi8(v, grainCutEight(dv, sv, base, step, cutBytes), opaque);
            if constexpr (kFade != CutFade::none) v = fadedOver(v, fade.at(x), even);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), v);
            continue;
        }
        __m256i v = grainCutEight(dv, sv, base, step, cutBytes);
        if constexpr (kFade == CutFade::atCut)
            v = _mm256_add_epi8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fade.faded + x)));
        else if constexpr (kFade == CutFade::any)
            v = fadedOver(v, fade.at(x), even);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), v);
    }
    return x;
}
#endif

// Every channel of `n` pixels times `alpha` / 255, as `multiplyRowByCoverage` does with a mask of
// that alpha all along (the even inside of a ground's mask), without reading the mask.
void scaleRow(std::uint32_t* d, int n, std::uint32_t alpha) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = scaleEights(d, n, alpha);
#endif
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi8(static_cast<char>(alpha));
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         byteMul4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)), weight));
#endif
    for (; x < n; ++x) d[x] = byteMul(d[x], alpha);
}

// `overlayRow` and then `scaleRow` by `cut` on `n` pixels one at a time, opaque ones (a light and
// its grain) as `GrainCut` says: each pixel as the eight-pixel steps would make it.
void overlayCutPixels(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t alpha, std::uint32_t cut) {
    const GrainCut& line = grainCutFor(alpha, cut);
    for (int x = 0; x < n; ++x) {
        if ((d[x] & s[x]) >> 24 == 0xFF) {
            d[x] = grainCutPixel(d[x], s[x], line, cut);
        } else {
            overlayRow(d + x, s + x, 1, alpha);
            scaleRow(d + x, 1, cut);
        }
    }
}

// `overlayRow` and then `scaleRow` by `cut` (a grain over a light under the even inside of its
// mask): in one pass where the processor has AVX2, opaque pixels as `GrainCut` works them out.
// Given `fade`, then laid over what it holds as `raster::composeFadedRow` lays them: on AVX2 in
// the same pass, else right after, while they are hot; but for the columns `keep` (of `d`, whose
// light is wanted as it is), widened to the steps of eight they meet. Returns the columns so left:
// none when no column is.
std::pair<int, int> overlayCutRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t alpha,
                                  std::uint32_t cut, const RowFade* fade = nullptr, std::pair<int, int> keep = {}) {
    const int kf = std::clamp(keep.first, 0, n), kt = std::clamp(keep.second, kf, n);
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        const CutFade kind = !fade ? CutFade::none : fade->alpha == cut ? CutFade::atCut : CutFade::any;
        // Columns [x, to) in steps of eight, laid over what `fade` holds or not: each step is
        // worked out alone, so the steps come out the same however the columns are parted.
        auto cutEights = [&](int to, CutFade k) {
            if (to <= x) return;
            const RowFade at = fade ? fade->at(x) : RowFade{};
            switch (k) {
            case CutFade::none: x += overlayCutEights<CutFade::none>(d + x, s + x, to - x, alpha, cut, at); break;
            case CutFade::atCut: x += overlayCutEights<CutFade::atCut>(d + x, s + x, to - x, alpha, cut, at); break;
            case CutFade::any: x += overlayCutEights<CutFade::any>(d + x, s + x, to - x, alpha, cut, at); break;
            }
        };
        const int start = x;
        // Left as the light: [kf, kt), and in the steps of eight, [a, b).
        int a = start, b = start;
        if (fade && kt > kf) {
            a = start + std::max(kf - start, 0) / 8 * 8;
            b = std::min(start + (std::max(kt - start, 0) + 7) / 8 * 8, n);
            cutEights(a, kind);
            cutEights(b, CutFade::none);
            if (x == b) cutEights(n, kind);
        } else {
            cutEights(n, kind);
        }
        if (fade) {
            const int laidTo = x;
            if (x < n) overlayCutPixels(d + x, s + x, n - x, alpha, cut);
            const int held0 = b > a ? std::min(kf, a) : kf, held1 = b > a ? std::max(kt, b) : kt;
            auto lay = [&](int from, int to) {
                for (const auto& [p, q] : {std::pair{from, std::min(to, held0)}, std::pair{std::max(from, held1), to}})
                    if (q > p)
                        composeFadedRow(d + p, fade->under + p, fade->faded + p, d + p, nullptr, q - p, fade->alpha);
            };
            // What the AVX2 pass did not lay over it: the last few.
            lay(laidTo, n);
            return held1 > held0 ? std::pair{held0, held1} : std::pair{0, 0};
        }
    }
#endif
    // Runs of the tile's width are whole steps of eight: nothing is left over most of the time.
    if (x < n) overlayCutPixels(d + x, s + x, n - x, alpha, cut);
    if (!fade) return {0, 0};
    // Without AVX2: laid over it right after, but for the columns kept.
    for (const auto& [p, q] : {std::pair{0, kf}, std::pair{kt, n}})
        if (q > p) composeFadedRow(d + p, fade->under + p, fade->faded + p, d + p, nullptr, q - p, fade->alpha);
    return kt > kf ? std::pair{kf, kt} : std::pair{0, 0};
}

// An image tiled one pixel per pixel over a whole-pixel rectangle of an unclipped image (a
// light's grain), laid on here row by row, normally or as an overlay: Qt hands such a fill to its
// worker threads, and the grain over a moving light is laid on again on every frame of it.
bool fillTiledImageRect(QPainter& p, const FillPath& f, const AffineTransform& m) {
    const auto* paint = std::get_if<ImagePaint>(&f.paint);
    if (!paint || paint->image.isNull() || paint->stretchTo || !m.isTranslationOnly()) return false;
    const auto mode = p.compositionMode();
    if (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Overlay) return false;
    auto* surface = dynamic_cast<QImage*>(p.device());
    if (!surface || surface->format() != QImage::Format_ARGB32_Premultiplied || p.hasClipping()) return false;
    // The tile's first pixel lands on a whole pixel.
    const double ox = m.tx + paint->origin.x, oy = m.ty + paint->origin.y;
    if (!(std::abs(ox - std::round(ox)) < 1e-9) || !(std::abs(oy - std::round(oy)) < 1e-9) || !(std::abs(ox) < 1e9) ||
        !(std::abs(oy) < 1e9))
        return false;
    const auto found = wholePixelRect(f.path, m, *surface);
    if (!found) return false;
    const QRect pixels = *found;
    const Bitmap& tile = *paint->image.bitmap();
    const int tw = tile.width(), th = tile.height();
    const auto alpha = static_cast<std::uint32_t>(
        std::lround(std::clamp(p.opacity() * std::clamp(paint->opacity, 0.0, 1.0), 0.0, 1.0) * 255));
    if (pixels.isEmpty() || alpha == 0 || tw <= 0 || th <= 0) return true;
    auto wrapped = [](long long v, int size) { return static_cast<int>(((v % size) + size) % size); };
    const auto left = static_cast<long long>(std::llround(ox)), top = static_cast<long long>(std::llround(oy));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(surface->scanLine(y));
        const std::uint32_t* source = tile.data() + static_cast<size_t>(wrapped(y - top, th)) * static_cast<size_t>(tw);
        for (int x = pixels.left(); x <= pixels.right();) {
            const int tx = wrapped(x - left, tw);
            const int n = std::min(tw - tx, pixels.right() + 1 - x);
            if (mode == QPainter::CompositionMode_Overlay)
                overlayRow(row + x, source + tx, n, alpha);
            else
                sourceOverRow(row + x, source + tx, n, alpha);
            x += n;
        }
    }
    return true;
}

} // namespace

void RasterRenderer::Impl::drawFill(QPainter& p, const FillPath& f, const AffineTransform& m) {
    settle(p);
    if (f.path.isEmpty()) return;
    if (fillWholePixelRect(p, f, m) || fillTiledImageRect(p, f, m)) return;
    p.setTransform(qt::toQt(m));
    p.setRenderHint(QPainter::Antialiasing, f.antialiased);
    QPainterPath path = qt::toQt(f.path, f.rule);
    if (const auto* img = std::get_if<ImagePaint>(&f.paint)) {
        if (img->image.isNull()) return;
        p.save();
        p.setOpacity(p.opacity() * std::clamp(img->opacity, 0.0, 1.0));
        if (img->stretchTo) {
            p.setClipPath(path, Qt::IntersectClip);
            const Rect& r = *img->stretchTo;
            p.drawImage(QRectF(r.minX(), r.minY(), r.width(), r.height()), qt::wrap(*img->image.bitmap()));
        } else {
            p.fillPath(path, qt::brushFor(f.paint));
        }
        p.restore();
        return;
    }
    if (const auto* color = std::get_if<Color>(&f.paint))
        if (f.antialiased && qt::fillFromKeptCoverage(p, path, m, qt::toQt(*color))) return;
    p.fillPath(path, qt::brushFor(f.paint));
}

void RasterRenderer::Impl::drawStroke(QPainter& p, const StrokePath& s, const AffineTransform& m) {
    settle(p);
    const auto& st = s.style;
    // Qt draws a zero-width pen as a hairline; a stroke without width draws nothing here.
    if (s.path.isEmpty() || !(st.width > 0) || !std::isfinite(st.width)) return;
    if (std::holds_alternative<ImagePaint>(s.paint)) {
        drawFill(p, FillPath{s.path.strokedOutline(st), s.paint, FillRule::nonZero, s.antialiased}, m);
        return;
    }
    QPen pen(qt::brushFor(s.paint), st.width, Qt::SolidLine,
             st.cap == LineCap::round    ? Qt::RoundCap
             : st.cap == LineCap::square ? Qt::SquareCap
                                         : Qt::FlatCap,
             st.join == LineJoin::round   ? Qt::RoundJoin
             : st.join == LineJoin::bevel ? Qt::BevelJoin
                                          : Qt::SvgMiterJoin);
    pen.setMiterLimit(std::max(1.0, st.miterLimit));
    bool dashed = !st.dash.empty() &&
                  std::all_of(st.dash.begin(), st.dash.end(), [](double d) { return d >= 0 && std::isfinite(d); }) &&
                  std::any_of(st.dash.begin(), st.dash.end(), [](double d) { return d > 0; });
    if (dashed) {
        QList<qreal> pattern;
        for (int rep = 0; rep < (st.dash.size() % 2 ? 2 : 1); ++rep)
            for (double d : st.dash) pattern.append(d / st.width);
        pen.setDashPattern(pattern);
        pen.setDashOffset(st.dashPhase / st.width);
    }
    p.setTransform(qt::toQt(m));
    p.setRenderHint(QPainter::Antialiasing, s.antialiased);
    p.strokePath(qt::toQt(s.path), pen);
}

void RasterRenderer::Impl::drawText(QPainter& p, const TextRun& t, const AffineTransform& m) {
    settle(p);
    if (t.face) {
        // A run of a real face with no glyphs (a lone space at a line break) draws nothing.
        if (!t.glyphs.empty()) qt::drawGlyphs(p, t, m, clips.painter == &p ? &clips.paths : nullptr);
        return;
    }
    if (!(t.width > 0)) return;
    double em = t.fontSize > 0 ? t.fontSize : t.ascent;
    double height = std::max(1.0, em * 0.5);
    Rect bar{t.origin.x, t.origin.y - height, t.width, height};
    p.setTransform(qt::toQt(m));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(qt::toQt(Path::roundedRect(bar, height / 2, CornerStyle::circular)), QBrush(qt::toQt(t.color)));
}

void RasterRenderer::Impl::drawImage(QPainter& p, const DrawImage& d, const AffineTransform& m) {
    settle(p);
    if (d.image.isNull() || !(d.opacity > 0)) return;
    const Bitmap& bitmap = *d.image.bitmap();
    // A soft picture drawn at fewer pixels is laid on as an image of the pixels it is shown at.
    const PixelSize size = d.softScaledTo.value_or(PixelSize{bitmap.width(), bitmap.height()});
    const Rect r = m.apply(d.rect.standardized());
    const bool whole = m.b == 0 && m.c == 0 && std::abs(r.minX() - std::round(r.minX())) < 1e-6 &&
                       std::abs(r.minY() - std::round(r.minY())) < 1e-6 && std::abs(r.width() - size.width) < 1e-6 &&
                       std::abs(r.height() - size.height) < 1e-6 && std::abs(r.minX()) < 1e9 &&
                       std::abs(r.minY()) < 1e9;
    const QPoint at =
        whole ? QPoint(static_cast<int>(std::round(r.minX())), static_cast<int>(std::round(r.minY()))) : QPoint();
    // An image that lands on whole pixels at its own size, on an unclipped surface, is laid on
    // here row by row: Qt would hand a large one to its worker threads, waking each of them on
    // every frame of a light.
    auto* surface = dynamic_cast<QImage*>(p.device());
    if (whole && surface && surface->format() == QImage::Format_ARGB32_Premultiplied && !p.hasClipping() &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver) {
        const QRect area = QRect(at, QSize(size.width, size.height)).intersected(surface->rect());
        const auto alpha =
            static_cast<std::uint32_t>(std::lround(std::clamp(p.opacity() * std::min(1.0, d.opacity), 0.0, 1.0) * 255));
        if (area.isEmpty() || alpha == 0) return;
        std::optional<SoftScaleUp> soft;
        if (d.softScaledTo) {
            soft.emplace(bitmap, size.width, size.height, area.left() - at.x(), area.right() + 1 - at.x());
            softRow.resize(static_cast<size_t>(area.width()));
        }
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface->scanLine(y)) + area.left();
            const std::uint32_t* from;
            if (soft) {
                soft->row(y - at.y(), area.left() - at.x(), area.right() + 1 - at.x(), softRow.data());
                from = softRow.data();
            } else {
                from = bitmap.data() + static_cast<size_t>(y - at.y()) * static_cast<size_t>(bitmap.width()) +
                       (area.left() - at.x());
            }
            sourceOverRow(row, from, area.width(), alpha);
        }
        return;
    }
    p.save();
    p.setOpacity(p.opacity() * std::min(1.0, d.opacity));
    p.setRenderHint(QPainter::SmoothPixmapTransform, d.smooth);
    if (d.softScaledTo && whole) {
        // Laid on one to one where it shows (a frosted part of a window painted again around a
        // moving light): only the pixels within the clip and the surface are made.
        p.resetTransform();
        QRect area = QRect(at, QSize(size.width, size.height))
                         .intersected(QRect(0, 0, p.device()->width(), p.device()->height()));
        if (p.hasClipping()) area = area.intersected(p.clipBoundingRect().toAlignedRect());
        if (!area.isEmpty()) {
            Bitmap part(area.width(), area.height());
            SoftScaleUp soft(bitmap, size.width, size.height, area.left() - at.x(), area.right() + 1 - at.x());
            for (int y = 0; y < area.height(); ++y)
                soft.row(area.top() + y - at.y(), area.left() - at.x(), area.right() + 1 - at.x(),
                         part.data() + static_cast<size_t>(y) * static_cast<size_t>(area.width()));
            p.drawImage(area.topLeft(), qt::wrap(part));
        }
        p.restore();
        return;
    }
    const Bitmap scaled = d.softScaledTo ? softScaledUp(bitmap, size.width, size.height) : Bitmap();
    p.setTransform(qt::toQt(m));
    const Rect place = d.rect.standardized();
    p.drawImage(QRectF(place.minX(), place.minY(), place.width(), place.height()),
                qt::wrap(d.softScaledTo ? scaled : bitmap));
    p.restore();
}

void RasterRenderer::Impl::blurBackdrop(QPainter& p, const Layer& l, const AffineTransform& m, const QRect& visible) {
    settle(p);
    auto* surface = dynamic_cast<QImage*>(p.device());
    double sigma = std::min(l.backdropBlurRadius * m.maxScale(), maxBlurRadius);
    if (!surface || surface->format() != QImage::Format_ARGB32_Premultiplied || !std::isfinite(sigma)) return;
    Rect area = l.clip ? m.apply(l.clip->path.bounds()) : drawnBounds(l.content, m);
    QRect region = toPixels(area).intersected(visible).intersected(surface->rect());
    if (region.isEmpty()) return;
    // What lies within the blur's reach around the region feeds its edges.
    const int reach = static_cast<int>(blurReach(sigma));
    QRect source = region.adjusted(-reach, -reach, reach, reach).intersected(surface->rect());
    QImage blurred = scratch.image(source.size(), QImage::Format_ARGB32_Premultiplied, false);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(blurred.scanLine(y), surface->constScanLine(source.y() + y) + source.x() * 4,
                    static_cast<size_t>(source.width()) * 4);
    // Only the region is read of it below: what lies in the blur's reach around it only feeds it.
    gaussianBlurPart(blurred.bits(), blurred.width(), blurred.height(), static_cast<int>(blurred.bytesPerLine()), 4,
                     sigma, region.left() - source.left(), region.top() - source.top(), region.width(),
                     region.height());
    ++stats.blursComputed;
    // Where the clips are all known, the blurred pixels are laid in through their coverage (kept
    // while it stays the same) by our own rows: Qt would hand the copy to its worker threads, on
    // every frame of a light beneath a frosted pill. The arithmetic is Qt's own.
    if (clips.painter == &p && (l.clip || !clips.paths.empty()) && (!p.hasClipping() || !clips.paths.empty())) {
        const size_t clipCount = clips.paths.size();
        if (l.clip) clips.paths.push_back(qt::toQt(m).map(qt::toQt(l.clip->path, l.clip->rule)));
        const QImage cover = clipCoverage(region);
        clips.paths.resize(clipCount);
        for (int y = 0; y < region.height(); ++y) {
            auto* d = reinterpret_cast<std::uint32_t*>(surface->scanLine(region.top() + y)) + region.left();
            const auto* src =
                reinterpret_cast<const std::uint32_t*>(blurred.constScanLine(region.top() + y - source.top())) +
                (region.left() - source.left());
            const std::uint8_t* k = cover.constScanLine(y);
            for (int x = 0; x < region.width(); ++x) {
                if (k[x] == 0) continue;
                if (k[x] == 255) {
                    d[x] = src[x];
                    continue;
                }
                const std::uint32_t a = k[x], b = 255 - a, u = src[x], v = d[x];
                std::uint32_t t = (u & 0xff00ff) * a + (v & 0xff00ff) * b;
                t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
                std::uint32_t h = ((u >> 8) & 0xff00ff) * a + ((v >> 8) & 0xff00ff) * b;
                h = (h + ((h >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
                d[x] = h | t;
            }
        }
        return;
    }
    p.save();
    if (l.clip) {
        p.setTransform(qt::toQt(m));
        p.setClipPath(qt::toQt(l.clip->path, l.clip->rule), Qt::IntersectClip);
    }
    p.resetTransform();
    p.setClipRect(region, Qt::IntersectClip);
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(source.topLeft(), blurred);
    p.restore();
}

void RasterRenderer::Impl::drawLayer(QPainter& p, const Layer& l, const AffineTransform& parent, const QRect& visible) {
    if (!(l.opacity > 0)) return;
    LayerPlan plan = planFor(l, parent);
    if (!plan.m.isInvertible()) return;
    if (l.backdropBlurRadius > 0) blurBackdrop(p, l, plan.m, visible);
    if (l.content.empty()) return;
    double opacity = std::min(1.0, l.opacity);

    if (!plan.offscreen) {
        p.save();
        QRect inner = visible;
        const size_t clipCount = clips.paths.size();
        if (l.clip) {
            p.setTransform(qt::toQt(plan.m));
            p.setClipPath(qt::toQt(l.clip->path, l.clip->rule), Qt::IntersectClip);
            clipped(p, *l.clip, plan.m);
            inner = inner.intersected(toPixels(plan.m.apply(l.clip->path.bounds())).adjusted(-1, -1, 1, 1));
        }
        p.setOpacity(p.opacity() * opacity);
        if (l.blendMode != BlendMode::normal) p.setCompositionMode(compositionFor(l.blendMode));
        if (!inner.isEmpty()) drawList(p, l.content, plan.m, inner);
        p.restore();
        if (clips.painter == &p) clips.paths.resize(clipCount);
        return;
    }

    auto* surface = dynamic_cast<QImage*>(p.device());
    // A moving light as the first thing on a target still to be cleared is made in place, where no
    // clip cuts into it (a scrolling window's clip around the whole of it cuts nothing).
    if (uncleared && surface == uncleared && surface->format() == QImage::Format_ARGB32_Premultiplied &&
        l.blendMode == BlendMode::normal && l.mask && !l.clip && !plan.cacheable && plan.sigma <= 0 &&
        std::lround(std::clamp(p.opacity() * opacity, 0.0, 1.0) * 255) == 255) {
        const QRect region = toPixels(drawnBounds(l.content, plan.m).intersection(drawnBounds(*l.mask, plan.m)))
                                 .intersected(visible)
                                 .intersected(surface->rect());
        if (!region.isEmpty() && clipsLeaveWhole(p, region)) {
            QImage part(surface->scanLine(region.top()) + static_cast<size_t>(region.left()) * 4, region.width(),
                        region.height(), surface->bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
            Offscreen made;
            // What lies around the region is cleared first, so that each row of the light is
            // whole when it is handed on (see `renderLight`); left as it is when the light is not
            // of this kind, the target is cleared anyway.
            const int width = surface->width(), right = region.left() + region.width();
            for (int y = 0; y < surface->height(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(surface->scanLine(y));
                if (y < region.top() || y > region.bottom()) {
                    std::memset(row, 0, static_cast<size_t>(width) * 4);
                    continue;
                }
                std::memset(row, 0, static_cast<size_t>(region.left()) * 4);
                std::memset(row + right, 0, static_cast<size_t>(width - right) * 4);
            }
            lightRowWidth = width;
            if (composeMovingLight(l, plan.m, region, made, &part)) {
                ++stats.offscreenLayers;
                uncleared = nullptr;
                if (madeLight) madeLight->target = surface->size();
                if (lightRows) {
                    for (int y = 0; y < surface->height(); ++y)
                        if (y < region.top() || y > region.bottom()) (*lightRows)(y, 0, width);
                    lightRowsHanded = true;
                }
                return;
            }
        }
    }
    auto placed = layerResult(l, plan, visible);
    if (!placed) return;
    const Offscreen& result = placed->result;
    // The first thing laid on a target still to be cleared, plainly: copied in, the rest cleared.
    if (uncleared && surface == uncleared && surface->format() == QImage::Format_ARGB32_Premultiplied &&
        !p.hasClipping() && l.blendMode == BlendMode::normal && !result.tinted &&
        std::lround(std::clamp(p.opacity() * opacity, 0.0, 1.0) * 255) == 255 &&
        result.image.format() == QImage::Format_ARGB32_Premultiplied) {
        uncleared = nullptr;
        const QRect area = QRect(placed->at, result.image.size()).intersected(surface->rect());
        for (int y = 0; y < surface->height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface->scanLine(y));
            if (y < area.top() || y > area.bottom()) {
                std::memset(row, 0, static_cast<size_t>(surface->width()) * 4);
                continue;
            }
            std::memset(row, 0, static_cast<size_t>(area.left()) * 4);
            std::memcpy(row + area.left(),
                        reinterpret_cast<const std::uint32_t*>(result.image.constScanLine(y - placed->at.y())) +
                            (area.left() - placed->at.x()),
                        static_cast<size_t>(area.width()) * 4);
            std::memset(row + area.left() + area.width(), 0,
                        static_cast<size_t>(surface->width() - area.left() - area.width()) * 4);
        }
        return;
    }
    settle(p);
    // Plain source-over onto an unclipped image is done here: it is most of what a frame of
    // cached shadows costs.
    if (surface && surface->format() == QImage::Format_ARGB32_Premultiplied && !p.hasClipping() &&
        l.blendMode == BlendMode::normal) {
        if (result.tinted)
            blendTintedOver(*surface, result.image, result.tint, placed->at, p.opacity() * opacity);
        else
            blendSourceOver(*surface, result.image, placed->at, p.opacity() * opacity);
        return;
    }
    // Under clips whose paths are all known (a card's rounded corners over a moving light), the
    // same with their coverage, kept while it stays the same: Qt would hand the blend to its
    // worker threads on every frame.
    if (surface && surface->format() == QImage::Format_ARGB32_Premultiplied && p.hasClipping() && clips.painter == &p &&
        !clips.paths.empty() && l.blendMode == BlendMode::normal && !result.tinted) {
        const QRect area = QRect(placed->at, result.image.size()).intersected(surface->rect());
        const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(p.opacity() * opacity, 0.0, 1.0) * 255));
        if (area.isEmpty() || alpha == 0) return;
        const QImage cover = clipCoverage(area);
        for (int y = 0; y < area.height(); ++y) {
            auto* d = reinterpret_cast<std::uint32_t*>(surface->scanLine(area.top() + y)) + area.left();
            const auto* src =
                reinterpret_cast<const std::uint32_t*>(result.image.constScanLine(area.top() + y - placed->at.y())) +
                (area.left() - placed->at.x());
            const std::uint8_t* k = cover.constScanLine(y);
            // Runs inside the clips go through the four-pixel kernel; the edges pixel by pixel.
            for (int x = 0; x < area.width();) {
                const int run = wholeCoverageEnd(k, x, area.width());
                if (run > x) {
                    sourceOverRow(d + x, src + x, run - x, alpha);
                    x = run;
                    continue;
                }
                const std::uint32_t a = byteMul(k[x], alpha) & 0xFF;
                if (a > 0) {
                    const std::uint32_t v = byteMul(src[x], a);
                    d[x] = v + byteMul(d[x], 255 - (v >> 24));
                }
                ++x;
            }
        }
        return;
    }
    QImage colored = result.tinted ? colorize(result.image, result.tint) : result.image;
    p.save();
    p.resetTransform();
    p.setOpacity(p.opacity() * opacity);
    p.setCompositionMode(compositionFor(l.blendMode));
    p.drawImage(placed->at, colored);
    p.restore();
}

std::optional<Placed> RasterRenderer::Impl::layerResult(const Layer& l, const LayerPlan& plan, const QRect& visible) {
    const AffineTransform& m = plan.m;
    // Cached layers are keyed by their content relative to its first point, the pixel grid
    // phase of that point and the layer's own scale and rotation, so moving a shadow by whole
    // pixels finds it again.
    std::uint64_t key = 0;
    QPoint anchor;
    // A compositing group or a masked layer drawn the same on two frames running (a card's light
    // under its grain while only the text over it changes; a slider's knob under a frosted pill
    // painted again with each frame of the light beneath) is kept from then on, like a marked one;
    // one whose content changes on every frame (a moving light) is never kept.
    const bool keptOnRepeat = !plan.cacheable && (l.compositingGroup || l.mask);
    if (plan.cacheable || keptOnRepeat) {
        ContentHasher hasher;
        hasher.layerBody(l, AffineTransform{});
        if (hasher.hasOrigin) {
            Point d = m.apply(hasher.origin);
            double qx = std::round(d.x * 32) / 32, qy = std::round(d.y * 32) / 32;
            double fx = std::floor(qx), fy = std::floor(qy);
            if (std::abs(fx) < 1e9 && std::abs(fy) < 1e9) {
                anchor = QPoint(static_cast<int>(fx), static_cast<int>(fy));
                hasher.number(qx - fx, 1.0 / 32);
                hasher.number(qy - fy, 1.0 / 32);
                hasher.linear(m);
                key = hasher.h | 1; // never 0, which means "not cached"
            }
        }
        if (key) {
            auto it = cache.find(key);
            if (it != cache.end()) {
                it->second.lastFrame = frame;
                ++stats.cacheHits;
                return Placed{it->second.result, anchor + it->second.offset};
            }
        }
    }

    Rect bounds = drawnBounds(l.content, m);
    double reach = blurReach(plan.sigma);
    if (reach > 0)
        bounds =
            Rect{bounds.minX() - reach, bounds.minY() - reach, bounds.width() + 2 * reach, bounds.height() + 2 * reach};
    if (l.clip) bounds = bounds.intersection(m.apply(l.clip->path.bounds()).insetBy(-1));
    if (l.mask) bounds = bounds.intersection(drawnBounds(*l.mask, m));
    QRect full = toPixels(bounds);
    if (full.isEmpty()) return std::nullopt;
    // What lies beyond the visible part matters only within the blur's reach.
    QRect needed = full.intersected(visible.adjusted(-int(reach), -int(reach), int(reach), int(reach)));
    std::int64_t visibleArea = std::int64_t(visible.width()) * visible.height();
    std::int64_t fullArea = std::int64_t(full.width()) * full.height();
    bool store = key != 0 && fullArea <= std::max<std::int64_t>(4 * visibleArea, 1 << 20) && fullArea <= (1 << 26);
    if (store && keptOnRepeat) {
        store = drawnLastFrame(key);
        if (store) coverageSeen.erase(key);
    }
    QRect region = store ? full : needed;
    if (region.isEmpty() || !region.intersects(visible)) return std::nullopt;

    Offscreen result = renderOffscreen(l, m, region, plan.sigma);
    ++stats.offscreenLayers;
    if (store) {
        cacheBytes += static_cast<std::size_t>(result.image.sizeInBytes());
        cache[key] = CacheEntry{result, region.topLeft() - anchor, frame};
    }
    return Placed{std::move(result), region.topLeft()};
}

// A stack of blurred layers under a mask or clip, as every shadow is drawn, composed row by
// row: each row of the result is built while it is hot in the cache, instead of pass after
// pass over whole images. False when the stack is not of that plain kind.
namespace {

// What a moving light under its grain comes down to, in a region's pixels: one image laid on at
// its own size and tiled grains laid over it.
// Plain wrappers around the image and the grains are looked through; anything else (a clip, an
// effect, any other drawing) is not of this kind.
bool gatherLight(const DisplayList& list, const AffineTransform& m, const QImage& surface, bool animated,
                 LightPieces& out) {
    for (const auto& command : list.commands) {
        if (const auto* image = std::get_if<DrawImage>(&command)) {
            if (out.image || !out.grains.empty() || image->image.isNull() || !(image->opacity >= 1) || m.b != 0 ||
                m.c != 0)
                return false;
            const Bitmap& bitmap = *image->image.bitmap();
            const PixelSize size = image->softScaledTo.value_or(PixelSize{bitmap.width(), bitmap.height()});
            const Rect r = m.apply(image->rect.standardized());
            if (!(std::abs(r.minX() - std::round(r.minX())) < 1e-6) ||
                !(std::abs(r.minY() - std::round(r.minY())) < 1e-6) || !(std::abs(r.width() - size.width) < 1e-6) ||
                !(std::abs(r.height() - size.height) < 1e-6) || !(std::abs(r.minX()) < 1e9) ||
                !(std::abs(r.minY()) < 1e9) || bitmap.isEmpty())
                return false;
            out.image = &bitmap;
            out.picture = image->image;
            out.softScaledTo = image->softScaledTo;
            out.imageAt = QPoint(static_cast<int>(std::round(r.minX())), static_cast<int>(std::round(r.minY())));
            out.animated = animated;
            continue;
        }
        const auto* layer = std::get_if<Layer>(&command);
        if (!layer || layer->clip || layer->mask || layer->blurRadius > 0 || layer->backdropBlurRadius > 0 ||
            layer->compositingGroup || layer->cachesContent || !(layer->opacity > 0))
            return false;
        const LayerPlan plan = planFor(*layer, m);
        if (plan.offscreen || plan.m.b != 0 || plan.m.c != 0) return false;
        if (layer->blendMode == BlendMode::normal && layer->opacity >= 1) {
            if (!gatherLight(layer->content, plan.m, surface, animated || layer->animates, out)) return false;
            continue;
        }
        // A grain: one tiled image over whole pixels, laid on normally or as an overlay.
        if (!out.image || layer->animates || !plan.m.isTranslationOnly() ||
            (layer->blendMode != BlendMode::normal && layer->blendMode != BlendMode::overlay) ||
            layer->content.size() != 1)
            return false;
        const auto* fill = std::get_if<FillPath>(&layer->content.commands.front());
        const auto* paint = fill ? std::get_if<ImagePaint>(&fill->paint) : nullptr;
        if (!paint || paint->image.isNull() || paint->stretchTo) return false;
        const double ox = plan.m.tx + paint->origin.x, oy = plan.m.ty + paint->origin.y;
        if (!(std::abs(ox - std::round(ox)) < 1e-9) || !(std::abs(oy - std::round(oy)) < 1e-9) ||
            !(std::abs(ox) < 1e9) || !(std::abs(oy) < 1e9))
            return false;
        const auto pixels = wholePixelRect(fill->path, plan.m, surface);
        if (!pixels) return false;
        LightPieces::Grain grain;
        grain.tile = paint->image.bitmap();
        grain.texture = paint->image;
        grain.pixels = *pixels;
        grain.left = std::llround(ox);
        grain.top = std::llround(oy);
        // As the painter weighs it: the layer's opacity, then the paint's.
        grain.alpha = static_cast<std::uint32_t>(std::lround(
            std::clamp(std::min(1.0, layer->opacity) * std::clamp(paint->opacity, 0.0, 1.0), 0.0, 1.0) * 255));
        grain.overlay = layer->blendMode == BlendMode::overlay;
        if (grain.tile->width() <= 0 || grain.tile->height() <= 0) return false;
        out.grains.push_back(grain);
    }
    return true;
}

} // namespace

// A moving light under its grain, cut to a mask (the focus ground): each row of the result is the
// light's row (scaled up, when it was drawn at fewer pixels), its grain and its cut, made while it
// is hot, instead of a picture scaled up, a surface cleared, the light laid on, the grain over it
// and the mask applied, pass after pass over the whole window on every frame. The arithmetic is
// that of those passes.
// Made in `into` (of the region's size) when given.
bool RasterRenderer::Impl::composeMovingLight(const Layer& l, const AffineTransform& m, const QRect& region,
                                              Offscreen& out, QImage* into) {
    if (!l.mask || l.clip || l.content.size() != 1) return false;
    const auto* group = std::get_if<Layer>(&l.content.commands.front());
    if (!group || group->blendMode != BlendMode::normal || !(group->opacity >= 1) || group->clip || group->mask ||
        group->blurRadius > 0 || group->backdropBlurRadius > 0 || group->cachesContent)
        return false;
    const LayerPlan plan = planFor(*group, m);
    if (plan.cacheable || plan.m.b != 0 || plan.m.c != 0) return false;
    // Written through `into` itself: a copy of it would write to pixels of its own.
    QImage made;
    if (!into) made = scratch.image(region.size(), QImage::Format_ARGB32_Premultiplied, false);
    QImage& image = into ? *into : made;
    LightPieces pieces;
    const AffineTransform local = plan.m.concatenating(AffineTransform::translation(-region.x(), -region.y()));
    // Only a light that moves: a still one is kept as a group by the usual way.
    if (!gatherLight(group->content, local, image, group->animates, pieces) || !pieces.image || !pieces.animated)
        return false;
    MovingLight light;
    light.mask =
        coverage(l, true, m.concatenating(AffineTransform::translation(-region.x(), -region.y())), region.size());
    const QImage& mask = light.mask;
    const int w = region.width();
    const Bitmap& picture = *pieces.image;
    const PixelSize shown = pieces.softScaledTo.value_or(PixelSize{picture.width(), picture.height()});
    const int ix0 = std::clamp(pieces.imageAt.x(), 0, w), ix1 = std::clamp(pieces.imageAt.x() + shown.width, 0, w);
    // A soft picture drawn at fewer pixels is scaled up a row at a time, as the rows are made; what
    // does so is kept for the light's next frame, of the same size.
    if (pieces.softScaledTo) {
        const int left = ix0 - pieces.imageAt.x(), right = ix1 - pieces.imageAt.x();
        if (lightScale)
            lightScale->reset(picture, shown.width, shown.height, left, right);
        else
            lightScale.emplace(picture, shown.width, shown.height, left, right);
    }
    if (maskRows.key != mask.cacheKey() || maskRows.rows.size() != static_cast<size_t>(region.height())) {
        maskRows.key = mask.cacheKey();
        maskRows.rows.assign(static_cast<size_t>(region.height()), {0, 0, 0, 0, 255});
        for (int y = 0; y < region.height(); ++y) {
            const std::uint8_t* cut = mask.constScanLine(y);
            int s0 = 0, s1 = w;
            while (s0 < s1 && cut[s0] == 0) ++s0;
            while (s1 > s0 && cut[s1 - 1] == 0) --s1;
            // The inside of a shape is even: all of it at its strongest (a mask of part strength,
            // as a ground shown at 85 %, is so all over).
            std::uint8_t top = 0;
            for (int x = s0; x < s1; ++x) top = std::max(top, cut[x]);
            int o0 = s0, o1 = s0;
            while (o0 < s1 && cut[o0] != top) ++o0;
            for (o1 = o0; o1 < s1 && cut[o1] == top;) ++o1;
            // Only one run, as an ellipse has: else all of it is multiplied.
            for (int x = o1; x < s1; ++x)
                if (cut[x] == top) {
                    o0 = o1 = s0;
                    break;
                }
            maskRows.rows[static_cast<size_t>(y)] = {s0, s1, o0, o1, static_cast<int>(top)};
        }
    }
    light.region = region;
    light.shown = shown;
    light.ix0 = ix0;
    light.ix1 = ix1;
    light.soft = pieces.softScaledTo.has_value();
    light.pieces = std::move(pieces);
    // Laid over what lies under it as it is made, in the target's columns.
    RasterRenderer::LightFade* fade = into && lightRows ? lightFade : nullptr;
    const RowFade rowFade = fade ? RowFade{fade->under, fade->faded, fade->alpha}.at(region.left()) : RowFade{};
    for (int y = 0; y < region.height(); ++y) {
        std::pair<int, int> keep{0, 0}, held{0, 0};
        if (fade) keep = fade->keep[region.top() + y];
        const auto [from, to] = makeLightRow(light, light.soft ? &*lightScale : nullptr, y,
                                             reinterpret_cast<std::uint32_t*>(image.scanLine(y)), 0, w,
                                             fade ? &rowFade : nullptr,
                                             {keep.first - region.left(), keep.second - region.left()}, &held);
        if (fade) {
            fade->from = to > from ? region.left() + from : 0;
            fade->to = to > from ? region.left() + to : 0;
            fade->keptFrom = to > from && held.second > held.first ? region.left() + held.first : 0;
            fade->keptTo = to > from && held.second > held.first ? region.left() + held.second : 0;
        }
        // Made in the target's own pixels: the whole row handed on while it is hot.
        if (into && lightRows) (*lightRows)(region.top() + y, 0, lightRowWidth);
    }
    if (fade) fade->from = fade->to = fade->keptFrom = fade->keptTo = 0;
    if (into && lightRows) madeLight = std::move(light);
    if (!into) out.image = std::move(made);
    out.tinted = false;
    return true;
}

std::pair<int, int> RasterRenderer::Impl::makeLightRow(const MovingLight& light, SoftScaleUp* soft, int y,
                                                       std::uint32_t* row, int from, int to, const RowFade* fade,
                                                       std::pair<int, int> keep, std::pair<int, int>* held) {
    if (held) *held = {0, 0};
    // Only the whole row is laid over what lies under it (a part made again is the light alone).
    if (from != 0 || to != light.region.width()) fade = nullptr;
    const LightPieces& pieces = light.pieces;
    const int w = light.region.width();
    const std::uint8_t* cut = light.mask.constScanLine(y);
    // Columns [a, b) of those asked for cleared.
    auto clear = [&](int a, int b) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (b > a) std::memset(row + a, 0, static_cast<size_t>(b - a) * 4);
    };
    // Where the mask lets nothing through, nothing need be made; along its even inside the row is
    // cut by that strength alone (nothing where it lets all through).
    const auto [s0, s1, o0, o1, even] = maskRows.rows[static_cast<size_t>(y)];
    if (s1 <= s0) {
        clear(0, w);
        return {0, 0};
    }
    const int ly = y - pieces.imageAt.y();
    const int c0 = std::max(s0, light.ix0), c1 = std::min(s1, light.ix1);
    if (ly < 0 || ly >= light.shown.height || c1 <= c0) {
        clear(0, w);
    } else {
        clear(0, c0);
        const int a = std::max(c0, from), b = std::min(c1, to);
        if (b > a) {
            if (soft)
                soft->row(ly, a - pieces.imageAt.x(), b - pieces.imageAt.x(), row + a);
            else
                std::memcpy(row + a,
                            pieces.image->data() + static_cast<size_t>(ly) * static_cast<size_t>(pieces.image->width()) +
                                (a - pieces.imageAt.x()),
                            static_cast<size_t>(b - a) * 4);
        }
        clear(c1, w);
    }
    auto wrapped = [](long long v, int size) { return static_cast<int>(((v % size) + size) % size); };
    // A lone overlay grain is cut by the even strength in the same pass, run by run where its
    // runs lie wholly inside the even part: [cutFrom, cutTo) is what was so cut.
    const bool cutWithGrain = even != 255 && pieces.grains.size() == 1 && pieces.grains.front().overlay;
    int cutFrom = o0, cutTo = o0;
    for (const auto& grain : pieces.grains) {
        if (y < grain.pixels.top() || y > grain.pixels.bottom() || grain.alpha == 0) continue;
        const int tw = grain.tile->width();
        const std::uint32_t* source =
            grain.tile->data() +
            static_cast<size_t>(wrapped(y - grain.top, grain.tile->height())) * static_cast<size_t>(tw);
        // In the runs the tile makes, as laid on layer by layer: the kernels' four- and
        // eight-pixel steps round a hair apart from their last pixels.
        // Past the first, each run starts where a tile does: no division for each of them.
        int tx = wrapped(grain.pixels.left() - grain.left, tw);
        for (int x = grain.pixels.left(); x <= grain.pixels.right(); tx = 0) {
            const int n = std::min(tw - tx, grain.pixels.right() + 1 - x);
            if (x + n > s0 && x < s1) {
                const bool asked = x + n > from && x < to;
                // Of a run that meets the columns asked for but not all of it: its steps of sixteen
                // pixels from its start that meet them, or all from the first of these on where they
                // reach its last, shorter step, so that each pixel comes out of the same kernel's
                // step as in the whole run.
                int a = x, b = x + n;
                if (asked && (from > x || to < x + n)) {
                    a = x + (std::max(from, x) - x) / 16 * 16;
                    const int end = std::min(to, x + n), steps = x + n / 16 * 16;
                    b = end <= steps ? x + (end - x + 15) / 16 * 16 : x + n;
                }
                if (cutWithGrain && x >= o0 && x + n <= o1 && (cutTo == cutFrom || cutTo == x)) {
                    if (cutTo == cutFrom) cutFrom = x;
                    if (asked) {
                        const RowFade at = fade ? fade->at(a) : RowFade{};
                        const auto [h0, h1] =
                            overlayCutRow(row + a, source + tx + (a - x), b - a, grain.alpha,
                                          static_cast<std::uint32_t>(even), fade ? &at : nullptr,
                                          {keep.first - a, keep.second - a});
                        // Runs in a row: what each leaves meets what the last left.
                        if (h1 > h0 && held)
                            *held = held->second > held->first
                                        ? std::pair{std::min(held->first, a + h0), std::max(held->second, a + h1)}
                                        : std::pair{a + h0, a + h1};
                    }
                    cutTo = x + n;
                } else if (!asked) {
                } else if (grain.overlay) {
                    overlayRow(row + a, source + tx + (a - x), b - a, grain.alpha);
                } else {
                    sourceOverRow(row + a, source + tx + (a - x), b - a, grain.alpha);
                }
            }
            x += n;
        }
    }
    clear(0, s0);
    clear(s1, w);
    // Each pixel alone from here: only those asked for.
    auto within = [&](int a, int b) { return std::pair<int, int>{std::max(a, from), std::min(b, to)}; };
    if (const auto [a, b] = within(s0, o0); b > a) multiplyRowByCoverage(row + a, cut + a, b - a);
    if (even != 255) {
        if (const auto [a, b] = within(o0, cutFrom); b > a) scaleRow(row + a, b - a, static_cast<std::uint32_t>(even));
        if (const auto [a, b] = within(cutTo, o1); b > a) scaleRow(row + a, b - a, static_cast<std::uint32_t>(even));
    }
    if (const auto [a, b] = within(o1, s1); b > a) multiplyRowByCoverage(row + a, cut + a, b - a);
    if (fade && cutTo > cutFrom) return {cutFrom, cutTo};
    return {0, 0};
}

bool RasterRenderer::Impl::composeStack(const Layer& l, const AffineTransform& m, const QRect& region, Offscreen& out) {
    if (composeMovingLight(l, m, region, out)) return true;
    struct Part {
        Offscreen result;
        QPoint at;
        std::uint32_t alpha;
    };
    std::vector<Part> parts;
    for (const auto& command : l.content.commands) {
        const auto* child = std::get_if<Layer>(&command);
        if (!child || child->blendMode != BlendMode::normal) return false;
    }
    for (const auto& command : l.content.commands) {
        const auto& child = std::get<Layer>(command);
        if (!(child.opacity > 0)) continue;
        LayerPlan plan = planFor(child, m);
        if (!plan.m.isInvertible()) continue;
        auto placed = layerResult(child, plan, region);
        if (!placed) continue;
        auto alpha = static_cast<std::uint32_t>(std::lround(std::min(1.0, child.opacity) * 255));
        parts.push_back({std::move(placed->result), placed->at - region.topLeft(), alpha});
    }
    QImage mask, clip;
    AffineTransform local = m.concatenating(AffineTransform::translation(-region.x(), -region.y()));
    // A mask that stays the same from frame to frame (under a moving light) is kept.
    if (l.mask) mask = coverage(l, true, local, region.size());
    // One layer of the region's size, drawn for this frame alone (a moving light under its
    // grain), is cut to the mask where it lies: no second surface, no copy.
    if (l.mask && !l.clip && parts.size() == 1 && !parts[0].result.tinted && parts[0].alpha == 255 &&
        parts[0].at == QPoint(0, 0) && parts[0].result.image.size() == region.size() &&
        parts[0].result.image.format() == QImage::Format_ARGB32_Premultiplied && parts[0].result.image.isDetached()) {
        QImage& image = parts[0].result.image;
        for (int y = 0; y < region.height(); ++y)
            multiplyRowByCoverage(reinterpret_cast<std::uint32_t*>(image.scanLine(y)), mask.constScanLine(y),
                                  region.width());
        out = std::move(parts[0].result);
        return true;
    }
    if (l.clip) {
        QImage painted = scratch.image(region.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter q(&painted);
            q.setRenderHint(QPainter::Antialiasing);
            q.setTransform(qt::toQt(local));
            q.fillPath(qt::toQt(l.clip->path, l.clip->rule), QBrush(Qt::black));
        }
        clip = alphaOf(painted, false);
    }
    out.image = scratch.image(region.size(), QImage::Format_ARGB32_Premultiplied, false);
    out.tinted = false;
    std::vector<std::array<std::uint32_t, 256>> luts(parts.size());
    std::vector<std::uint32_t> colors(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].result.tinted) continue;
        colors[i] = byteMul(parts[i].result.tint, parts[i].alpha);
        for (std::uint32_t k = 0; k < 256; ++k) luts[i][k] = byteMul(colors[i], k);
    }
    if (l.mask && l.clip) multiplyByCoverage(mask, clip);
    const QImage& cover = l.mask ? mask : clip; // what the stack is cut to, if anything
    const bool cut = l.mask || l.clip;
    const int w = region.width();
    std::vector<std::pair<int, int>> spans; // parts of a row the cut lets through
    for (int y = 0; y < region.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.image.scanLine(y));
        std::memset(row, 0, static_cast<size_t>(w) * 4);
        const std::uint8_t* alpha = cut ? cover.constScanLine(y) : nullptr;
        spans.clear();
        if (!cut) {
            spans.emplace_back(0, w);
        } else {
            for (int x = 0; x < w;) {
                while (x < w && alpha[x] == 0) ++x;
                int start = x;
                while (x < w && alpha[x] != 0) ++x;
                if (x > start) spans.emplace_back(start, x);
            }
        }
        for (auto [s0, s1] : spans) {
            for (size_t i = 0; i < parts.size(); ++i) {
                const Part& part = parts[i];
                int sy = y - part.at.y();
                if (sy < 0 || sy >= part.result.image.height()) continue;
                int x0 = std::max(s0, part.at.x()), x1 = std::min(s1, part.at.x() + part.result.image.width());
                if (x1 <= x0) continue;
                if (part.result.tinted) {
                    const std::uint8_t* k = part.result.image.constScanLine(sy) + (x0 - part.at.x());
                    tintedOverRow(row + x0, k, x1 - x0, colors[i], luts[i].data());
                } else {
                    const auto* src = reinterpret_cast<const std::uint32_t*>(part.result.image.constScanLine(sy)) +
                                      (x0 - part.at.x());
                    sourceOverRow(row + x0, src, x1 - x0, part.alpha);
                }
            }
            if (cut) multiplyRowByCoverage(row + s0, alpha + s0, s1 - s0);
        }
    }
    return true;
}

Offscreen RasterRenderer::Impl::renderOffscreen(const Layer& l, const AffineTransform& m, const QRect& region,
                                                double sigma) {
    Offscreen result;
    if (sigma <= 0 && (l.mask || l.clip) && composeStack(l, m, region, result)) return result;
    AffineTransform local = m.concatenating(AffineTransform::translation(-region.x(), -region.y()));
    QRect inside(0, 0, region.width(), region.height());
    std::optional<Color> sole = sigma > 0 ? soleColor(l.content) : std::nullopt;
    bool clipWhileDrawing = l.clip && sigma <= 0;
    if (sole) {
        // Coverage alone, blurred on one channel and tinted when composited. It is drawn on
        // an ARGB surface, where Qt's fills are quickest, and its alpha taken out. A wide blur
        // runs on a coarse grid anyway, so its coverage is drawn at that size to begin with.
        const int f = blurScale(sigma);
        const QSize drawn((region.width() + f - 1) / f, (region.height() + f - 1) / f);
        QImage painted = scratch.image(drawn, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter q(&painted);
            DisplayList opaque = l.content;
            for (auto& command : opaque.commands) {
                if (auto* fill = std::get_if<FillPath>(&command))
                    fill->paint = Color::black();
                else if (auto* s = std::get_if<StrokePath>(&command))
                    s->paint = Color::black();
            }
            q.setRenderHint(QPainter::Antialiasing);
            AffineTransform toDrawn = local.concatenating(AffineTransform::scale(1.0 / f, 1.0 / f));
            drawList(q, opaque, toDrawn, QRect(QPoint(0, 0), drawn));
        }
        QImage coverage = scratch.image(drawn, QImage::Format_Alpha8, false);
        for (int y = 0; y < drawn.height(); ++y) {
            alphaRow(reinterpret_cast<const std::uint32_t*>(painted.constScanLine(y)), coverage.scanLine(y),
                     drawn.width());
        }
        if (f > 1) {
            result.image = scratch.image(region.size(), QImage::Format_Alpha8, false);
            gaussianBlurFromCoarse(coverage.bits(), static_cast<int>(coverage.bytesPerLine()), result.image.bits(),
                                   region.width(), region.height(), static_cast<int>(result.image.bytesPerLine()), f,
                                   sigma);
            ++stats.blursComputed;
        } else {
            result.image = coverage;
        }
        result.tinted = true;
        result.tint = sole->premultipliedArgb();
    } else {
        result.image = scratch.image(region.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter q(&result.image);
        TrackClips tracking(*this, q);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        if (clipWhileDrawing) {
            q.setTransform(qt::toQt(local));
            q.setClipPath(qt::toQt(l.clip->path, l.clip->rule));
            clipped(q, *l.clip, local);
        }
        drawOnFreshSurface(q, l.content, local, inside);
    }
    if (sigma > 0 && !(result.tinted && blurScale(sigma) > 1)) {
        QImage& img = result.image;
        gaussianBlur(img.bits(), img.width(), img.height(), static_cast<int>(img.bytesPerLine()), result.tinted ? 1 : 4,
                     sigma);
        ++stats.blursComputed;
    }
    if (l.mask) multiplyByCoverage(result.image, coverage(l, true, local, region.size()));
    if (l.clip && !clipWhileDrawing) multiplyByCoverage(result.image, coverage(l, false, local, region.size()));
    return result;
}

// The coverage kept under `key`, if any; otherwise `keep` tells whether the one about to be drawn
// is to be kept: from its second drawing on consecutive frames, so that one which changes on every
// frame (an animated mask) is never kept and leaves no trail of large images behind it.
const QImage* RasterRenderer::Impl::keptCoverage(std::uint64_t key, bool& keep) {
    if (auto it = cache.find(key); it != cache.end()) {
        it->second.lastFrame = frame;
        ++stats.cacheHits;
        return &it->second.result.image;
    }
    keep = drawnLastFrame(key);
    return nullptr;
}

// Whether what `key` names was drawn on the frame before this one; this frame's drawing is noted.
bool RasterRenderer::Impl::drawnLastFrame(std::uint64_t key) {
    auto [seen, added] = coverageSeen.try_emplace(key, frame);
    const bool repeat = !added && seen->second + 1 == frame;
    seen->second = frame;
    return repeat;
}

void RasterRenderer::Impl::keepCoverage(std::uint64_t key, const QImage& image) {
    coverageSeen.erase(key);
    cacheBytes += static_cast<std::size_t>(image.sizeInBytes());
    cache[key] = CacheEntry{Offscreen{image, false, 0}, QPoint(), frame};
}

// What the clips now known let through over `area` of the surface, as an 8-bit coverage of its
// size; kept from its second drawing on, like the masks below.
QImage RasterRenderer::Impl::clipCoverage(const QRect& area) {
    ContentHasher hasher;
    hasher.word(0x636F766572ull);
    for (const QPainterPath& path : clips.paths) {
        hasher.word(static_cast<std::uint64_t>(path.fillRule()));
        hasher.word(static_cast<std::uint64_t>(path.elementCount()));
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            hasher.word(static_cast<std::uint64_t>(e.type));
            hasher.number(e.x - area.x());
            hasher.number(e.y - area.y());
        }
    }
    hasher.word(static_cast<std::uint64_t>(area.width()));
    hasher.word(static_cast<std::uint64_t>(area.height()));
    const std::uint64_t key = hasher.h | 1;
    bool keep = false;
    if (const QImage* kept = keptCoverage(key, keep)) return *kept;
    // Painted where Qt's fills are quickest, and its alpha alone kept.
    QImage painted = scratch.image(area.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter q(&painted);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(-area.x(), -area.y());
        for (const QPainterPath& path : clips.paths) q.setClipPath(path, Qt::IntersectClip);
        q.fillRect(area, Qt::black);
    }
    QImage image = alphaOf(painted, keep);
    if (keep) keepCoverage(key, image);
    return image;
}

// The alpha of `painted` alone, as an 8-bit coverage of its size: its own memory when it is to be
// kept, else the scratch pool's.
QImage RasterRenderer::Impl::alphaOf(const QImage& painted, bool keep) {
    const QSize size = painted.size();
    QImage image = keep ? QImage(size, QImage::Format_Alpha8) : scratch.image(size, QImage::Format_Alpha8, false);
    for (int y = 0; y < size.height(); ++y)
        alphaRow(reinterpret_cast<const std::uint32_t*>(painted.constScanLine(y)), image.scanLine(y), size.width());
    return image;
}

// A layer's mask or clip drawn over a region as an 8-bit coverage, kept while frames draw it the
// same: a light that moves under a fixed mask redraws its layer on every frame, and its mask need
// not be. Only its alpha is ever used, so only that is kept: a quarter of the painted surface.
QImage RasterRenderer::Impl::coverage(const Layer& l, bool ofMask, const AffineTransform& local, QSize size) {
    ContentHasher hasher;
    hasher.word(ofMask ? 0x6D61736Bull : 0x636C6970ull);
    if (ofMask) {
        hasher.list(*l.mask, local);
    } else {
        hasher.word(static_cast<std::uint64_t>(l.clip->rule));
        hasher.path(l.clip->path, local);
    }
    // Where it lies in the region, not only its shape.
    hasher.number(hasher.hasOrigin ? hasher.origin.x : 0);
    hasher.number(hasher.hasOrigin ? hasher.origin.y : 0);
    hasher.word(static_cast<std::uint64_t>(size.width()));
    hasher.word(static_cast<std::uint64_t>(size.height()));
    const std::uint64_t key = hasher.h | 1;
    bool keep = false;
    if (const QImage* kept = keptCoverage(key, keep)) return *kept;
    // Painted where Qt's fills are quickest; the surface goes back to the pool.
    QImage painted = scratch.image(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter q(&painted);
        q.setRenderHint(QPainter::Antialiasing);
        if (ofMask) {
            q.setRenderHint(QPainter::SmoothPixmapTransform);
            drawOnFreshSurface(q, *l.mask, local, QRect(QPoint(0, 0), size));
        } else {
            q.setTransform(qt::toQt(local));
            q.fillPath(qt::toQt(l.clip->path, l.clip->rule), QBrush(Qt::black));
        }
    }
    QImage image = alphaOf(painted, keep);
    if (keep) keepCoverage(key, image);
    return image;
}

RasterRenderer::RasterRenderer() : impl_(std::make_unique<Impl>()) {}
RasterRenderer::~RasterRenderer() = default;

void RasterRenderer::render(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes,
                            double scale) {
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return;
    QImage target(reinterpret_cast<uchar*>(pixels), width, height, strideBytes, QImage::Format_ARGB32_Premultiplied);
    impl_->render(list, target, scale, QPoint(0, 0));
}

void RasterRenderer::render(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes,
                            double scale, int originX, int originY) {
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return;
    QImage target(reinterpret_cast<uchar*>(pixels), width, height, strideBytes, QImage::Format_ARGB32_Premultiplied);
    impl_->render(list, target, scale, QPoint(originX, originY));
}

void RasterRenderer::renderCleared(const DisplayList& list, std::uint32_t* pixels, int width, int height,
                                   int strideBytes, double scale, int originX, int originY) {
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return;
    QImage target(reinterpret_cast<uchar*>(pixels), width, height, strideBytes, QImage::Format_ARGB32_Premultiplied);
    impl_->render(list, target, scale, QPoint(originX, originY), true);
}

namespace {

// Whether `list` is one layer with a mask, inside layers that only hold it: nothing is drawn after it.
bool onlyAMaskedLayer(const DisplayList& list) {
    const DisplayList* level = &list;
    while (level->size() == 1) {
        const auto* l = std::get_if<Layer>(&level->commands.front());
        if (!l || l->backdropBlurRadius > 0) return false;
        if (l->mask) return true;
        level = &l->content;
    }
    return false;
}

} // namespace

bool RasterRenderer::renderLight(const DisplayList& list, std::uint32_t* pixels, int width, int height,
                                 int strideBytes, double scale, int originX, int originY,
                                 const std::function<void(int, int, int)>& made, LightFade* fade) {
    impl_->lightRows = onlyAMaskedLayer(list) ? &made : nullptr;
    impl_->lightFade = fade && fade->under && fade->faded && fade->keep ? fade : nullptr;
    if (fade) fade->from = fade->to = fade->keptFrom = fade->keptTo = 0;
    impl_->lightRowsHanded = false;
    renderCleared(list, pixels, width, height, strideBytes, scale, originX, originY);
    impl_->lightRows = nullptr;
    impl_->lightFade = nullptr;
    return std::exchange(impl_->lightRowsHanded, false);
}

bool RasterRenderer::lightPart(int x, int y, int width, int height,
                               const std::function<void(int y, const std::uint32_t* row)>& made) {
    if (!impl_->madeLight) return false;
    const Impl::MovingLight& light = *impl_->madeLight;
    const QRect part = QRect(x, y, width, height).intersected(QRect(QPoint(0, 0), light.target));
    if (part.isEmpty()) return true;
    // Columns of the target; those beyond the light's region stay clear.
    std::vector<std::uint32_t>& row = impl_->partRow;
    if (row.size() != static_cast<size_t>(light.target.width())) row.assign(static_cast<size_t>(light.target.width()), 0);
    const QRect region = light.region;
    const int from = std::max(part.left(), region.left()) - region.left();
    const int to = std::min(part.right(), region.right()) + 1 - region.left();
    // Only the part's columns scaled up: the taps of each column are as for the whole row. Kept
    // for the next part of the same columns (the figures of a countdown, frame after frame).
    SoftScaleUp* soft = nullptr;
    const int left = std::max(from, light.ix0) - light.pieces.imageAt.x();
    const int right = std::min(to, light.ix1) - light.pieces.imageAt.x();
    if (light.soft && right > left) {
        if (impl_->partScale)
            impl_->partScale->reset(*light.pieces.image, light.shown.width, light.shown.height, left, right);
        else
            impl_->partScale.emplace(*light.pieces.image, light.shown.width, light.shown.height, left, right);
        soft = &*impl_->partScale;
    }
    for (int py = part.top(); py <= part.bottom(); ++py) {
        if (py < region.top() || py > region.bottom() || to <= from)
            std::fill_n(row.begin() + part.left(), part.width(), 0u);
        else
            impl_->makeLightRow(light, soft, py - region.top(), row.data() + region.left(), from, to);
        made(py, row.data() + part.left());
    }
    return true;
}

const RenderStats& RasterRenderer::lastStats() const { return impl_->stats; }

void RasterRenderer::setCacheLimits(std::size_t bytes, int framesUnused) {
    impl_->byteLimit = bytes;
    impl_->framesUnused = std::max(0, framesUnused);
}

void RasterRenderer::clearCache() {
    impl_->cache.clear();
    impl_->coverageSeen.clear();
    impl_->cacheBytes = 0;
}

void RasterRenderer::releaseMemory() {
    clearCache();
    impl_->madeLight.reset();
    impl_->partRow = std::vector<std::uint32_t>();
    impl_->partScale.reset();
    impl_->maskRows = {};
    impl_->lightScale.reset();
    impl_->scratch.releaseFree();
}

} // namespace ui
