/*
 * Blurs 8-bit pixels in place by running box averages over rows and then columns, each with a
 * sliding sum that makes the cost per pixel independent of the box size. gaussianBlur checks its
 * input and picks the channel count, and blurChannels picks full resolution or a smaller copy.
 * Both routes end in blurFull, which asks boxesFor for three box sizes and runs the row passes
 * before the column passes. Scratch buffers are passed down by reference so that the three passes
 * share one allocation.
 */
#include "ui/Blur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace ui {
namespace {

// A window reaching left pixels before and right pixels after the current one, which itself counts
// too.
struct Box {
    int left = 0, right = 0;
    int size() const { return left + right + 1; }
};

// Three boxes whose repeated averaging matches a Gaussian of the given deviation.
int boxesFor(double sigma, std::array<Box, 3>& boxes) {
    // Sigma 2 gives 3.76 + 0.5, so d = 4. Below a sigma of about 0.8 d is at most 1, and the
    // buffer stays as it is.
    int d = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    if (d <= 1) return 0;
    if (d % 2 == 1) {
        int r = (d - 1) / 2;
        boxes = {Box{r, r}, Box{r, r}, Box{r, r}};
    } else {
        // An even box cannot be centred. The first two lean half a pixel to opposite sides and
        // cancel out, and the third is one wider and symmetric: d = 4 gives sizes 4, 4 and 5.
        boxes = {Box{d / 2, d / 2 - 1}, Box{d / 2 - 1, d / 2}, Box{d / 2, d / 2}};
    }
    return 3;
}

template <int C>
void boxRows(std::uint8_t* data, int width, int height, int stride, const Box& box, std::vector<std::uint8_t>& tmp) {
    // The row is overwritten while its old values must still leave the sum, so the pass reads from
    // this copy.
    tmp.resize(static_cast<size_t>(width) * C);
    // Division by the box size as a 16.16 multiplication. For size 5 it is 13107, and five pixels
    // of 255 give (1275 * 13107 + 32768) >> 16 = 255.
    const std::uint32_t mul = static_cast<std::uint32_t>(std::lround(65536.0 / box.size()));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = data + static_cast<size_t>(y) * stride;
        std::memcpy(tmp.data(), row, tmp.size());
        std::uint32_t sum[C] = {};
        for (int i = 0; i <= std::min(box.right, width - 1); ++i)
            for (int c = 0; c < C; ++c) sum[c] += tmp[i * C + c];
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < C; ++c) row[x * C + c] = static_cast<std::uint8_t>((sum[c] * mul + 32768) >> 16);
            // The pixel entering and the one leaving the window for x + 1. Indices outside the row
            // are skipped, which makes them count as zero.
            int add = x + 1 + box.right, sub = x - box.left;
            if (add < width)
                for (int c = 0; c < C; ++c) sum[c] += tmp[add * C + c];
            if (sub >= 0)
                for (int c = 0; c < C; ++c) sum[c] -= tmp[sub * C + c];
        }
    }
}

// Vertical pass by whole rows with one running sum per column, so memory is read in order.
void boxColumns(const std::uint8_t* src, std::uint8_t* dst, int rowBytes, int height, int stride, const Box& box,
                std::vector<std::uint32_t>& sums) {
    // The sums must restart at zero for each pass, because blurFull hands in the same vector every
    // time.
    sums.assign(rowBytes, 0);
    const std::uint32_t mul = static_cast<std::uint32_t>(std::lround(65536.0 / box.size()));
    for (int i = 0; i <= std::min(box.right, height - 1); ++i) {
        const std::uint8_t* r = src + static_cast<size_t>(i) * stride;
        for (int k = 0; k < rowBytes; ++k) sums[k] += r[k];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = dst + static_cast<size_t>(y) * stride;
        for (int k = 0; k < rowBytes; ++k) out[k] = static_cast<std::uint8_t>((sums[k] * mul + 32768) >> 16);
        // Row y - left is read after output row y - left was written, so src and dst must be
        // different buffers.
        int add = y + 1 + box.right, sub = y - box.left;
        if (add < height) {
            const std::uint8_t* r = src + static_cast<size_t>(add) * stride;
            for (int k = 0; k < rowBytes; ++k) sums[k] += r[k];
        }
        if (sub >= 0) {
            const std::uint8_t* r = src + static_cast<size_t>(sub) * stride;
            for (int k = 0; k < rowBytes; ++k) sums[k] -= r[k];
        }
    }
}

template <int C>
void blurFull(std::uint8_t* data, int width, int height, int stride, double sigma) {
    std::array<Box, 3> boxes;
    if (boxesFor(sigma, boxes) == 0) return;
    std::vector<std::uint8_t> tmp;
    for (const auto& b : boxes) boxRows<C>(data, width, height, stride, b, tmp);
    std::vector<std::uint8_t> other(static_cast<size_t>(stride) * height);
    std::vector<std::uint32_t> sums;
    std::uint8_t* a = data;
    std::uint8_t* b = other.data();
    for (const auto& box : boxes) {
        boxColumns(a, b, width * C, height, stride, box, sums);
        std::swap(a, b);
    }
    // Each pass swaps the buffers, so after three the result lies in other and is copied back.
    // Only width * C bytes per row are copied, which leaves row padding alone.
    if (a != data) {
        for (int y = 0; y < height; ++y)
            std::memcpy(data + static_cast<size_t>(y) * stride, a + static_cast<size_t>(y) * stride,
                        static_cast<size_t>(width) * C);
    }
}

