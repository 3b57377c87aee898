/*
 * Draws a display list into a 32-bit premultiplied image with QPainter, keeping finished blurred
 * layers between frames. Impl::render walks the list through drawList, and layers recurse through
 * drawLayer, which either draws straight into the current painter or has renderOffscreen build an
 * image and composites that. ContentHasher makes the cache keys, so whatever changes the pixels of
 * a cached layer has to go into its hash. The frame counter advances before drawing and evict runs
 * after it, so entries used in the current frame carry its number when their age is judged.
 */
#include "ui/RasterRenderer.hpp"

#include "ui/Blur.hpp"
#include "ui/qt/QtBridge.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {
namespace {

// Scrambles the bits so that close inputs, such as small indices and quantised coordinates, give
// widely different words.
std::uint64_t mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A content key of a layer that does not change when the whole layer moves: every point is
// taken relative to the first one seen, after mapping into the layer's space.
struct ContentHasher {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    bool hasOrigin = false;
    Point origin;

    // Each word is chained into the previous state, so the order of the calls is part of the key.
    void word(std::uint64_t v) { h = mix64(h ^ v); }
    // Rounds to a step so that tiny floating-point noise does not change the key: 0.5 with the
    // default step becomes 512. NaN, infinities and values too large for llround share one marker
    // word.
    void number(double v, double quantum = 1.0 / 1024) {
        double q = v / quantum;
        word(std::isfinite(q) && std::abs(q) < 9e18 ? static_cast<std::uint64_t>(std::llround(q)) : 0x7FF8DEADull);
    }
    // The first point hashes as 0, 0 and becomes the origin. If points at 100 and 130 move to 200
    // and 230, both cases hash 0 and 30.
    void point(Point p, const AffineTransform& t) {
        Point q = t.apply(p);
        if (!hasOrigin) {
            hasOrigin = true;
            origin = q;
        }
        number(q.x - origin.x);
        number(q.y - origin.y);
    }
    // Leaves out the translation, which would make the key change on every move.
    void linear(const AffineTransform& t) {
        for (double v : {t.a, t.b, t.c, t.d}) number(v, 1e-6);
    }
    void text(std::string_view s) {
        // The length goes first so that two strings hashed in a row cannot trade characters: "ab",
        // "c" differs from "a", "bc".
        word(s.size());
        for (char c : s) word(static_cast<unsigned char>(c));
    }
    void color(const Color& c) {
        for (double v : {c.red, c.green, c.blue, c.alpha}) number(v, 1.0 / 4096);
    }
    void path(const Path& p, const AffineTransform& t) {
        word(p.elements().size());
        for (const auto& e : p.elements()) {
            word(static_cast<std::uint64_t>(e.verb));
            // Only the points the verb uses are hashed; a close has none, and verbs not named here
            // have one.
            int n = e.verb == Path::Verb::close ? 0 : e.verb == Path::Verb::quad ? 2 : e.verb == Path::Verb::cubic ? 3 : 1;
            for (int i = 0; i < n; ++i) point(e.points[i], t);
        }
    }
    void stops(const std::vector<GradientStop>& s) {
        word(s.size());
        for (const auto& stop : s) {
            color(stop.color);
            number(stop.location);
        }
    }
    void paint(const Paint& p, const AffineTransform& t) {
        // The kind of paint goes first, so different kinds with equal numbers stay apart.
        word(p.index());
        if (const auto* c = std::get_if<Color>(&p)) {
            color(*c);
        } else if (const auto* g = std::get_if<LinearGradient>(&p)) {
            point(g->start, t);
            point(g->end, t);
            stops(g->stops);
        } else if (const auto* r = std::get_if<RadialGradient>(&p)) {
            // The gradient's own transform is applied before the layer's. The radii are hashed
            // unscaled, so the linear part of the combined transform has to be hashed with them.
            point(r->transform.apply(r->center), t);
            linear(r->transform.concatenating(t));
            number(r->startRadius);
            number(r->endRadius);
            stops(r->stops);
        } else {
            const auto& i = std::get<ImagePaint>(p);
            // An image enters the key by its id, not its pixels, so the key notices a changed
            // picture only through a changed id.
            word(i.image.id());
            point(i.origin, t);
            // The presence of an optional part is hashed before its content, so a missing part and
            // a present one take different paths through the hash.
            word(i.stretchTo.has_value());
            if (i.stretchTo) {
                point(i.stretchTo->origin, t);
                point({i.stretchTo->maxX(), i.stretchTo->maxY()}, t);
            }
            number(i.opacity);
        }
    }
    void list(const DisplayList& l, const AffineTransform& t);
    void layer(const Layer& l, const AffineTransform& parent) {
        // The layer's transform applies first and then the parent's, the same order drawLayer
        // uses.
        AffineTransform m = l.transform.concatenating(parent);
        linear(m);
        number(l.opacity);
        word(static_cast<std::uint64_t>(l.blendMode));
        number(l.blurRadius);
        word(l.compositingGroup);
        word(l.clip.has_value());
        if (l.clip) {
            word(static_cast<std::uint64_t>(l.clip->rule));
            path(l.clip->path, m);
        }
        word(l.mask.has_value());
        if (l.mask) list(*l.mask, m);
        list(l.content, m);
    }
};

void ContentHasher::list(const DisplayList& l, const AffineTransform& t) {
    word(l.commands.size());
    for (const auto& command : l.commands) {
        word(command.index());
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillPath>) {
                    path(c.path, t);
                    paint(c.paint, t);
                    // The antialiasing flag takes the lowest bit and the rule the bits above it.
                    word(static_cast<std::uint64_t>(c.rule) * 2 + c.antialiased);
                } else if constexpr (std::is_same_v<T, StrokePath>) {
                    path(c.path, t);
                    paint(c.paint, t);
                    // Pen width and dashes are scaled by the transform, which the path's points
                    // alone do not reveal.
                    linear(t);
                    number(c.style.width);
                    // Bit 0 holds antialiasing, the join starts at bit 1 and the cap at bit 4,
                    // which leaves the join room for values 0 to 7.
                    word(static_cast<std::uint64_t>(c.style.cap) * 16 + static_cast<std::uint64_t>(c.style.join) * 2 +
                         c.antialiased);
                    number(c.style.miterLimit);
                    for (double d : c.style.dash) number(d);
                    number(c.style.dashPhase);
                } else if constexpr (std::is_same_v<T, TextRun>) {
                    text(c.text);
                    text(c.fontName);
                    point(c.origin, t);
                    linear(t);
                    for (double v : {c.width, c.ascent, c.descent, c.fontSize}) number(v);
                    color(c.color);
                } else if constexpr (std::is_same_v<T, DrawImage>) {
                    word(c.image.id());
                    point(c.rect.origin, t);
                    // The opposite corner is mapped as well, so a change of size alters the key
                    // even when the origin stays.
                    point({c.rect.maxX(), c.rect.maxY()}, t);
                    number(c.opacity);
                    word(c.smooth);
                } else {
                    layer(c, t);
                }
            },
            command.variant());
    }
}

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

