#include "ui/draw/Blur.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui {
namespace {

struct Box {
    int left = 0, right = 0;
    int size() const { return left + right + 1; }
};

// Three boxes whose repeated averaging matches a Gaussian of the given deviation.
int boxesFor(double sigma, std::array<Box, 3>& boxes) {
    int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    if (d <= 1) return 0;
    if (d % 2 == 1) {
        int r = (d - 1) / 2;
        boxes = {Box{r, r}, Box{r, r}, Box{r, r}};
    } else {
        boxes = {Box{d / 2, d / 2 - 1}, Box{d / 2 - 1, d / 2}, Box{d / 2, d / 2}};
    }
    return 3;
}

// One box pass down the columns, by whole rows with one running sum per byte of a row, so
// memory is read in order and the loops vectorise. Horizontal passes run on a transposed copy.
// The average is (sum + size / 2) · ⌈2^shift / size⌉ >> shift: the sums start at half the box,
// and the rounded-up reciprocal makes the truncation exact for every sum a box can have, so
// nothing drifts darker pass after pass. Narrow boxes fit that in 16 bits, twice the lanes.
constexpr int narrowBox = 16;

template <typename Sum>
void boxColumnsWith(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rowBytes, int height,
                    const Box& box, std::vector<Sum>& sums) {
    const Sum bias = static_cast<Sum>(box.size() / 2);
    sums.assign(static_cast<size_t>(rowBytes), bias);
    const auto n = static_cast<std::uint32_t>(box.size());
    const std::uint32_t mul = ((1u << 23) + n - 1) / n;
    Sum* sum = sums.data();
    for (int i = 0; i <= std::min(box.right, height - 1); ++i) {
        const std::uint8_t* r = src + static_cast<size_t>(i) * static_cast<size_t>(srcStride);
        for (int k = 0; k < rowBytes; ++k) sum[k] = static_cast<Sum>(sum[k] + r[k]);
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstStride);
        for (int k = 0; k < rowBytes; ++k)
            out[k] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(sum[k]) * mul) >> 23);
        int add = y + 1 + box.right, sub = y - box.left;
        if (add < height) {
            const std::uint8_t* r = src + static_cast<size_t>(add) * static_cast<size_t>(srcStride);
            for (int k = 0; k < rowBytes; ++k) sum[k] = static_cast<Sum>(sum[k] + r[k]);
        }
        if (sub >= 0) {
            const std::uint8_t* r = src + static_cast<size_t>(sub) * static_cast<size_t>(srcStride);
            for (int k = 0; k < rowBytes; ++k) sum[k] = static_cast<Sum>(sum[k] - r[k]);
        }
    }
}

#if defined(__SSE2__)
// The 16-bit pass written out for SSE2: 16 bytes of a row per step.
void boxColumnsSse2(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rowBytes, int height,
                    const Box& box, std::vector<std::uint16_t>& sums) {
    const int padded = (rowBytes + 15) & ~15;
    sums.assign(static_cast<size_t>(padded), static_cast<std::uint16_t>(box.size() / 2));
    const auto n = static_cast<std::uint32_t>(box.size());
    const std::uint32_t mulScalar = (65536 + n - 1) / n;
    const __m128i mul = _mm_set1_epi16(static_cast<short>(mulScalar));
    const __m128i zero = _mm_setzero_si128();
    std::uint16_t* sum = sums.data();
    const int whole = rowBytes & ~15;
    auto accumulate = [&](const std::uint8_t* r, bool add) {
        for (int k = 0; k < whole; k += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + k));
            __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            auto* s = reinterpret_cast<__m128i*>(sum + k);
            __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
            _mm_storeu_si128(s, add ? _mm_add_epi16(s0, lo) : _mm_sub_epi16(s0, lo));
            _mm_storeu_si128(s + 1, add ? _mm_add_epi16(s1, hi) : _mm_sub_epi16(s1, hi));
        }
        for (int k = whole; k < rowBytes; ++k) sum[k] = static_cast<std::uint16_t>(add ? sum[k] + r[k] : sum[k] - r[k]);
    };
    for (int i = 0; i <= std::min(box.right, height - 1); ++i)
        accumulate(src + static_cast<size_t>(i) * static_cast<size_t>(srcStride), true);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(dstStride);
        for (int k = 0; k < whole; k += 16) {
            const auto* s = reinterpret_cast<const __m128i*>(sum + k);
            __m128i a = _mm_mulhi_epu16(_mm_loadu_si128(s), mul), b = _mm_mulhi_epu16(_mm_loadu_si128(s + 1), mul);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(a, b));
        }
        for (int k = whole; k < rowBytes; ++k) out[k] = static_cast<std::uint8_t>((sum[k] * mulScalar) >> 16);
        int add = y + 1 + box.right, sub = y - box.left;
        if (add < height) accumulate(src + static_cast<size_t>(add) * static_cast<size_t>(srcStride), true);
        if (sub >= 0) accumulate(src + static_cast<size_t>(sub) * static_cast<size_t>(srcStride), false);
    }
}
#endif

