// Measurements of rendered signals for the tests: mean, RMS, correlation and the spectral slope
// in dB per octave (Welch-averaged periodogram, Hann window, radix-2 FFT in double).
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace corve::test {

// Reduces a rendered signal to single numbers, summing in double so that long runs of floats lose
// little precision. The slope measurement chains the helpers: spectralSlope() calls
// powerSpectrum(), which windows each segment and passes it to fft(), then fits a line through the
// octave levels. Signals must not be empty, and the spectrum needs at least one whole segment.
inline double mean(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) {
        sum += static_cast<double>(v);
    }
    return sum / static_cast<double>(x.size());
}

inline double rms(const std::vector<float>& x) {
    double sum = 0.0;
    for (float v : x) {
        sum += static_cast<double>(v) * static_cast<double>(v);
    }
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// The means are not removed, so a shared offset counts as correlation. b must be at least as long
// as a, and neither may be all zeros.
inline double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * static_cast<double>(b[i]);
        aa += static_cast<double>(a[i]) * static_cast<double>(a[i]);
        bb += static_cast<double>(b[i]) * static_cast<double>(b[i]);
    }
    return ab / std::sqrt(aa * bb);
}

// Works in place and unscaled. The size must be a power of two, since each pass joins halves of
// equal length.
inline void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // j counts in bit-reversed order by carrying from the top bit down: for n = 8, i = 1, 2, 3
    // gives j = 4, 2, 6.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        // Swaps each pair once; swapping again at the mirrored index would undo it.
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                // Both inputs are copied first, because the next two writes overwrite them.
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Power spectral density per bin (arbitrary scale), averaged over Hann-windowed segments.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, std::size_t segment = 4096) {
    // Real input mirrors its spectrum, so the lower half of the bins is enough.
    std::vector<double> psd(segment / 2, 0.0);
    std::vector<std::complex<double>> buffer(segment);
    std::size_t segments = 0;
    // Segments do not overlap, and a tail shorter than one segment is left out.
    for (std::size_t start = 0; start + segment <= x.size(); start += segment) {
        for (std::size_t i = 0; i < segment; ++i) {
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(segment));
            buffer[i] = hann * static_cast<double>(x[start + i]);
        }
        fft(buffer);
        for (std::size_t k = 0; k < segment / 2; ++k) {
            psd[k] += std::norm(buffer[k]);
        }
        ++segments;
    }
    for (double& p : psd) {
        p /= static_cast<double>(segments);
    }
    return psd;
}

// Least-squares slope of the band-averaged density, in dB per octave, over octave bands whose
// centres run from `lowest` up to `highest` Hz.
inline double spectralSlope(const std::vector<float>& x, double lowest, double highest, double rate = 48000.0) {
    const std::size_t segment = 4096;
    const std::vector<double> psd = powerSpectrum(x, segment);
    const double binWidth = rate / static_cast<double>(segment);
    std::vector<double> octaves;
    std::vector<double> levels;
    // The 0.1 % margin keeps the last octave in when highest is itself a centre.
    for (double centre = lowest; centre <= highest * 1.001; centre *= 2.0) {
        // With bins of 11.72 Hz, a centre of 1000 Hz covers 707 to 1414 Hz, bins 60 up to but not
        // including 120. The lowest centre must be high enough to hold at least one bin.
        const auto from = static_cast<std::size_t>(centre / std::sqrt(2.0) / binWidth);
        const auto to = static_cast<std::size_t>(centre * std::sqrt(2.0) / binWidth);
        double sum = 0.0;
        for (std::size_t k = from; k < to; ++k) {
            sum += psd[k];
        }
        octaves.push_back(std::log2(centre));
        // Averages per bin. A plain sum would gain 3 dB per octave just because each band is twice
        // as wide, and white noise would not come out flat.
        levels.push_back(10.0 * std::log10(sum / static_cast<double>(to - from)));
    }
    double mx = 0.0;
    double my = 0.0;
    for (std::size_t i = 0; i < octaves.size(); ++i) {
        mx += octaves[i];
        my += levels[i];
    }
    mx /= static_cast<double>(octaves.size());
    my /= static_cast<double>(octaves.size());
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < octaves.size(); ++i) {
        sxy += (octaves[i] - mx) * (levels[i] - my);
        sxx += (octaves[i] - mx) * (octaves[i] - mx);
    }
    // Needs at least two octave bands, otherwise sxx is 0.
    return sxy / sxx;
}

} // namespace corve::test