// A single command that is not a layer has no siblings to overlap, so opacity and blend mode can
// be applied to it directly.
bool isSimple(const DisplayList& l) {
    return l.commands.size() == 1 && !std::holds_alternative<Layer>(l.commands.front().variant());
}

// The one solid colour every command of the list paints with, if there is one: such content
// is blurred as a one-channel coverage mask and coloured afterwards.
std::optional<Color> soleColor(const DisplayList& l) {
    std::optional<Color> found;
    for (const auto& command : l.commands) {
        // Stays null for text, images and nested layers, any of which rules out the one-colour
        // route. An empty list also yields no colour.
        const Paint* paint = nullptr;
        if (const auto* f = std::get_if<FillPath>(&command)) paint = &f->paint;
        else if (const auto* s = std::get_if<StrokePath>(&command)) paint = &s->paint;
        if (!paint) return std::nullopt;
        const auto* c = std::get_if<Color>(paint);
        if (!c || (found && !(*found == *c))) return std::nullopt;
        found = *c;
    }
    return found;
}

QRect toPixels(const Rect& r) {
    Rect i = r.integral();
    if (i.isEmpty()) return {};
    // Keeps the casts to int in range. The test is a negated "all within limits", so a NaN
    // coordinate fails it and gives an empty rectangle.
    constexpr double limit = 1 << 24;
    if (!(std::abs(i.minX()) < limit && std::abs(i.minY()) < limit && i.width() < limit && i.height() < limit)) return {};
    return QRect(static_cast<int>(i.minX()), static_cast<int>(i.minY()), static_cast<int>(i.width()),
                 static_cast<int>(i.height()));
}