void boxColumns(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rowBytes, int height,
                const Box& box) {
    [[maybe_unused]] thread_local std::vector<std::uint16_t> narrow;
    thread_local std::vector<std::uint32_t> wide;
#if defined(__SSE2__)
    if (box.size() <= narrowBox) return boxColumnsSse2(src, srcStride, dst, dstStride, rowBytes, height, box, narrow);
#endif
    boxColumnsWith(src, srcStride, dst, dstStride, rowBytes, height, box, wide);
}

// Pixels of C bytes, rows of `stride` bytes, into rows of `height` pixels `dstStride` apart.
template <int C>
void transpose(const std::uint8_t* src, int stride, int width, int height, std::uint8_t* dst, int dstStride) {
    constexpr int block = 16;
    for (int y0 = 0; y0 < height; y0 += block) {
        for (int x0 = 0; x0 < width; x0 += block) {
            for (int y = y0; y < std::min(height, y0 + block); ++y) {
                const std::uint8_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
                const int xEnd = std::min(width, x0 + block);
                if constexpr (C == 1) {
                    for (int x = x0; x < xEnd; ++x)
                        dst[static_cast<size_t>(x) * static_cast<size_t>(dstStride) + static_cast<size_t>(y)] = row[x];
                } else {
                    for (int x = x0; x < xEnd; ++x)
                        std::memcpy(dst + static_cast<size_t>(x) * static_cast<size_t>(dstStride) +
                                        static_cast<size_t>(y) * static_cast<size_t>(C),
                                    row + static_cast<size_t>(x) * static_cast<size_t>(C), C);
                }
            }
        }
    }
}

