#include "ui/draw/SurfaceRepaint.hpp"

#include "ui/draw/Damage.hpp"
#include "ui/draw/RasterInternals.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ui {

namespace {

// The indices that lead from the root to the first animated layer.
bool findAnimated(const DisplayList& list, std::vector<size_t>& path) {
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const auto* layer = std::get_if<Layer>(&list.commands[i].variant());
        if (!layer) continue;
        path.push_back(i);
        if (layer->animates || findAnimated(layer->content, path)) return true;
        path.pop_back();
    }
    return false;
}

// The indices that lead from the root to the first frosted layer that meets `area` (in the list's
// space), through layers that only move and clip what they hold.
bool findFrosted(const DisplayList& list, const AffineTransform& t, const Rect& area, std::vector<size_t>& path) {
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const auto* layer = std::get_if<Layer>(&list.commands[i].variant());
        if (!layer || !(layer->opacity > 0) || !drawnBounds(list.commands[i], t, true).intersects(area)) continue;
        path.push_back(i);
        if (layer->backdropBlurRadius > 0) return true;
        if (findFrosted(layer->content, layer->transform.concatenating(t), area, path)) return true;
        path.pop_back();
    }
    return false;
}

// A layer whose content is not drawn command by command onto what lies beneath: taking its
// content apart would change what it draws.
bool drawsWhole(const Layer& l, const AffineTransform& parent) {
    return l.opacity != 1 || l.blendMode != BlendMode::normal || l.blurRadius > 0 || l.backdropBlurRadius > 0 ||
           l.mask || l.compositingGroup || l.cachesContent || raster::planFor(l, parent).offscreen;
}

// Whether every command of the list only covers what lies beneath it (source-over), so that the
// list drawn on a clear surface and then laid over gives the same pixels, apart from frosted
// layers, which are gathered: where they reach, the whole list is painted.
bool onlyCovers(const DisplayList& list, const AffineTransform& t, std::vector<LiveSplit::Frosted>& frosted) {
    for (const auto& command : list.commands) {
        const auto* l = std::get_if<Layer>(&command.variant());
        if (!l || !(l->opacity > 0)) continue;
        if (l->blendMode != BlendMode::normal) return false;
        if (l->backdropBlurRadius > 0) {
            const AffineTransform m = l->transform.concatenating(t);
            const Rect blurred = l->clip ? m.apply(l->clip->path.bounds()) : drawnBounds(l->content, m);
            frosted.push_back({blurred.united(drawnBounds(command, t, true)), l->backdropBlurRadius * m.maxScale()});
            continue;
        }
        const raster::LayerPlan plan = raster::planFor(*l, t);
        // A layer drawn on a surface of its own is laid on as a whole; otherwise its commands
        // reach the surface one by one.
        if (!plan.offscreen && !onlyCovers(l->content, plan.m, frosted)) return false;
    }
    return true;
}

// A layer's effects without its content.
Layer shell(const Layer& l) {
    Layer out;
    out.transform = l.transform;
    out.opacity = l.opacity;
    out.blendMode = l.blendMode;
    out.blurRadius = l.blurRadius;
    out.backdropBlurRadius = l.backdropBlurRadius;
    out.clip = l.clip;
    out.mask = l.mask;
    out.compositingGroup = l.compositingGroup;
    out.cachesContent = l.cachesContent;
    out.animates = l.animates;
    return out;
}

Rect grown(const Rect& r, double d) { return {r.minX() - d, r.minY() - d, r.width() + 2 * d, r.height() + 2 * d}; }

struct Splitter {
    const std::vector<size_t>& path;
    size_t liveDepth = 0;
    Rect bounds;
    // When given: for each level down to the live part, where each command after the path went in
    // the list over it (-1: nowhere).
    std::vector<std::vector<int>>* overAt = nullptr;

    bool meets(const Command& c, const AffineTransform& t) const { return drawnBounds(c, t, true).intersects(bounds); }

    void take(const DisplayList& src, const AffineTransform& t, size_t depth, DisplayList& under, DisplayList& live,
              DisplayList& over) const {
        const size_t at = path[depth];
        for (size_t i = 0; i < at; ++i)
            if (meets(src.commands[i], t)) under.add(src.commands[i]);
        if (depth == liveDepth) {
            live.add(src.commands[at]);
        } else {
            const auto& l = std::get<Layer>(src.commands[at].variant());
            Layer u = shell(l), v = shell(l), o = shell(l);
            take(l.content, l.transform.concatenating(t), depth + 1, u.content, v.content, o.content);
            if (!u.content.empty()) under.add(std::move(u));
            live.add(std::move(v));
            if (!o.content.empty()) over.add(std::move(o));
        }
        std::vector<int>* placed = nullptr;
        if (overAt) {
            if (overAt->size() <= depth) overAt->resize(depth + 1);
            placed = &(*overAt)[depth];
            placed->assign(src.commands.size(), -1);
        }
        for (size_t i = at + 1; i < src.commands.size(); ++i)
            if (meets(src.commands[i], t)) {
                over.add(src.commands[i]);
                if (placed) (*placed)[i] = static_cast<int>(over.size()) - 1;
            }
    }
};

// Whether some part of `c` reaches well inside `area` (by more than rounding could take away), so
// that drawnBounds(c, t, true) surely meets it; false says nothing. Found at the first such part:
// a card over the light is not walked whole to learn that it is still over it.
bool surelyMeets(const Command& c, const AffineTransform& t, const Rect& area) {
    const auto* l = std::get_if<Layer>(&c.variant());
    if (!l) return drawnBounds(c, t, true).intersects(area);
    if (!(l->opacity > 0) || area.isEmpty()) return false;
    const AffineTransform m = l->transform.concatenating(t);
    // As drawnBounds widens: an empty rectangle stays empty.
    const auto widened = [](const Rect& r, double d) { return r.isEmpty() ? r : grown(r, d); };
    if (l->backdropBlurRadius > 0) {
        const Rect backdrop = l->clip ? widened(m.apply(l->clip->path.bounds()), 1) : drawnBounds(l->content, m);
        if (backdrop.intersects(area)) return true;
    }
    // A part of the content counts as far as the clip and mask let it, widened by the blur.
    Rect within = area;
    if (l->clip) within = within.intersection(widened(m.apply(l->clip->path.bounds()), 1));
    if (l->mask) within = within.intersection(drawnBounds(*l->mask, m));
    if (within.isEmpty()) return false;
    within = grown(within, blurReach(l->blurRadius * m.maxScale()));
    for (const auto& inner : l->content.commands)
        if (surelyMeets(inner, m, within)) return true;
    return false;
}

// Where a list is taken apart around its light, besides the parts.
struct SplitPlace {
    std::vector<size_t> path;
    size_t liveDepth = 0;
    AffineTransform liveAt;
    std::optional<Rect> clipped;
    std::vector<std::vector<int>> overAt;
};

PixelRect clamped(const PixelRect& r, int width, int height) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.width, b.x + b.width) - x0, std::max(a.y + a.height, b.y + b.height) - y0};
}