// A finished offscreen layer, before its opacity and blend mode, which are applied each time it is
// drawn.
struct CacheEntry {
    QImage image;
    QPoint offset;  // of the image's top left from the anchor pixel
    // Frame number of the last use, which evict compares with the current frame.
    std::uint64_t lastFrame = 0;
};

}  // namespace

struct RasterRenderer::Impl {
    std::unordered_map<std::uint64_t, CacheEntry> cache;
    // Sum of sizeInBytes over the images in cache. Every insert, erase and clear has to adjust it
    // along with the map.
    std::size_t cacheBytes = 0;
    std::size_t byteLimit = 96u << 20;
    // With 8, an entry last used in frame 10 survives frame 18 and is dropped at the end of frame
    // 19.
    int framesUnused = 8;
    std::uint64_t frame = 0;
    RenderStats stats;

    void render(const DisplayList& list, QImage& target, double scale);
    void drawList(QPainter& p, const DisplayList& list, const AffineTransform& m, const QRect& visible);
    void drawFill(QPainter& p, const FillPath& f, const AffineTransform& m);
    void drawStroke(QPainter& p, const StrokePath& s, const AffineTransform& m);
    void drawText(QPainter& p, const TextRun& t, const AffineTransform& m);
    void drawImage(QPainter& p, const DrawImage& d, const AffineTransform& m);
    void drawLayer(QPainter& p, const Layer& l, const AffineTransform& parent, const QRect& visible);
    QImage renderOffscreen(const Layer& l, const AffineTransform& m, const QRect& region, double sigma);
    void evict();
};

void RasterRenderer::Impl::render(const DisplayList& list, QImage& target, double scale) {
    stats = {};
    ++frame;
    // A scale that is zero, negative, NaN or infinite falls back to 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    {
        // The inner scope ends the painter before the cache is trimmed and the caller reads the
        // pixels. The target is not cleared first; the list is drawn over what it holds.
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawList(p, list, AffineTransform::scale(scale, scale), target.rect());
    }
    evict();
    stats.cacheEntries = cache.size();
    stats.cacheBytes = cacheBytes;
}

// Works in two passes: entries unused for too long go first, then, if the total is still above
// byteLimit, the least recently used ones until it fits. The second pass may also remove images
// used in this frame.
void RasterRenderer::Impl::evict() {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.lastFrame + static_cast<std::uint64_t>(framesUnused) < frame) {
            cacheBytes -= static_cast<std::size_t>(it->second.image.sizeInBytes());
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    if (cacheBytes <= byteLimit) return;
    // Keys are gathered and sorted apart from the map, so erasing entries does not disturb the
    // loop.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> byAge;  // (last frame, key)
    for (const auto& [key, e] : cache) byAge.emplace_back(e.lastFrame, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [age, key] : byAge) {
        if (cacheBytes <= byteLimit) break;
        auto it = cache.find(key);
        cacheBytes -= static_cast<std::size_t>(it->second.image.sizeInBytes());
        cache.erase(it);
    }
}

// Draws commands in list order, so later ones cover earlier ones. m maps the list to the painter's
// pixels, and visible is the part of those pixels that can matter; only layers use it to limit
// work.
void RasterRenderer::Impl::drawList(QPainter& p, const DisplayList& list, const AffineTransform& m, const QRect& visible) {
    for (const auto& command : list.commands) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillPath>) drawFill(p, c, m);
                else if constexpr (std::is_same_v<T, StrokePath>) drawStroke(p, c, m);
                else if constexpr (std::is_same_v<T, TextRun>) drawText(p, c, m);
                else if constexpr (std::is_same_v<T, DrawImage>) drawImage(p, c, m);
                else drawLayer(p, c, m, visible);
            },
            command.variant());
    }
}