template <int C>
void blurFull(std::uint8_t* data, int width, int height, int stride, double sigma) {
    std::array<Box, 3> boxes;
    if (boxesFor(sigma, boxes) == 0) return;
    // Working memory kept per thread: blurs come many to a frame and would otherwise fault in
    // fresh pages each time.
    thread_local std::vector<std::uint8_t> bufferA, bufferB;
    const int tStride = height * C; // the transposed image: `width` rows of `height` pixels
    const size_t need = std::max(static_cast<size_t>(tStride) * static_cast<size_t>(width),
                                 static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (bufferA.size() < need) bufferA.resize(need);
    if (bufferB.size() < need) bufferB.resize(need);
    std::uint8_t* a = bufferA.data();
    std::uint8_t* b = bufferB.data();
    transpose<C>(data, stride, width, height, a, tStride);
    boxColumns(a, tStride, b, tStride, tStride, width, boxes[0]);
    boxColumns(b, tStride, a, tStride, tStride, width, boxes[1]);
    boxColumns(a, tStride, b, tStride, tStride, width, boxes[2]);
    transpose<C>(b, tStride, height, width, data, stride);
    boxColumns(data, stride, a, stride, width * C, height, boxes[0]);
    boxColumns(a, stride, b, stride, width * C, height, boxes[1]);
    boxColumns(b, stride, data, stride, width * C, height, boxes[2]);
}

// Of an image, the pixels wanted: columns [x0, x1) of rows [y0, y1).
struct Part {
    int x0, y0, x1, y1;
};

template <int C>
void blurCoarse(std::uint8_t* small, int sw, int sh, int smallStride, std::uint8_t* data, int width, int height,
                int stride, double sigma, int f, Part part);

#if defined(__SSE2__)
// Of one row of column sums of four channels, the sums of each block of `f` (2, 4 or 8) pixels
// from pixel `x0`, their means rounded into `out`: two pixels' sums to a register.
void blockMeans4(const std::uint16_t* sums, int x0, int f, int shift, std::uint8_t* out) {
    const std::uint16_t* p = sums + static_cast<size_t>(x0) * 4;
    __m128i total = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    for (int k = 2; k < f; k += 2)
        total = _mm_add_epi16(total, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + static_cast<size_t>(k) * 4)));
    total = _mm_add_epi16(total, _mm_srli_si128(total, 8));
    total = _mm_srli_epi16(_mm_add_epi16(total, _mm_set1_epi16(static_cast<short>(f * f / 2))), shift);
    const int four = _mm_cvtsi128_si32(_mm_packus_epi16(total, total));
    std::memcpy(out, &four, 4);
}
#endif

template <int C>
void blurScaled(std::uint8_t* data, int width, int height, int stride, double sigma, int f, Part part) {
    const int sw = (width + f - 1) / f, sh = (height + f - 1) / f;
    thread_local std::vector<std::uint8_t> small;
    if (small.size() < static_cast<size_t>(sw) * static_cast<size_t>(sh) * static_cast<size_t>(C))
        small.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh) * static_cast<size_t>(C));
    // Average f × f blocks; pixels beyond the edge count as zero. Rows are summed first,
    // whole rows at a time, then the column sums in blocks.
    thread_local std::vector<std::uint16_t> columnSums;
    columnSums.assign(static_cast<size_t>(width) * static_cast<size_t>(C), 0);
    const std::uint32_t area = static_cast<std::uint32_t>(f * f);
    // f is a power of two (scaleFor), so the block's mean is a shift: a divide per channel of each
    // block was the most of this loop's time, on every frame of a light under a frosted panel.
    const int areaShift = 2 * std::countr_zero(static_cast<unsigned>(f));
    for (int sy = 0; sy < sh; ++sy) {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        std::uint16_t* sums = columnSums.data();
        for (int y = sy * f; y < std::min(height, (sy + 1) * f); ++y) {
            const std::uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
            for (int k = 0; k < width * C; ++k) sums[k] = static_cast<std::uint16_t>(sums[k] + row[k]);
        }
        std::uint8_t* out = small.data() + static_cast<size_t>(sy) * static_cast<size_t>(sw) * static_cast<size_t>(C);
        int sx = 0;
#if defined(__SSE2__)
        // Whole blocks of four channels (a backdrop's), two pixels' sums to a register: the block's
        // sum of each channel is at most 64 · 255, within 16 bits.
        if constexpr (C == 4)
            for (; (sx + 1) * f <= width; ++sx) blockMeans4(sums, sx * f, f, areaShift, out + static_cast<size_t>(sx) * 4);
#endif
        for (; sx < sw; ++sx) {
            const int x0 = sx * f, x1 = std::min(width, x0 + f);
            for (int c = 0; c < C; ++c) {
                std::uint32_t total = 0;
                for (int x = x0; x < x1; ++x) total += sums[x * C + c];
                out[sx * C + c] = static_cast<std::uint8_t>((total + area / 2) >> areaShift);
            }
        }
    }
    blurCoarse<C>(small.data(), sw, sh, sw * C, data, width, height, stride, sigma, f, part);
}