long long area(const PixelRect& r) { return r.isEmpty() ? 0 : static_cast<long long>(r.width) * r.height; }

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return !a.isEmpty() && !b.isEmpty() && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The pixels around frosted layers that are painted whole: each layer's area grown by its blur's
// reach (what the blur reads there is painted with it), on the surface; parts that meet are joined,
// so that each frosted layer blurs what the other left.
std::vector<PixelRect> frostedParts(const std::vector<LiveSplit::Frosted>& frosted, double scale, int width,
                                    int height) {
    std::vector<PixelRect> parts;
    for (const auto& f : frosted) {
        const double reach = blurReach(f.sigma * scale) + 1;
        const Rect px = Rect{f.area.minX() * scale - reach, f.area.minY() * scale - reach,
                             f.area.width() * scale + 2 * reach, f.area.height() * scale + 2 * reach}
                            .integral();
        if (px.isEmpty() ||
            !(std::abs(px.minX()) < 1e8 && std::abs(px.minY()) < 1e8 && px.width() < 1e8 && px.height() < 1e8))
            continue;
        const PixelRect part = clamped({static_cast<int>(px.minX()), static_cast<int>(px.minY()),
                                        static_cast<int>(px.width()), static_cast<int>(px.height())},
                                       width, height);
        if (!part.isEmpty()) parts.push_back(part);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < parts.size() && !merged; ++i)
            for (size_t j = i + 1; j < parts.size() && !merged; ++j)
                if (overlaps(parts[i], parts[j])) {
                    parts[i] = unite(parts[i], parts[j]);
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    return parts;
}

// Of the pixels [a, b) of a row, the first that is not clear (b when all are), and the end of the
// last that is not clear (a when all are): the kept rows are trimmed so on every frame that paints
// over the light, and a countdown's figures bring hundreds of rows of mostly clear pixels.
#if defined(__SSE2__)
// Whether the sixteen pixels from `p` are all clear.
bool clearSixteen(const std::uint32_t* p) {
    const auto* v = reinterpret_cast<const __m128i*>(p);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF;
}
#endif

int firstNotClear(const std::uint32_t* row, int a, int b) {
#if defined(__SSE2__)
    while (a + 16 <= b && clearSixteen(row + a)) a += 16;
#endif
    while (a < b && row[a] == 0) ++a;
    return a;
}

int endNotClear(const std::uint32_t* row, int a, int b) {
#if defined(__SSE2__)
    while (b - 16 >= a && clearSixteen(row + b - 16)) b -= 16;
#endif
    while (b > a && row[b - 1] == 0) --b;
    return b;
}

#if defined(__SSE2__)
// Four pixels of `composeFadedRow` from `x`.
inline __m128i fadedFour(const std::uint32_t* under, const std::uint32_t* faded, const std::uint32_t* light,
                         const std::uint32_t* over, int x, __m128i even) {
    const __m128i ones = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto over4 = [&](__m128i top, __m128i beneath) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(top, zero)) == 0xFFFF) return beneath;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(raster::alphaBytes(top), ones)) == 0xFFFF) return top;
        return _mm_add_epi8(top, raster::byteMul4(beneath, _mm_xor_si128(raster::alphaBytes(top), ones)));
    };
    const __m128i lv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x));
    __m128i v = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(lv, alphas), even)) == 0xFFFF
                    ? _mm_add_epi8(lv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(faded + x)))
                    : over4(lv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x)));
    if (over) v = over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(over + x)), v);
    return v;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// x · a / 255 on each byte, rounded as `raster::byteMul4` rounds it.
__attribute__((target("avx2"), always_inline)) inline __m256i byteProducts8(__m256i xs, __m256i as) {
    const __m256i t = _mm256_mullo_epi16(xs, as);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)),
                             8);
}

__attribute__((target("avx2"), always_inline)) inline __m256i byteMul8(__m256i x, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(byteProducts8(_mm256_unpacklo_epi8(x, zero), _mm256_unpacklo_epi8(a, zero)),
                               byteProducts8(_mm256_unpackhi_epi8(x, zero), _mm256_unpackhi_epi8(a, zero)));
}

// Eight pixels `ov` laid over `v`: a clear one leaves it as it is, an opaque one covers it, as the
// formula gives them.
__attribute__((target("avx2"), always_inline)) inline __m256i overEight(__m256i ov, __m256i v) {
    const __m256i ones = _mm256_set1_epi32(-1);
    if (_mm256_testz_si256(ov, ones)) return v;
    // Each pixel's alpha in its four bytes.
    __m256i a = _mm256_srli_epi32(ov, 24);
    a = _mm256_or_si256(a, _mm256_slli_epi32(a, 8));
    a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, ones)) == -1
               ? ov
               : _mm256_add_epi8(ov, byteMul8(v, _mm256_xor_si256(a, ones)));
}

// Eight pixels at a time where the processor has AVX2 (all of a window's light is laid together on
// every frame of it): eight at the even alpha take the faded row as they are, and what lies over
// them is laid on eight at a time too (a clear pixel of it leaves the light as it is, an opaque one
// covers it, as the formula gives them); any others go four by four as `composeFadedRow` takes
// them. Returns how many were laid.
__attribute__((target("avx2"))) int fadedEights(std::uint32_t* d, const std::uint32_t* under,
                                                const std::uint32_t* faded, const std::uint32_t* light,
                                                const std::uint32_t* over, int n, std::uint32_t alpha) {
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i even = _mm256_set1_epi32(static_cast<int>(alpha << 24));
    const __m128i even4 = _mm_set1_epi32(static_cast<int>(alpha << 24));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i lv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(light + x));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(lv, alphas), even)) == -1) {
            __m256i v = _mm256_add_epi8(lv, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(faded + x)));
            if (over) v = overEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(over + x)), v);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), v);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), fadedFour(under, faded, light, over, x, even4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), fadedFour(under, faded, light, over, x + 4, even4));
    }
    return x;
}

// What lies over the light laid on `d` eight pixels at a time where the processor has AVX2, as
// `fadedEights` lays it. Returns how many were laid.
__attribute__((target("avx2"))) int overEights(std::uint32_t* d, const std::uint32_t* over, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            overEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(over + x)), v));
    }
    return x;
}

// `fadedEights` sixteen pixels at a time where the processor has AVX-512: sixteen at the even
// alpha with nothing over them take the faded row as they are, any others go as `fadedEights`
// takes them.
__attribute__((target("avx512f,avx512bw"))) int fadedSixteens(std::uint32_t* d, const std::uint32_t* under,
                                                              const std::uint32_t* faded, const std::uint32_t* light,
                                                              const std::uint32_t* over, int n, std::uint32_t alpha) {
    const __m512i alphas = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i even = _mm512_set1_epi32(static_cast<int>(alpha << 24));
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i lv = _mm512_loadu_si512(light + x);
        const bool clear = !over || _mm512_test_epi32_mask(_mm512_loadu_si512(over + x), _mm512_set1_epi32(-1)) == 0;
        if (clear && _mm512_cmpeq_epi32_mask(_mm512_and_si512(lv, alphas), even) == 0xFFFF) {
            _mm512_storeu_si512(d + x, _mm512_add_epi8(lv, _mm512_loadu_si512(faded + x)));
            continue;
        }
        x += fadedEights(d + x, under + x, faded + x, light + x, over ? over + x : nullptr, 16, alpha) - 16;
    }
    return x;
}
#endif