void RasterRenderer::Impl::drawFill(QPainter& p, const FillPath& f, const AffineTransform& m) {
    if (f.path.isEmpty()) return;
    // Replaces the painter's transform instead of adding to it, since m is already the whole
    // mapping. Each draw method does so and relies on nothing left by the one before.
    p.setTransform(qt::toQt(m));
    p.setRenderHint(QPainter::Antialiasing, f.antialiased);
    QPainterPath path = qt::toQt(f.path, f.rule);
    if (const auto* img = std::get_if<ImagePaint>(&f.paint)) {
        if (img->image.isNull()) return;
        p.save();
        // Multiplied into the current opacity, so the opacity of enclosing layers still counts.
        p.setOpacity(p.opacity() * std::clamp(img->opacity, 0.0, 1.0));
        if (img->stretchTo) {
            // The picture fills its rectangle and the path cuts it out. Intersecting keeps the
            // clip of an enclosing layer in force, and restore removes this one.
            p.setClipPath(path, Qt::IntersectClip);
            const Rect& r = *img->stretchTo;
            p.drawImage(QRectF(r.minX(), r.minY(), r.width(), r.height()), qt::wrap(*img->image.bitmap()));
        } else {
            p.fillPath(path, qt::brushFor(f.paint));
        }
        p.restore();
        return;
    }
    p.fillPath(path, qt::brushFor(f.paint));
}

void RasterRenderer::Impl::drawStroke(QPainter& p, const StrokePath& s, const AffineTransform& m) {
    const auto& st = s.style;
    // Qt draws a zero-width pen as a hairline; a stroke without width draws nothing here.
    if (s.path.isEmpty() || !(st.width > 0) || !std::isfinite(st.width)) return;
    if (std::holds_alternative<ImagePaint>(s.paint)) {
        // The stroke becomes a filled outline so that drawFill can handle image paints, stretched
        // ones included.
        drawFill(p, FillPath{s.path.strokedOutline(st), s.paint, FillRule::nonZero, s.antialiased}, m);
        return;
    }
    QPen pen(qt::brushFor(s.paint), st.width, Qt::SolidLine,
             st.cap == LineCap::round ? Qt::RoundCap : st.cap == LineCap::square ? Qt::SquareCap : Qt::FlatCap,
             st.join == LineJoin::round ? Qt::RoundJoin : st.join == LineJoin::bevel ? Qt::BevelJoin : Qt::SvgMiterJoin);
    pen.setMiterLimit(std::max(1.0, st.miterLimit));
    // A pattern with a negative or non-finite length, or with zeros only, is ignored and the line
    // is drawn solid.
    bool dashed = !st.dash.empty() &&
                  std::all_of(st.dash.begin(), st.dash.end(), [](double d) { return d >= 0 && std::isfinite(d); }) &&
                  std::any_of(st.dash.begin(), st.dash.end(), [](double d) { return d > 0; });
    if (dashed) {
        QList<qreal> pattern;
        // Qt wants an even number of entries, in units of the pen width. An odd list is therefore
        // run through twice: 6, 2, 4 at width 2 becomes 3, 1, 2, 3, 1, 2.
        for (int rep = 0; rep < (st.dash.size() % 2 ? 2 : 1); ++rep)
            for (double d : st.dash) pattern.append(d / st.width);
        pen.setDashPattern(pattern);
        // The offset is in pen widths too, like the pattern.
        pen.setDashOffset(st.dashPhase / st.width);
    }
    p.setTransform(qt::toQt(m));
    p.setRenderHint(QPainter::Antialiasing, s.antialiased);
    p.strokePath(qt::toQt(s.path), pen);
}

void RasterRenderer::Impl::drawText(QPainter& p, const TextRun& t, const AffineTransform& m) {
    if (!(t.width > 0)) return;
    // Text is drawn as a rounded bar standing on the baseline, half the font size tall: size 16
    // gives a bar from y - 8 to y. Without a font size the ascent is used, and the bar is at least
    // 1 unit high.
    double em = t.fontSize > 0 ? t.fontSize : t.ascent;
    double height = std::max(1.0, em * 0.5);
    Rect bar{t.origin.x, t.origin.y - height, t.width, height};
    p.setTransform(qt::toQt(m));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(qt::toQt(Path::roundedRect(bar, height / 2, CornerStyle::circular)), QBrush(qt::toQt(t.color)));
}

void RasterRenderer::Impl::drawImage(QPainter& p, const DrawImage& d, const AffineTransform& m) {
    if (d.image.isNull() || !(d.opacity > 0)) return;
    p.save();
    p.setTransform(qt::toQt(m));
    p.setOpacity(p.opacity() * std::min(1.0, d.opacity));
    // save and restore keep this choice of smoothing from leaking into later commands.
    p.setRenderHint(QPainter::SmoothPixmapTransform, d.smooth);
    Rect r = d.rect.standardized();
    p.drawImage(QRectF(r.minX(), r.minY(), r.width(), r.height()), qt::wrap(*d.image.bitmap()));
    p.restore();
}