// Blurs an image on the coarse grid (each pixel standing for an f × f block) and scales the
// result up into `data`.
template <int C>
void blurCoarse(std::uint8_t* small, int sw, int sh, int smallStride, std::uint8_t* data, int width, int height,
                int stride, double sigma, int f, Part part) {
    // The averaging and the bilinear scale-up blur a little themselves; take that off.
    double rest = sigma * sigma - (f * f - 1) / 12.0 - f * f / 6.0;
    double smallSigma = std::sqrt(std::max(0.25, rest)) / f;
    blurFull<C>(small, sw, sh, smallStride, smallSigma);
    // Bilinear scale-up with 8-bit weights; samples beyond the small image are zero. Each
    // small row is widened once, then output rows mix two widened rows.
    struct Tap {
        int i0, i1;
        std::uint32_t w0, w1;
    };
    auto taps = [f](int n, int smallN) {
        std::vector<Tap> t(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double s = (i + 0.5) / f - 0.5;
            int i0 = static_cast<int>(std::floor(s));
            auto w1 = static_cast<std::uint32_t>(std::lround((s - i0) * 256));
            Tap& tap = t[static_cast<size_t>(i)];
            tap = {i0, i0 + 1, 256 - w1, w1};
            if (tap.i0 < 0 || tap.i0 >= smallN) tap.w0 = 0, tap.i0 = 0;
            if (tap.i1 < 0 || tap.i1 >= smallN) tap.w1 = 0, tap.i1 = 0;
        }
        return t;
    };
    auto tx = taps(width, sw), ty = taps(height, sh);
    // Only the part's columns are widened, and only the small rows its rows are made from; the
    // buffer is kept (and not cleared: what is read of it is written first).
    const int wide = (part.x1 - part.x0) * C;
    thread_local std::vector<std::uint16_t> widened;
    if (widened.size() < static_cast<size_t>(sh) * static_cast<size_t>(wide))
        widened.resize(static_cast<size_t>(sh) * static_cast<size_t>(wide));
    std::vector<bool> needed(static_cast<size_t>(sh), false);
    for (int y = part.y0; y < part.y1; ++y) {
        needed[static_cast<size_t>(ty[static_cast<size_t>(y)].i0)] = true;
        needed[static_cast<size_t>(ty[static_cast<size_t>(y)].i1)] = true;
    }
    for (int sy = 0; sy < sh; ++sy) {
        if (!needed[static_cast<size_t>(sy)]) continue;
        const std::uint8_t* src = small + static_cast<size_t>(sy) * static_cast<size_t>(smallStride);
        std::uint16_t* out = widened.data() + static_cast<size_t>(sy) * static_cast<size_t>(wide);
        for (int x = part.x0; x < part.x1; ++x) {
            const Tap& t = tx[static_cast<size_t>(x)];
            std::uint16_t* o = out + (x - part.x0) * C;
            for (int c = 0; c < C; ++c)
                o[c] = static_cast<std::uint16_t>(src[t.i0 * C + c] * t.w0 + src[t.i1 * C + c] * t.w1);
        }
    }
    for (int y = part.y0; y < part.y1; ++y) {
        const Tap& ry = ty[static_cast<size_t>(y)];
        const std::uint16_t* r0 = widened.data() + static_cast<size_t>(ry.i0) * static_cast<size_t>(wide);
        const std::uint16_t* r1 = widened.data() + static_cast<size_t>(ry.i1) * static_cast<size_t>(wide);
        const std::uint32_t w0 = ry.w0, w1 = ry.w1;
        std::uint8_t* out = data + static_cast<size_t>(y) * static_cast<size_t>(stride) + part.x0 * C;
        int k = 0;
#if defined(__SSE2__)
        // Sample points never fall on the coarse grid, so both weights stay below 256 and
        // the products fit 16-bit high multiplies.
        const __m128i m0 = _mm_set1_epi16(static_cast<short>(w0 << 8)),
                      m1 = _mm_set1_epi16(static_cast<short>(w1 << 8));
        const __m128i round = _mm_set1_epi16(128);
        for (; k + 16 <= wide; k += 16) {
            auto mix = [&](int at) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + at));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + at));
                __m128i v = _mm_add_epi16(_mm_mulhi_epu16(a, m0), _mm_mulhi_epu16(b, m1));
                return _mm_srli_epi16(_mm_adds_epu16(v, round), 8);
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(mix(k), mix(k + 8)));
        }
