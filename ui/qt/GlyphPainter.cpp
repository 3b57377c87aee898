#include "ui/qt/GlyphPainter.hpp"

#include "ui/draw/RasterInternals.hpp"
#include "ui/qt/QtBridge.hpp"
#include "ui/text/Font.hpp"

#include <QImage>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ui::qt {

namespace {

struct GlyphKey {
    const FontFace* face;
    std::uint32_t glyph;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const noexcept {
        return static_cast<std::size_t>(
            raster::mix64(reinterpret_cast<std::uintptr_t>(k.face) ^ (std::uint64_t{k.glyph} << 40)));
    }
};

// Outlines converted once per face and glyph; faces stay registered for the whole process. Looked
// up once per glyph drawn, so by hash: a walk down a tree of every glyph seen was a chain of misses.
const QPainterPath& glyphPath(const FontFace& face, std::uint32_t glyph) {
    static std::unordered_map<GlyphKey, QPainterPath, GlyphKeyHash> cache;
    const GlyphKey key{&face, glyph};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache.emplace(key, toQt(face.outline(glyph))).first->second;
}

// A glyph's coverage as the rasteriser makes it on a surface: at one size and shape of the
// transform, and one place within a pixel. The same text drawn again (a window repainted after a
// change elsewhere) is then a tinted copy of it instead of a new fill of its outline.
struct MaskKey {
    const FontFace* face;
    std::uint32_t glyph;
    double a, b, c, d, fx, fy;
    bool operator==(const MaskKey&) const = default;
};

struct MaskKeyHash {
    std::size_t operator()(const MaskKey& k) const noexcept {
        std::uint64_t h = raster::mix64(reinterpret_cast<std::uintptr_t>(k.face) ^ (std::uint64_t{k.glyph} << 40));
        for (const double v : {k.a, k.b, k.c, k.d, k.fx, k.fy}) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = raster::mix64(h ^ bits);
        }
        return static_cast<std::size_t>(h);
    }
};

struct Mask {
    QImage coverage; // Format_Alpha8; null when the glyph covers nothing
    QPoint offset;   // of its top-left pixel from the whole-pixel part of the glyph's origin
};

constexpr std::size_t kMasksKept = 8192;
// Coverage bytes kept at most: a few screens of text, also of large figures.
constexpr std::size_t kMaskBytesKept = std::size_t{8} << 20;
// Places seen once, remembered at most.
constexpr std::size_t kPlacesSeenKept = 4096;

// The mask of a glyph at a place, kept only from its second drawing there: a glyph drawn at a place
// once (a figure rolling through a countdown's frames) keeps nothing. The first drawing still goes
// through a mask, so a glyph's pixels are the same whether its mask was kept or not; the pointer
// holds until the next call.
// With `cached` false it only makes the mask (the caller keeps it).
const Mask* glyphMask(const MaskKey& key, const QPainterPath& path, bool cached = true) {
    static std::unordered_map<MaskKey, Mask, MaskKeyHash> masks;
    static std::unordered_set<MaskKey, MaskKeyHash> seen;
    static std::size_t bytes = 0;
    static Mask once;
    bool keep = false;
    if (cached) {
        if (auto it = masks.find(key); it != masks.end()) return &it->second;
        if (seen.insert(key).second) {
            if (seen.size() > kPlacesSeenKept) {
                seen.clear();
                seen.insert(key);
            }
        } else {
            seen.erase(key);
            keep = true;
            if (masks.size() >= kMasksKept || bytes >= kMaskBytesKept) {
                masks.clear();
                bytes = 0;
            }
        }
    }

    Mask mask;
    const QTransform linear(key.a, key.b, key.c, key.d, key.fx, key.fy);
    const QRectF bounds = linear.mapRect(path.controlPointRect());
    if (bounds.isValid() && std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && bounds.width() < 4096 &&
        bounds.height() < 4096) {
        // A pixel of room on each side for the antialiased edge.
        const int left = static_cast<int>(std::floor(bounds.left())) - 1;
        const int top = static_cast<int>(std::floor(bounds.top())) - 1;
        const int width = static_cast<int>(std::ceil(bounds.right())) + 1 - left;
        const int height = static_cast<int>(std::ceil(bounds.bottom())) + 1 - top;
        // Filled the way a surface is, in opaque white: each pixel's alpha is then its coverage.
        QImage painted(width, height, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setTransform(QTransform(key.a, key.b, key.c, key.d, key.fx - left, key.fy - top));
            p.fillPath(path, QBrush(Qt::white));
        }
        mask.coverage = QImage(width, height, QImage::Format_Alpha8);
        for (int y = 0; y < height; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(painted.constScanLine(y));
            std::uint8_t* to = mask.coverage.scanLine(y);
            for (int x = 0; x < width; ++x) to[x] = static_cast<std::uint8_t>(from[x] >> 24);
        }
        mask.offset = QPoint(left, top);
    }
    if (!keep) {
        once = std::move(mask);
        return &once;
    }
    bytes += static_cast<std::size_t>(mask.coverage.sizeInBytes());
    return &masks.emplace(key, std::move(mask)).first->second;
}