void RasterRenderer::Impl::drawLayer(QPainter& p, const Layer& l, const AffineTransform& parent, const QRect& visible) {
    if (!(l.opacity > 0) || l.content.empty()) return;
    AffineTransform m = l.transform.concatenating(parent);
    // A transform without an inverse flattens the layer to a line or a point, so there is nothing
    // to draw.
    if (!m.isInvertible()) return;
    // The blur radius is given in the layer's units and converted here to target pixels: 4 at a
    // scale of 2 blurs with sigma 8. A negative or non-finite radius means no blur.
    double sigma = l.blurRadius > 0 && std::isfinite(l.blurRadius) ? l.blurRadius * m.maxScale() : 0;
    // A clip or mask around nothing but blurred layers is cached as a whole, which also saves
    // cutting the shadows anew each frame.
    bool blursOnly = (l.mask || l.clip) &&
                     std::all_of(l.content.commands.begin(), l.content.commands.end(), [](const Command& c) {
                         const auto* child = std::get_if<Layer>(&c);
                         return child && child->blurRadius > 0;
                     });
    bool cacheable = sigma > 0 || blursOnly;
    // Opacity on several commands needs an image of its own: two overlapping opaque shapes at 0.5
    // would otherwise show through each other where they overlap.
    bool offscreen = cacheable || l.mask || l.compositingGroup ||
                     ((l.opacity < 1 || l.blendMode != BlendMode::normal) && !isSimple(l.content));
    double opacity = std::min(1.0, l.opacity);

    if (!offscreen) {
        p.save();
        QRect inner = visible;
        if (l.clip) {
            p.setTransform(qt::toQt(m));
            p.setClipPath(qt::toQt(l.clip->path, l.clip->rule), Qt::IntersectClip);
            // One pixel is added on each side for antialiased edges. The smaller rectangle lets
            // nested layers skip work outside the clip.
            inner = inner.intersected(toPixels(m.apply(l.clip->path.bounds())).adjusted(-1, -1, 1, 1));
        }
        p.setOpacity(p.opacity() * opacity);
        if (l.blendMode != BlendMode::normal) p.setCompositionMode(compositionFor(l.blendMode));
        if (!inner.isEmpty()) drawList(p, l.content, m, inner);
        p.restore();
        return;
    }

    // The image is already in target pixels, so the transform is reset. Opacity and blend mode are
    // applied here and not in the image, which lets a fading layer reuse its cached pixels.
    auto composite = [&](const QImage& img, QPoint at) {
        p.save();
        p.resetTransform();
        p.setOpacity(p.opacity() * opacity);
        p.setCompositionMode(compositionFor(l.blendMode));
        p.drawImage(at, img);
        p.restore();
    };

    // Cached layers are keyed by their content relative to its first point, the pixel grid
    // phase of that point and the layer's own scale and rotation, so moving a shadow by whole
    // pixels finds it again.
    std::uint64_t key = 0;
    QPoint anchor;
    if (cacheable) {
        ContentHasher hasher;
        // The copy drops what does not belong in the content hash: opacity and blend mode are
        // applied by composite, and the transform enters below as pixel phase and linear part.
        Layer local = l;
        local.transform = {};
        local.opacity = 1;
        local.blendMode = BlendMode::normal;
        hasher.layer(local, {});
        if (hasher.hasOrigin) {
            Point d = m.apply(hasher.origin);
            // The position is snapped to 1/32 pixel before the floor. 10.26 becomes 10.25, giving
            // anchor 10 and phase 0.25; 10.99 becomes 11 with phase 0 instead of a phase of a full
            // pixel.
            double qx = std::round(d.x * 32) / 32, qy = std::round(d.y * 32) / 32;
            double fx = std::floor(qx), fy = std::floor(qy);
            // Keeps the casts to int in range; a layer farther out is drawn without the cache.
            if (std::abs(fx) < 1e9 && std::abs(fy) < 1e9) {
                anchor = QPoint(static_cast<int>(fx), static_cast<int>(fy));
                hasher.number(qx - fx, 1.0 / 32);
                hasher.number(qy - fy, 1.0 / 32);
                hasher.linear(m);
                key = hasher.h | 1;  // never 0, which means "not cached"
            }
        }
        if (key) {
            auto it = cache.find(key);
            if (it != cache.end()) {
                // Marks the entry as used in this frame, which keeps it from ageing out. The hit
                // returns before any bounds are computed.
                it->second.lastFrame = frame;
                ++stats.cacheHits;
                composite(it->second.image, anchor + it->second.offset);
                return;
            }
        }
    }

    // The order matters: the blur widens the bounds first, and clip and mask then cut them,
    // because both apply to the blurred result.
    Rect bounds = drawnBounds(l.content, m);
    double reach = blurReach(sigma);
    if (reach > 0) bounds = Rect{bounds.minX() - reach, bounds.minY() - reach, bounds.width() + 2 * reach, bounds.height() + 2 * reach};
    if (l.clip) bounds = bounds.intersection(m.apply(l.clip->path.bounds()).insetBy(-1));
    if (l.mask) bounds = bounds.intersection(drawnBounds(*l.mask, m));
    QRect full = toPixels(bounds);
    if (full.isEmpty()) return;
    // What lies beyond the visible part matters only within the blur's reach.
    QRect needed = full.intersected(visible.adjusted(-int(reach), -int(reach), int(reach), int(reach)));
    // 64-bit products, since sides of up to 2^24 pixels would overflow an int.
    std::int64_t visibleArea = std::int64_t(visible.width()) * visible.height();
    std::int64_t fullArea = std::int64_t(full.width()) * full.height();
    // A stored image has to be complete, because a later frame may show another part of it. That
    // is worth it only up to four times the visible area or 1,048,576 pixels, whichever is larger.
    // With 800 × 600 visible the limit is 1,920,000 pixels; anything larger is drawn only where
    // needed and not kept.
    bool store = key != 0 && fullArea <= std::max<std::int64_t>(4 * visibleArea, 1 << 20) && fullArea <= (1 << 26);
    QRect region = store ? full : needed;
    if (region.isEmpty() || !region.intersects(visible)) return;

    // Nested layers may add their own cache entries during this call, so no iterator into cache
    // may be held across it.
    QImage img = renderOffscreen(l, m, region, sigma);
    ++stats.offscreenLayers;
    composite(img, region.topLeft());
    if (store) {
        // The offset is relative to the anchor, so a hit at a new position lands correctly by
        // adding the new anchor.
        CacheEntry entry{img, region.topLeft() - anchor, frame};
        cacheBytes += static_cast<std::size_t>(img.sizeInBytes());
        cache[key] = std::move(entry);
    }
}

