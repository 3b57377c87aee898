#include "ui/draw/SoftScale.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ui {

namespace {

// Both kernels work on the bytes of each pixel in memory order, the four channels alike, in
// integers: a level times 256 along a row, times 256 again down the rows, so that the only rounding
// is the last one. Where the processor has AVX2 (a light is scaled up on every frame of it) eight
// channels go at a time, with the same results.

// Each column's pair of samples weighed: a · 256 + (b − a) · w, which is a · (256 − w) + b · w.
void widenPlain(const std::uint8_t* row, int sw, const int* firsts, const std::int32_t* weights, int from, int n,
                std::int32_t* out) {
    for (int x = from; x < n; ++x) {
        const std::uint8_t* a = row + static_cast<size_t>(firsts[x]) * 4;
        const std::uint8_t* b = row + static_cast<size_t>(std::min(firsts[x] + 1, sw - 1)) * 4;
        const std::int32_t w = weights[static_cast<size_t>(x) * 4];
        for (size_t c = 0; c < 4; ++c) out[static_cast<size_t>(x) * 4 + c] = a[c] * 256 + (b[c] - a[c]) * w;
    }
}

// Two widened rows weighed the same way, rounded and held to a level.
void blendPlain(const std::int32_t* a, const std::int32_t* b, std::int32_t w, std::uint8_t* out, int from, int n) {
    for (int i = from; i < n; ++i) {
        const std::int32_t v = (a[i] * 256 + (b[i] - a[i]) * w + (1 << 15)) >> 16;
        out[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
bool wide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Two columns at a time: each reads its two neighbouring samples (8 bytes; the second sample of a
// source at least two wide is always the next one), and one multiply-add of each channel's two
// levels by the column's (256 − w, w) gives its widened level.
__attribute__((target("avx2"))) int widenWide(const std::uint8_t* row, const int* firsts,
                                              const std::int16_t* weightPairs, int n, std::int32_t* out) {
    // a0 a1 a2 a3 b0 b1 b2 b3 → a0 b0 a1 b1 a2 b2 a3 b3, for each of the two columns.
    const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    int x = 0;
    for (; x + 2 <= n; x += 2) {
        long long first = 0, second = 0;
        std::memcpy(&first, row + static_cast<size_t>(firsts[x]) * 4, 8);
        std::memcpy(&second, row + static_cast<size_t>(firsts[x + 1]) * 4, 8);
        const __m256i levels = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_set_epi64x(second, first), interleave));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightPairs + static_cast<size_t>(x) * 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + static_cast<size_t>(x) * 4), _mm256_madd_epi16(levels, w));
    }
    return x;
}

constexpr int kPairOffset = 32640;

// A pair's two widened rows, `a` and `b`, for `n` channels: each channel's two levels side by
// side as 16-bit words, less 32640 so that they fit (a widened level of a column between its two
// samples is 0…65280), and so that the blend below needs no bias but a byte's top bit.
__attribute__((target("avx2"))) void pairWide(const std::int32_t* a, const std::int32_t* b, std::int16_t* pairs,
                                              size_t n) {
    const __m256i half = _mm256_set1_epi32(kPairOffset), low = _mm256_set1_epi32(0xFFFF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i av = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), half);
        const __m256i bv = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + 2 * i),
                            _mm256_or_si256(_mm256_and_si256(av, low), _mm256_slli_epi32(bv, 16)));
    }
    for (; i < n; ++i) {
        pairs[2 * i] = static_cast<std::int16_t>(a[i] - kPairOffset);
        pairs[2 * i + 1] = static_cast<std::int16_t>(b[i] - kPairOffset);
    }
}

// The blend of a pair laid out by `pairWide`: one multiply-add of each channel's two words by
// (256 − w, w) gives a · (256 − w) + b · w less 32640 · 256, which is the sum `blendPlain` takes,
// with its rounding half, less 128 · 65536. Shifted down, that is the level less 128: within a
// signed byte, as the levels of these columns lie within 0…255, so that the packs keep it whole and
// flipping each byte's top bit puts the 128 back. Eight pixels at a time.
constexpr int kBias = kPairOffset * 256 + (1 << 15);

__attribute__((target("avx2"), always_inline)) inline __m256i blendedEight(const std::int16_t* pairs, __m256i w) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs));
    return _mm256_srai_epi32(_mm256_madd_epi16(p, w), 16);
}