// The whole pixels of a device clip that is a rectangle on whole pixels, else nothing.
std::optional<QRect> wholePixelRectangle(const QPainterPath& clip) {
    const QRectF box = clip.boundingRect();
    const auto whole = [](double v) { return std::isfinite(v) && std::abs(v - std::round(v)) < 1e-9; };
    if (!whole(box.left()) || !whole(box.top()) || !whole(box.right()) || !whole(box.bottom())) return std::nullopt;
    // A rectangle: nothing but its corners (the closing point repeats the first).
    if (clip.elementCount() > 5) return std::nullopt;
    for (int i = 0; i < clip.elementCount(); ++i) {
        const QPainterPath::Element e = clip.elementAt(i);
        if (e.isCurveTo() || !(std::abs(e.x - box.left()) < 1e-9 || std::abs(e.x - box.right()) < 1e-9) ||
            !(std::abs(e.y - box.top()) < 1e-9 || std::abs(e.y - box.bottom()) < 1e-9))
            return std::nullopt;
    }
    return QRect(QPoint(static_cast<int>(std::round(box.left())), static_cast<int>(std::round(box.top()))),
                 QPoint(static_cast<int>(std::round(box.right())) - 1, static_cast<int>(std::round(box.bottom())) - 1));
}

// The surface the painter draws on, and the whole pixels drawing may touch, when glyphs may be laid
// on it from their masks: plain source-over onto premultiplied pixels, no opacity, and nothing
// clipping but rectangles on whole pixels, where a fill of the outline comes to the same pixels.
// Other clips, when known (`clips`), go to `curved`: a glyph lies within them or is filled.
QImage* maskableSurface(QPainter& painter, const std::vector<QPainterPath>* clips, QRect& drawable,
                        std::vector<const QPainterPath*>& curved) {
    auto* surface = dynamic_cast<QImage*>(painter.device());
    if (!surface || surface->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) return nullptr;
    drawable = surface->rect();
    if (!painter.hasClipping()) return surface;
    if (clips && !clips->empty()) {
        for (const QPainterPath& clip : *clips) {
            if (const auto pixels = wholePixelRectangle(clip)) {
                drawable = drawable.intersected(*pixels);
            } else {
                const QRectF box = clip.boundingRect();
                if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.right()) ||
                    !std::isfinite(box.bottom()))
                    return nullptr;
                curved.push_back(&clip);
            }
        }
        return surface;
    }
    const auto pixels = wholePixelRectangle(painter.deviceTransform().map(painter.clipPath()));
    if (!pixels) return nullptr;
    drawable = drawable.intersected(*pixels);
    return surface;
}

// Whether every pixel of `area` lies wholly inside each clip, so that the clip leaves its coverage
// as it is: a pixel of margin for the rasteriser's own flattening of the clip's curves.
bool wellInside(const QRect& area, const std::vector<const QPainterPath*>& curved) {
    const QRectF around = QRectF(area).adjusted(-1, -1, 1, 1);
    for (const QPainterPath* clip : curved)
        if (!clip->contains(around)) return false;
    return true;
}

// Whether x lies well within the range of whole pixels an int holds.
bool placeable(double x) { return std::isfinite(x) && std::abs(x) < 1e8; }

// A filled outline's coverage at one shape of the transform and one place within a pixel.
struct FillKey {
    QPainterPath path;
    double a, b, c, d, fx, fy;
    bool operator==(const FillKey&) const = default;
};

struct FillKeyHash {
    std::size_t operator()(const FillKey& k) const noexcept {
        std::uint64_t h = raster::mix64(static_cast<std::uint64_t>(k.path.elementCount()) ^
                                        (std::uint64_t{k.path.fillRule() == Qt::WindingFill} << 40));
        auto add = [&h](double v) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = raster::mix64(h ^ bits);
        };
        for (const double v : {k.a, k.b, k.c, k.d, k.fx, k.fy}) add(v);
        for (int i = 0; i < k.path.elementCount(); ++i) {
            const QPainterPath::Element e = k.path.elementAt(i);
            add(e.x);
            add(e.y);
        }
        return static_cast<std::size_t>(h);
    }
};