// Builds the layer's pixels for region: content first, then blur, then mask and clip. The caller
// has to add the layer's opacity and blend mode.
QImage RasterRenderer::Impl::renderOffscreen(const Layer& l, const AffineTransform& m, const QRect& region, double sigma) {
    // Moves the region's top left to 0, 0: with region x at 100, a point at 110 lands at 10.
    AffineTransform local = m.concatenating(AffineTransform::translation(-region.x(), -region.y()));
    QRect inside(0, 0, region.width(), region.height());
    QImage img;
    std::optional<Color> sole = sigma > 0 ? soleColor(l.content) : std::nullopt;
    // Without a blur the clip can act while drawing. With one it has to wait, or the blur would
    // soften the clip's edge and spread past it.
    bool clipWhileDrawing = l.clip && sigma <= 0;
    auto drawContent = [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        if (clipWhileDrawing) {
            q.setTransform(qt::toQt(local));
            q.setClipPath(qt::toQt(l.clip->path, l.clip->rule));
        }
        drawList(q, l.content, local, inside);
    };
    if (sole) {
        // Coverage alone, blurred on one channel, then tinted.
        QImage coverage(region.size(), QImage::Format_Alpha8);
        // A new QImage holds undefined pixels, so it must be filled before drawing blends into it.
        coverage.fill(0);
        {
            QPainter q(&coverage);
            // A copy of the commands painted in opaque black, so the alpha channel records pure
            // coverage. The real colour's own alpha comes in once, at the tinting.
            DisplayList opaque = l.content;
            for (auto& command : opaque.commands) {
                if (auto* f = std::get_if<FillPath>(&command)) f->paint = Color::black();
                else if (auto* s = std::get_if<StrokePath>(&command)) s->paint = Color::black();
            }
            q.setRenderHint(QPainter::Antialiasing);
            drawList(q, opaque, local, inside);
        }
        gaussianBlur(coverage.bits(), coverage.width(), coverage.height(), static_cast<int>(coverage.bytesPerLine()), 1, sigma);
        ++stats.blursComputed;
        img = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
        // All four premultiplied channels are scaled by the same coverage, so the result stays
        // premultiplied.
        std::uint32_t c = sole->premultipliedArgb();
        std::uint32_t ca = c >> 24, cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
        for (int y = 0; y < img.height(); ++y) {
            const std::uint8_t* src = coverage.constScanLine(y);
            auto* dst = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                std::uint32_t k = src[x];
                // Rounded division by 255: full coverage gives v back unchanged, and 128 at
                // coverage 128 gives 64.
                auto scale = [k](std::uint32_t v) { return (v * k + 127) / 255; };
                dst[x] = (scale(ca) << 24) | (scale(cr) << 16) | (scale(cg) << 8) | scale(cb);
            }
        }
    } else {
        img = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The painter has to end before bits() hands the pixels to the blur.
            QPainter q(&img);
            drawContent(q);
        }
        if (sigma > 0) {
            // Blurring premultiplied values keeps the hidden colour of transparent pixels from
            // bleeding into the edges.
            gaussianBlur(img.bits(), img.width(), img.height(), static_cast<int>(img.bytesPerLine()), 4, sigma);
            ++stats.blursComputed;
        }
    }
    // DestinationIn multiplies the image by the alpha of the other one, so whatever the mask or
    // clip leaves empty becomes transparent.
    auto applyAlpha = [&](const QImage& alpha) {
        QPainter q(&img);
        q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        q.drawImage(0, 0, alpha);
    };
    if (l.mask) {
        QImage mask(region.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter q(&mask);
            q.setRenderHint(QPainter::Antialiasing);
            q.setRenderHint(QPainter::SmoothPixmapTransform);
            // Only the alpha of the mask's drawing counts; its colours have no effect.
            drawList(q, *l.mask, local, inside);
        }
        applyAlpha(mask);
    }
    // The clip of a blurred layer is drawn as an antialiased shape and applied to the finished
    // blur, so its edge stays sharp.
    if (l.clip && !clipWhileDrawing) {
        QImage clip(region.size(), QImage::Format_ARGB32_Premultiplied);
        clip.fill(Qt::transparent);
        {
            QPainter q(&clip);
            q.setRenderHint(QPainter::Antialiasing);
            q.setTransform(qt::toQt(local));
            q.fillPath(qt::toQt(l.clip->path, l.clip->rule), QBrush(Qt::black));
        }
        applyAlpha(clip);
    }
    return img;
}