__attribute__((target("avx2"))) int blendWide(const std::int16_t* pairs, std::int32_t weight, std::uint8_t* out,
                                              int n) {
    const __m256i w = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(weight) << 16 |
                                                         (static_cast<std::uint32_t>(256 - weight) & 0xFFFF)));
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
    // The packs work within each half of the register: this puts the pixels back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i low = _mm256_packs_epi32(blendedEight(pairs + 2 * i, w), blendedEight(pairs + 2 * (i + 8), w));
        const __m256i high =
            _mm256_packs_epi32(blendedEight(pairs + 2 * (i + 16), w), blendedEight(pairs + 2 * (i + 24), w));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_xor_si256(_mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high), order), top));
    }
    return i;
}

bool wider() {
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i blendedSixteen(const std::int16_t* pairs,
                                                                                         __m512i w, __m512i bias) {
    return _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(_mm512_madd_epi16(_mm512_loadu_si512(pairs), w), bias), 16);
}

// `blendWide` sixteen pixels at a time where the processor has AVX-512 (a light is scaled up on
// every frame of it). The zero-masked forms with all lanes set are the plain instructions; they
// spare GCC's headers a register left undefined, which it warns of.
__attribute__((target("avx512f,avx512bw"))) int blendWider(const std::int16_t* pairs, std::int32_t weight,
                                                           std::uint8_t* out, int n) {
    const __m512i w = _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(weight) << 16 |
                                                         (static_cast<std::uint32_t>(256 - weight) & 0xFFFF)));
    const __m512i bias = _mm512_set1_epi32(kBias);
    // After the packs each 128-bit part holds four pixels, one from each sixteen channels: this
    // puts them back in order.
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i low =
            _mm512_packs_epi32(blendedSixteen(pairs + 2 * i, w, bias), blendedSixteen(pairs + 2 * (i + 16), w, bias));
        const __m512i high = _mm512_packs_epi32(blendedSixteen(pairs + 2 * (i + 32), w, bias),
                                                blendedSixteen(pairs + 2 * (i + 48), w, bias));
        _mm512_storeu_si512(out + i, _mm512_maskz_permutexvar_epi32(0xFFFF, order, _mm512_packus_epi16(low, high)));
    }
    return i;
}
#endif

// No colour above its alpha.
std::uint32_t held(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    return a << 24 | std::min((p >> 16) & 0xFF, a) << 16 | std::min((p >> 8) & 0xFF, a) << 8 | std::min(p & 0xFF, a);
}

} // namespace

std::vector<SoftScaleUp::Tap> SoftScaleUp::taps(int from, int to, int begin, int end) {
    std::vector<Tap> out;
    out.reserve(static_cast<size_t>(end - begin));
    for (int j = begin; j < end; ++j) {
        const double at = (j + 0.5) * from / to - 0.5;
        const int first = from < 2 ? 0 : std::clamp(static_cast<int>(std::floor(at)), 0, from - 2);
        const double weight = from < 2 ? 0 : at - first;
        out.push_back({first, static_cast<int>(std::lround(weight * 256))});
    }
    return out;
}

SoftScaleUp::SoftScaleUp(const Bitmap& source, int width, int height, int left, int right)
    : source_(&source), asked_{source.width(), source.height(), width, height, left, right} {
    if (source.isEmpty() || width <= 0 || height <= 0) return;
    left_ = std::clamp(left, 0, width);
    right_ = std::clamp(right, left_, width);
    if (left_ >= right_) return;
    height_ = height;
    down_ = taps(source.height(), height, 0, height);
    const std::vector<Tap> across = taps(source.width(), width, left_, right_);
    firsts_.reserve(across.size());
    weights_.reserve(across.size() * 4);
    weightPairs_.reserve(across.size() * 8);
    for (size_t i = 0; i < across.size(); ++i) {
        firsts_.push_back(across[i].first);
        weights_.insert(weights_.end(), 4, across[i].weight);
        for (int c = 0; c < 4; ++c) {
            weightPairs_.push_back(static_cast<std::int16_t>(256 - across[i].weight));
            weightPairs_.push_back(static_cast<std::int16_t>(across[i].weight));
        }
        if (outer(across[i])) outerColumns_.push_back(left_ + static_cast<int>(i));
    }
    widened_.resize(2 * across.size() * 4);
    // The columns between their two samples: all but a few at each end.
    innerFrom_ = 0;
    innerTo_ = across.size();
    while (innerFrom_ < innerTo_ && outer(across[innerFrom_])) ++innerFrom_;
    while (innerTo_ > innerFrom_ && outer(across[innerTo_ - 1])) --innerTo_;
    for (size_t i = innerFrom_; i < innerTo_; ++i)
        if (outer(across[i])) innerTo_ = innerFrom_;
}

