#pragma once
// Shared by the raster renderer's sources (ui/draw/RasterRenderer.cpp and the Qt-backed
// ui/qt/QtRasterRenderer.cpp); not for users of ui. Content keys of cached layers, the pixel
// kernels that composite cached layers, and which layers need a surface of their own.

#include "ui/draw/DisplayList.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui::raster {

inline std::uint64_t mix64(std::uint64_t x) {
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

    void word(std::uint64_t v) { h = mix64(h ^ v); }
    void number(double v, double quantum = 1.0 / 1024) {
        double q = v / quantum;
        word(std::isfinite(q) && std::abs(q) < 9e18 ? static_cast<std::uint64_t>(std::llround(q)) : 0x7FF8DEADull);
    }
    void point(Point p, const AffineTransform& t) {
        Point q = t.apply(p);
        if (!hasOrigin) {
            hasOrigin = true;
            origin = q;
        }
        number(q.x - origin.x);
        number(q.y - origin.y);
    }
    void linear(const AffineTransform& t) {
        for (double v : {t.a, t.b, t.c, t.d}) number(v, 1e-6);
    }
    void text(std::string_view s) {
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
            int n = e.verb == Path::Verb::close   ? 0
                    : e.verb == Path::Verb::quad  ? 2
                    : e.verb == Path::Verb::cubic ? 3
                                                  : 1;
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
        word(p.index());
        if (const auto* c = std::get_if<Color>(&p)) {
            color(*c);
        } else if (const auto* g = std::get_if<LinearGradient>(&p)) {
            point(g->start, t);
            point(g->end, t);
            stops(g->stops);
        } else if (const auto* r = std::get_if<RadialGradient>(&p)) {
            point(r->transform.apply(r->center), t);
            linear(r->transform.concatenating(t));
            number(r->startRadius);
            number(r->endRadius);
            stops(r->stops);
        } else {
            const auto& i = std::get<ImagePaint>(p);
            word(i.image.id());
            point(i.origin, t);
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
        AffineTransform m = l.transform.concatenating(parent);
        linear(m);
        number(l.opacity);
        word(static_cast<std::uint64_t>(l.blendMode));
        layerBody(l, m);
    }
    // What a layer draws before its opacity and blend apply, in the space `m`.
    void layerBody(const Layer& l, const AffineTransform& m) {
        number(l.blurRadius);
        number(l.backdropBlurRadius);
        word(l.compositingGroup);
        word(l.cachesContent);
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

bool isSimple(const DisplayList& l);
// The one solid colour every command of the list paints with, if there is one: such content
// is blurred as a one-channel coverage mask and coloured afterwards.
std::optional<Color> soleColor(const DisplayList& l);

// Effects that make a layer need a surface of its own, and whether its result is kept.
struct LayerPlan {
    AffineTransform m;
    double sigma = 0;
    bool cacheable = false;
    bool offscreen = false;
};

LayerPlan planFor(const Layer& l, const AffineTransform& parent);

// x · a / 255 on all four channels of a premultiplied pixel, two channels at a time.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

// Row kernels of the compositing that cached shadows come down to. Each has a plain form and,
// where SSE2 is there (every x86-64), a four-pixel form.
#if defined(__SSE2__)
// x · a / 255 per byte, for four pixels at once.
inline __m128i byteMul4(__m128i x, __m128i a) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    auto part = [&](__m128i xs, __m128i as) {
        __m128i t = _mm_mullo_epi16(xs, as);
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
        return _mm_srli_epi16(t, 8);
    };
    return _mm_packus_epi16(part(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(a, zero)),
                            part(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(a, zero)));
}
// Each pixel's alpha in all four of its bytes.
inline __m128i alphaBytes(__m128i px) {
    __m128i a = _mm_srli_epi32(px, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    return _mm_or_si128(a, _mm_slli_epi32(a, 16));
}
#endif

inline void sourceOverRow(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t alpha) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi32(-1), global = _mm_set1_epi8(static_cast<char>(alpha));
    for (; x + 4 <= n; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF) continue;
        // Four opaque pixels (an opaque background kept from an earlier frame) cover what lies beneath.
        if (alpha == 255 && (_mm_movemask_epi8(_mm_cmpeq_epi8(alphaBytes(v), ones)) == 0xFFFF)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), v);
            continue;
        }
        if (alpha != 255) v = byteMul4(v, global);
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        __m128i inv = _mm_xor_si128(alphaBytes(v), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_add_epi8(v, byteMul4(dv, inv)));
    }