RasterRenderer::RasterRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
RasterRenderer::~RasterRenderer() = default;

void RasterRenderer::render(const DisplayList& list, Bitmap& target, double scale) {
    if (target.isEmpty()) return;
    // Assumes tightly packed rows of four bytes per pixel.
    render(list, target.data(), target.width(), target.height(), target.width() * 4, scale);
}

void RasterRenderer::render(const DisplayList& list, std::uint32_t* pixels, int width, int height, int strideBytes,
                            double scale) {
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return;
    // The QImage wraps the caller's memory without copying, so drawing goes straight into pixels,
    // which must stay valid during the call.
    QImage target(reinterpret_cast<uchar*>(pixels), width, height, strideBytes, QImage::Format_ARGB32_Premultiplied);
    impl_->render(list, target, scale);
}

// The reference points at live data that the next render resets.
const RenderStats& RasterRenderer::lastStats() const { return impl_->stats; }

void RasterRenderer::setCacheLimits(std::size_t bytes, int framesUnused) {
    // New limits take effect when the next render trims the cache. With framesUnused at 0,
    // negative input included, an entry has to be used in every frame to stay.
    impl_->byteLimit = bytes;
    impl_->framesUnused = std::max(0, framesUnused);
}

void RasterRenderer::clearCache() {
    // Map and byte count are reset together; the limits and the frame counter stay.
    impl_->cache.clear();
    impl_->cacheBytes = 0;
}

}  // namespace ui