// `over` laid on `d` as `raster::sourceOverRow` lays it at full opacity: what lies over a light that
// was laid over what lies under it as it was made.
void layOverRow(std::uint32_t* d, const std::uint32_t* over, int n) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = overEights(d, over, n);
#endif
    raster::sourceOverRow(d + x, over + x, n - x, 255);
}

std::uint32_t* at(const SurfaceRepaint::Surface& s, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(s.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s.strideBytes) +
           x;
}

} // namespace

void raster::composeFadedRow(std::uint32_t* d, const std::uint32_t* under, const std::uint32_t* faded,
                             const std::uint32_t* light, const std::uint32_t* over, int n, std::uint32_t alpha) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx512) x = fadedSixteens(d, under, faded, light, over, n, alpha);
    if (avx2) x += fadedEights(d + x, under + x, faded + x, light + x, over ? over + x : nullptr, n - x, alpha);
#endif
#if defined(__SSE2__)
    const __m128i even = _mm_set1_epi32(static_cast<int>(alpha << 24));
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), fadedFour(under, faded, light, over, x, even));
#else
    (void)faded;
    (void)alpha;
#endif
    composeRow(d + x, under + x, light + x, over ? over + x : nullptr, n - x);
}

DisplayList* liveContent(DisplayList& list) {
    std::vector<size_t> path;
    if (!findAnimated(list, path)) return nullptr;
    DisplayList* level = &list;
    for (size_t i : path) level = &std::get<Layer>(static_cast<CommandVariant&>(level->commands[i])).content;
    return level;
}

LayerPath liveLayerPath(const DisplayList& list) {
    LayerPath path;
    if (!findAnimated(list, path)) path.clear();
    return path;
}

namespace {

std::optional<LiveSplit> splitAround(const DisplayList& list, SplitPlace* place) {
    std::vector<size_t> path;
    if (!findAnimated(list, path)) return std::nullopt;
    Splitter splitter{path, 0, Rect{}};
    // The live part: the outermost layer on the way that must be drawn whole, else the animated
    // layer. The clips of the layers around it bound where it draws.
    const DisplayList* level = &list;
    AffineTransform t;
    std::optional<Rect> clipped;
    for (size_t depth = 0; depth < path.size(); ++depth) {
        const Command& command = level->commands[path[depth]];
        const auto& l = std::get<Layer>(command.variant());
        if (depth + 1 == path.size() || drawsWhole(l, t)) {
            splitter.liveDepth = depth;
            Rect b = drawnBounds(command, t, true);
            if (clipped) b = b.intersection(*clipped);
            splitter.bounds = b;
            if (place) {
                place->liveAt = t;
                place->clipped = clipped;
            }
            break;
        }
        const AffineTransform m = l.transform.concatenating(t);
        if (l.clip) {
            const Rect c = grown(m.apply(l.clip->path.bounds()), 1);
            clipped = clipped ? clipped->intersection(c) : c;
        }
        t = m;
        level = &l.content;
    }
    if (splitter.bounds.isEmpty()) return std::nullopt;
    LiveSplit out;
    if (place) splitter.overAt = &place->overAt;
    splitter.take(list, AffineTransform{}, 0, out.under, out.live, out.over);
    if (!onlyCovers(out.over, AffineTransform{}, out.frosted)) return std::nullopt;
    out.bounds = splitter.bounds;
    if (place) {
        place->liveDepth = splitter.liveDepth;
        place->path = std::move(path);
    }
    return out;
}

} // namespace

std::optional<LiveSplit> splitAroundLive(const DisplayList& list) { return splitAround(list, nullptr); }

void SurfaceRepaint::plain(const DisplayList& list, Surface surface, double scale, PixelRect area) {
    main_.renderCleared(list, at(surface, area.x, area.y), area.width, area.height, surface.strideBytes, scale, area.x,
                        area.y);
}

PixelRect SurfaceRepaint::paint(const DisplayList& list, Surface surface, double scale, PixelRect area,
                                const std::vector<LayerPath>* sites) {
    lastLive_ = false;
    // The kept split stands for this list only if this paint takes it in.
    const bool known = sites && splitKept_;
    splitKept_ = false;
    if (!surface.pixels || surface.strideBytes < surface.width * 4) return {};
    area = clamped(area, surface.width, surface.height);
    if (area.isEmpty()) return area;
    // Painting elsewhere leaves the kept pixels as they are on the surface; painting over them
    // otherwise than from them does not.
    const bool sameSurface = surface.width == surfaceWidth_ && surface.height == surfaceHeight_ && scale == scale_;
    current_ = current_ && sameSurface && !overlaps(area, rect_);
    if (known && sameSurface) {
        PixelRect painted;
        if (paintAtSites(list, surface, scale, area, *sites, painted)) return painted;
    }
    SplitPlace place;
    auto split = splitAround(list, &place);
    if (!split) {
        // Without a light the kept pixels are let go; while one shows, they wait for the frames
        // in which only it changes.
        std::vector<size_t> path;
        if (!findAnimated(list, path)) clear();
        plain(list, surface, scale, area);
        return area;
    }
    const Rect b = Rect{split->bounds.minX() * scale, split->bounds.minY() * scale, split->bounds.width() * scale,
                        split->bounds.height() * scale}
                       .integral();
    PixelRect rect;
    if (!b.isEmpty() && std::abs(b.minX()) < 1e8 && std::abs(b.minY()) < 1e8 && b.width() < 1e8 && b.height() < 1e8)
        rect = clamped({static_cast<int>(b.minX()), static_cast<int>(b.minY()), static_cast<int>(b.width()),
                        static_cast<int>(b.height())},
                       surface.width, surface.height);
    // Only a change inside the light's rectangle is painted from the kept pixels.
    if (rect.isEmpty() || !rect.contains(area)) {
        plain(list, surface, scale, area);
        return area;
    }
    if (rect != rect_ || scale != scale_) {
        clear();
        rect_ = rect;
        scale_ = scale;
    }
    frosted_ = frostedParts(split->frosted, scale, surface.width, surface.height);
    if (frosted_.empty())
        list_.reset();
    else
        list_ = list;
    const int w = rect.width, h = rect.height;
    // Painted from the kept pixels: the whole rectangle when the light or what lies under it
    // changed, else only what changed over it (a countdown's digits rolling over a still light).
    bool whole = false;
    PixelRect repainted = area;
    if (!underList_ || *underList_ != split->under) {
        under_ = Bitmap(w, h);
        main_.render(split->under, under_.data(), w, h, w * 4, scale, rect.x, rect.y);
        const auto rowBytes = static_cast<size_t>(w) * 4;
        bool alike = true;
        for (int y = 1; y < h && alike; ++y)
            alike = std::memcmp(under_.data(), under_.data() + static_cast<size_t>(y) * static_cast<size_t>(w),
                                rowBytes) == 0;
        if (alike && h > 1) {
            Bitmap row(w, 1);
            std::memcpy(row.data(), under_.data(), rowBytes);
            under_ = std::move(row);
        }
        underList_ = std::move(split->under);
        fadedAlpha_ = -1;
        whole = true;
    }
    if (!liveList_ || *liveList_ != split->live) {
        liveList_ = std::move(split->live);
        // Drawn over nothing and laid on, the live part gives the same pixels when it only covers
        // what lies beneath it (a frosted layer inside it would blur what lies under it).
        std::vector<LiveSplit::Frosted> inside;
        keepsLight_ = onlyCovers(*liveList_, AffineTransform{}, inside) && inside.empty();
        lightDrawn_ = false;
        whole = true;
    }
    if (!overList_ || *overList_ != split->over) {
        std::optional<Rect> changed;
        if (overList_ && !overList_->empty() && !split->over.empty()) changed = changedBounds(*overList_, split->over);
        overList_ = std::move(split->over);
        if (changed) {
            repainted = unite(repainted, repaintOver(*changed));
        } else {
            over_.clear();
            if (!overList_->empty()) {
                Bitmap pixels(w, h);
                main_.render(*overList_, pixels.data(), w, h, w * 4, scale, rect.x, rect.y);
                over_.keep(pixels.data(), w, h, static_cast<size_t>(w));
            }
            whole = true;
        }
        ++overCount_;
    }
    if (whole) repainted = rect;
    repainted = compose(surface, repainted);
    current_ = true;
    surfaceWidth_ = surface.width;
    surfaceHeight_ = surface.height;
    livePath_ = std::move(place.path);
    liveDepth_ = place.liveDepth;
    liveAt_ = place.liveAt;
    liveClipped_ = place.clipped;
    liveBounds_ = split->bounds;
    overAt_ = std::move(place.overAt);
    splitKept_ = true;
    return repainted;
}