#endif
        for (; k < wide; ++k) out[k] = static_cast<std::uint8_t>((r0[k] * w0 + r1[k] * w1 + 32768) >> 16);
    }
}

int scaleFor(double sigma) {
    int f = 1;
    while (f < 8 && sigma / (2 * f) >= 2.5) f *= 2;
    return f;
}

template <int C>
void blurPlain(std::uint8_t* data, int width, int height, int stride, double sigma, Part part) {
    int f = scaleFor(sigma);
    if (f == 1)
        blurFull<C>(data, width, height, stride, sigma);
    else
        blurScaled<C>(data, width, height, stride, sigma, f, part);
}

struct Run {
    int start = 0, length = 0;
};

Run longestEqualRows(const std::uint8_t* data, int rowBytes, int height, int stride) {
    Run best, current{0, 1};
    for (int y = 1; y < height; ++y) {
        if (std::memcmp(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                        data + static_cast<size_t>(y - 1) * static_cast<size_t>(stride),
                        static_cast<size_t>(rowBytes)) == 0) {
            ++current.length;
        } else {
            current = {y, 1};
        }
        if (current.length > best.length) best = current;
    }
    return best;
}

template <int C>
Run longestEqualColumns(const std::uint8_t* data, int width, int height, int stride) {
    std::vector<std::uint8_t> same(static_cast<size_t>(width), 1); // same[x]: column x equals column x - 1
    // Once no column equals the one before it, no later row changes that (what lies under a
    // frosted panel is seldom even for two columns): the rest is not read.
    int still = width - 1;
    for (int y = 0; y < height && still > 0; ++y) {
        const std::uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 1; x < width; ++x) {
            std::uint8_t& s = same[static_cast<size_t>(x)];
            if (s && std::memcmp(row + x * C, row + (x - 1) * C, C) != 0) {
                s = 0;
                --still;
            }
        }
    }
    Run best, current{0, 1};
    for (int x = 1; x < width; ++x) {
        if (same[static_cast<size_t>(x)])
            ++current.length;
        else
            current = {x, 1};
        if (current.length > best.length) best = current;
    }
    return best;
}