// Outlines kept at most, and their coverage bytes: the few shapes a screen repaints frame after frame.
constexpr std::size_t kFillsKept = 256;
constexpr std::size_t kFillBytesKept = std::size_t{4} << 20;
// Larger fills (a window's whole ground) are left to the rasteriser: their coverage would cost more
// memory than the fill costs time.
constexpr double kFillPixelsKept = 256.0 * 256.0;

} // namespace

bool fillFromKeptCoverage(QPainter& painter, const QPainterPath& path, const AffineTransform& transform,
                          const QColor& color) {
    static std::unordered_map<FillKey, Mask, FillKeyHash> kept;
    static std::unordered_set<FillKey, FillKeyHash> seen;
    static std::size_t bytes = 0;
    if (path.isEmpty() || !placeable(transform.tx) || !placeable(transform.ty)) return false;
    QRect drawable;
    std::vector<const QPainterPath*> curved;
    QImage* surface = maskableSurface(painter, nullptr, drawable, curved);
    if (!surface || !curved.empty()) return false;
    const QRectF bounds = toQt(transform).mapRect(path.controlPointRect());
    if (!(bounds.width() * bounds.height() <= kFillPixelsKept)) return false;
    const double wholeX = std::floor(transform.tx);
    const double wholeY = std::floor(transform.ty);
    FillKey key{path, transform.a, transform.b, transform.c, transform.d, transform.tx - wholeX, transform.ty - wholeY};
    auto found = kept.find(key);
    if (found == kept.end()) {
        // Kept from its second fill at a place: a shape filled once (one that moves) keeps nothing.
        if (seen.insert(key).second) {
            if (seen.size() > kFillsKept) {
                seen.clear();
                seen.insert(key);
            }
            return false;
        }
        seen.erase(key);
        if (kept.size() >= kFillsKept || bytes >= kFillBytesKept) {
            kept.clear();
            bytes = 0;
        }
        const MaskKey shape{nullptr, 0, key.a, key.b, key.c, key.d, key.fx, key.fy};
        Mask mask = *glyphMask(shape, path, false);
        bytes += static_cast<std::size_t>(mask.coverage.sizeInBytes());
        found = kept.emplace(std::move(key), std::move(mask)).first;
    }
    const Mask& mask = found->second;
    if (mask.coverage.isNull()) return true;
    // The colour as the rasteriser premultiplies a solid brush, and its tints by coverage.
    const std::uint32_t tint = QBrush(color).color().rgba64().premultiplied().toArgb32();
    std::uint32_t lut[256];
    for (std::uint32_t k = 0; k < 256; ++k) lut[k] = raster::byteMul(tint, k);
    const QPoint at = mask.offset + QPoint(static_cast<int>(wholeX), static_cast<int>(wholeY));
    const QRect area = QRect(at, mask.coverage.size()).intersected(drawable);
    std::uint8_t* bits = surface->bits();
    const qsizetype stride = surface->bytesPerLine();
    const std::uint8_t* coverage = mask.coverage.constBits();
    const qsizetype coverageStride = mask.coverage.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bits + y * stride) + area.left();
        const std::uint8_t* k = coverage + (y - at.y()) * coverageStride + (area.left() - at.x());
        raster::tintedOverRow(row, k, area.width(), tint, lut);
    }
    return true;
}

namespace {

// The box of a glyph's picture in em from its origin.
QRectF pictureBox(const FontFace::ColorGlyph& g) {
    return {g.left, g.top, g.pixels.width() / g.pixelsPerEm, g.pixels.height() / g.pixelsPerEm};
}

// How far the i-th glyph sits below the baseline.
double riseOf(const TextRun& run, size_t i) { return i < run.glyphY.size() ? run.glyphY[i] : 0.0; }

} // namespace

QRectF glyphsBox(const TextRun& run) {
    QRectF box;
    if (!run.face) return box;
    for (size_t i = 0; i < run.glyphs.size() && i < run.glyphX.size(); ++i) {
        QRectF r;
        if (const auto* picture = run.face->colorGlyph(run.glyphs[i])) {
            r = pictureBox(*picture);
        } else {
            const QPainterPath& path = glyphPath(*run.face, run.glyphs[i]);
            if (path.isEmpty()) continue;
            r = path.controlPointRect();
        }
        const QRectF placed(run.origin.x + run.glyphX[i] + r.left() * run.fontSize,
                            run.origin.y + riseOf(run, i) + r.top() * run.fontSize, r.width() * run.fontSize,
                            r.height() * run.fontSize);
        box = box.isNull() ? placed.normalized() : box.united(placed.normalized());
    }
    return box;
}