PixelRect SurfaceRepaint::repaintOver(const Rect& changed) {
    const double scale = scale_;
    const PixelRect rect = rect_;
    // Only the part of the kept pixels over the light that the change reaches.
    const Rect px =
        Rect{changed.minX() * scale, changed.minY() * scale, changed.width() * scale, changed.height() * scale}
            .integral()
            .intersection(Rect{static_cast<double>(rect.x), static_cast<double>(rect.y),
                               static_cast<double>(rect.width), static_cast<double>(rect.height)});
    if (px.isEmpty()) return {};
    const PixelRect part{static_cast<int>(px.minX()), static_cast<int>(px.minY()), static_cast<int>(px.width()),
                         static_cast<int>(px.height())};
    // Drawn again on a buffer kept for it: such changes come many times a second. One left more than
    // twice as large as the parts that now come (by a change all over the light, as a screen fading
    // in) is cut to the largest of them.
    const size_t size = static_cast<size_t>(part.width) * static_cast<size_t>(part.height);
    overPartLargest_ = std::max(overPartLargest_, size);
    if (++overPartUses_ == kOverPartUses) {
        if (overPartLargest_ * 2 < overPart_.size()) overPart_ = std::vector<std::uint32_t>(overPartLargest_);
        overPartUses_ = 0;
        overPartLargest_ = 0;
    }
    if (overPart_.size() < size) overPart_.resize(size);
    std::fill_n(overPart_.begin(), size, 0u);
    main_.render(*overList_, overPart_.data(), part.width, part.height, part.width * 4, scale, part.x, part.y);
    over_.replace(part.x - rect.x, part.y - rect.y, overPart_.data(), part.width, part.height, rect.width);
    return part;
}

bool SurfaceRepaint::paintAtSites(const DisplayList& list, Surface surface, double scale, PixelRect area,
                                  const std::vector<LayerPath>& sites, PixelRect& painted) {
    if (!underList_ || !liveList_ || !overList_ || rect_.isEmpty() || !rect_.contains(area) || scale != scale_ ||
        livePath_.empty() || liveDepth_ >= livePath_.size() || overAt_.size() != liveDepth_ + 1)
        return false;
    // Each site: in the light's own layer, or in a command after the path to it that lies over the
    // light (found where the split put it). Anything else is taken apart again.
    std::vector<std::pair<LayerPath, LayerPath>> over;
    bool inLight = false;
    for (const LayerPath& p : sites) {
        size_t d = 0;
        while (d < p.size() && d < livePath_.size() && p[d] == livePath_[d]) ++d;
        if (d == livePath_.size()) {
            inLight = true;
            continue;
        }
        if (d == p.size() || d > liveDepth_ || p[d] < livePath_[d]) return false;
        const std::vector<int>& placed = overAt_[d];
        if (p[d] >= placed.size() || placed[p[d]] < 0) return false;
        LayerPath q(d, 0); // through the shells of the layers on the path
        q.push_back(static_cast<size_t>(placed[p[d]]));
        q.insert(q.end(), p.begin() + static_cast<std::ptrdiff_t>(d) + 1, p.end());
        over.emplace_back(std::move(q), p);
    }
    // The levels of `list` on the way to the live part, with their transforms.
    std::vector<const DisplayList*> levels{&list};
    std::vector<AffineTransform> transforms{AffineTransform{}};
    for (size_t d = 0; d < liveDepth_; ++d) {
        const auto& commands = levels.back()->commands;
        if (livePath_[d] >= commands.size()) return false;
        const auto* l = std::get_if<Layer>(&commands[livePath_[d]].variant());
        if (!l) return false;
        transforms.push_back(l->transform.concatenating(transforms.back()));
        levels.push_back(&l->content);
    }
    // A command over the light that no longer reaches where the light draws would have been left out.
    for (const auto& site : over) {
        const LayerPath& p = site.second;
        size_t d = 0;
        while (p[d] == livePath_[d]) ++d;
        const auto& commands = levels[d]->commands;
        if (p[d] >= commands.size()) return false;
        // Well inside, a part of it decides at once; else its bounds, as the split takes them.
        constexpr double kRounding = 1e-3;
        const Rect inside{liveBounds_.minX() + kRounding, liveBounds_.minY() + kRounding,
                          liveBounds_.width() - 2 * kRounding, liveBounds_.height() - 2 * kRounding};
        if (!surelyMeets(commands[p[d]], transforms[d], inside) &&
            !drawnBounds(commands[p[d]], transforms[d], true).intersects(liveBounds_))
            return false;
    }
    // The live part as `list` has it, against the one kept.
    const Command* live = nullptr;
    if (inLight) {
        const auto& commands = levels[liveDepth_]->commands;
        if (livePath_[liveDepth_] >= commands.size()) return false;
        live = &commands[livePath_[liveDepth_]];
    }
    Command* kept = nullptr;
    if (live) {
        DisplayList* level = &*liveList_;
        for (size_t d = 0; d < liveDepth_ && level->commands.size() == 1; ++d)
            level = &std::get<Layer>(static_cast<CommandVariant&>(level->commands.front())).content;
        if (level->commands.size() != 1) return false;
        kept = &level->commands.front();
        if (*kept == *live) {
            kept = nullptr;
        } else {
            Rect b = drawnBounds(*live, liveAt_, true);
            if (liveClipped_) b = b.intersection(*liveClipped_);
            if (b != liveBounds_) return false;
        }
    }
    const auto taken = takeChangesAt(*overList_, list, over);
    if (!taken) return false;
    std::vector<LiveSplit::Frosted> frosted;
    if (!onlyCovers(*overList_, AffineTransform{}, frosted)) {
        // Taken in, but no longer laid on alone: taken apart anew.
        overList_.reset();
        return false;
    }
    bool whole = false;
    if (kept) {
        *kept = *live;
        std::vector<LiveSplit::Frosted> inside;
        keepsLight_ = onlyCovers(*liveList_, AffineTransform{}, inside) && inside.empty();
        lightDrawn_ = false;
        whole = true;
    }
    frosted_ = frostedParts(frosted, scale, surface.width, surface.height);
    if (frosted_.empty())
        list_.reset();
    else if (list_)
        takeChanges(*list_, list, sites);
    else
        list_ = list;
    PixelRect repainted = area;
    if (taken->changed) {
        repainted = unite(repainted, repaintOver(*taken->changed));
        ++overCount_;
    }
    if (whole) repainted = rect_;
    painted = compose(surface, repainted);
    current_ = true;
    splitKept_ = true;
    return true;
}