// Straight edges make long runs of equal rows and columns. Far enough inside such a run the
// blur changes nothing along it, so the run is shortened before blurring and stretched out
// again afterwards: a card's shadow then costs about what its corners cost. Rows and columns
// are dropped in whole blocks of the scale-down, so the result is the same as without.
template <int C>
void blurChannels(std::uint8_t* data, int width, int height, int stride, double sigma, Part part) {
    const int f = scaleFor(sigma);
    const int reach = static_cast<int>(std::ceil(3 * sigma)) + 4 * f + 2;
    const int keep = 2 * reach + 1;
    Run rows = longestEqualRows(data, width * C, height, stride);
    Run cols = longestEqualColumns<C>(data, width, height, stride);
    int dropRows = std::max(0, rows.length - keep), dropCols = std::max(0, cols.length - keep);
    dropRows -= dropRows % f;
    dropCols -= dropCols % f;
    if (dropRows * width + dropCols * height < width * height / 4) {
        blurPlain<C>(data, width, height, stride, sigma, part);
        return;
    }
    const int h2 = height - dropRows, w2 = width - dropCols, stride2 = w2 * C;
    const int rowCut = rows.start + (rows.length - dropRows) / 2; // rows from here on move up by dropRows
    const int colCut = cols.start + (cols.length - dropCols) / 2;
    thread_local std::vector<std::uint8_t> small;
    if (small.size() < static_cast<size_t>(stride2) * static_cast<size_t>(h2))
        small.resize(static_cast<size_t>(stride2) * static_cast<size_t>(h2));
    for (int y2 = 0; y2 < h2; ++y2) {
        const std::uint8_t* src =
            data + static_cast<size_t>(y2 < rowCut ? y2 : y2 + dropRows) * static_cast<size_t>(stride);
        std::uint8_t* dst = small.data() + static_cast<size_t>(y2) * static_cast<size_t>(stride2);
        std::memcpy(dst, src, static_cast<size_t>(colCut) * static_cast<size_t>(C));
        std::memcpy(dst + colCut * C, src + (colCut + dropCols) * C,
                    static_cast<size_t>(w2 - colCut) * static_cast<size_t>(C));
    }
    blurPlain<C>(small.data(), w2, h2, stride2, sigma, Part{0, 0, w2, h2});
    for (int y = 0; y < height; ++y) {
        int y2 = y < rowCut ? y : y >= rowCut + dropRows ? y - dropRows : rowCut;
        const std::uint8_t* src = small.data() + static_cast<size_t>(y2) * static_cast<size_t>(stride2);
        std::uint8_t* dst = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        std::memcpy(dst, src, static_cast<size_t>(colCut) * static_cast<size_t>(C));
        if (dropCols > 0) {
            // The dropped columns all equal the one at the cut.
            for (int x = colCut; x < colCut + dropCols; ++x) std::memcpy(dst + x * C, src + colCut * C, C);
        }
        std::memcpy(dst + (colCut + dropCols) * C, src + colCut * C,
                    static_cast<size_t>(w2 - colCut) * static_cast<size_t>(C));
    }
}

} // namespace

int blurScale(double sigma) { return sigma > 0 && std::isfinite(sigma) ? scaleFor(sigma) : 1; }

void gaussianBlurFromCoarse(std::uint8_t* coarse, int coarseStride, std::uint8_t* out, int width, int height,
                            int outStride, int scale, double sigma) {
    if (!coarse || !out || width <= 0 || height <= 0 || scale < 2 || !(sigma > 0) || !std::isfinite(sigma)) return;
    sigma = std::min(sigma, 4.0 * std::max(width, height));
    blurCoarse<1>(coarse, (width + scale - 1) / scale, (height + scale - 1) / scale, coarseStride, out, width, height,
                  outStride, sigma, scale, Part{0, 0, width, height});
}

void gaussianBlur(std::uint8_t* data, int width, int height, int strideBytes, int channels, double sigma) {
    gaussianBlurPart(data, width, height, strideBytes, channels, sigma, 0, 0, width, height);
}

void gaussianBlurPart(std::uint8_t* data, int width, int height, int strideBytes, int channels, double sigma,
                      int partX, int partY, int partWidth, int partHeight) {
    if (!data || width <= 0 || height <= 0 || !(sigma > 0) || !std::isfinite(sigma)) return;
    const int x0 = std::clamp(partX, 0, width), y0 = std::clamp(partY, 0, height);
    const Part part{x0, y0, std::clamp(partX + std::max(partWidth, 0), x0, width),
                    std::clamp(partY + std::max(partHeight, 0), y0, height)};
    if (part.x1 <= part.x0 || part.y1 <= part.y0) return;
    sigma = std::min(sigma, 4.0 * std::max(width, height)); // wider than that, all is flat anyway
    if (channels == 1)
        blurChannels<1>(data, width, height, strideBytes, sigma, part);
    else if (channels == 4)
        blurChannels<4>(data, width, height, strideBytes, sigma, part);
}

} // namespace ui