void drawGlyphs(QPainter& painter, const TextRun& run, const AffineTransform& transform,
                const std::vector<QPainterPath>* clips) {
    if (!run.face || run.glyphs.empty() || !(run.fontSize > 0)) return;
    QBrush brush(toQt(run.color));
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRect drawable;
    std::vector<const QPainterPath*> curved;
    QImage* surface = maskableSurface(painter, clips, drawable, curved);
    // The colour as the rasteriser premultiplies a solid brush, and its tints by coverage.
    const std::uint32_t tint = brush.color().rgba64().premultiplied().toArgb32();
    std::uint32_t lut[256];
    if (surface)
        for (std::uint32_t k = 0; k < 256; ++k) lut[k] = raster::byteMul(tint, k);
    // Rows by address: asking the image for each row of each glyph checked its sharing every time.
    std::uint8_t* surfaceBits = surface ? surface->bits() : nullptr;
    const qsizetype stride = surface ? surface->bytesPerLine() : 0;
    // Under a curved clip, the run's whole box is tried first: text well inside a rounded card
    // needs no test glyph by glyph.
    QRect inside; // pixels known to lie well inside every curved clip
    if (surface && !curved.empty()) {
        const Rect box = transform.apply(run.bounds().insetBy(-run.fontSize));
        if (placeable(box.minX()) && placeable(box.minY()) && placeable(box.maxX()) && placeable(box.maxY())) {
            const QRect pixels(
                QPoint(static_cast<int>(std::floor(box.minX())), static_cast<int>(std::floor(box.minY()))),
                QPoint(static_cast<int>(std::ceil(box.maxX())), static_cast<int>(std::ceil(box.maxY()))));
            if (wellInside(pixels, curved)) inside = pixels;
        }
    }
    for (size_t i = 0; i < run.glyphs.size() && i < run.glyphX.size(); ++i) {
        if (const auto* picture = run.face->colorGlyph(run.glyphs[i])) {
            // A picture glyph keeps its own colours, scaled from its strike to the size set.
            const QRectF r = pictureBox(*picture);
            const double s = run.fontSize;
            painter.save();
            painter.setTransform(toQt(transform));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setOpacity(painter.opacity() * std::clamp(run.color.alpha, 0.0, 1.0));
            painter.drawImage(QRectF(run.origin.x + run.glyphX[i] + r.left() * s,
                                     run.origin.y + riseOf(run, i) + r.top() * s, r.width() * s, r.height() * s),
                              wrap(picture->pixels));
            painter.restore();
            continue;
        }
        const QPainterPath& path = glyphPath(*run.face, run.glyphs[i]);
        if (path.isEmpty()) continue;
        AffineTransform t =
            AffineTransform::scale(run.fontSize, run.fontSize)
                .concatenating(AffineTransform::translation(run.origin.x + run.glyphX[i], run.origin.y + riseOf(run, i)))
                .concatenating(transform);
        if (surface && placeable(t.tx) && placeable(t.ty)) {
            const double wholeX = std::floor(t.tx);
            const double wholeY = std::floor(t.ty);
            const Mask* mask =
                glyphMask({run.face.get(), run.glyphs[i], t.a, t.b, t.c, t.d, t.tx - wholeX, t.ty - wholeY}, path);
            if (mask->coverage.isNull()) continue;
            const QPoint at = mask->offset + QPoint(static_cast<int>(wholeX), static_cast<int>(wholeY));
            const QRect covered(at, mask->coverage.size());
            if (!curved.empty() && !inside.contains(covered) && !wellInside(covered, curved)) {
                painter.setTransform(toQt(t));
                painter.fillPath(path, brush);
                continue;
            }
            const QRect area = QRect(at, mask->coverage.size()).intersected(drawable);
            const std::uint8_t* coverage = mask->coverage.constBits();
            const qsizetype coverageStride = mask->coverage.bytesPerLine();
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(surfaceBits + y * stride) + area.left();
                const std::uint8_t* k = coverage + (y - at.y()) * coverageStride + (area.left() - at.x());
                raster::tintedOverRow(row, k, area.width(), tint, lut);
            }
            continue;
        }
        painter.setTransform(toQt(t));
        painter.fillPath(path, brush);
    }
}

} // namespace ui::qt