PixelRect SurfaceRepaint::compose(Surface surface, PixelRect repainted) {
    const int w = rect_.width;
    // A light to be drawn again is drawn for all of its rectangle.
    if (keepsLight_ && !lightDrawn_) repainted = rect_;
    // All of it laid again: the light, or what lies under it, may have changed.
    if (repainted == rect_ || !keepsLight_) ++layCount_;
    const int x0 = repainted.x - rect_.x, y0 = repainted.y - rect_.y;
    // Of row `y` of what is repainted, the columns that something over the light covers.
    auto overReach = [&](int y) {
        if (over_.rows.empty()) return std::pair<int, int>{0, 0};
        const auto& r = over_.rows[static_cast<size_t>(y0 + y)];
        const int a = std::clamp(r.first - x0, 0, repainted.width);
        return std::pair<int, int>{a, std::clamp(r.end - x0, a, repainted.width)};
    };
    // A light of one alpha over one colour (a ground cut to an even strength): what shows of the
    // colour through it is worked out once, for a row, not again for every pixel of every frame.
    const std::uint32_t* faded = nullptr;
    std::uint32_t alpha = 0;
    // Of the row being laid, the columns (two spans, [first, end), in order) where the light was laid
    // over what lies under it as it was made: only what lies over it is left to lay there.
    std::array<std::pair<int, int>, 2> laid{};
    // `n` pixels of row `y` of the light's rectangle from column `x`: what lies under it, the light
    // (its pixels of those columns) and `over` (if any), into `d`, which may be where the light is
    // (and is, in the columns `laid`).
    auto layLight = [&](std::uint32_t* d, int y, int x, int n, const std::uint32_t* light, const std::uint32_t* over) {
        auto lay = [&](int from, int to) {
            if (to <= from) return;
            const std::uint32_t* under = underRow(y) + from;
            const std::uint32_t* o = over ? over + (from - x) : nullptr;
            if (faded)
                raster::composeFadedRow(d + (from - x), under, faded + from, light + (from - x), o, to - from, alpha);
            else
                raster::composeRow(d + (from - x), under, light + (from - x), o, to - from);
        };
        if (n <= 0) return;
        int c = x;
        for (const auto& [first, end] : laid) {
            const int a = std::clamp(first, c, x + n), b = std::clamp(end, a, x + n);
            if (b <= a) continue;
            lay(c, a);
            if (over) layOverRow(d + (a - x), over + (a - x), b - a);
            c = b;
        }
        lay(c, x + n);
    };
    // The row of the kept light (when it is kept) from column `x`.
    auto keptLight = [&](int y, int x) {
        return light_.data() + static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    };
    // Of a light made row by row, the part kept in `slot` made to hold `need` (in the light's
    // rectangle): as it is, when it holds it; grown by the rows below it that it lacks (a figure
    // rolling down reaches a few rows further each frame); else made again for `need` alone. None
    // when the light cannot be made again.
    auto keptPart = [&](size_t slot, const PixelRect& need) -> const LightPart* {
        if (lightParts_.size() <= slot) lightParts_.resize(slot + 1);
        LightPart& kept = lightParts_[slot];
        kept.used = true;
        if (kept.rect.contains(need)) return &kept;
        const PixelRect both = unite(kept.rect, need);
        PixelRect make = need;
        if (!kept.rect.isEmpty() && both.x == kept.rect.x && both.width == kept.rect.width && both.y == kept.rect.y)
            make = {both.x, kept.rect.y + kept.rect.height, both.width, both.height - kept.rect.height};
        else
            kept.rect = {};
        kept.pixels.resize(static_cast<size_t>(area(kept.rect) + area(make)));
        kept.rect = unite(kept.rect, make);
        if (live_.lightPart(make.x, make.y, make.width, make.height, [&](int y, const std::uint32_t* light) {
                std::memcpy(kept.at(y, make.x), light, static_cast<size_t>(make.width) * 4);
            }))
            return &kept;
        kept.rect = {};
        return nullptr;
    };
    // Around frosted layers over the light, what lies under them is laid with the light and nothing
    // over it: what lies over the light is painted there again, over the blur of what lies beneath.
    auto bareOver = [&](const PixelRect& part) {
        return keepsLight_ && list_ && overList_ && rect_.contains(part) && overlaps(part, repainted);
    };
    // Those parts laid so with the rest, in the light's rectangle, by their columns.
    std::vector<PixelRect> bare;
    bool bareLaid = false;
    if (keepsLight_) {
        // What lies beneath shows through the light where the light's alpha is the one at its
        // middle as last drawn; any other alpha is weighed pixel by pixel, so an older middle gives
        // the same.
        auto fade = [&] {
            if (!(under_.height() == 1 && under_.width() == w && w > 0 && middleAlpha_ >= 0)) return;
            alpha = static_cast<std::uint32_t>(middleAlpha_);
            if (fadedAlpha_ != middleAlpha_ || faded_.size() != static_cast<size_t>(w)) {
                faded_.resize(static_cast<size_t>(w));
                for (int x = 0; x < w; ++x)
                    faded_[static_cast<size_t>(x)] = raster::byteMul(under_.data()[x], 255 - alpha);
                fadedAlpha_ = middleAlpha_;
            }
            faded = faded_.data();
        };
        // Columns [from, to) of row `y` of the light's rectangle, where the light is `light` (its
        // pixels from `from`), laid together: what lies over the light only where it covers
        // anything, and none over the bare parts.
        auto laySpan = [&](std::uint32_t* row, int y, int from, int to, const std::uint32_t* light) {
            int a = from, b = from;
            if (!over_.rows.empty()) {
                const auto& r = over_.rows[static_cast<size_t>(y)];
                a = std::clamp(r.first, from, to);
                b = std::clamp(r.end, a, to);
            }
            layLight(row + from, y, from, a - from, light, nullptr);
            if (b > a) layLight(row + a, y, a, b - a, light + (a - from), over_.at(a, y));
            layLight(row + b, y, b, to - b, light + (b - from), nullptr);
        };
        auto layRow = [&](int y, int from, int to, const std::uint32_t* light) {
            std::uint32_t* row = at(surface, rect_.x, rect_.y + y);
            int x = from;
            for (const PixelRect& p : bare) {
                if (y < p.y || y >= p.y + p.height) continue;
                const int a = std::clamp(p.x, x, to), b = std::clamp(p.x + p.width, a, to);
                laySpan(row, y, x, a, light + (x - from));
                layLight(row + a, y, a, b - a, light + (a - from), nullptr);
                x = b;
            }
            laySpan(row, y, x, to, light + (x - from));
        };
        if (!lightDrawn_ || (lightMade_ && repainted == rect_)) {
            // The live part drawn over nothing for all its rectangle where it is laid, in the
            // surface's own pixels, each row laid together there as soon as it is made, while it is
            // hot: no picture of the light is kept, and frames that change only over it (a countdown
            // rolling its digits) make again only the part they paint. A light not made so row by
            // row is kept whole.
            for (const PixelRect& part : frosted_)
                if (bareOver(part)) bare.push_back({part.x - rect_.x, part.y - rect_.y, part.width, part.height});
            std::sort(bare.begin(), bare.end(), [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
            bareLaid = true;
            // A part no frame asked for since the light's last frame is kept no longer (the figures
            // have settled, or what changed once came in). Its memory stays for the next, unless it
            // is a good part of the light's: taken afresh once a second, its pages would be touched
            // for the first time again and again.
            for (LightPart& k : lightParts_) {
                if (!std::exchange(k.used, false)) {
                    k.rect = {};
                    if (k.pixels.capacity() * 4 > static_cast<size_t>(area(rect_))) k.pixels = std::vector<std::uint32_t>();
                }
            }
            fade();
            // With one row beneath, the light is laid over it as it is made, but for the pixels whose
            // light is read: its middle's alpha and what is kept of it.
            RasterRenderer::LightFade lightFade;
            if (faded) {
                fadeKeep_.assign(static_cast<size_t>(rect_.height), {0, 0});
                auto keep = [&](int y, int from, int to) {
                    auto& k = fadeKeep_[static_cast<size_t>(y)];
                    k = k.second > k.first ? std::pair{std::min(k.first, from), std::max(k.second, to)}
                                           : std::pair{from, to};
                };
                keep(rect_.height / 2, w / 2, w / 2 + 1);
                for (const LightPart& k : lightParts_)
                    for (int y = std::max(k.rect.y, 0); y < std::min(k.rect.y + k.rect.height, rect_.height); ++y)
                        keep(y, k.rect.x, k.rect.x + k.rect.width);
                lightFade = {under_.data(), faded, alpha, fadeKeep_.data()};
            }
            lightMade_ = live_.renderLight(
                *liveList_, at(surface, rect_.x, rect_.y), w, rect_.height, surface.strideBytes, scale_, rect_.x,
                rect_.y,
                [&](int y, int from, int to) {
                    std::uint32_t* row = at(surface, rect_.x, rect_.y + y);
                    if (y == rect_.height / 2) middleAlpha_ = static_cast<int>(row[w / 2] >> 24);
                    // What frames over the light will paint again, kept as it is made.
                    for (LightPart& k : lightParts_)
                        if (y >= k.rect.y && y < k.rect.y + k.rect.height)
                            std::memcpy(k.at(y, k.rect.x), row + k.rect.x, static_cast<size_t>(k.rect.width) * 4);
                    // Laid over the row beneath as it was made, but for what was kept as it is.
                    if (lightFade.keptTo > lightFade.keptFrom)
                        laid = {std::pair{lightFade.from, lightFade.keptFrom}, std::pair{lightFade.keptTo, lightFade.to}};
                    else
                        laid = {std::pair{lightFade.from, lightFade.to}, std::pair{0, 0}};
                    layRow(y, from, to, row + from);
                    laid = {};
                },
                faded ? &lightFade : nullptr);
            lightDrawn_ = true;
            if (lightMade_) {
                light_ = Bitmap();
            } else {
                lightParts_.clear();
                // Kept in the same memory from frame to frame: a light this size taken afresh
                // each frame costs the pages' first touch every time.
                if (light_.width() != w || light_.height() != rect_.height) light_ = Bitmap(w, rect_.height);
                for (int y = 0; y < rect_.height; ++y)
                    std::memcpy(keptLight(y, 0), at(surface, rect_.x, rect_.y + y), static_cast<size_t>(w) * 4);
                middleAlpha_ = static_cast<int>(*keptLight(rect_.height / 2, w / 2) >> 24);
                fade();
                for (int y = 0; y < rect_.height; ++y) layRow(y, 0, w, keptLight(y, 0));
            }
        } else if (lightMade_) {
            fade();
            // Made again for the part painted, as it was made for all of it, and kept for the frames
            // that paint it again until the light's next (a countdown's figures roll several times a
            // frame of the light).
            const LightPart* kept = keptPart(0, {x0, y0, repainted.width, repainted.height});
            if (!kept) {
                lightDrawn_ = false;
                return compose(surface, rect_);
            }
            for (int y = y0; y < y0 + repainted.height; ++y) layRow(y, x0, x0 + repainted.width, kept->at(y, x0));
        } else {
            fade();
            for (int y = 0; y < repainted.height; ++y) layRow(y0 + y, x0, x0 + repainted.width, keptLight(y0 + y, x0));
        }
    } else {
        light_ = Bitmap();
        lightMade_ = false;
        lightParts_.clear();
        for (int y = 0; y < repainted.height; ++y)
            std::memcpy(at(surface, repainted.x, repainted.y + y), underRow(y0 + y) + x0,
                        static_cast<size_t>(repainted.width) * 4);
        live_.render(*liveList_, at(surface, repainted.x, repainted.y), repainted.width, repainted.height,
                     surface.strideBytes, scale_, repainted.x, repainted.y);
        for (int y = 0; y < repainted.height; ++y) {
            const auto [a, b] = overReach(y);
            if (b > a)
                raster::sourceOverRow(at(surface, repainted.x + a, repainted.y + y), over_.at(x0 + a, y0 + y), b - a,
                                      255);
        }
    }
    lastLive_ = true;
    // A frosted layer blurs the new light beneath it: around it what lies over the light is painted
    // again, on what lies under it and the light (the whole list, where they are not); what covers a
    // lone panel's blur is laid on from its kept pixels.
    const PixelRect composed = repainted;
    std::erase_if(covers_, [&](const FrostedCover& c) {
        return c.scale != scale_ || std::find(frosted_.begin(), frosted_.end(), c.part) == frosted_.end();
    });
    for (const PixelRect& part : frosted_) {
        if (!overlaps(part, composed) || !list_) continue;
        std::uint32_t* origin = at(surface, part.x, part.y);
        if (keepsLight_ && lightDrawn_ && overList_ && rect_.contains(part)) {
            const int px = part.x - rect_.x, py = part.y - rect_.y;
            auto layBare = [&](int y, const std::uint32_t* light) {
                layLight(at(surface, part.x, rect_.y + y), y, px, part.width, light, nullptr);
            };
            FrostedCover* cover = coverOf(part);
            if (cover && cover->blurredOf == layCount_ && cover->blurredOf != 0) {
                // The light and what lies under it as when the part was last blurred: nothing to lay.
            } else if (bareLaid) {
                // Laid so with the rest.
            } else if (lightMade_) {
                // Kept as well, one part for each frosted part.
                const size_t slot = 1 + static_cast<size_t>(&part - frosted_.data());
                const LightPart* kept = keptPart(slot, {px, py, part.width, part.height});
                if (!kept) continue;
                for (int y = py; y < py + part.height; ++y) layBare(y, kept->at(y, px));
            } else {
                for (int y = py; y < py + part.height; ++y) layBare(y, keptLight(y, px));
            }
            if (cover)
                paintFrostedFromCover(surface, part, *cover);
            else
                frost_.render(*overList_, origin, part.width, part.height, surface.strideBytes, scale_, part.x, part.y);
        } else {
            frost_.renderCleared(*list_, origin, part.width, part.height, surface.strideBytes, scale_, part.x, part.y);
        }
        repainted = unite(repainted, part);
    }
    return repainted;
}

SurfaceRepaint::FrostedCover* SurfaceRepaint::coverOf(const PixelRect& part) {
    auto kept = std::find_if(covers_.begin(), covers_.end(), [&](const FrostedCover& c) { return c.part == part; });
    // Taken apart once for the list over the light: its frames do not change it.
    if (kept == covers_.end() || kept->splitOf != overCount_) {
        // The part in the list's space, a pixel wider all round for the edges' rounding.
        const Rect area{(part.x - 1) / scale_, (part.y - 1) / scale_, (part.width + 2) / scale_,
                        (part.height + 2) / scale_};
        std::vector<size_t> path;
        if (!findFrosted(*overList_, AffineTransform{}, area, path)) return nullptr;
        // The layers around the frosted one must draw what they hold command by command.
        const DisplayList* level = &*overList_;
        AffineTransform t;
        for (size_t depth = 0; depth + 1 < path.size(); ++depth) {
            const auto& l = std::get<Layer>(level->commands[path[depth]].variant());
            if (drawsWhole(l, t)) return nullptr;
            t = l.transform.concatenating(t);
            level = &l.content;
        }
        Splitter splitter{path, path.size() - 1, area};
        DisplayList beneath, blur, cover;
        splitter.take(*overList_, AffineTransform{}, 0, beneath, blur, cover);
        // A frosted layer that only blurs (a panel's material; its fill and rim come after it), and
        // what covers it only covers: no second frosted layer, nothing that blends with what lies
        // beneath.
        const DisplayList* frosted = &blur;
        for (;;) {
            if (frosted->commands.size() != 1) return nullptr;
            const auto& l = std::get<Layer>(frosted->commands.front().variant());
            if (l.backdropBlurRadius > 0) {
                if (!l.content.empty()) return nullptr;
                break;
            }
            frosted = &l.content;
        }
        std::vector<LiveSplit::Frosted> inside;
        if (!onlyCovers(cover, AffineTransform{}, inside) || !inside.empty()) return nullptr;
        if (kept == covers_.end() || kept->cover != cover) {
            if (kept == covers_.end())
                kept = covers_.insert(covers_.end(), FrostedCover{part, scale_, {}, {}, {}, 0, {}, 0});
            kept->pixels = Bitmap(part.width, part.height);
            frost_.render(cover, kept->pixels.data(), part.width, part.height, part.width * 4, scale_, part.x, part.y);
            kept->cover = std::move(cover);
        }
        beneath.commands.insert(beneath.commands.end(), blur.commands.begin(), blur.commands.end());
        // What the part was blurred from no longer holds when what lies under the blur changed.
        if (kept->beneath != beneath) kept->blurredOf = 0;
        kept->beneath = std::move(beneath);
        kept->splitOf = overCount_;
    }
    return &*kept;
}

void SurfaceRepaint::paintFrostedFromCover(Surface surface, const PixelRect& part, FrostedCover& cover) {
    const auto rowBytes = static_cast<size_t>(part.width) * 4;
    if (cover.blurredOf == layCount_ && cover.blurredOf != 0) {
        for (int y = 0; y < part.height; ++y)
            std::memcpy(at(surface, part.x, part.y + y),
                        cover.blurred.data() + static_cast<size_t>(y) * static_cast<size_t>(part.width), rowBytes);
    } else {
        frost_.render(cover.beneath, at(surface, part.x, part.y), part.width, part.height, surface.strideBytes, scale_,
                      part.x, part.y);
        if (cover.blurred.width() != part.width || cover.blurred.height() != part.height)
            cover.blurred = Bitmap(part.width, part.height);
        for (int y = 0; y < part.height; ++y)
            std::memcpy(cover.blurred.data() + static_cast<size_t>(y) * static_cast<size_t>(part.width),
                        at(surface, part.x, part.y + y), rowBytes);
        cover.blurredOf = layCount_;
    }
    // Eight pixels at a time where the processor can: on every frame of the light beneath.
    for (int y = 0; y < part.height; ++y)
        layOverRow(at(surface, part.x, part.y + y),
                   cover.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(part.width), part.width);
}

PixelRect SurfaceRepaint::paintLive(const DisplayList& content, Surface surface) {
    lastLive_ = false;
    if (!current_ || !surface.pixels || surface.width != surfaceWidth_ || surface.height != surfaceHeight_ ||
        surface.strideBytes < surface.width * 4 || !liveList_ || !underList_ || !overList_ || rect_.isEmpty())
        return {};
    DisplayList* live = liveContent(*liveList_);
    DisplayList* shown = list_ ? liveContent(*list_) : nullptr;
    // Both take the frame, or neither: the kept lists stay those of the list painted.
    if (!live || (list_ && !shown)) return {};
    *live = content;
    lightDrawn_ = false;
    if (shown) *shown = content;
    return compose(surface, rect_);
}

void SurfaceRepaint::KeptRows::keep(const std::uint32_t* from, int width, int height, size_t stride) {
    rows.assign(static_cast<size_t>(height), {});
    pixels.clear();
    unused = 0;
    // Counted first, so that the pixels take only what they need.
    size_t total = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = from + static_cast<size_t>(y) * stride;
        const int a = firstNotClear(row, 0, width), b = endNotClear(row, a, width);
        const auto n = static_cast<size_t>(b - a);
        rows[static_cast<size_t>(y)] = {a, b, total, n};
        total += n;
    }
    pixels.resize(total);
    for (int y = 0; y < height; ++y) {
        const Row& r = rows[static_cast<size_t>(y)];
        std::copy(from + static_cast<size_t>(y) * stride + r.first, from + static_cast<size_t>(y) * stride + r.end,
                  pixels.begin() + static_cast<std::ptrdiff_t>(r.at));
    }
}

void SurfaceRepaint::KeptRows::replace(int x, int y, const std::uint32_t* part, int width, int height, int rowWidth) {
    if (scratch.size() < static_cast<size_t>(rowWidth)) scratch.resize(static_cast<size_t>(rowWidth));
    std::vector<std::uint32_t>& row = scratch;
    // Rows that outgrow their room go after the rest, with room for all the part may reach: the
    // same part painted again (a countdown's digits rolling) then stays where it was, instead of
    // moving row after row and growing the pixels, frame after frame.
    size_t moved = 0;
    for (int i = 0; i < height; ++i) {
        const Row& r = rows[static_cast<size_t>(y + i)];
        if (x > r.first && x + width < r.end) continue;
        const int lo = r.end > r.first ? std::min(r.first, x) : x;
        const int hi = r.end > r.first ? std::max(r.end, x + width) : x + width;
        if (static_cast<size_t>(hi - lo) <= r.room) continue;
        // A part that covers all the row keeps moves it only where what it paints there outgrows
        // the room: a part across a whole light (a screen fading in over it) is clear in most of
        // its rows, and room reserved for all of them would stay taken for good.
        if (lo == x && hi == x + width) {
            const std::uint32_t* from = part + static_cast<size_t>(i) * static_cast<size_t>(width);
            const int a = firstNotClear(from, 0, width), b = endNotClear(from, a, width);
            if (static_cast<size_t>(b - a) <= r.room) continue;
        }
        moved += static_cast<size_t>(hi - lo);
    }
    if (pixels.size() + moved > pixels.capacity()) pixels.reserve((pixels.size() + moved) * 3 / 2);
    for (int i = 0; i < height; ++i) {
        Row& r = rows[static_cast<size_t>(y + i)];
        const std::uint32_t* from = part + static_cast<size_t>(i) * static_cast<size_t>(width);
        // A part strictly inside what the row keeps leaves its reach as it is (its first and last
        // pixels are not clear): laid in where it is kept (a label within a wide row of controls).
        if (x > r.first && x + width < r.end) {
            std::copy_n(from, width, pixels.begin() + static_cast<std::ptrdiff_t>(r.at + static_cast<size_t>(x - r.first)));
            continue;
        }
        // A part that reaches the end of what the row keeps but not its start (the last figure of
        // a countdown, at the end of its row) leaves the row's first pixel where it is: the row
        // ends where the part's last pixel that is not clear lies, else where the kept pixels before
        // the part end, and fitting in its room it is painted in place, without going through a
        // whole row put together.
        if (r.end > r.first && x > r.first && x + width >= r.end) {
            const int b = endNotClear(from, 0, width);
            int end = x + b;
            if (b == 0) {
                const std::uint32_t* kept = pixels.data() + r.at;
                end = std::min(x, r.end);
                end = r.first + endNotClear(kept, 0, end - r.first);
            }
            if (static_cast<size_t>(end - r.first) <= r.room) {
                std::uint32_t* row0 = pixels.data() + r.at; // column r.first
                // Between what was kept and the part, clear.
                if (x > r.end) std::fill(row0 + (r.end - r.first), row0 + (x - r.first), 0u);
                if (b > 0) std::copy_n(from, b, row0 + (x - r.first));
                r.end = end;
                continue;
            }
        }
        const int lo = r.end > r.first ? std::min(r.first, x) : x;
        const int hi = r.end > r.first ? std::max(r.end, x + width) : x + width;
        // A part that covers all the row keeps is the row: kept as it is, without its clear ends.
        if (lo == x && hi == x + width) {
            const int a = firstNotClear(from, 0, width), b = endNotClear(from, a, width);
            const auto n = static_cast<size_t>(b - a);
            if (n > r.room) {
                unused += r.room;
                r.at = pixels.size();
                r.room = static_cast<size_t>(width);
                pixels.resize(pixels.size() + r.room);
            }
            r.first = x + a;
            r.end = x + b;
            std::copy_n(from + a, n, pixels.begin() + static_cast<std::ptrdiff_t>(r.at));
            continue;
        }
        // The row where it was kept or is painted again: what was kept, the part laid in.
        std::fill(row.begin() + lo, row.begin() + hi, 0u);
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(r.at), r.end - r.first, row.begin() + r.first);
        std::copy_n(from, width, row.begin() + x);
        int a = lo, b = hi;
        a = firstNotClear(row.data(), a, b);
        b = endNotClear(row.data(), a, b);
        const auto n = static_cast<size_t>(b - a);
        // Kept where it was while it fits (the same part changes again and again), else after the rest.
        if (n > r.room) {
            unused += r.room;
            r.at = pixels.size();
            r.room = static_cast<size_t>(hi - lo);
            pixels.resize(pixels.size() + r.room);
        }
        r.first = a;
        r.end = b;
        std::copy_n(row.begin() + a, n, pixels.begin() + static_cast<std::ptrdiff_t>(r.at));
    }
    if (unused > pixels.size() / 2) {
        // Gathered again without the gaps.
        std::vector<std::uint32_t> packed;
        size_t total = 0;
        for (const Row& r : rows) total += static_cast<size_t>(r.end - r.first);
        packed.reserve(total);
        for (Row& r : rows) {
            const auto n = static_cast<size_t>(r.end - r.first);
            const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(r.at);
            r.at = packed.size();
            r.room = n;
            packed.insert(packed.end(), begin, begin + static_cast<std::ptrdiff_t>(n));
        }
        pixels = std::move(packed);
        unused = 0;
    }
}