void SoftScaleUp::reset(const Bitmap& source, int width, int height, int left, int right) {
    const int asked[6] = {source.width(), source.height(), width, height, left, right};
    if (!std::equal(std::begin(asked), std::end(asked), std::begin(asked_))) {
        *this = SoftScaleUp(source, width, height, left, right);
        return;
    }
    // Rows widened and pairs laid out are of the old source's pixels.
    source_ = &source;
    held_[0] = held_[1] = -1;
    pair_[0] = pair_[1] = -1;
}

const std::int32_t* SoftScaleUp::widened(int sourceRow) {
    const size_t channels = firsts_.size() * 4;
    std::int32_t* out = widened_.data() + static_cast<size_t>(sourceRow & 1) * channels;
    if (held_[sourceRow & 1] == sourceRow) return out;
    held_[sourceRow & 1] = sourceRow;
    const int sw = source_->width(), n = static_cast<int>(firsts_.size());
    const auto* row = reinterpret_cast<const std::uint8_t*>(source_->data() +
                                                            static_cast<size_t>(sourceRow) * static_cast<size_t>(sw));
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide() && sw >= 2) x = widenWide(row, firsts_.data(), weightPairs_.data(), n, out);
#endif
    widenPlain(row, sw, firsts_.data(), weights_.data(), x, n, out);
    return out;
}

void SoftScaleUp::row(int y, int from, int to, std::uint32_t* out) {
    if (isEmpty() || y < 0 || y >= height_ || from >= to) return;
    // Columns outside those asked for are left as they are.
    if (from < left_) {
        out += left_ - from;
        from = left_;
    }
    to = std::min(to, right_);
    if (from >= to) return;
    const Tap t = down_[static_cast<size_t>(y)];
    const std::int32_t* a = widened(t.first);
    const std::int32_t* b = widened(std::min(t.first + 1, source_->height() - 1));
    const size_t skip = static_cast<size_t>(from - left_) * 4;
    const int n = (to - from) * 4;
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Columns between their two samples, in a row of the pair laid out for a multiply-add, once
    // for all the rows between its two source rows; the columns past the outer samples are
    // blended plainly, below.
    const int inner0 = std::max(static_cast<int>(innerFrom_ * 4) - static_cast<int>(skip), 0);
    const int inner1 = std::min(static_cast<int>(innerTo_ * 4) - static_cast<int>(skip), n);
    if (wide() && inner1 > inner0) {
        const int lower = std::min(t.first + 1, source_->height() - 1);
        if (pair_[0] != t.first || pair_[1] != lower) {
            pair_[0] = t.first;
            pair_[1] = lower;
            const size_t channels = (innerTo_ - innerFrom_) * 4;
            pairs_.resize(2 * channels);
            pairWide(a + innerFrom_ * 4, b + innerFrom_ * 4, pairs_.data(), channels);
        }
        blendPlain(a + skip, b + skip, t.weight, bytes, 0, inner0);
        const std::int16_t* pairs = pairs_.data() + 2 * (skip + static_cast<size_t>(inner0) - innerFrom_ * 4);
        const int m = inner1 - inner0;
        int done = wider() ? blendWider(pairs, t.weight, bytes + inner0, m) : 0;
        done += blendWide(pairs + 2 * done, t.weight, bytes + inner0 + done, m - done);
        blendPlain(a + skip, b + skip, t.weight, bytes, inner0 + done, inner1);
        i = inner1;
    }
#endif
    blendPlain(a + skip, b + skip, t.weight, bytes, i, n);
    // Where the outer half pixel was carried on past the samples.
    if (outer(t)) {
        for (int x = 0; x < to - from; ++x) out[x] = held(out[x]);
    } else {
        for (int x : outerColumns_)
            if (x >= from && x < to) out[x - from] = held(out[x - from]);
    }
}

Bitmap softScaledUp(const Bitmap& source, int width, int height) {
    if (source.isEmpty() || width <= 0 || height <= 0) return {};
    Bitmap out(width, height);
    SoftScaleUp scale(source, width, height);
    for (int y = 0; y < height; ++y)
        scale.row(y, 0, width, out.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
    return out;
}

} // namespace ui