#endif
    for (; x < n; ++x) {
        std::uint32_t v = alpha == 255 ? s[x] : byteMul(s[x], alpha);
        std::uint32_t a = v >> 24;
        if (a == 255)
            d[x] = v;
        else if (v != 0)
            d[x] = v + byteMul(d[x], 255 - a);
    }
}

// `under`, then `light` and `over` (if any) source-over it, into `d` in one pass: the same pixels
// as a copy of `under` and two `sourceOverRow`s at full opacity.
inline void composeRow(std::uint32_t* d, const std::uint32_t* under, const std::uint32_t* light,
                       const std::uint32_t* over, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
    auto over4 = [&](__m128i top, __m128i beneath) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(top, zero)) == 0xFFFF) return beneath;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(alphaBytes(top), ones)) == 0xFFFF) return top;
        return _mm_add_epi8(top, byteMul4(beneath, _mm_xor_si128(alphaBytes(top), ones)));
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i lv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x));
        __m128i v = _mm_movemask_epi8(_mm_cmpeq_epi8(alphaBytes(lv), ones)) == 0xFFFF
                        ? lv
                        : over4(lv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + x)));
        if (over) v = over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(over + x)), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), v);
    }
#endif
    for (; x < n; ++x) {
        std::uint32_t v = under[x];
        for (const std::uint32_t* top : {light, over}) {
            if (!top) continue;
            const std::uint32_t t = top[x], a = t >> 24;
            if (a == 255)
                v = t;
            else if (t != 0)
                v = t + byteMul(v, 255 - a);
        }
        d[x] = v;
    }
}

// `composeRow` where what lies beneath is one row for every row, and `faded` is that row as it shows
// through a light of alpha `alpha` (each pixel times 255 − alpha): the light's pixels at that alpha
// (a ground cut to an even strength) take it as it is instead of weighing what lies beneath again.
// The same pixels as `composeRow`.
void composeFadedRow(std::uint32_t* d, const std::uint32_t* under, const std::uint32_t* faded,
                     const std::uint32_t* light, const std::uint32_t* over, int n, std::uint32_t alpha);

// Coverage k tinted with `color` (opacity already in it), source-over.
inline void tintedOverRow(std::uint32_t* d, const std::uint8_t* k, int n, std::uint32_t color,
                          const std::uint32_t* lut) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi32(-1), c = _mm_set1_epi32(static_cast<int>(color));
    for (; x + 4 <= n; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, k + x, 4);
        if (four == 0) continue;
        __m128i kb = _mm_cvtsi32_si128(static_cast<int>(four));
        kb = _mm_unpacklo_epi8(kb, kb);
        kb = _mm_unpacklo_epi16(kb, kb);
        __m128i v = byteMul4(c, kb);
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        __m128i inv = _mm_xor_si128(alphaBytes(v), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_add_epi8(v, byteMul4(dv, inv)));
    }
#endif
    for (; x < n; ++x) {
        if (k[x] == 0) continue;
        std::uint32_t v = lut[k[x]];
        std::uint32_t a = v >> 24;
        d[x] = a == 255 ? v : v + byteMul(d[x], 255 - a);
    }
}

// Each pixel times its column's 8-bit coverage / 255 (a mask's or a clip's alpha).
inline void multiplyRowByCoverage(std::uint32_t* d, const std::uint8_t* k, int w) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= w; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, k + x, 4);
        if (four == 0xFFFFFFFFu) continue;
        __m128i kb = _mm_cvtsi32_si128(static_cast<int>(four));
        kb = _mm_unpacklo_epi8(kb, kb);
        kb = _mm_unpacklo_epi16(kb, kb);
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), byteMul4(dv, kb));
    }
#endif
    for (; x < w; ++x) d[x] = byteMul(d[x], k[x]);
}

// The alpha bytes of a row of premultiplied pixels.
inline void alphaRow(const std::uint32_t* src, std::uint8_t* dst, int n) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
        auto load = [&](int at) {
            return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + at)), 24);
        };
        __m128i lo = _mm_packs_epi32(load(0), load(4)), hi = _mm_packs_epi32(load(8), load(12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) dst[x] = static_cast<std::uint8_t>(src[x] >> 24);
}

} // namespace ui::raster