std::size_t SurfaceRepaint::keptBytes() const {
    std::size_t covers = 0;
    for (const FrostedCover& c : covers_)
        covers += static_cast<std::size_t>(c.pixels.width()) * static_cast<std::size_t>(c.pixels.height()) +
                  static_cast<std::size_t>(c.blurred.width()) * static_cast<std::size_t>(c.blurred.height());
    std::size_t parts = 0;
    for (const LightPart& p : lightParts_) parts += p.pixels.capacity();
    // What the buffers hold, room beyond their pixels included.
    return (static_cast<std::size_t>(under_.width()) * static_cast<std::size_t>(under_.height()) + faded_.capacity() +
            over_.pixels.capacity() + overPart_.capacity() + parts +
            static_cast<std::size_t>(light_.width()) * static_cast<std::size_t>(light_.height()) + covers) *
           4;
}

void SurfaceRepaint::clear() {
    current_ = false;
    splitKept_ = false;
    underList_.reset();
    liveList_.reset();
    overList_.reset();
    under_ = Bitmap();
    // Emptied with their memory let go: `= {}` would keep it.
    faded_ = std::vector<std::uint32_t>();
    fadedAlpha_ = -1;
    over_.clear();
    overPart_ = std::vector<std::uint32_t>();
    overPartUses_ = 0;
    overPartLargest_ = 0;
    light_ = Bitmap();
    lightDrawn_ = false;
    lightMade_ = false;
    middleAlpha_ = -1;
    lightParts_ = std::vector<LightPart>();
    frosted_.clear();
    covers_.clear();
    list_.reset();
    rect_ = {};
    scale_ = 0;
    main_.releaseMemory();
    live_.releaseMemory();
    frost_.releaseMemory();
}

} // namespace ui