template <int C>
void blurScaled(std::uint8_t* data, int width, int height, int stride, double sigma, int f) {
    // Rounded up, so a partial block at the right or bottom edge gets its own small pixel.
    const int sw = (width + f - 1) / f, sh = (height + f - 1) / f;
    std::vector<std::uint8_t> small(static_cast<size_t>(sw) * sh * C);
    // Average f × f blocks; pixels beyond the edge count as zero.
    std::vector<std::uint32_t> acc(static_cast<size_t>(sw) * C);
    const std::uint32_t area = static_cast<std::uint32_t>(f * f);
    for (int sy = 0; sy < sh; ++sy) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int y = sy * f; y < std::min(height, (sy + 1) * f); ++y) {
            const std::uint8_t* row = data + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < C; ++c) acc[(x / f) * C + c] += row[x * C + c];
        }
        for (int k = 0; k < sw * C; ++k)
            small[static_cast<size_t>(sy) * sw * C + k] = static_cast<std::uint8_t>((acc[k] + area / 2) / area);
    }
    // The averaging and the bilinear scale-up blur a little themselves; take that off.
    double rest = sigma * sigma - (f * f - 1) / 12.0 - f * f / 6.0;
    // Variances subtract, not deviations: sigma 10 with f = 4 leaves 100 - 1.25 - 2.67 = 96.08,
    // whose root over 4 is about 2.45. The lower bound keeps the root real.
    double smallSigma = std::sqrt(std::max(0.25, rest)) / f;
    blurFull<C>(small.data(), sw, sh, sw * C, smallSigma);
    // Bilinear scale-up with 8-bit weights; samples beyond the small image are zero.
    struct Tap { int i0, i1; std::uint32_t w0, w1; };
    auto taps = [f](int n, int smallN) {
        std::vector<Tap> t(n);
        for (int i = 0; i < n; ++i) {
            // Pixel centres are aligned. With f = 4, i = 0 gives s = -0.375, so i0 = -1 and w1 =
            // 160.
            double s = (i + 0.5) / f - 0.5;
            int i0 = static_cast<int>(std::floor(s));
            auto w1 = static_cast<std::uint32_t>(std::lround((s - i0) * 256));
            t[i] = {i0, i0 + 1, 256 - w1, w1};
            // A sample outside gets weight 0 and index 0, so the loops below can read it without a
            // bounds check.
            if (t[i].i0 < 0 || t[i].i0 >= smallN) t[i].w0 = 0, t[i].i0 = 0;
            if (t[i].i1 < 0 || t[i].i1 >= smallN) t[i].w1 = 0, t[i].i1 = 0;
        }
        return t;
    };
    auto tx = taps(width, sw), ty = taps(height, sh);
    std::vector<std::uint32_t> line(static_cast<size_t>(sw) * C);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r0 = small.data() + static_cast<size_t>(ty[y].i0) * sw * C;
        const std::uint8_t* r1 = small.data() + static_cast<size_t>(ty[y].i1) * sw * C;
        for (int k = 0; k < sw * C; ++k) line[k] = r0[k] * ty[y].w0 + r1[k] * ty[y].w1;
        std::uint8_t* out = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const Tap& t = tx[x];
            for (int c = 0; c < C; ++c) {
                std::uint32_t v = line[t.i0 * C + c] * t.w0 + line[t.i1 * C + c] * t.w1;
                out[x * C + c] = static_cast<std::uint8_t>((v + 32768) >> 16);
            }
        }
    }
}

template <int C>
void blurChannels(std::uint8_t* data, int width, int height, int stride, double sigma) {
    // The factor doubles while the small copy keeps a sigma of at least 2.5: 5 gives 2, 10 gives
    // 4, and 20 or more gives 8.
    int f = 1;
    while (f < 8 && sigma / (2 * f) >= 2.5) f *= 2;
    if (f == 1) blurFull<C>(data, width, height, stride, sigma);
    else blurScaled<C>(data, width, height, stride, sigma, f);
}

}  // namespace

void gaussianBlur(std::uint8_t* data, int width, int height, int strideBytes, int channels, double sigma) {
    // Written as !(sigma > 0) so that NaN is turned away too. A channel count other than 1 or 4
    // also leaves the buffer unchanged.
    if (!data || width <= 0 || height <= 0 || !(sigma > 0) || !std::isfinite(sigma)) return;
    if (channels == 1) blurChannels<1>(data, width, height, strideBytes, sigma);
    else if (channels == 4) blurChannels<4>(data, width, height, strideBytes, sigma);
}

}  // namespace ui
